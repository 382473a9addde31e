/*
 * Builds the geometry of sprite images and of plain texture images. For a sprite image,
 * OnPopulateMesh first finds the drawing rectangle and the sprite's texture coordinates, then
 * hands both to the builder for its type: one quad, a grid of tiles, nine slices, or a partial
 * fill. Setters store a value and mark what depends on it dirty, so the mesh changes at the next
 * rebuild. Sizes in sprite pixels become canvas units through PixelsPerUnit, which native size,
 * preferred size, tiles and slice borders share.
 */
#include "engine/canvas/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/render/render_texture.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

/// The most tiles a tiled image draws: four vertices each, within what one mesh holds.
constexpr float kMaxTiles = 16000.0f;
/// A last tile thinner than this fraction is rounding, not a tile.
constexpr float kTileSlack = 1e-3f;

/// The sprite's rectangle in texture coordinates, v up.
Rect SpriteUv(const Ref<Sprite>& sprite) {
  if (!sprite) return {0.0f, 0.0f, 1.0f, 1.0f};
  Vector4 outer = sprite->OuterUv();
  return Rect::FromMinMax({outer.x, outer.y}, {outer.z, outer.w});
}

Vector2 Map(const Rect& from, const Rect& to, Vector2 point) {
  // A side of zero length maps to the start of the target, which avoids a division by zero.
  // Otherwise the position carries over in proportion: x 150 in a range from 0 to 200 is 0.75 of
  // the way, so in a target starting at 0.5 and 0.5 wide it becomes 0.875.
  float u = from.width != 0.0f ? (point.x - from.x) / from.width : 0.0f;
  float v = from.height != 0.0f ? (point.y - from.y) / from.height : 0.0f;
  return {to.x + u * to.width, to.y + v * to.height};
}

/// How far a ray from `origin` (inside `rect`) at `angle` radians goes before it leaves the rectangle.
Vector2 EdgePoint(const Rect& rect, Vector2 origin, float angle) {
  Vector2 direction{std::cos(angle), std::sin(angle)};
  // Returns the border point itself. Each side that the ray heads towards gives a distance, and
  // the nearest one wins. The 1e-6 limits matter when the origin lies on the border: the cosine of
  // a quarter turn comes out as a tiny negative number, and without the limit the left side would
  // give distance 0 and collapse the point onto the origin.
  float distance = INFINITY;
  if (direction.x > 1e-6f) distance = std::min(distance, (rect.x + rect.width - origin.x) / direction.x);
  if (direction.x < -1e-6f) distance = std::min(distance, (rect.x - origin.x) / direction.x);
  if (direction.y > 1e-6f) distance = std::min(distance, (rect.y + rect.height - origin.y) / direction.y);
  if (direction.y < -1e-6f) distance = std::min(distance, (rect.y - origin.y) / direction.y);
  if (!std::isfinite(distance)) distance = 0.0f;
  return origin + direction * distance;
}

/// A fill within [0, 1]; NaN, which no comparison orders, is empty.
float LimitFill(float amount) { return std::isnan(amount) ? 0.0f : Clamp01(amount); }

}  // namespace

void Image::SetSprite(const Ref<Sprite>& sprite) {
  // Setting the same sprite again costs no rebuild. A new one can change the texture as well as
  // the coordinates, so the material is marked too, and the layout is told because the preferred
  // size is taken from the sprite.
  if (sprite == sprite_) return;
  sprite_ = sprite;
  SetAllDirty();
  Layout::MarkForRebuild(GetRectTransform());
}

void Image::SetOverrideSprite(const Ref<Sprite>& sprite) {
  if (sprite == overrideSprite_) return;
  overrideSprite_ = sprite;
  SetAllDirty();
}

void Image::SetType(ImageType type) {
  type_ = type;
  SetVerticesDirty();
}

void Image::SetPreserveAspect(bool preserve) {
  preserveAspect_ = preserve;
  SetVerticesDirty();
}

