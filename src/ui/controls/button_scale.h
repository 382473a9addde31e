#pragma once
// ButtonScale: grows a control while it is pressed and eases it back on release, with an overshooting curve.

#include "core/reflect.h"
#include "engine/canvas/event_system.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::UI {

class ButtonScale : public Engine::Component, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
  ORRIN_CLASS(ButtonScale, Engine::Component);

 public:
  ButtonScale() = default;

  /// The effect is active.
  bool _enable = true;
  /// The local scale while pressed.
  Engine::Vector3 down{1.05f, 1.05f, 1.05f};
  /// Tween length in seconds.
  float duration = 0.2f;
  /// The scale to return to; all zero stands for (1, 1, 1).
  Engine::Vector3 originScale{0.0f, 0.0f, 0.0f};

  /// Remembers the current local scale as the origin and presses to that scale times `scaleRate`.
  void SetScaleRate(float scaleRate);
  /// Eases the local scale to `to` over `duration`; a failure switches the component off.
  void Scale(Engine::Vector3 to);

  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
  void OnDisable() override;

 private:
  /// `originScale`, or (1, 1, 1) while it is all zero.
  HOST_ONLY Engine::Vector3 ReturnScale() const;
  NO_HOOK Engine::Routine EaseScale(Engine::Vector3 from, Engine::Vector3 to, float seconds);
};

}  // namespace Orrin::UI
