#pragma once
// Mask: clips the maskable graphics below its object to where its own graphic draws, through the stencil.
// Masks nest: each one adds a stencil bit, and a graphic under several draws only where all of them drew.

#include "engine/canvas/graphic.h"

namespace Engine {

class Mask : public Component, public IMaterialChanger, public IHitFilter {
  ORRIN_CLASS(Mask, Component);

 public:
  Mask() = default;

  /// Draws the mask's own graphic too; off, it only writes the stencil.
  bool GetShowMaskGraphic() const { return showMaskGraphic_; }
  void SetShowMaskGraphic(bool show);

  /// The graphic on the same object that gives the mask its shape.
  Ref<Graphic> GetGraphic() const;
  /// The number of enabled masks above this one.
  int32_t Depth() const;

  /// The graphic's material, made to write this mask's stencil bit.
  Ref<Material> ChangeMaterial(const Ref<Material>& material) override;
  /// The material that takes the bit out again once everything below is drawn; null without a graphic.
  Ref<Material> UnmaskMaterial();
  /// Hits count only inside the mask's rectangle.
  bool AcceptsHit(Vector2 screenPoint, const Ref<Camera>& eventCamera) override;

  void OnEnable() override;
  void OnDisable() override;

 private:
  /// The graphics below (and its own) must pick their materials again.
  void MarkGraphics();

  STORED bool showMaskGraphic_ = true;
};

/// The number of masks on the objects above `object`, up to and including its root canvas's object: how many
/// stencil bits a graphic on `object` must match.
int32_t MasksAbove(const SceneObject& object);

}  // namespace Engine