void Image::SetFillCenter(bool fill) {
  fillCenter_ = fill;
  SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method) {
  fillMethod_ = method;
  SetVerticesDirty();
}

// Limited on reading as well as in the setter, so the builders get a number from 0 to 1 whatever
// the field holds.
float Image::GetFillAmount() const { return LimitFill(fillAmount_); }

void Image::SetFillAmount(float amount) {
  // Limiting comes before the comparison: setting 1.5 on a full image changes nothing, and NaN has
  // become 0, which can compare equal.
  amount = LimitFill(amount);
  if (amount == fillAmount_) return;
  fillAmount_ = amount;
  SetVerticesDirty();
}

void Image::SetFillClockwise(bool clockwise) {
  fillClockwise_ = clockwise;
  SetVerticesDirty();
}

void Image::SetFillOrigin(int32_t origin) {
  fillOrigin_ = origin;
  SetVerticesDirty();
}

// Sprite pixels per canvas unit. A sprite at 200 on a canvas with reference 100 gives 2, so 64 of
// its pixels cover 32 units. Without a sprite or a canvas, 100 stands in for the missing value; a
// reference that is not positive gives 1.
float Image::PixelsPerUnit() const {
  Ref<Sprite> sprite = ActiveSprite();
  float spritePixels = sprite ? sprite->pixelsPerUnit : 100.0f;
  Ref<Canvas> canvas = GetCanvas();
  float reference = canvas ? canvas->referencePixelsPerUnit : 100.0f;
  return reference > 0.0f ? spritePixels / reference : 1.0f;
}

void Image::SetNativeSize() {
  Ref<Sprite> sprite = ActiveSprite();
  if (!sprite) return;
  Vector2 size = sprite->FullSize();
  float perUnit = PixelsPerUnit();
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(perUnit > 0.0f)) return;
  Ref<RectTransform> rect = GetRectTransform();
  // With both anchors at one point, the size delta is the size itself and not an addition to a
  // stretched span.
  rect->SetAnchorMax(rect->AnchorMin());
  rect->SetSizeDelta(size / perUnit);
  SetAllDirty();
}

Ref<Asset> Image::MainTexture() const {
  Ref<Sprite> sprite = ActiveSprite();
  if (sprite && sprite->texture) return sprite->texture;
  return Graphic::MainTexture();
}

float Image::PreferredWidth() {
  Ref<Sprite> sprite = ActiveSprite();
  return sprite ? sprite->FullSize().x / PixelsPerUnit() : 0.0f;
}

float Image::PreferredHeight() {
  Ref<Sprite> sprite = ActiveSprite();
  return sprite ? sprite->FullSize().y / PixelsPerUnit() : 0.0f;
}

Rect Image::DrawingRect() const {
  Rect rect = GetRectTransform()->GetRect();
  Ref<Sprite> sprite = ActiveSprite();
  // Sliced and tiled images fill the whole rectangle, so neither the aspect setting nor the
  // padding affects them.
  if (!sprite || type_ == ImageType::Sliced || type_ == ImageType::Tiled) return rect;
  Vector2 full = sprite->FullSize();
  if (!(full.x > 0.0f) || !(full.y > 0.0f)) return rect;
  if (preserveAspect_ && rect.height != 0.0f) {
    float spriteAspect = full.x / full.y;
    float rectAspect = rect.width / rect.height;
    Vector2 pivot = GetRectTransform()->Pivot();
    // The longer fit is kept and the other side shrinks, with the spare room divided by the pivot.
    // A 100 by 50 sprite in a 100 by 100 rectangle becomes 50 high; with pivot 0.5 it moves up by
    // 25.
    if (spriteAspect > rectAspect) {
      float height = rect.width / spriteAspect;
      rect.y += (rect.height - height) * pivot.y;
      rect.height = height;
    } else {
      float width = rect.height * spriteAspect;
      rect.x += (rect.width - width) * pivot.x;
      rect.width = width;
    }
  }
  // The trimmed edges stay empty: the packed pixels go where they stood in the full sprite.
  Vector4 pad = sprite->padding;
  // Padding is in sprite pixels, in the order left, bottom, right, top. For a full width of 100
  // with 10 trimmed left and 20 right, a rectangle 200 wide is drawn from 20 to 160.
  return Rect::FromMinMax(
      {rect.x + rect.width * pad.x / full.x, rect.y + rect.height * pad.y / full.y},
      {rect.x + rect.width * (1.0f - pad.z / full.x), rect.y + rect.height * (1.0f - pad.w / full.y)});
}

