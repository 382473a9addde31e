/*
 * Sorts left clicks by their click count: a first click schedules SingleClick by name, and a
 * second cancels that call and raises the double-click event at once. Submits take a separate path
 * that only plays the pressed look.
 */
#include "ui/controls/double_click_button.h"

#include "engine/scene/time.h"

namespace Orrin::UI {

// Both events exist from the start, so listeners can be added and Invoke has a target before
// anyone sets them.
DoubleClickButton::DoubleClickButton()
    : m_OnClick(New<ButtonClickedEvent>()), m_OnDoubleClick(New<ButtonClickedEvent>()) {}

Ref<DoubleClickButton::ButtonClickedEvent> DoubleClickButton::GetonClick() {
  HOOK(GetonClick);
  return m_OnClick;
}

void DoubleClickButton::SetonClick(const Ref<ButtonClickedEvent>& value) {
  HOOK(SetonClick, value);
  m_OnClick = value;
}

Ref<DoubleClickButton::ButtonClickedEvent> DoubleClickButton::GetonDoubleClick() {
  HOOK(GetonDoubleClick);
  return m_OnDoubleClick;
}

void DoubleClickButton::SetonDoubleClick(const Ref<ButtonClickedEvent>& value) {
  HOOK(SetonDoubleClick, value);
  m_OnDoubleClick = value;
}

void DoubleClickButton::SingleClick() {
  HOOK(SingleClick);
  m_OnClick->Invoke();
}

void DoubleClickButton::DoubleClick() {
  HOOK(DoubleClick);
  m_OnDoubleClick->Invoke();
}

void DoubleClickButton::OnPointerClick(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerClick, event);
  if (event->button != Engine::PointerButton::Left) return;
  if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  if (event->clickCount == 2) {
    // The cancel must use the same name as the CallLater below, or the waiting single click would
    // be reported as well.
    CancelCall("SingleClick");
    DoubleClick();
  } else if (event->clickCount == 1) {
    CallLater("SingleClick", kSingleClickDelay);
  }
}

void DoubleClickButton::OnSubmit() {
  HOOK(OnSubmit);
  if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  DoStateTransition(Engine::SelectionState::Pressed, false);
  StartRoutine(OnFinishSubmit());
}

Engine::Routine DoubleClickButton::OnFinishSubmit() {
  const float fadeTime = kSubmitFadeSeconds;
  float elapsed = 0.0f;
  while (elapsed < fadeTime) {
    // Time is added before the wait: with 0.04 s frames elapsed reaches 0.04, 0.08 and 0.12, so
    // the look is held for three waits.
    elapsed += Engine::Time::UnscaledDeltaTime();
    co_await Engine::NextFrame();
  }
  Refresh(false);
}

}  // namespace Orrin::UI
