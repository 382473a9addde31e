/*
 * Holds the parts that adjust a text's mesh or contents: an ellipsis for text that leaves its
 * rectangle, letter spacing, a vertical colour gradient, and small setters for the scripts. The
 * mesh parts work on quads that are already laid out, four vertices a character. Cut points and
 * line ranges, though, are counted in the triangle list, six vertices a character, so the code
 * converts between the two: character 2 starts at quad vertex 8 and at triangle-list vertex 12.
 */
#include "ui/text_helpers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

namespace {

constexpr int32_t kVerticesPerCharacter = 6;  // a character's quad as two triangles
constexpr int32_t kQuadCorners = 4;

using Aligment = TextSpacing::HorizontalAligmentType;

Aligment AligmentOf(Engine::TextAnchor anchor) {
  switch (anchor) {
    case Engine::TextAnchor::UpperLeft:
    case Engine::TextAnchor::MiddleLeft:
    case Engine::TextAnchor::LowerLeft: return Aligment::Left;
    case Engine::TextAnchor::UpperCenter:
    case Engine::TextAnchor::MiddleCenter:
    case Engine::TextAnchor::LowerCenter: return Aligment::Center;
    default: return Aligment::Right;
  }
}

// How many spacings the character at `place` of a line of `count` characters moves.
float SpacingFactor(Aligment aligment, int32_t place, int32_t count) {
  // An even line pivots between its two middle characters: for 4 centred characters the factors
  // are -1.5, -0.5, 0.5 and 1.5, for 3 they are -1, 0 and 1. Right-aligned, 4 characters give -3
  // to 0, so the last one stays put.
  switch (aligment) {
    case Aligment::Left: return static_cast<float>(place);
    case Aligment::Center: return static_cast<float>(place - count / 2) + (count % 2 == 0 ? 0.5f : 0.0f);
    case Aligment::Right: return static_cast<float>(place - count + 1);
  }
  return 0.0f;
}

// The lines of the text in its triangle list: every line but the last also covers its line feed's character.
std::vector<TextSpacing::Line> LinesOf(const std::string& text) {
  const std::vector<std::string> parts = Split(text, "\n");
  std::vector<TextSpacing::Line> lines;
  int32_t start = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // For "ab", a line feed and "cd", the first line has length 3 and covers vertices 0 to 17, the
    // second has length 2 and covers 18 to 29. An empty last line ends one below its start and
    // covers none.
    const int32_t length = Utf16Length(parts[i]) + (i + 1 < parts.size() ? 1 : 0);
    lines.emplace_back(start, length);
    start = lines.back().GetEndVertexIndex() + 1;
  }
  return lines;
}

}  // namespace

// UIText ------------------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kEllipsis = "...";
// A mesh quad's corners: lower left, upper left, upper right, lower right.
constexpr int32_t kLowerLeft = 0;
constexpr int32_t kUpperLeft = 1;
constexpr int32_t kLowerRight = 3;

// The generator's quads run upper left, upper right, lower right, lower left; the mesh's start lower left. This
// text lays out in local units, so the offset is added as it is.
void AddGeneratedQuads(const List<Engine::CanvasVertex>& vertices, Engine::MeshBuilder& toFill,
                       Engine::Vector3 offset) {
  for (int32_t quad = 0; quad + 3 < vertices.Count(); quad += kQuadCorners) {
    Engine::CanvasVertex corners[kQuadCorners] = {vertices[quad + 3], vertices[quad], vertices[quad + 1],
                                                  vertices[quad + 2]};
    for (Engine::CanvasVertex& corner : corners) corner.position = corner.position + offset;
    toFill.AddQuad(corners);
  }
}

}  // namespace

void UIText::OnEnable() {
  HOOK(OnEnable);
  Text::OnEnable();
  RefreshUnderLineSetting();
}

void UIText::OnDisable() {
  HOOK(OnDisable);
  Text::OnDisable();
  ellipsisStream.Clear();
}

void UIText::RefreshUnderLineSetting() {
  HOOK(RefreshUnderLineSetting);
  if (!textGenerator) textGenerator = New<Engine::TextGenerator>();
  textSettings = GenerationSettings(GetRectTransform()->GetRect().Size());
}