void Image::OnPopulateMesh(MeshBuilder& mesh) {
  Rect rect = DrawingRect();
  Rect uv = SpriteUv(ActiveSprite());
  Color8 color(VertexColor());
  switch (type_) {
    case ImageType::Sliced: PopulateSliced(mesh, rect, uv, color); break;
    case ImageType::Filled: PopulateFilled(mesh, rect, uv, color); break;
    case ImageType::Tiled: PopulateTiled(mesh, rect, uv, color); break;
    case ImageType::Simple: PopulateSimple(mesh, rect, uv, color); break;
  }
}

void Image::PopulateSimple(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color) {
  AddRectQuad(mesh, rect, uv, color);
}

void Image::PopulateTiled(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color) {
  Ref<Sprite> sprite = ActiveSprite();
  float perUnit = PixelsPerUnit();
  Vector2 tile = sprite && perUnit > 0.0f ? sprite->PixelRect().Size() / perUnit : Vector2();
  // Without a usable tile size or area, the image is drawn as a single stretched quad; this also
  // keeps the divisions below away from zero.
  if (!(tile.x > 0.0f) || !(tile.y > 0.0f) || !(rect.width > 0.0f) || !(rect.height > 0.0f)) {
    PopulateSimple(mesh, rect, uv, color);
    return;
  }
  // A rectangle far larger than its tiles would need more vertices than one mesh holds: the tiles grow instead.
  auto count = [](float length, float step) { return static_cast<int32_t>(std::ceil(length / step - kTileSlack)); };
  // The slack keeps rounding from adding a sliver: a ratio of 3.000003 counts as 3 tiles, while
  // 2.5 counts as 3 with the last one cut.
  float tiles = static_cast<float>(count(rect.width, tile.x)) * static_cast<float>(count(rect.height, tile.y));
  // Growing both sides by the square root divides the count by about the excess: 64000 tiles
  // double in width and height, leaving about 16000. Columns and rows must be counted after this.
  if (tiles > kMaxTiles) tile = tile * std::sqrt(tiles / kMaxTiles);
  // Whole tiles from the lower left; the last column and row are cut, their coordinates with them.
  int32_t columns = count(rect.width, tile.x), rows = count(rect.height, tile.y);
  for (int32_t row = 0; row < rows; ++row) {
    float y = rect.y + static_cast<float>(row) * tile.y;
    float height = std::min(tile.y, rect.y + rect.height - y);
    for (int32_t column = 0; column < columns; ++column) {
      float x = rect.x + static_cast<float>(column) * tile.x;
      float width = std::min(tile.x, rect.x + rect.width - x);
      // A cut tile shows the matching part of the sprite instead of squeezing it. With tiles 40
      // wide in a width of 100, the third column is 20 wide and uses half of the sprite's width.
      Rect cellUv{uv.x, uv.y, uv.width * width / tile.x, uv.height * height / tile.y};
      AddRectQuad(mesh, {x, y, width, height}, cellUv, color);
    }
  }
}

