/*
 * Turns marked-up text into a mesh with clickable links and inline images, in two stages. When the
 * vertices are marked dirty, UpdateQuadImage rewrites the links, predicts from the text alone
 * which vertices each link and quad tag will get, and takes an image object for each tag whose
 * sprite is found. Later OnPopulateMesh lays the rewritten text out, moves the images onto their
 * reserved squares and turns the link ranges into boxes, which underlines and clicks use. The
 * prediction in VisibleLength must agree with what the layout emits, or images and link areas land
 * on the wrong characters.
 */
#include "ui/text/link_image_text.h"

#include <algorithm>

#include "core/number.h"
#include "core/regex.h"
#include "core/text.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

namespace {

constexpr int32_t kCorners = 4;

// Single-line mode: "." matches a line break too, so a tag's parts may span lines.
const Regex& ImageRegex() {
  static const Regex pattern("<quad name=(.+?) size=(\\d*\\.?\\d+%?) width=(\\d*\\.?\\d+%?)/>", RegexOptions::DotAll);
  return pattern;
}
const Regex& HrefRegex() {
  // A target holding a blank or line break does not match, and the tag stays in the text as
  // written. The lazy group 2 ends at the first closing tag, so links do not nest.
  static const Regex pattern("<a href=([^>\\n\\s]+)>(.*?)(</a>)", RegexOptions::DotAll);
  return pattern;
}
const Regex& ColorRegex() {
  static const Regex pattern("<color=(.+?)>", RegexOptions::DotAll);
  return pattern;
}
const Regex& SizeRegex() {
  static const Regex pattern("<size=[^>]*>|</size>");
  return pattern;
}

int32_t End(const RegexMatch& match) { return match.Index() + match.Length(); }

/// A quad tag's side: a number of units, or with "%" a share of the font size.
float QuadSide(std::string_view size, float fontSize) {
  const bool percent = !size.empty() && size.back() == '%';
  if (percent) size.remove_suffix(1);
  const float value = TryParse<float>(size).value_or(0.0f);
  // 50% at font size 24 gives 12, a plain 20 gives 20, and a number that does not parse gives 0.
  return percent ? fontSize * value / 100.0f : value;
}

/// The generator's quads (upper left, upper right, lower right, lower left) as the mesh's (from the lower left).
void AddQuadInGeneratorOrder(Engine::MeshBuilder& mesh, const Engine::CanvasVertex* quad) {
  Engine::CanvasVertex corners[kCorners] = {quad[3], quad[0], quad[1], quad[2]};
  mesh.AddQuad(corners);
}

void AddUnderline(const std::vector<Engine::CanvasVertex>& glyph, float fontSize, Engine::Rect box,
                  Engine::MeshBuilder& mesh) {
  if (glyph.size() < static_cast<size_t>(kCorners)) return;
  // At font size 10 the band is 2 units thick; at 20 the share would be 4, so the cap of 3
  // applies. Half of it lies above the box's lower edge and half below.
  const float t = std::min(LinkImageTextEx::kMaxUnderline, fontSize * LinkImageTextEx::kUnderlineShare);
  const float x = box.x, y = box.y, w = box.width;
  const Engine::Vector3 positions[kCorners] = {
      {x, y + t / 2, 0}, {x + w, y + t / 2, 0}, {x + w, y - t / 2, 0}, {x, y - t / 2, 0}};
  // A point inside the glyph, so that the band is solid.
  const Engine::Vector2 inside = (glyph[0].uv0 + glyph[2].uv0) * 0.5f;
  Engine::CanvasVertex quad[kCorners];
  for (int32_t k = 0; k < kCorners; ++k) {
    quad[k] = glyph[static_cast<size_t>(k)];
    quad[k].position = positions[k];
    quad[k].color = Engine::Color8(0, 0, 255, 255);
    quad[k].uv0 = inside;
  }
  AddQuadInGeneratorOrder(mesh, quad);
}

}  // namespace

// ---- SpritePools ----------------------------------------------------------------------------------------------

Ref<Engine::Sprite> SpritePools::GetByName(const std::string& name) {
  HOOK(GetByName, name);
  for (const Ref<Engine::Sprite>& sprite : m_SpriteList)
    if (sprite && sprite->Name() == name) return sprite;
  return nullptr;
}

Ref<Engine::Sprite> SpritePools::GetByIndex(int32_t index) {
  HOOK(GetByIndex, index);
  if (index < 0 || index >= m_SpriteList.Count()) return nullptr;
  return m_SpriteList[index];
}

// ---- LinkImageTextEx ------------------------------------------------------------------------------------------

