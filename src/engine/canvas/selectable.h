#pragma once
// Selectables: the widgets a pointer works — buttons, toggles and sliders. Each tints its target graphic by its
// state (normal, highlighted under the pointer, pressed, selected, disabled); derived classes override
// `DoStateTransition` for other looks.

#include <vector>

#include "engine/canvas/event_system.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/ui_event.h"

namespace Engine {

enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

/// The tints of the states, multiplied into the target graphic's colour.
struct ColorTints {
  ORRIN_VALUE(ColorTints);

  Color normal = Color::White();
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color selected{0.96f, 0.96f, 0.96f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  ORRIN_CLASS(Selectable, Component);

 public:
  Selectable() = default;

  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool interactable);
  /// Interactable, and no canvas group above forbids it.
  bool IsInteractableInHierarchy() const;
  /// The graphic its state tints.
  Ref<Graphic> targetGraphic;
  ColorTints colors;
  /// Whether a state tints the target graphic at all.
  bool tint = true;

  SelectionState CurrentState() const;
  bool IsPressed() const { return pressed_; }
  bool IsPointerInside() const { return inside_; }
  /// Makes it the event system's selected object.
  void Select();

  void OnPointerDown(const Ref<PointerEvent>& event) override;
  void OnPointerUp(const Ref<PointerEvent>& event) override;
  void OnPointerEnter(const Ref<PointerEvent>& event) override;
  void OnPointerExit(const Ref<PointerEvent>& event) override;
  void OnSelect(const Ref<PointerEvent>& event) override;
  void OnDeselect(const Ref<PointerEvent>& event) override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  /// Shows `state`; by default tints the target graphic. `instant` skips any fading.
  virtual void DoStateTransition(SelectionState state, bool instant);
  void Refresh(bool instant = false);

 private:
  STORED bool interactable_ = true;
  bool pressed_ = false;
  bool inside_ = false;
  bool selected_ = false;
};

/// Raises `onClick` when clicked (with the left button, while interactable).
class Button : public Selectable, public IPointerClickHandler {
  ORRIN_CLASS(Button, Selectable);

 public:
  Button();

  Ref<UiEvent> onClick;
  void OnPointerClick(const Ref<PointerEvent>& event) override;
  /// Clicks it as a pointer would.
  void Press();
};

class ToggleGroup;

/// Switches on and off when clicked, showing its `graphic` (the check mark) while on. In a group, at most one
/// is on, and one stays on unless the group allows none.
class Toggle : public Selectable, public IPointerClickHandler {
  ORRIN_CLASS(Toggle, Selectable);

 public:
  Toggle();

  Ref<Graphic> graphic;
  Ref<UiEventBool> onValueChanged;

  bool IsOn() const { return isOn_; }
  /// Raises `onValueChanged` when the value changes.
  void SetIsOn(bool on);
  /// Changes the value without raising `onValueChanged`.
  void SetIsOnWithoutNotify(bool on);
  Ref<ToggleGroup> GetGroup() const { return group_; }
  void SetGroup(const Ref<ToggleGroup>& group);

  void OnPointerClick(const Ref<PointerEvent>& event) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(bool on, bool notify);
  void ShowGraphic();

  STORED bool isOn_ = false;
  STORED Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
  ORRIN_CLASS(ToggleGroup, Component);

 public:
  ToggleGroup() = default;

  bool allowSwitchOff = false;
  /// The toggles of the group that are on.
  List<Ref<Toggle>> ActiveToggles() const;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();

  HOST_ONLY void Register(Toggle* toggle);
  HOST_ONLY void Unregister(Toggle* toggle);
  /// `toggle` came on: every other one goes off.
  HOST_ONLY void NotifyOn(Toggle* toggle);

 private:
  std::vector<Toggle*> toggles_;
};

enum class SliderDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

/// A value between a minimum and a maximum, set by pressing or dragging along its rectangle; it sizes its fill
/// rectangle and places its handle by the value.
class Slider : public Selectable, public IDragBeginHandler, public IDragHandler, public IDragPrepareHandler {
  ORRIN_CLASS(Slider, Selectable);

 public:
  Slider();

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<UiEventFloat> onValueChanged;

  float GetMinValue() const { return minValue_; }
  void SetMinValue(float value);
  float GetMaxValue() const { return maxValue_; }
  void SetMaxValue(float value);
  bool GetWholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool whole);
  float GetValue() const;
  /// Clamps (and rounds, with whole numbers); raises `onValueChanged` when the value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  /// The value as a fraction from the minimum to the maximum.
  float GetNormalizedValue() const;
  void SetNormalizedValue(float fraction);

  void OnPointerDown(const Ref<PointerEvent>& event) override;
  void OnDragPrepare(const Ref<PointerEvent>& event) override;
  void OnDragBegin(const Ref<PointerEvent>& event) override;
  void OnDrag(const Ref<PointerEvent>& event) override;
  void OnEnable() override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  /// Sets the value from where the pointer is along the slider.
  void FollowPointer(const Ref<PointerEvent>& event);

  STORED float minValue_ = 0.0f;
  STORED float maxValue_ = 1.0f;
  STORED bool wholeNumbers_ = false;
  STORED float value_ = 0.0f;
};

}  // namespace Engine
