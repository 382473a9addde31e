#include "ui/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {
namespace {

using Engine::CanvasVertex;
using Engine::Color8;
using Engine::MeshBuilder;
using Engine::Vector2;
using Engine::Vector3;

CanvasVertex At(float x, float y) {
  CanvasVertex vertex;
  vertex.position = Vector3(x, y, 0);
  return vertex;
}

// One unit-wide quad per character, side by side from x = 0, corners lower left, upper left, upper right, lower
// right, as the text layout emits them.
Ref<MeshBuilder> Quads(int count) {
  auto mesh = New<MeshBuilder>();
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i);
    const CanvasVertex quad[4] = {At(x, 0), At(x, 1), At(x + 1, 1), At(x + 1, 0)};
    mesh->AddQuad(quad);
  }
  return mesh;
}

// How far each quad moved along x.
std::vector<float> Shifts(const MeshBuilder& mesh) {
  std::vector<float> shifts;
  for (int i = 0; i < mesh.VertexCount(); i += 4) {
    const float moved = mesh.GetVertex(i).position.x - static_cast<float>(i / 4);
    for (int corner = 1; corner < 4; ++corner) {
      const float expected = static_cast<float>(i / 4) + (corner >= 2 ? 1.0f : 0.0f) + moved;
      EXPECT_FLOAT_EQ(mesh.GetVertex(i + corner).position.x, expected) << "quad " << i / 4 << " corner " << corner;
    }
    shifts.push_back(moved);
  }
  return shifts;
}

struct SpacingCase {
  Engine::TextAnchor anchor;
  const char* text;
  std::vector<float> shifts;
};

TEST(TextSpacing, SpreadsEachLineAboutItsAlignment) {
  const SpacingCase cases[] = {
      {Engine::TextAnchor::UpperLeft, "abc\nde", {0, 2, 4, 6, 0, 2}},
      {Engine::TextAnchor::LowerRight, "abc\nde", {-4, -2, 0, 2, -2, 0}},
      {Engine::TextAnchor::MiddleCenter, "abc\nde", {-2, 0, 2, 4, -1, 1}},
      {Engine::TextAnchor::UpperCenter, "abcd\ne", {-3, -1, 1, 3, 5, 0}},
      // A single line is spread about its own characters.
      {Engine::TextAnchor::MiddleRight, "abc", {-4, -2, 0}},
      {Engine::TextAnchor::LowerCenter, "abcd", {-3, -1, 1, 3}},
  };
  for (const SpacingCase& c : cases) {
    auto object = New<Engine::SceneObject>("label");
    object->AddComponent<Engine::RectTransform>();
    auto text = object->AddComponent<Engine::Text>();
    text->SetText(c.text);
    text->SetAlignment(c.anchor);
    auto spacing = object->AddComponent<TextSpacing>();
    spacing->Spacing = 2;
    const auto mesh = Quads(static_cast<int>(std::string(c.text).size()));
    spacing->ChangeMesh(*mesh);
    EXPECT_EQ(Shifts(*mesh), c.shifts) << c.text << " anchor " << static_cast<int>(c.anchor);
  }
}

TEST(TextSpacing, NeedsATextAndAnActiveEffect) {
  std::vector<std::string> errors;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(message);
  };
  AddLogListener(listener);
  auto object = New<Engine::SceneObject>("plain");
  auto spacing = object->AddComponent<TextSpacing>();
  const auto mesh = Quads(2);
  spacing->ChangeMesh(*mesh);
  EXPECT_EQ(Shifts(*mesh), (std::vector<float>{0, 0}));
  spacing->SetEnabled(false);
  spacing->ChangeMesh(*mesh);
  RemoveLogListener(listener);
  EXPECT_EQ(errors, std::vector<std::string>{"Missing Text component"});
  EXPECT_EQ(TextSpacing::Line(6, 3).GetEndVertexIndex(), 23);
  EXPECT_EQ(TextSpacing::Line(6, 3).GetVertexCount(), 18);
}

TEST(Gradient, RunsFromBottomToTopAndTakesTheBottomOnAFlatMesh) {
  auto object = New<Engine::SceneObject>("graphic");
  auto gradient = object->AddComponent<Gradient>();
  auto mesh = Quads(2);
  mesh->SetVertex(2, At(1, 3));  // the highest vertex sets the top of the range
  gradient->ChangeMesh(*mesh);
  EXPECT_EQ(mesh->GetVertex(0).color, Color8(0, 0, 0, 255));
  EXPECT_EQ(mesh->GetVertex(2).color, Color8(255, 255, 255, 255));
  const Color8 third = mesh->GetVertex(1).color;
  EXPECT_NEAR(third.r, 85, 1);
  EXPECT_EQ(third.a, 255);

  gradient->SetBottomColor(Color8(10, 20, 30, 40));
  auto flat = New<MeshBuilder>();
  flat->AddVertex(Vector3(0, 5, 0), Color8(1, 1, 1, 1), Vector2());
  flat->AddVertex(Vector3(4, 5, 0), Color8(1, 1, 1, 1), Vector2());
  gradient->ChangeMesh(*flat);
  EXPECT_EQ(flat->GetVertex(1).color, Color8(10, 20, 30, 40));
}

