#pragma once
// PreHeatToggle: a switch that only announces the value a click asks for. The listener of `onValueWillChanged`
// decides whether and when to take it, and then calls `Set` or writes `isOn`; setting the value slides
// `switchImage` by `offset` and fades the check mark.

#include <cstdint>

#include "core/reflect.h"
#include "engine/canvas/image.h"
#include "engine/canvas/selectable.h"
#include "engine/math/vector.h"
#include "engine/scene/routine.h"

namespace Orrin::UI {

class PreHeatToggle : public Engine::Selectable, public Engine::IPointerClickHandler {
  ORRIN_CLASS(PreHeatToggle, Engine::Selectable);

 public:
  enum class ToggleTransition : int32_t { None = 0, Fade = 1 };

  class ToggleEvent : public Engine::UiEventBool {
    ORRIN_CLASS(ToggleEvent, Engine::UiEventBool);

   public:
    ToggleEvent() = default;
  };

  /// How long the check mark fades, in seconds.
  static constexpr float kFadeSeconds = 0.1f;

  PreHeatToggle();

  ToggleTransition toggleTransition = ToggleTransition::Fade;
  /// The check mark.
  Ref<Engine::Graphic> graphic;
  /// Slides by `offset` between off and on; its starting place belongs to the starting value.
  Ref<Engine::Image> switchImage;
  /// The world-space shift of `switchImage` from off to on.
  Engine::Vector3 offset{37.0f, 0.0f, 0.0f};
  /// Raised with the value a click asks for; the value itself stays.
  Ref<ToggleEvent> onValueWillChanged;
  bool m_IsOn = false;

  PROPERTY bool GetisOn();
  PROPERTY void SetisOn(bool value);

  void Set(bool value);
  /// Takes `value` when it differs and `switchImage` is set; raises nothing, whatever `sendCallback` says.
  void Set(bool value, bool sendCallback);
  /// Fades the check mark in or out; at once when `instant`.
  void PlayEffect(bool instant);
  /// Announces the opposite value, when active and interactable.
  void InternalToggle();

  /// Canvas element members of the rebuild loop; the toggle has nothing to rebuild.
  void Rebuild(int32_t executing);
  void LayoutComplete();
  void GraphicUpdateComplete();
  /// After an animation has written its properties: follows what the check mark shows.
  void OnDidApplyAnimationProperties();

  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;
  /// A submit from the keyboard or a script.
  void OnSubmit();
  void OnEnable() override;
  void OnStart() override;

 private:
  /// The check mark's fade, on unscaled time so that a paused game still shows the switch change.
  NO_HOOK Engine::Routine FadeMark(Engine::Color from, float alpha);
  HOST_ONLY Ref<Engine::RoutineHandle> fade_;
};

}  // namespace Orrin::UI