void Image::PopulateSliced(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color) {
  Ref<Sprite> sprite = ActiveSprite();
  Vector4 border = sprite ? sprite->border : Vector4();
  // With no border there is nothing to hold at fixed size, so one quad gives the same picture.
  if (!sprite || (border.x == 0.0f && border.y == 0.0f && border.z == 0.0f && border.w == 0.0f)) {
    PopulateSimple(mesh, rect, uv, color);
    return;
  }
  Rect pixels = sprite->PixelRect();
  float perUnit = PixelsPerUnit();
  // Borders in canvas units; when the rectangle is smaller than both borders, they shrink in proportion.
  Vector4 edges = border * (1.0f / perUnit);
  auto fit = [](float& low, float& high, float size) {
    float total = low + high;
    if (total > size && total > 0.0f) {
      // Borders of 30 and 10 in a size of 20 scale by 0.5 to 15 and 5. They then meet exactly, and
      // the middle cell has no size.
      float scale = size / total;
      low *= scale;
      high *= scale;
    }
  };
  fit(edges.x, edges.z, rect.width);
  fit(edges.y, edges.w, rect.height);
  float xs[4] = {rect.x, rect.x + edges.x, rect.x + rect.width - edges.z, rect.x + rect.width};
  float ys[4] = {rect.y, rect.y + edges.y, rect.y + rect.height - edges.w, rect.y + rect.height};
  // Texture cuts use the unshrunk border in sprite pixels, so a squeezed border still shows all of
  // its art. A left border of 10 in a sprite 100 wide cuts at a tenth of the texture range.
  float us[4] = {uv.x, uv.x + uv.width * border.x / pixels.width, uv.x + uv.width * (1.0f - border.z / pixels.width),
                 uv.x + uv.width};
  float vs[4] = {uv.y, uv.y + uv.height * border.y / pixels.height,
                 uv.y + uv.height * (1.0f - border.w / pixels.height), uv.y + uv.height};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      if (!fillCenter_ && column == 1 && row == 1) continue;
      Rect cell = Rect::FromMinMax({xs[column], ys[row]}, {xs[column + 1], ys[row + 1]});
      // A missing border or a middle squeezed to nothing leaves an empty cell, which adds no
      // vertices.
      if (cell.width <= 0.0f || cell.height <= 0.0f) continue;
      Rect cellUv = Rect::FromMinMax({us[column], vs[row]}, {us[column + 1], vs[row + 1]});
      AddRectQuad(mesh, cell, cellUv, color);
    }
  }
}

