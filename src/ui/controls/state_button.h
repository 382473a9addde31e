#pragma once
// StateButton: a button with three looks, blank (faded), normal and selected (another sprite). It shrinks or grows
// to `pressedSize` while pressed and clicks on release; it answers the pointer even while not interactable.

#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/image.h"
#include "engine/canvas/selectable.h"

namespace Orrin::UI {

class StateButton : public Engine::Selectable {
  ORRIN_CLASS(StateButton, Engine::Selectable);

 public:
  enum class State : int32_t { Blank = 0, Normal = 1, Selected = 2 };

  class ClickedEvent : public Engine::UiEvent {
    ORRIN_CLASS(ClickedEvent, Engine::UiEvent);

   public:
    ClickedEvent() = default;
  };

  StateButton();

  /// Raised on release unless the pointer was dragging.
  Ref<ClickedEvent> onClick;
  State curState = State::Normal;
  /// The image's alpha in the blank state.
  float blankOpacity = 1.0f;
  /// The uniform local scale while pressed.
  float pressedSize = 1.0f;
  Ref<Engine::Sprite> selectedSprite;
  /// The alpha saved on entering the blank state; negative when nothing is saved.
  float oldOpacity = -1.0f;
  /// The sprite saved on entering the selected state.
  Ref<Engine::Sprite> oldSprite;

  /// Undoes the current state's changes, then shows `state`, truncated toward zero.
  void SetState(double state);

  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;

 private:
  /// The target graphic as an image, or null.
  HOST_ONLY Ref<Engine::Image> TargetImage() const;
};

}  // namespace Orrin::UI
