#pragma once
// A click-through window in a full-screen overlay, made with the stencil: a `HoleImage` placed under a `HoleMask`
// draws everywhere except where the mask's graphic drew, and the mask lets the clicks inside its rectangle reach
// what lies beneath. Both live at the top level, outside the client's namespaces.

#include "core/reflect.h"
#include "engine/canvas/image.h"
#include "engine/canvas/mask.h"

/// A mask whose hit test is inverted: while active it accepts only points outside its rectangle.
class HoleMask : public Engine::Mask {
  ORRIN_CLASS(HoleMask, Engine::Mask);

 public:
  HoleMask() = default;

  bool AcceptsHit(Engine::Vector2 screenPoint, const Orrin::Ref<Engine::Camera>& eventCamera) override;
};

/// An image whose stencil test is inverted: under masks it draws only where they did not.
class HoleImage : public Engine::Image {
  ORRIN_CLASS(HoleImage, Engine::Image);

 public:
  HoleImage() = default;

  Orrin::Ref<Engine::Material> GetMaterialForRendering() override;
};