void Image::PopulateFilled(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color) {
  const float amount = GetFillAmount();
  if (amount <= 0.0f) return;
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    Rect part = rect;
    bool horizontal = fillMethod_ == FillMethod::Horizontal;
    bool fromFar = fillOrigin_ == 1;
    if (horizontal) {
      part.width = rect.width * amount;
      // Filling from the far side keeps that side fixed: a quarter of a width of 200 is 50,
      // starting 150 from the left.
      if (fromFar) part.x = rect.x + rect.width - part.width;
    } else {
      part.height = rect.height * amount;
      if (fromFar) part.y = rect.y + rect.height - part.height;
    }
    // Coordinates are cut along with the quad, so the fill uncovers the sprite and does not squash
    // it.
    Rect partUv = Rect::FromMinMax(Map(rect, uv, part.Min()), Map(rect, uv, part.Max()));
    AddRectQuad(mesh, part, partUv, color);
    return;
  }
  // Radial fills: a fan from the centre of the sweep (a corner, an edge's middle or the centre) to the border.
  Vector2 origin;
  float startAngle = 0.0f;  // radians, counter-clockwise from +x
  float sweep = 0.0f;
  // Wraps any origin into 0 to 3, negative ones too: 5 becomes 1 and -1 becomes 3. The result
  // indexes the tables below.
  int32_t from = ((fillOrigin_ % 4) + 4) % 4;
  if (fillMethod_ == FillMethod::Radial90) {
    Vector2 corners[4] = {rect.Min(), {rect.x, rect.y + rect.height}, rect.Max(), {rect.x + rect.width, rect.y}};
    origin = corners[from];
    sweep = kPi * 0.5f;
    // Clockwise from the corner: starts along the edge that the clockwise turn leaves.
    float clockwiseStart[4] = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
    startAngle = clockwiseStart[from];
  } else {
    Vector2 edges[4] = {{rect.x + rect.width * 0.5f, rect.y},
                        {rect.x, rect.y + rect.height * 0.5f},
                        {rect.x + rect.width * 0.5f, rect.y + rect.height},
                        {rect.x + rect.width, rect.y + rect.height * 0.5f}};
    bool full = fillMethod_ == FillMethod::Radial360;
    origin = full ? rect.Center() : edges[from];
    sweep = full ? 2.0f * kPi : kPi;
    // Where each origin's sweep begins when filling clockwise: from the edge for 360, along it for 180.
    float clockwiseStart360[4] = {-kPi * 0.5f, kPi, kPi * 0.5f, 0.0f};
    float clockwiseStart180[4] = {kPi, kPi * 0.5f, 0.0f, -kPi * 0.5f};
    startAngle = full ? clockwiseStart360[from] : clockwiseStart180[from];
  }
  float direction = fillClockwise_ ? -1.0f : 1.0f;
  // A counter-clockwise corner or edge fill starts at the other end of the same arc; a full one where it is.
  if (!fillClockwise_ && fillMethod_ != FillMethod::Radial360) startAngle -= sweep;
  float endAngle = startAngle + direction * sweep * amount;
  // Points along the border: the start, every corner passed, and the end.
  constexpr int kSteps = 32;
  std::vector<Vector2> fan;
  fan.push_back(EdgePoint(rect, origin, startAngle));
  for (int step = 1; step <= kSteps; ++step) {
    float angle = startAngle + (endAngle - startAngle) * static_cast<float>(step) / kSteps;
    fan.push_back(EdgePoint(rect, origin, angle));
  }
  // Indices count from the vertices already in the mesh. The centre must be added first and the
  // fan straight after it, since the triangles find fan point i at center + 1 + i. The 33 points
  // give 32 triangles.
  int32_t center = mesh.VertexCount();
  mesh.AddVertex({origin.x, origin.y, 0.0f}, color, Map(rect, uv, origin));
  for (Vector2 point : fan) mesh.AddVertex({point.x, point.y, 0.0f}, color, Map(rect, uv, point));
  for (int32_t i = 0; i + 1 < static_cast<int32_t>(fan.size()); ++i)
    mesh.AddTriangle(center, center + 1 + i, center + 2 + i);
}

// ---- raw image ----

void RawImage::SetTexture(const Ref<Texture>& texture) {
  texture_ = texture;
  SetAllDirty();
}

void RawImage::SetRenderTexture(const Ref<RenderTexture>& texture) {
  renderTexture_ = texture;
  SetAllDirty();
}

void RawImage::SetUvRect(const Rect& uv) {
  // The coordinates live only in the vertices, so the material need not be refreshed.
  uvRect_ = uv;
  SetVerticesDirty();
}

void RawImage::SetNativeSize() {
  // A render texture takes precedence over a plain texture, here as in MainTexture. With neither,
  // the size is 0 and the rectangle stays as it is.
  int32_t width = renderTexture_ ? renderTexture_->Width() : texture_ ? texture_->Width() : 0;
  int32_t height = renderTexture_ ? renderTexture_->Height() : texture_ ? texture_->Height() : 0;
  if (width == 0 || height == 0) return;
  Ref<RectTransform> rect = GetRectTransform();
  rect->SetAnchorMax(rect->AnchorMin());
  // Sized for the part shown: a texture 256 wide with a coordinate width of 0.5 gives 128.
  rect->SetSizeDelta({static_cast<float>(width) * uvRect_.width, static_cast<float>(height) * uvRect_.height});
}

Ref<Asset> RawImage::MainTexture() const {
  if (renderTexture_) return renderTexture_;
  if (texture_) return texture_;
  return Graphic::MainTexture();
}

void RawImage::OnPopulateMesh(MeshBuilder& mesh) {
  AddRectQuad(mesh, GetRectTransform()->GetRect(), uvRect_, Color8(VertexColor()));
}

}  // namespace Engine
