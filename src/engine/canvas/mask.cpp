/*
 * Turns a mask's nesting depth into stencil settings. The mask's own graphic writes a bit through
 * `ChangeMaterial`, and drawing it again with `UnmaskMaterial` takes that bit out. Both derive the
 * bit from `Depth`, so the two must be made at the same depth to match. Changes to the mask mark
 * the graphics at and below it, which then pick new materials.
 */
#include "engine/canvas/mask.h"

#include "engine/canvas/canvas.h"
#include "engine/render/material.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {
constexpr int32_t kAllColors = 15;
constexpr int32_t kAllBits = 255;
}  // namespace

void Mask::SetShowMaskGraphic(bool show) {
  showMaskGraphic_ = show;
  MarkGraphics();
}

Ref<Graphic> Mask::GetGraphic() const { return Owner()->FindComponent<Graphic>(); }

int32_t MasksAbove(const SceneObject& object) {
  int32_t depth = 0;
  for (Ref<SceneObject> above = object.GetParent(); above; above = above->GetParent()) {
    // Counted before the canvas test, so a mask on the root canvas's own object is included.
    // Nested canvases do not end the climb.
    if (above->FindComponent<Mask>(ComponentSearch::Self, false)) ++depth;
    Ref<Canvas> canvas = above->FindComponent<Canvas>(ComponentSearch::Self, false);
    if (canvas && canvas->IsRootCanvas()) break;
  }
  return depth;
}

int32_t Mask::Depth() const { return MasksAbove(*Owner()); }

Ref<Material> Mask::ChangeMaterial(const Ref<Material>& material) {
  if (!IsActiveAndEnabled()) return material;
  int32_t depth = Depth();
  int32_t bit = 1 << depth;
  int32_t colorMask = showMaskGraphic_ ? kAllColors : 0;
  // The outermost mask has no outer bits to test, so it overwrites the whole stencil value with 1,
  // clearing leftovers under its shape.
  if (depth == 0)
    return MaskableGraphic::StencilMaterial(material, 1, static_cast<int32_t>(CompareFunction::Always),
                                            static_cast<int32_t>(StencilOp::Replace), kAllBits, kAllBits, colorMask);
  // Inside other masks: write our bit only where all the outer bits are set.
  int32_t outer = bit - 1;
  return MaskableGraphic::StencilMaterial(material, bit | outer, static_cast<int32_t>(CompareFunction::Equal),
                                          static_cast<int32_t>(StencilOp::Replace), outer, bit | outer, colorMask);
}

Ref<Material> Mask::UnmaskMaterial() {
  Ref<Graphic> graphic = GetGraphic();
  if (!graphic) return nullptr;
  int32_t depth = Depth();
  int32_t bit = 1 << depth;
  if (depth == 0)
    return MaskableGraphic::StencilMaterial(graphic->GetMaterial(), 1, static_cast<int32_t>(CompareFunction::Always),
                                            static_cast<int32_t>(StencilOp::Zero), kAllBits, kAllBits, 0);
  // The reference holds only the outer bits while the write is limited to this mask's bit, so
  // replacing clears it. At depth 2, reference 3 puts 0 into bit 4 and leaves bits 1 and 2 alone.
  int32_t outer = bit - 1;
  return MaskableGraphic::StencilMaterial(graphic->GetMaterial(), outer, static_cast<int32_t>(CompareFunction::Equal),
                                          static_cast<int32_t>(StencilOp::Replace), outer, bit, 0);
}

bool Mask::AcceptsHit(Vector2 screenPoint, const Ref<Camera>& eventCamera) {
  // A disabled mask clips nothing, so it must not block hits either.
  if (!IsActiveAndEnabled()) return true;
  return RectUtility::ContainsScreenPoint(Cast<RectTransform>(GetTransform()), screenPoint, eventCamera);
}

void Mask::OnEnable() { MarkGraphics(); }
void Mask::OnDisable() { MarkGraphics(); }

void Mask::MarkGraphics() {
  if (!Owner()) return;
  for (const Ref<Graphic>& graphic : Owner()->FindComponents<Graphic>(ComponentSearch::SelfAndDescendants))
    graphic->SetMaterialDirty();
}

}  // namespace Engine
