/*
 * Implements a button whose look follows a numeric state and which shrinks or grows while pressed.
 * SetState first undoes what the previous state changed on the image, using the saved sprite and
 * opacity, and then applies the new one. Pointer down sets the pressed scale; pointer up restores
 * it and raises onClick unless the pointer was dragging.
 */
#include "ui/controls/state_button.h"

#include <cmath>
#include <limits>

#include "engine/scene/transform.h"

namespace Orrin::UI {

StateButton::StateButton() : onClick(New<ClickedEvent>()) {}

Ref<Engine::Image> StateButton::TargetImage() const { return Cast<Engine::Image>(targetGraphic); }

void StateButton::SetState(double state) {
  HOOK(SetState, state);
  const Ref<Engine::Image> image = TargetImage();
  // A negative oldOpacity means nothing is saved. Restoring must come first: setting Blank twice
  // would otherwise save blankOpacity as the original.
  if (oldOpacity >= 0.0f) {
    if (image) {
      Engine::Color color = image->GetColor();
      color.a = oldOpacity;
      image->SetColor(color);
    }
    oldOpacity = -1.0f;
  }
  if (oldSprite) {
    if (image) image->SetSprite(oldSprite);
    oldSprite = nullptr;
  }
  // NaN and values beyond an int's range fall to Normal's "anything else" branch rather than wrapping.
  const double truncated = std::trunc(state);
  const bool inRange =
      truncated >= std::numeric_limits<int32_t>::min() && truncated <= std::numeric_limits<int32_t>::max();
  curState = static_cast<State>(inRange ? static_cast<int32_t>(truncated) : static_cast<int32_t>(State::Normal));
  // The state is recorded even without an image; only the visual change is skipped.
  if (!image) return;
  if (curState == State::Selected) {
    if (selectedSprite) {
      oldSprite = image->GetSprite();
      image->SetSprite(selectedSprite);
    }
  } else if (curState == State::Blank) {
    Engine::Color color = image->GetColor();
    oldOpacity = color.a;
    color.a = blankOpacity;
    image->SetColor(color);
  }
}

void StateButton::OnPointerDown(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerDown, event);
  Selectable::OnPointerDown(event);
  GetTransform()->SetLocalScale({pressedSize, pressedSize, pressedSize});
}

void StateButton::OnPointerUp(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerUp, event);
  GetTransform()->SetLocalScale({1.0f, 1.0f, 1.0f});
  Selectable::OnPointerUp(event);
  if (!event->dragging) onClick->Invoke();
}

}  // namespace Orrin::UI