void UIText::PopulateMesh(const List<Engine::CanvasVertex>& vertices, Ref<Engine::MeshBuilder> toFill,
                          Engine::Vector3 offset) {
  HOOK(PopulateMesh, vertices, toFill, offset);
  AddGeneratedQuads(vertices, *toFill, offset);
}

void UIText::OnPopulateMesh(Engine::MeshBuilder& mesh) {
  Text::OnPopulateMesh(mesh);
  if (!ellipsis) return;
  const std::vector<Engine::CanvasVertex>& quads = mesh.Vertices();
  vertexStream = List<Engine::CanvasVertex>(mesh.TriangleStream());
  // The generator's last quad is the caret after the text, which is no character of it.
  const int32_t characters = std::max(static_cast<int32_t>(quads.size()) / kQuadCorners - 1, 0);
  const Engine::Rect area = GetRectTransform()->GetRect();
  auto inside = [&](int32_t character, int32_t corner) {
    const Engine::Vector3 p = quads[static_cast<size_t>(character * kQuadCorners + corner)].position;
    return area.Contains(Engine::Vector2(p.x, p.y));
  };
  // Counted in triangle-list vertices, six a character, as the cut is defined.
  int32_t keep = characters * kVerticesPerCharacter;
  // Walks back from the end to the last character whose upper left corner is inside. The cut goes
  // one character further than the one outside: with 5 characters and number 4 alone outside, keep
  // is 29 - 6 = 23 and kept is 23 / 6 = 3, so number 3 goes as well and the dots start in its
  // place.
  for (int32_t character = characters - 1; character >= 0; --character) {
    const int32_t last = character * kVerticesPerCharacter + kVerticesPerCharacter - 1;
    if (!inside(character, kUpperLeft)) {
      keep = last - kVerticesPerCharacter;
      continue;
    }
    if (!inside(character, kLowerLeft) || !inside(character, kLowerRight)) keep = last - kVerticesPerCharacter;
    break;
  }
  const int32_t kept = keep / kVerticesPerCharacter;
  if (kept >= characters) return;
  // When keep is 5 or -1 no character is left: the division truncates both to 0, and the dots stay
  // where the generator put them.
  const bool anchored = keep >= kVerticesPerCharacter;
  const Engine::Vector3 at =
      anchored ? quads[static_cast<size_t>(kept * kQuadCorners + kUpperLeft)].position : Engine::Vector3();
  // quads refers to the mesh's own vertices, so the corner above and the kept part are copied
  // before Clear.
  std::vector<Engine::CanvasVertex> remaining(quads.begin(), quads.begin() + kept * kQuadCorners);
  mesh.Clear();
  for (size_t quad = 0; quad + 3 < remaining.size(); quad += kQuadCorners) {
    const Engine::CanvasVertex corners[kQuadCorners] = {remaining[quad], remaining[quad + 1], remaining[quad + 2],
                                                        remaining[quad + 3]};
    mesh.AddQuad(corners);
  }
  vertexStream = List<Engine::CanvasVertex>(mesh.TriangleStream());
  if (!textGenerator) RefreshUnderLineSetting();
  if (!textGenerator->Populate(kEllipsis, textSettings)) return;
  ellipsisStream = textGenerator->Vertices();
  // The generator's closing caret quad is dropped here too.
  List<Engine::CanvasVertex> dots(std::vector<Engine::CanvasVertex>(
      ellipsisStream.begin(), std::next(ellipsisStream.begin(), std::max(ellipsisStream.Count() - kQuadCorners, 0))));
  // The ellipsis starts where the first character it replaces began.
  const Engine::Vector3 offset =
      anchored && ellipsisStream.Count() > 0 ? at - ellipsisStream[0].position : Engine::Vector3();
  AddGeneratedQuads(dots, mesh, offset);
}

TextSpacing::Line::Line(int32_t startVertexIndex, int32_t length)
    : startVertexIndex_(startVertexIndex),
      endVertexIndex_(startVertexIndex + kVerticesPerCharacter * length - 1),
      vertexCount_(kVerticesPerCharacter * length) {}

