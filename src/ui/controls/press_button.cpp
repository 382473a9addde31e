/*
 * Turns pointer down and up into two separate events, each raised after the base class has handled
 * the pointer, and only while the control is interactable. A submit runs a timed pressed look
 * instead and leaves the events alone.
 */
#include "ui/controls/press_button.h"

#include "engine/scene/time.h"

namespace Orrin::UI {

// Creates both events up front, because the pointer handlers invoke them without a null check.
PressButton::PressButton() : m_OnPress(New<PressEvent>()), m_OnExit(New<ExitEvent>()) {}

Ref<PressButton::PressEvent> PressButton::GetonPress() {
  HOOK(GetonPress);
  return m_OnPress;
}

void PressButton::SetonPress(const Ref<PressEvent>& value) {
  HOOK(SetonPress, value);
  m_OnPress = value;
}

Ref<PressButton::ExitEvent> PressButton::GetonExit() {
  HOOK(GetonExit);
  return m_OnExit;
}

void PressButton::SetonExit(const Ref<ExitEvent>& value) {
  HOOK(SetonExit, value);
  m_OnExit = value;
}

void PressButton::OnPointerDown(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerDown, event);
  if (!IsInteractable()) return;
  Selectable::OnPointerDown(event);
  m_OnPress->Invoke();
}

void PressButton::OnPointerUp(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerUp, event);
  if (!IsInteractable()) return;
  Selectable::OnPointerUp(event);
  m_OnExit->Invoke();
}

void PressButton::OnSubmit() {
  HOOK(OnSubmit);
  if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  DoStateTransition(Engine::SelectionState::Pressed, false);
  StartRoutine(OnFinishSubmit());
}

Engine::Routine PressButton::OnFinishSubmit() {
  const float fadeTime = kSubmitFadeSeconds;
  float elapsed = 0.0f;
  // Unscaled time lets the flash end even when game time is stopped. At 0.03 s a frame, elapsed
  // passes 0.1 on the fourth step, at 0.12.
  while (elapsed < fadeTime) {
    elapsed += Engine::Time::UnscaledDeltaTime();
    co_await Engine::NextFrame();
  }
  Refresh(false);
}

}  // namespace Orrin::UI
