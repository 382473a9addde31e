#pragma once
// Images: a sprite drawn in a rectangle, whole, in nine stretched slices, or partly filled; and raw images, a
// texture (or a camera's render texture) drawn as it is.

#include "engine/assets/asset.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/layout.h"
#include "engine/render/render_texture.h"

namespace Engine {

class RenderTexture;

enum class ImageType : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
/// Where a fill starts. Horizontal: left 0, right 1. Vertical: bottom 0, top 1. Radial 90: the corner, lower left
/// 0 counting clockwise. Radial 180 and 360: the edge, bottom 0, left 1, top 2, right 3.
enum class FillOrigin : int32_t { Origin0 = 0, Origin1 = 1, Origin2 = 2, Origin3 = 3 };

class Image : public MaskableGraphic, public ILayoutElement {
  ORRIN_CLASS(Image, MaskableGraphic);

 public:
  Image() = default;

  Ref<Sprite> GetSprite() const { return sprite_; }
  void SetSprite(const Ref<Sprite>& sprite);
  /// Shown instead of the sprite while set.
  Ref<Sprite> GetOverrideSprite() const { return overrideSprite_; }
  void SetOverrideSprite(const Ref<Sprite>& sprite);
  /// The override sprite, else the sprite.
  Ref<Sprite> ActiveSprite() const { return overrideSprite_ ? overrideSprite_ : sprite_; }

  ImageType GetType() const { return type_; }
  void SetType(ImageType type);
  bool GetPreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool preserve);
  /// Sliced images: draws the middle slice.
  bool GetFillCenter() const { return fillCenter_; }
  void SetFillCenter(bool fill);
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method);
  /// The filled fraction, limited to [0, 1] when set; NaN counts as empty. A template's value outside the range
  /// reads back limited too.
  float GetFillAmount() const;
  void SetFillAmount(float amount);
  bool GetFillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool clockwise);
  int32_t GetFillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int32_t origin);

  /// Sprite pixels per canvas unit: the sprite's pixels per unit over the canvas's reference.
  float PixelsPerUnit() const;
  /// Sizes the rectangle to the sprite's pixels (in canvas units).
  void SetNativeSize();

  Ref<Asset> MainTexture() const override;
  float PreferredWidth() override;
  float PreferredHeight() override;

 protected:
  void OnPopulateMesh(MeshBuilder& mesh) override;

 private:
  void PopulateSimple(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color);
  void PopulateSliced(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color);
  /// Repeats the whole sprite at its native size across the rectangle.
  void PopulateTiled(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color);
  void PopulateFilled(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color);
  /// The rectangle to draw in: the whole one, or the sprite's aspect fitted inside when preserving it.
  Rect DrawingRect() const;

  STORED Ref<Sprite> sprite_;
  Ref<Sprite> overrideSprite_;
  STORED ImageType type_ = ImageType::Simple;
  STORED bool preserveAspect_ = false;
  STORED bool fillCenter_ = true;
  STORED FillMethod fillMethod_ = FillMethod::Radial360;
  STORED float fillAmount_ = 1.0f;
  STORED bool fillClockwise_ = true;
  STORED int32_t fillOrigin_ = 0;
};

/// A texture drawn in its rectangle with the coordinates of `uvRect`.
class RawImage : public MaskableGraphic {
  ORRIN_CLASS(RawImage, MaskableGraphic);

 public:
  RawImage() = default;

  Ref<Texture> GetTexture() const { return texture_; }
  void SetTexture(const Ref<Texture>& texture);
  /// Shown instead of the texture while set: what a camera drew.
  Ref<RenderTexture> GetRenderTexture() const { return renderTexture_; }
  void SetRenderTexture(const Ref<RenderTexture>& texture);
  Rect GetUvRect() const { return uvRect_; }
  void SetUvRect(const Rect& uv);
  /// Sizes the rectangle to the texture's pixels.
  void SetNativeSize();

  Ref<Asset> MainTexture() const override;

 protected:
  void OnPopulateMesh(MeshBuilder& mesh) override;

 private:
  STORED Ref<Texture> texture_;
  Ref<RenderTexture> renderTexture_;
  STORED Rect uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine
