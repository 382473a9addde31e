/*
 * Draws a string by way of a text generator and reports its preferred size to layout. The setters
 * store their value and mark the mesh, and usually the layout, for a rebuild; OnPopulateMesh then
 * has the generator lay out the text and copies its quads. GenerationSettings joins the stored
 * settings with the pivot and colour of the moment, for measuring as well as drawing. IsMeshStale
 * compares versions to tell when the font's atlas has moved on since the mesh was built.
 */
#include "engine/canvas/text.h"

namespace Engine {

Text::Text() : generator_(New<TextGenerator>()) {}

void Text::Changed() {
  SetVerticesDirty();
  if (Ref<RectTransform> rect = GetRectTransform()) Layout::MarkForRebuild(rect);
}

void Text::SetText(std::string text) {
  // An equal text saves the rebuild, so setting it every frame costs little more than the
  // comparison.
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void Text::SetFont(const Ref<Font>& font) {
  settings_.font = font;
  SetAllDirty();
  Changed();
}

void Text::SetFontSize(float size) {
  settings_.fontSize = size;
  Changed();
}

void Text::SetFontStyle(FontStyle style) {
  settings_.fontStyle = style;
  Changed();
}

void Text::SetLineSpacing(float spacing) {
  settings_.lineSpacing = spacing;
  Changed();
}

void Text::SetRichText(bool rich) {
  settings_.richText = rich;
  Changed();
}

// Alignment does not change the preferred size, so only the mesh is marked, not the layout.
void Text::SetAlignment(TextAnchor anchor) {
  settings_.anchor = anchor;
  SetVerticesDirty();
}

void Text::SetHorizontalOverflow(HorizontalOverflow overflow) {
  settings_.horizontalOverflow = overflow;
  Changed();
}

void Text::SetVerticalOverflow(VerticalOverflow overflow) {
  settings_.verticalOverflow = overflow;
  Changed();
}

TextSettings Text::GenerationSettings(Vector2 extents) const {
  TextSettings settings = settings_;
  settings.generationExtents = extents;
  Ref<RectTransform> rect = GetRectTransform();
  if (rect) settings.pivot = rect->Pivot();
  settings.color = VertexColor();
  return settings;
}

// Zero extents keep the answer independent of the rectangle's present size.
float Text::PreferredWidth() { return generator_->PreferredWidth(text_, GenerationSettings({0.0f, 0.0f})); }

// Measured at the current width, so the width has to be settled before the height is asked.
float Text::PreferredHeight() {
  Ref<RectTransform> rect = GetRectTransform();
  return generator_->PreferredHeight(text_, GenerationSettings({rect->GetRect().width, 0.0f}));
}

Ref<Asset> Text::MainTexture() const {
  Ref<FontFace> face = settings_.font ? FontFace::Of(settings_.font) : FontFace::Default();
  if (!face) return Graphic::MainTexture();
  return const_cast<FontFace&>(*face).Atlas();
}

void Text::SetVerticesDirty() {
  Graphic::SetVerticesDirty();
  SetMaterialDirty();  // the atlas may be a new texture
}

bool Text::IsMeshStale() const {
  Ref<FontFace> face = generator_->Face();
  return face && face->Version() != atlasVersion_;
}

void Text::OnPopulateMesh(MeshBuilder& mesh) {
  Ref<RectTransform> rect = GetRectTransform();
  Rect area = rect->GetRect();
  // On failure the mesh gets no quads and `atlasVersion_` keeps its old value.
  if (!generator_->Populate(text_, GenerationSettings(area.Size()))) return;
  // The generator lays out about the pivot; the rectangle's local space has the pivot at its origin too.
  const std::vector<CanvasVertex>& vertices = generator_->VertexData();
  // Adding 3 to the index, not subtracting it from the unsigned size, keeps an empty list from
  // wrapping round. Ten vertices would give two quads and leave out the last two.
  for (size_t quad = 0; quad + 3 < vertices.size(); quad += 4) {
    // The generator's order is upper left, upper right, lower right, lower left; the mesh's quads start lower left.
    CanvasVertex ordered[4] = {vertices[quad + 3], vertices[quad], vertices[quad + 1], vertices[quad + 2]};
    mesh.AddQuad(ordered);
  }
  // Read after Populate: a version raised while laying out this very text would otherwise make the
  // fresh mesh look stale.
  if (Ref<FontFace> face = generator_->Face()) atlasVersion_ = face->Version();
}

}  // namespace Engine
