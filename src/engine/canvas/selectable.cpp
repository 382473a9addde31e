/*
 * Runs the pointer-driven widgets: a shared set of visual states, with button, toggle and slider
 * behaviour on top. Pointer and selection events set flags in Selectable, and Refresh turns them
 * into one state for DoStateTransition to show. Toggle and Slider send value changes through their
 * own Set, which updates the value and its look before raising the event. A toggle group holds
 * plain pointers to its enabled toggles, which register on enable and unregister on disable, and
 * it switches the others off when one comes on.
 */
#include "engine/canvas/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas.h"

namespace Engine {

// ---- selectable ----

void Selectable::SetInteractable(bool interactable) {
  interactable_ = interactable;
  // Otherwise a press cut short by this call could show again once interaction returns.
  if (!interactable) pressed_ = false;
  Refresh(true);
}

bool Selectable::IsInteractableInHierarchy() const { return interactable_ && CanvasGroup::AllowsInteraction(*Owner()); }

// The order is the priority: a press outlasts the pointer leaving, and a selected widget under the
// pointer reports Highlighted, not Selected.
SelectionState Selectable::CurrentState() const {
  if (!IsInteractableInHierarchy()) return SelectionState::Disabled;
  if (pressed_) return SelectionState::Pressed;
  if (inside_) return SelectionState::Highlighted;
  if (selected_) return SelectionState::Selected;
  return SelectionState::Normal;
}

void Selectable::Select() {
  if (Ref<EventSystem> system = EventSystem::Current()) system->SetSelected(Owner());
}

// While the widget is inactive its flags may still change, but nothing is shown; OnEnable applies
// the state they add up to.
void Selectable::Refresh(bool instant) {
  if (IsActiveAndEnabled()) DoStateTransition(CurrentState(), instant);
}

// The tint is set at once here whatever `instant` says; an override can use the flag. Without a
// tint or a target, the graphic keeps its last colour.
void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (!tint || !targetGraphic) return;
  // The state's tint becomes the graphic's colour, so authored colours belong in `colors.normal`.
  Color tintColor = colors.normal;
  switch (state) {
    case SelectionState::Normal: tintColor = colors.normal; break;
    case SelectionState::Highlighted: tintColor = colors.highlighted; break;
    case SelectionState::Pressed: tintColor = colors.pressed; break;
    case SelectionState::Selected: tintColor = colors.selected; break;
    case SelectionState::Disabled: tintColor = colors.disabled; break;
  }
  targetGraphic->SetColor(tintColor);
}

void Selectable::OnPointerDown(const Ref<PointerEvent>& event) {
  if (event->button != PointerButton::Left || !IsInteractableInHierarchy()) return;
  Select();
  pressed_ = true;
  Refresh();
}

// Interactability is not checked, so a widget disabled in mid-press still lets go.
void Selectable::OnPointerUp(const Ref<PointerEvent>& event) {
  if (event->button != PointerButton::Left) return;
  pressed_ = false;
  Refresh();
}

// `inside_` is tracked even while the widget is not interactable, so CurrentState is right as soon
// as it is again.
void Selectable::OnPointerEnter(const Ref<PointerEvent>&) {
  inside_ = true;
  Refresh();
}

void Selectable::OnPointerExit(const Ref<PointerEvent>&) {
  inside_ = false;
  Refresh();
}

void Selectable::OnSelect(const Ref<PointerEvent>&) {
  selected_ = true;
  Refresh();
}

void Selectable::OnDeselect(const Ref<PointerEvent>&) {
  selected_ = false;
  Refresh();
}

void Selectable::OnEnable() { Refresh(true); }

// The widget comes back neither pressed nor highlighted; `selected_` stays until OnDeselect.
void Selectable::OnDisable() {
  pressed_ = false;
  inside_ = false;
}

// ---- button ----

Button::Button() : onClick(New<UiEvent>()) {}

// Filters the mouse button only; Press holds the other checks, so a call from code is ignored too
// while the button is not interactable.
void Button::OnPointerClick(const Ref<PointerEvent>& event) {
  if (event->button != PointerButton::Left) return;
  Press();
}