LinkImageTextEx::LinkImageTextEx() : m_OnHrefClick(New<HrefClickEvent>()), layout_(New<Engine::TextGenerator>()) {}

Ref<HrefClickEvent> LinkImageTextEx::GetonHrefClick() {
  HOOK(GetonHrefClick);
  return m_OnHrefClick;
}

void LinkImageTextEx::SetonHrefClick(const Ref<HrefClickEvent>& value) {
  HOOK(SetonHrefClick, value);
  m_OnHrefClick = value;
}

void LinkImageTextEx::SetVerticesDirty() {
  HOOK(SetVerticesDirty);
  Text::SetVerticesDirty();
  UpdateQuadImage();
}

std::string LinkImageTextEx::ReplaceRichText(const std::string& str) {
  HOOK(ReplaceRichText, str);
  std::string text = ColorRegex().Replace(str, "");
  for (const char* markup : {"</color>", "<b>", "</b>", "<i>", "</i>", "\n", "\t", "\r", " "})
    text = Orrin::Replace(text, markup, "");
  return text;
}

int32_t LinkImageTextEx::VisibleLength(const std::string& text) {
  // The layout draws a quad tag as one character and a size tag as none, whatever their length in the text.
  const std::string counted = SizeRegex().Replace(ImageRegex().Replace(text, "#"), "");
  return Utf16Length(ReplaceRichText(counted));
}

std::string LinkImageTextEx::GetOutputText(const std::string& outputText) {
  HOOK(GetOutputText, outputText);
  std::string built;
  m_HrefInfos.Clear();
  // p is a position in the source text, c a vertex index in the mesh to come. The colour tags
  // added below yield no vertices, so counting the source pieces is enough.
  int32_t p = 0, c = 0;
  for (const RegexMatch& match : HrefRegex().Matches(outputText)) {
    const std::string before = Substring(outputText, p, match.Index() - p);
    const std::string linkText(match[2].Value());
    built += before;
    built += "<color=blue>";
    built += linkText;
    built += "</color>";
    auto info = New<HrefInfo>();
    info->name = std::string(match[1].Value());
    // For "Pay " before the link "shop", three visible characters put startIndex at 12 and four
    // more put endIndex at 12 + 16 - 1 = 27; the next link counts on from 28. The range is
    // inclusive, so an empty link ends one below its start and moves nothing.
    info->startIndex = c + kCorners * VisibleLength(before);
    info->endIndex = info->startIndex + kCorners * VisibleLength(linkText) - 1;
    m_HrefInfos.Add(info);
    c = info->endIndex + 1;
    p = End(match);
  }
  built += Substring(outputText, p);
  return built;
}

void LinkImageTextEx::HideImage() {
  HOOK(HideImage);
  for (const Ref<Engine::Image>& image : m_ImagesPool)
    if (image) m_DirtyImagePool.Add(image->Owner());
  m_ImagesPool.Clear();
}

Ref<Engine::SceneObject> LinkImageTextEx::GetOrCreateImage() {
  HOOK(GetOrCreateImage);
  while (m_DirtyImagePool.Count() > 0) {
    Ref<Engine::SceneObject> reused = m_DirtyImagePool[m_DirtyImagePool.Count() - 1];
    m_DirtyImagePool.RemoveAt(m_DirtyImagePool.Count() - 1);
    if (reused) return reused;
  }
  auto object = New<Engine::SceneObject>("Image");
  object->AddComponent<Engine::RectTransform>();
  object->AddComponent<Engine::Image>();
  return object;
}

void LinkImageTextEx::DestroyDirtyImage() {
  HOOK(DestroyDirtyImage);
  for (const Ref<Engine::SceneObject>& object : m_DirtyImagePool)
    if (object) Engine::EngineObject::Destroy(object);
  m_DirtyImagePool.Clear();
}

void LinkImageTextEx::ShowImage(const Ref<Engine::Sprite>& sprite, float size, int32_t lastVertex) {
  Ref<Engine::SceneObject> object = GetOrCreateImage();
  object->SetParent(Owner(), false);
  Ref<Engine::Transform> transform = object->GetTransform();
  // A reused object still has the place of its last square, so it starts again from a neutral
  // transform; OnPopulateMesh gives it its final position once the layout is known.
  transform->SetLocalPosition(Engine::Vector3::Zero());
  transform->SetLocalRotation(Engine::Quaternion::Identity());
  transform->SetLocalScale(Engine::Vector3::One());
  Ref<Engine::Image> image = object->FindComponent<Engine::Image>();
  if (!image) image = object->AddComponent<Engine::Image>();
  image->SetSprite(sprite);
  image->GetRectTransform()->SetSizeDelta({size, size});
  image->SetEnabled(true);
  // The two lists are parallel: OnPopulateMesh pairs them by position, so each image needs its
  // index added along with it.
  m_ImagesPool.Add(image);
  m_ImagesVertexIndex.Add(lastVertex);
}

