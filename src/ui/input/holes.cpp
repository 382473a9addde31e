/*
 * Makes one hole from two sides: the hit test refuses clicks inside the mask's rectangle, and the
 * stencil test keeps the image from drawing over the mask's graphic.
 */
#include "ui/input/holes.h"

#include "engine/canvas/canvas.h"
#include "engine/render/material.h"
#include "engine/scene/scene_object.h"

using namespace Engine;
using Orrin::Cast;
using Orrin::Ref;

bool HoleMask::AcceptsHit(Vector2 screenPoint, const Ref<Camera>& eventCamera) {
  HOOK(AcceptsHit, screenPoint, eventCamera);
  if (!IsActiveAndEnabled()) return true;
  return !RectUtility::ContainsScreenPoint(Cast<RectTransform>(GetTransform()), screenPoint, eventCamera);
}

Ref<Material> HoleImage::GetMaterialForRendering() {
  HOOK(GetMaterialForRendering);
  const int32_t depth = maskable ? StencilDepth() : 0;
  const Ref<Mask> ownMask = Owner()->FindComponent<Mask>(ComponentSearch::Self, true);
  if (depth >= 1 && !(ownMask && ownMask->IsActiveAndEnabled())) {
    // One low bit is set per level of depth, so depth 2 gives 3, and a pixel is drawn where the
    // stencil differs from that; Keep leaves the stencil as it was.
    const int32_t bits = (1 << depth) - 1;
    return StencilMaterial(GetMaterial(), bits, static_cast<int32_t>(CompareFunction::NotEqual),
                           static_cast<int32_t>(StencilOp::Keep), bits, 0);
  }
  // Not under a mask, or a mask itself: its material as it is, with what its own components change.
  return Graphic::GetMaterialForRendering();
}