void Button::Press() {
  if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  onClick->Invoke();
}

// ---- toggle ----

Toggle::Toggle() : onValueChanged(New<UiEventBool>()) {}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (group_) group_->Register(this);
  // Brings the check mark in line with the stored `isOn_` without raising an event.
  ShowGraphic();
}

// The group keeps plain pointers, so a toggle has to leave before it goes away. While out, it is
// neither counted nor switched off by the group.
void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (group_) group_->Unregister(this);
}

// Leaves the old group before the reference is replaced. A disabled toggle only stores the new
// group and registers in OnEnable; an enabled one that is on switches the new group's other
// toggles off.
void Toggle::SetGroup(const Ref<ToggleGroup>& group) {
  if (group_) group_->Unregister(this);
  group_ = group;
  if (group_ && IsActiveAndEnabled()) {
    group_->Register(this);
    if (isOn_) group_->NotifyOn(this);
  }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// The group's rule counts this toggle too, as `isOn_` has not changed yet: with only A on,
// switching A off finds a count of 1 and returns. A disabled toggle is not bound by the rule.
void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  // The last toggle on in a group that needs one stays on.
  if (!on && group_ && !group_->allowSwitchOff && IsActiveAndEnabled() && group_->ActiveToggles().Count() <= 1) return;
  // Set before NotifyOn, so listeners of the toggles it switches off already see this one on.
  // Their events come before this one's and are raised even when `notify` is false.
  isOn_ = on;
  if (on && group_ && IsActiveAndEnabled()) group_->NotifyOn(this);
  ShowGraphic();
  if (notify) onValueChanged->Invoke(on);
}

void Toggle::ShowGraphic() {
  if (graphic) graphic->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(const Ref<PointerEvent>& event) {
  if (event->button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  SetIsOn(!isOn_);
}

// Keeps a toggle once however often it registers; a double count in ActiveToggles would defeat the
// last-one-on check in Toggle::Set.
void ToggleGroup::Register(Toggle* toggle) {
  if (std::find(toggles_.begin(), toggles_.end(), toggle) == toggles_.end()) toggles_.push_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) { std::erase(toggles_, toggle); }

void ToggleGroup::NotifyOn(Toggle* toggle) {
  // Works on a copy, since a listener run by SetIsOn may enable or disable toggles and so change
  // `toggles_` during the loop.
  std::vector<Toggle*> toggles = toggles_;
  for (Toggle* other : toggles)
    if (other != toggle && other->IsOn()) {
      bool allow = allowSwitchOff;
      // Lifts the keep-one-on rule in Toggle::Set for this one call; the earlier setting is put
      // back after it.
      allowSwitchOff = true;
      other->SetIsOn(false);
      allowSwitchOff = allow;
    }
}

// Only enabled toggles are registered, so one that is on but disabled is not reported.
List<Ref<Toggle>> ToggleGroup::ActiveToggles() const {
  List<Ref<Toggle>> on;
  for (Toggle* toggle : toggles_)
    if (toggle->IsOn()) on.Add(Ref<Toggle>(toggle));
  return on;
}

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggles().Count() > 0; }

// Can leave even a group that needs one with none on. Each toggle that goes off raises its event.
void ToggleGroup::SetAllTogglesOff() {
  bool allow = allowSwitchOff;
  allowSwitchOff = true;
  std::vector<Toggle*> toggles = toggles_;
  for (Toggle* toggle : toggles) toggle->SetIsOn(false);
  allowSwitchOff = allow;
}

// ---- slider ----

Slider::Slider() : onValueChanged(New<UiEventFloat>()) {}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Shows the stored value as it is, without clamping it or raising an event.
  UpdateVisuals();
}

void Slider::SetMinValue(float value) {
  minValue_ = value;
  // Setting the held value again fits it to the new range and raises the event if that changes it:
  // 0.2 in a range of 0 to 1 becomes 0.5 when the minimum does.
  Set(value_, true);
}

