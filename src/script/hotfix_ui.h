#pragma once
// HotfixUI1: a reserve UI graphic that draws nothing, takes pointer clicks over its whole rectangle and reports
// each click's position in its own local space (origin at the pivot) through `onMouseClick`.
//
//   reserve.onMouseClick:AddListener(function(point) ... end)

#include "core/reflect.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/ui_event.h"

namespace Orrin::Hotfix {

class HotfixUI1 : public Engine::MaskableGraphic, public Engine::IPointerClickHandler, public Engine::IHitFilter {
  ORRIN_CLASS(HotfixUI1, Engine::MaskableGraphic);

 public:
  /// The click event: one argument, the point.
  using UIEvent = Engine::UiEventVector2;

  HotfixUI1() = default;

  /// Made with the graphic, and not stored with templates: its listeners are added at run time.
  NOT_STORED Ref<UIEvent> onMouseClick = New<UIEvent>();

  /// Raises `onMouseClick` with the click's point on the rectangle, when the point projects onto it.
  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;
  /// True when the screen point projects onto the rectangle's plane through the camera.
  bool AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) override;

 protected:
  /// No geometry: the graphic shows nothing.
  HOST_ONLY void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
};

}  // namespace Orrin::Hotfix
