/*
 * Keeps a boolean in step with a sliding image and a fading check mark. Clicks and submits end in
 * InternalToggle, which only raises the event; the value changes when Set is called. Set moves the
 * slider, stores the value and then has PlayEffect bring the mark to it.
 */
#include "ui/controls/pre_heat_toggle.h"

#include <algorithm>
#include <cmath>

#include "engine/math/functions.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {
namespace {

// Below this the check mark counts as hidden.
constexpr float kHiddenAlpha = 1e-5f;

}  // namespace

PreHeatToggle::PreHeatToggle() : onValueWillChanged(New<ToggleEvent>()) {}

bool PreHeatToggle::GetisOn() {
  HOOK(GetisOn);
  return m_IsOn;
}

void PreHeatToggle::SetisOn(bool value) {
  HOOK(SetisOn, value);
  Set(value);
}

void PreHeatToggle::Set(bool value) {
  HOOK(Set, value);
  Set(value, true);
}

void PreHeatToggle::Set(bool value, bool sendCallback) {
  HOOK(Set, value, sendCallback);
  // The slide is relative, so taking the same value twice would shift the image twice. With offset
  // 37, x = 100 goes to 137 for on and back to 100 for off.
  if (value == m_IsOn || !switchImage) return;
  const Ref<Engine::Transform> slider = switchImage->GetTransform();
  slider->SetPosition(value ? slider->Position() + offset : slider->Position() - offset);
  // Must come before PlayEffect, which reads m_IsOn to choose the target alpha.
  m_IsOn = value;
  PlayEffect(toggleTransition == ToggleTransition::None);
}

void PreHeatToggle::PlayEffect(bool instant) {
  HOOK(PlayEffect, instant);
  if (!graphic) return;
  const float alpha = m_IsOn ? 1.0f : 0.0f;
  // An older fade would keep writing its own alpha over the new one, even after an instant change.
  if (fade_) fade_->Stop();
  fade_ = nullptr;
  if (instant || !IsActiveAndEnabled() || !graphic->IsActiveAndEnabled()) {
    Engine::Color color = graphic->GetColor();
    color.a = alpha;
    graphic->SetColor(color);
  } else {
    fade_ = StartRoutine(FadeMark(graphic->GetColor(), alpha));
  }
}

Engine::Routine PreHeatToggle::FadeMark(Engine::Color from, float alpha) {
  const Ref<Engine::Graphic> mark = graphic;
  float elapsed = 0.0f;
  while (elapsed < kFadeSeconds) {
    co_await Engine::NextFrame();
    elapsed += Engine::Time::UnscaledDeltaTime();
    // The mark may have gone during the wait, so it is checked again after each frame.
    if (!mark) co_return;
    Engine::Color color = mark->GetColor();
    // Only alpha is replaced, so color changes made meanwhile survive. The clamp ends the fade on
    // its target: 0.12 s of 0.1 s counts as 1.
    color.a = Engine::Lerp(from.a, alpha, std::min(elapsed / kFadeSeconds, 1.0f));
    mark->SetColor(color);
  }
}

void PreHeatToggle::InternalToggle() {
  HOOK(InternalToggle);
  if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  onValueWillChanged->Invoke(!GetisOn());
}

void PreHeatToggle::Rebuild(int32_t executing) { HOOK(Rebuild, executing); }

void PreHeatToggle::LayoutComplete() { HOOK(LayoutComplete); }

void PreHeatToggle::GraphicUpdateComplete() { HOOK(GraphicUpdateComplete); }

void PreHeatToggle::OnDidApplyAnimationProperties() {
  HOOK(OnDidApplyAnimationProperties);
  if (!graphic) return;
  const bool visible = std::fabs(graphic->GetColor().a) > kHiddenAlpha;
  if (m_IsOn != visible) {
    // Set ignores an equal value, so m_IsOn first goes back to what the mark shows. If it is true
    // while the mark is hidden, it becomes false, and Set(true) then slides the image and fades
    // the mark in.
    m_IsOn = visible;
    Set(!visible);
  }
}

void PreHeatToggle::OnPointerClick(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerClick, event);
  if (event->button == Engine::PointerButton::Left) InternalToggle();
}

void PreHeatToggle::OnSubmit() {
  HOOK(OnSubmit);
  InternalToggle();
}

void PreHeatToggle::OnEnable() {
  HOOK(OnEnable);
  Selectable::OnEnable();
  // Instant, so the mark matches the value without a fade on appearing.
  PlayEffect(true);
}

void PreHeatToggle::OnStart() {
  HOOK(OnStart);
  PlayEffect(true);
}

}  // namespace Orrin::UI