void Slider::SetMaxValue(float value) {
  maxValue_ = value;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  Set(value_, true);
}

float Slider::GetValue() const { return wholeNumbers_ ? std::round(value_) : value_; }
void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

// An empty range gives 0 instead of dividing by zero. The rounded value is used, so with whole
// numbers the handle sits on a step.
float Slider::GetNormalizedValue() const {
  return minValue_ == maxValue_ ? 0.0f : InverseLerp(minValue_, maxValue_, GetValue());
}

// A fraction outside 0 to 1 stops at the nearer end. With whole numbers from 0 to 10, 0.37 becomes
// 3.7, which Set rounds to 4.
void Slider::SetNormalizedValue(float fraction) { SetValue(LerpUnclamped(minValue_, maxValue_, Clamp01(fraction))); }

void Slider::Set(float value, bool notify) {
  // The ends may come in either order: a minimum of 10 with a maximum of 0 still clamps between 0
  // and 10.
  float low = std::min(minValue_, maxValue_);
  float high = std::max(minValue_, maxValue_);
  float clamped = Clamp(value, low, high);
  if (wholeNumbers_) clamped = std::round(clamped);
  bool changed = clamped != value_;
  value_ = clamped;
  // Redrawn even when the value is the same, because the range may have changed, and before the
  // event, so listeners find the slider in its new place.
  UpdateVisuals();
  if (changed && notify) onValueChanged->Invoke(clamped);
}

void Slider::UpdateVisuals() {
  float fraction = GetNormalizedValue();
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  // Anchors are fractions of the parent's size, so the placing holds when the parent is resized;
  // those of the other axis are written back as read. At 0.25 from left to right the fill spans 0
  // to 0.25; from right to left it spans 0.75 to 1, with the handle at 0.75.
  auto place = [&](const Ref<RectTransform>& rect, bool fill) {
    Vector2 anchorMin = rect->AnchorMin();
    Vector2 anchorMax = rect->AnchorMax();
    float& low = axis == 0 ? anchorMin.x : anchorMin.y;
    float& high = axis == 0 ? anchorMax.x : anchorMax.y;
    if (fill) {
      low = reversed ? 1.0f - fraction : 0.0f;
      high = reversed ? 1.0f : fraction;
    } else {
      low = high = reversed ? 1.0f - fraction : fraction;
    }
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
  };
  if (fillRect) place(fillRect, true);
  if (handleRect) place(handleRect, false);
}

void Slider::FollowPointer(const Ref<PointerEvent>& event) {
  Ref<RectTransform> area = Cast<RectTransform>(GetTransform());
  Vector2 local;
  if (!RectUtility::ScreenPointToLocal(area, event->position, event->PressEventCamera(), local)) return;
  Rect rect = area->GetRect();
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  float size = axis == 0 ? rect.width : rect.height;
  if (size == 0.0f) return;
  // Held to 0 to 1 when the pointer leaves the slider. A low edge at -50, a width of 200 and a
  // pointer at 0 give 0.25, which a reversed direction turns into 0.75.
  float fraction = Clamp01(((axis == 0 ? local.x - rect.x : local.y - rect.y)) / size);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom)
    fraction = 1.0f - fraction;
  SetNormalizedValue(fraction);
}

void Slider::OnPointerDown(const Ref<PointerEvent>& event) {
  Selectable::OnPointerDown(event);
  // The base does not report whether it took the press, so its test is repeated. The value jumps
  // to the pointer before any drag.
  if (event->button == PointerButton::Left && IsInteractableInHierarchy()) FollowPointer(event);
}

void Slider::OnDragPrepare(const Ref<PointerEvent>& event) { event->useDragThreshold = false; }
// Nothing to record: OnDrag takes the value from the pointer's absolute position.
void Slider::OnDragBegin(const Ref<PointerEvent>&) {}

void Slider::OnDrag(const Ref<PointerEvent>& event) {
  if (event->button == PointerButton::Left && IsInteractableInHierarchy()) FollowPointer(event);
}

}  // namespace Engine