void LinkImageTextEx::UpdateQuadImage() {
  HOOK(UpdateQuadImage);
  if (updatingImages_) return;
  updatingImages_ = true;
  // Links are rewritten first, since the tag positions below are counted in the rewritten text.
  // Without a SpritePools on the object this still happens and the old images still go, but no tag
  // gets an image.
  m_OutputText = GetOutputText(GetText());
  HideImage();
  m_ImagesVertexIndex.Clear();
  Ref<Engine::SceneObject> owner = Owner();
  Ref<SpritePools> pools = owner ? owner->FindComponent<SpritePools>() : nullptr;
  int32_t p = 0, c = 0;
  for (const RegexMatch& match : pools ? ImageRegex().Matches(m_OutputText) : std::vector<RegexMatch>()) {
    // With "Pay " before the tag c becomes 12, the quad takes vertices 12 to 15, last is 15 and c
    // goes on to 16. A tag with an unknown sprite is counted as well, because its square is laid
    // out all the same.
    c += kCorners * VisibleLength(Substring(m_OutputText, p, match.Index() - p));
    const int32_t last = c + kCorners - 1;
    c += kCorners;  // the quad itself is one character
    p = End(match);
    Ref<Engine::Sprite> sprite = pools->GetByName(std::string(match[1].Value()));
    if (sprite) ShowImage(sprite, QuadSide(match[2].Value(), GetFontSize()), last);
  }
  updatingImages_ = false;
}

void LinkImageTextEx::UpdateUnderlineQuad(Engine::Rect box, Ref<Engine::MeshBuilder> toFill) {
  HOOK(UpdateUnderlineQuad, box, toFill);
  if (!toFill) return;
  std::vector<Engine::CanvasVertex> glyph;
  for (const Engine::CanvasVertex& vertex : underLineMesh) glyph.push_back(vertex);
  AddUnderline(glyph, GetFontSize(), box, *toFill);
}

void LinkImageTextEx::FindBoxes(const std::vector<Engine::CanvasVertex>& vertices) {
  const int32_t count = static_cast<int32_t>(vertices.size());
  for (const Ref<HrefInfo>& info : m_HrefInfos) {
    info->boxes.Clear();
    // A link whose first vertex was not laid out keeps an empty box list, so it gets no underline
    // and no clicks.
    if (info->startIndex >= count || info->startIndex < 0) continue;
    auto point = [&](int32_t i) {
      const Engine::Vector3 at = vertices[static_cast<size_t>(i)].position;
      return Engine::Vector2(at.x, at.y);
    };
    Engine::Vector2 min = point(info->startIndex), max = min;
    // The upper left and lower right corner of every character: a corner below and left of the box's middle, or
    // back at its left edge, starts the next line's box.
    for (int32_t i = info->startIndex; i < info->endIndex && i < count; i += 2) {
      const Engine::Vector2 q = point(i);
      const float width = max.x - min.x, height = max.y - min.y;
      // The width test keeps the first character from ending a box that is still a single point.
      if (width > 0.0f && ((q.y < min.y - height / 2 && q.x < max.x - width / 2) || q.x <= min.x)) {
        info->boxes.Add(Engine::Rect::FromMinMax(min, max));
        min = max = q;
      } else {
        min = {std::min(min.x, q.x), std::min(min.y, q.y)};
        max = {std::max(max.x, q.x), std::max(max.y, q.y)};
      }
    }
    info->boxes.Add(Engine::Rect::FromMinMax(min, max));
  }
}