// Quads of the mesh, left to right, by the x of their lower left corner.
std::vector<float> QuadStarts(const MeshBuilder& mesh) {
  std::vector<float> starts;
  for (int i = 0; i + 3 < mesh.VertexCount(); i += 4) starts.push_back(mesh.GetVertex(i).position.x);
  return starts;
}

TEST(UIText, EndsAnOverflowingLineWithAnEllipsis) {
  auto object = New<Engine::SceneObject>("label");
  auto rect = object->AddComponent<Engine::RectTransform>();
  rect->SetSizeDelta({100, 40});
  auto text = object->AddComponent<UIText>();
  text->SetFontSize(20);
  text->SetHorizontalOverflow(Engine::HorizontalOverflow::Overflow);
  text->SetVerticalOverflow(Engine::VerticalOverflow::Overflow);
  text->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  text->ellipsis = true;
  text->Rebuild();
  const std::vector<float> all = QuadStarts(text->Mesh());
  ASSERT_GE(all.size(), 4u);
  ASSERT_LT(all.size(), 26u);
  // The last three quads are the dots, from where the first replaced letter began; every quad ends inside.
  const Engine::Rect area = rect->GetRect();
  for (int i = 0; i < text->Mesh().VertexCount(); ++i)
    EXPECT_LE(text->Mesh().GetVertex(i).position.x, area.Max().x + 0.01f) << i;
  EXPECT_GT(text->ellipsisStream.Count(), 0);
  EXPECT_EQ(text->vertexStream.Count(), static_cast<int>(all.size() - 3) * 6);

  // The dots start where the first replaced letter began.
  EXPECT_FLOAT_EQ(text->Mesh().GetVertex(static_cast<int>(all.size() - 3) * 4 + 1).position.y,
                  text->Mesh().GetVertex(1).position.y);
  // The letter that crosses the edge and the one before it give their places to the dots: laid out plainly, the
  // first kept-plus-one letters end inside and the next one crosses the right edge.
  const size_t kept = all.size() - 3;
  text->ellipsis = false;
  text->SetVerticesDirty();
  text->Rebuild();
  const MeshBuilder& plain = text->Mesh();
  const auto corner = [&](size_t letter, int k) { return plain.GetVertex(static_cast<int>(letter) * 4 + k).position; };
  EXPECT_LT(corner(kept, 2).x, area.Max().x);
  EXPECT_GT(corner(kept + 1, 2).x, area.Max().x);
  EXPECT_LT(corner(kept + 1, 1).x, area.Max().x);
  EXPECT_FLOAT_EQ(all[kept], corner(kept, 0).x);

  // With no letter starting inside, the dots alone stand at the rectangle's origin.
  text->ellipsis = true;
  rect->SetSizeDelta({100, 0});
  text->SetVerticesDirty();
  text->Rebuild();
  EXPECT_EQ(text->vertexStream.Count(), 0);
  EXPECT_EQ(QuadStarts(text->Mesh()).size(), 3u);
  rect->SetSizeDelta({100, 40});

  text->ellipsis = false;
  text->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ!");
  text->Rebuild();
  EXPECT_EQ(QuadStarts(text->Mesh()).size(), 28u);  // and the caret
  text->SetText("AB");
  text->ellipsis = true;
  text->Rebuild();
  EXPECT_EQ(QuadStarts(text->Mesh()).size(), 3u);  // it fits
}

TEST(TextHelpers, WrapKeepsWordsAndFontsAreApplied) {
  auto object = New<Engine::SceneObject>("label");
  object->AddComponent<Engine::RectTransform>();
  auto text = object->AddComponent<Engine::Text>();
  object->AddComponent<EnglishWrapText>()->SetWarpText("two words here");
  EXPECT_EQ(text->GetText(), "two\u00A0words\u00A0here");
  auto setText = object->AddComponent<SetText>();
  setText->SetTextFont();
  EXPECT_EQ(setText->m_Text, text);
  EXPECT_THROW(New<Engine::SceneObject>("bare")->AddComponent<EnglishWrapText>()->SetWarpText("x"), StateError);

  LocalizationFontSize::Script entry;
  EXPECT_EQ(entry.GetLangKey(), 2);
  EXPECT_EQ(entry.fontSize, 30);
}

}  // namespace
}  // namespace Orrin::UI
