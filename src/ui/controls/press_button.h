#pragma once
// PressButton: a button that reports the press and the release separately and has no click. A submit flashes it
// in its pressed look for a short fade time without raising either event.

#include "core/reflect.h"
#include "engine/canvas/selectable.h"
#include "engine/scene/routine.h"

namespace Orrin::UI {

class PressButton : public Engine::Selectable {
  ORRIN_CLASS(PressButton, Engine::Selectable);

 public:
  class PressEvent : public Engine::UiEvent {
    ORRIN_CLASS(PressEvent, Engine::UiEvent);

   public:
    PressEvent() = default;
  };
  class ExitEvent : public Engine::UiEvent {
    ORRIN_CLASS(ExitEvent, Engine::UiEvent);

   public:
    ExitEvent() = default;
  };

  /// How long a submit holds the pressed look, in unscaled seconds.
  static constexpr float kSubmitFadeSeconds = 0.1f;

  PressButton();

  /// Raised after the pointer goes down on it while interactable.
  Ref<PressEvent> m_OnPress;
  /// Raised after the pointer is released while interactable.
  Ref<ExitEvent> m_OnExit;

  PROPERTY Ref<PressEvent> GetonPress();
  PROPERTY void SetonPress(const Ref<PressEvent>& value);
  PROPERTY Ref<ExitEvent> GetonExit();
  PROPERTY void SetonExit(const Ref<ExitEvent>& value);

  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
  /// A submit from the keyboard or a script: flashes the pressed look and raises nothing.
  void OnSubmit();
  /// Holds the pressed look for the tints' submit fade time, in unscaled time, then shows the current state again.
  NO_HOOK Engine::Routine OnFinishSubmit();
};

}  // namespace Orrin::UI
