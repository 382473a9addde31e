/*
 * Tweens a transform's local scale in answer to pointer events. A press eases to the pressed scale
 * and a release to the return scale, both starting from whatever scale the object has at that
 * moment. Disabling skips the tween and sets the return scale directly.
 */
#include "ui/controls/button_scale.h"

#include <exception>
#include <string>

#include "core/log.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {
namespace {

// The standard overshoot of the ease-out-back curve.
constexpr float kBackOvershoot = 1.70158f;

// Runs from 0 at t = 0 to 1 at t = 1 and passes 1 on the way: t = 0.5 gives about 1.088, so a
// tween from 1 to 1.05 is then near 1.054.
float EaseOutBack(float t) {
  const float u = t - 1.0f;
  return 1.0f + (kBackOvershoot + 1.0f) * u * u * u + kBackOvershoot * u * u;
}

}  // namespace

Engine::Vector3 ButtonScale::ReturnScale() const {
  const bool unset = originScale.x == 0.0f && originScale.y == 0.0f && originScale.z == 0.0f;
  return unset ? Engine::Vector3{1.0f, 1.0f, 1.0f} : originScale;
}

// The current scale is the base, so a call during a tween captures a scale in between. At scale 2,
// a rate of 1.05 sets down to 2.1.
void ButtonScale::SetScaleRate(float scaleRate) {
  HOOK(SetScaleRate, scaleRate);
  originScale = GetTransform()->LocalScale();
  down = {originScale.x * scaleRate, originScale.y * scaleRate, originScale.z * scaleRate};
}

void ButtonScale::Scale(Engine::Vector3 to) {
  HOOK(Scale, to);
  try {
    StartRoutine(EaseScale(GetTransform()->LocalScale(), to, duration));
  } catch (const std::exception& error) {
    SetEnabled(false);
    LogInfo(std::string("ButtonScale: the scale tween failed: ") + error.what());
  }
}

Engine::Routine ButtonScale::EaseScale(Engine::Vector3 from, Engine::Vector3 to, float seconds) {
  // A running tween is not stopped: the later one writes last each frame and outlasts the earlier.
  const Ref<Engine::Transform> transform = GetTransform();
  float elapsed = 0.0f;
  // Also rejects NaN, so a zero or broken duration lands at once.
  while (seconds > 0.0f && elapsed < seconds) {
    const float f = EaseOutBack(elapsed / seconds);
    transform->SetLocalScale(from + (to - from) * f);
    co_await Engine::NextFrame();
    elapsed += Engine::Time::DeltaTime();
  }
  // The last frame rarely falls on the exact end, so the target is written once more.
  transform->SetLocalScale(to);
}

void ButtonScale::OnPointerDown(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerDown, event);
  if (_enable) Scale(down);
}

void ButtonScale::OnPointerUp(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerUp, event);
  if (_enable) Scale(ReturnScale());
}

void ButtonScale::OnDisable() {
  HOOK(OnDisable);
  if (_enable) GetTransform()->SetLocalScale(ReturnScale());
}

}  // namespace Orrin::UI
