#pragma once
// DoubleClickButton: tells a single click from a double one. A single click is reported 0.25 s late, once no
// second click has come; a double click reports only itself, and a third quick click nothing.

#include "core/reflect.h"
#include "engine/canvas/selectable.h"
#include "engine/scene/routine.h"

namespace Orrin::UI {

class DoubleClickButton : public Engine::Selectable, public Engine::IPointerClickHandler {
  ORRIN_CLASS(DoubleClickButton, Engine::Selectable);

 public:
  class ButtonClickedEvent : public Engine::UiEvent {
    ORRIN_CLASS(ButtonClickedEvent, Engine::UiEvent);

   public:
    ButtonClickedEvent() = default;
  };

  /// How long a first click waits for a second before it counts as single, in seconds.
  static constexpr float kSingleClickDelay = 0.25f;
  /// How long a submit holds the pressed look, in unscaled seconds.
  static constexpr float kSubmitFadeSeconds = 0.1f;

  DoubleClickButton();

  Ref<ButtonClickedEvent> m_OnClick;
  Ref<ButtonClickedEvent> m_OnDoubleClick;

  PROPERTY Ref<ButtonClickedEvent> GetonClick();
  PROPERTY void SetonClick(const Ref<ButtonClickedEvent>& value);
  PROPERTY Ref<ButtonClickedEvent> GetonDoubleClick();
  PROPERTY void SetonDoubleClick(const Ref<ButtonClickedEvent>& value);

  /// Raises `onClick`; called by name after the delay, so a script's replacement runs too.
  void SingleClick();
  void DoubleClick();

  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;
  /// A submit from the keyboard or a script: flashes the pressed look and raises nothing.
  void OnSubmit();
  /// Holds the pressed look for the submit fade time, in unscaled time, then shows the current state again.
  NO_HOOK Engine::Routine OnFinishSubmit();
};

}  // namespace Orrin::UI
