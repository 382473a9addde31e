/*
 * Implements a toggling button and a plain click button, both acting on pointer down and only
 * while interactable. A press on SelectButton runs Select or UnSelect depending on m_Selected, and
 * each updates the flag, the override sprite and then its event. ClickButton's press only invokes
 * its event, leaving the sprite to whoever calls its Select and UnSelect.
 */
#include "ui/controls/select_buttons.h"

namespace Orrin::UI {
namespace {

// A target graphic that is not an Image is left alone, so the buttons still work without a sprite
// change.
void ShowOverride(const Ref<Engine::Graphic>& target, const Ref<Engine::Sprite>& sprite) {
  if (auto image = Cast<Engine::Image>(target)) image->SetOverrideSprite(sprite);
}

}  // namespace

// Creates both events up front, so Select and UnSelect can invoke them before any setter has run.
SelectButton::SelectButton() : m_OnSelect(New<SelectEvent>()), m_UnSelect(New<UnSelectEvent>()) {}

Ref<SelectButton::SelectEvent> SelectButton::GetonSelect() {
  HOOK(GetonSelect);
  return m_OnSelect;
}

void SelectButton::SetonSelect(const Ref<SelectEvent>& value) {
  HOOK(SetonSelect, value);
  m_OnSelect = value;
}

Ref<SelectButton::UnSelectEvent> SelectButton::GetonUnSelect() {
  HOOK(GetonUnSelect);
  return m_UnSelect;
}

void SelectButton::SetonUnSelect(const Ref<UnSelectEvent>& value) {
  HOOK(SetonUnSelect, value);
  m_UnSelect = value;
}

void SelectButton::Select() {
  HOOK(Select);
  // Set before the event is raised, so handlers that read m_Selected see the new state.
  m_Selected = true;
  ShowOverride(targetGraphic, selectedSprite);
  m_OnSelect->Invoke();
}

void SelectButton::UnSelect() {
  HOOK(UnSelect);
  m_Selected = false;
  ShowOverride(targetGraphic, unSelectedSprite);
  m_UnSelect->Invoke();
}

void SelectButton::OnPointerDown(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerDown, event);
  if (!IsInteractable()) return;
  if (m_Selected) {
    UnSelect();
  } else {
    Select();
  }
}

ClickButton::ClickButton() : m_OnClick(New<ClickEvent>()) {}

Ref<ClickButton::ClickEvent> ClickButton::GetonClick() {
  HOOK(GetonClick);
  return m_OnClick;
}

void ClickButton::SetonClick(const Ref<ClickEvent>& value) {
  HOOK(SetonClick, value);
  m_OnClick = value;
}

void ClickButton::Select() {
  HOOK(Select);
  ShowOverride(targetGraphic, selectedSprite);
}

void ClickButton::UnSelect() {
  HOOK(UnSelect);
  ShowOverride(targetGraphic, unSelectedSprite);
}

void ClickButton::OnPointerDown(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerDown, event);
  if (IsInteractable()) m_OnClick->Invoke();
}

}  // namespace Orrin::UI