void LinkImageTextEx::OnPopulateMesh(Engine::MeshBuilder& mesh) {
  const Engine::Rect area = GetRectTransform()->GetRect();
  Engine::TextSettings settings = GenerationSettings(area.Size());
  settings.visibleOnly = true;
  // Runs before the layout, so surplus images are dealt with even when Populate fails. Waiting
  // until now also lets several dirty calls in a row reuse the same objects.
  AfterImages();
  if (!layout_->Populate(m_OutputText, settings)) return;
  if (Ref<Engine::FontFace> face = layout_->Face()) layoutAtlasVersion_ = face->Version();
  std::vector<Engine::CanvasVertex> vertices = layout_->VertexData();
  const int32_t count = static_cast<int32_t>(vertices.size());

  const int32_t layer = Owner()->Layer();
  for (int32_t k = 0; k < m_ImagesPool.Count() && k < m_ImagesVertexIndex.Count(); ++k) {
    Ref<Engine::Image> image = m_ImagesPool[k];
    if (!image) continue;
    image->Owner()->SetLayer(layer);
    const int32_t v = m_ImagesVertexIndex[k];
    // A tag beyond the laid-out vertices, say last index 15 of 12 vertices, has no square; its
    // image is left where it is.
    if (v >= count || v < kCorners - 1) continue;
    const Engine::Vector2 size = image->GetRectTransform()->GetRect().Size();
    const Engine::Vector3 lowerLeft = vertices[static_cast<size_t>(v)].position;
    // The index points to the square's lower left corner, so half the size is added to reach the
    // middle: a 20 by 20 image with its lower left at (40, -10) goes to (50, 0).
    image->GetTransform()->SetLocalPosition({lowerLeft.x + size.x / 2, lowerLeft.y + size.y / 2, 0.0f});
    // The reserved square collapses onto its first corner and draws nothing.
    for (int32_t corner = v - 3; corner <= v; ++corner)
      vertices[static_cast<size_t>(corner)].position = vertices[static_cast<size_t>(v - 3)].position;
  }

  textSettings = GenerationSettings(area.Size());
  if (Extended()) {
    if (!underlineTextGener) underlineTextGener = New<Engine::TextGenerator>();
    underlineTextGener->Populate("_", textSettings);
    underLineMesh = underlineTextGener->Vertices();
  }
  FindBoxes(vertices);

  for (int32_t quad = 0; quad + kCorners - 1 < count; quad += kCorners)
    AddQuadInGeneratorOrder(mesh, &vertices[static_cast<size_t>(quad)]);
  if (!Extended()) return;
  const std::vector<Engine::CanvasVertex>& glyph = underlineTextGener->VertexData();
  for (const Ref<HrefInfo>& info : m_HrefInfos)
    for (const Engine::Rect& box : info->boxes) AddUnderline(glyph, GetFontSize(), box, mesh);
}

// Compares with the version noted at the last layout. With no font face there is nothing to
// compare, and the mesh counts as fresh.
bool LinkImageTextEx::IsMeshStale() const {
  Ref<Engine::FontFace> face = layout_->Face();
  return face && face->Version() != layoutAtlasVersion_;
}

void LinkImageTextEx::OnPointerClick(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerClick, event);
  Engine::Vector2 local;
  // The boxes are in the text's local space, as left by the last OnPopulateMesh, so the click
  // point is converted first. The first box that contains it wins, and the return after Invoke
  // matters: a handler that marks this text dirty has m_HrefInfos cleared and refilled.
  if (!Engine::RectUtility::ScreenPointToLocal(GetRectTransform(), event->position, event->PressEventCamera(), local))
    return;
  for (const Ref<HrefInfo>& info : m_HrefInfos) {
    for (const Engine::Rect& box : info->boxes) {
      if (box.Contains(local)) {
        m_OnHrefClick->Invoke(info->name);
        return;
      }
    }
  }
}

// ---- LinkImageText --------------------------------------------------------------------------------------------

void LinkImageText::ShowImage(const Ref<Engine::Sprite>& sprite, float size, int32_t lastVertex) {
  // The images are kept in the order they were made, on the dirty list between rebuilds, and taken from its front.
  Ref<Engine::SceneObject> object;
  if (m_DirtyImagePool.Count() > 0) {
    object = m_DirtyImagePool[0];
    m_DirtyImagePool.RemoveAt(0);
  }
  // A new object is parented once; a reused one is already a child. Its position comes from
  // OnPopulateMesh.
  if (!object) {
    object = New<Engine::SceneObject>("Image");
    object->AddComponent<Engine::RectTransform>();
    object->AddComponent<Engine::Image>();
    object->SetParent(Owner(), false);
  }
  Ref<Engine::Image> image = object->FindComponent<Engine::Image>();
  image->GetRectTransform()->SetSizeDelta({size, size});
  image->SetEnabled(true);
  m_ImagesPool.Add(image);
  m_ImagesVertexIndex.Add(lastVertex);
}

// Unlike in the base class the list is not emptied, so ShowImage can take these objects at the
// next rebuild.
void LinkImageText::AfterImages() {
  // Surplus images are kept for later texts, switched off.
  for (const Ref<Engine::SceneObject>& object : m_DirtyImagePool)
    if (Ref<Engine::Image> image = object ? object->FindComponent<Engine::Image>() : nullptr) image->SetEnabled(false);
}

}  // namespace Orrin::UI