void TextSpacing::ChangeMesh(Engine::MeshBuilder& mesh) {
  if (!IsActiveAndEnabled() || mesh.VertexCount() == 0) return;
  const Ref<Engine::Text> text = Owner()->FindComponent<Engine::Text>();
  if (!text) {
    LogError("Missing Text component");
    return;
  }
  const Aligment aligment = AligmentOf(text->GetAlignment());
  const std::vector<Line> lines = LinesOf(text->GetText());
  std::vector<Engine::CanvasVertex>& quads = mesh.Vertices();
  // The line ranges fit when each UTF-16 unit of the text, line feeds included, has its own quad.
  // With 8 quad vertices the limit is 8 / 4 * 6 = 12, and ranges beyond it are cut short.
  const int32_t streamCount = static_cast<int32_t>(quads.size()) / kQuadCorners * kVerticesPerCharacter;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const bool last = i + 1 == lines.size();
    // The line feed takes a place in the range but is not counted for the alignment.
    const int32_t count =
        (line.GetEndVertexIndex() - line.GetStartVertexIndex() + 1) / kVerticesPerCharacter - (last ? 0 : 1);
    for (int32_t j = std::max(line.GetStartVertexIndex(), 0); j <= line.GetEndVertexIndex() && j < streamCount; ++j) {
      // Triangle-list corners 0, 1, 2, 2, 3, 0: the fourth and sixth repeat others.
      const int32_t corner = j % kVerticesPerCharacter;
      // Moving a shared corner again would double its shift. The others map to the quad: vertex 10
      // is corner 4 of character 1, so quad vertex 1 * 4 + 3 = 7.
      if (corner == 3 || corner == 5) continue;
      const int32_t quad = j / kVerticesPerCharacter * kQuadCorners + (corner == 4 ? 3 : corner);
      const int32_t place = (j - line.GetStartVertexIndex()) / kVerticesPerCharacter;
      quads[quad].position.x += Spacing * SpacingFactor(aligment, place, count);
    }
  }
}

void Gradient::ChangeMesh(Engine::MeshBuilder& mesh) {
  if (!IsActiveAndEnabled() || mesh.VertexCount() == 0) return;
  std::vector<Engine::CanvasVertex>& vertices = mesh.Vertices();
  float low = std::numeric_limits<float>::max();
  // lowest, not min: for float, min is the smallest positive value and would stay the maximum of a
  // mesh that lies wholly below zero.
  float high = std::numeric_limits<float>::lowest();
  for (const Engine::CanvasVertex& vertex : vertices) {
    low = std::min(low, vertex.position.y);
    high = std::max(high, vertex.position.y);
  }
  // A flat mesh takes the bottom colour rather than dividing 0 by 0.
  const float range = high - low;
  for (Engine::CanvasVertex& vertex : vertices) {
    // The span is that of the whole mesh, not of a line: from -10 to 30, a vertex at 0 gets t =
    // 0.25. The result replaces any colour the vertex had.
    const float t = range > 0.0f ? (vertex.position.y - low) / range : 0.0f;
    vertex.color = Engine::Lerp(bottomColor, topColor, t);
  }
}

Engine::Color8 Gradient::GetTopColor() {
  HOOK(GetTopColor);
  return topColor;
}
void Gradient::SetTopColor(Engine::Color8 color) {
  HOOK(SetTopColor, color);
  topColor = color;
  Refresh();
}
Engine::Color8 Gradient::GetBottomColor() {
  HOOK(GetBottomColor);
  return bottomColor;
}
void Gradient::SetBottomColor(Engine::Color8 color) {
  HOOK(SetBottomColor, color);
  bottomColor = color;
  Refresh();
}

void EnglishWrapText::SetWarpText(const std::string& temp_content) {
  HOOK(SetWarpText, temp_content);
  const Ref<Engine::Text> text = Owner()->FindComponent<Engine::Text>();
  if (!text) throw StateError("EnglishWrapText: the object has no Text");
  // U+00A0 is the no-break space, at which a layout that honours it does not wrap. The stored text
  // changes with it, blanks inside markup included.
  text->SetText(Replace(temp_content, " ", "\u00A0"));
}

void SetText::SetTextFont() {
  HOOK(SetTextFont);
  // Looked up on each call, so a replaced Text component is picked up; when there is none, m_Text
  // is left null.
  m_Text = Owner()->FindComponent<Engine::Text>();
  if (!m_Text) throw StateError("SetText: the object has no Text");
  m_Text->SetFont(m_Font);
}

}  // namespace Orrin::UI
