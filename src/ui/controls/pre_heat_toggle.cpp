#include "ui/controls/pre_heat_toggle.h"

#include <cmath>

#include "engine/canvas/tween.h"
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
  if (value == m_IsOn || !switchImage) return;
  const Ref<Engine::Transform> slider = switchImage->GetTransform();
  slider->SetPosition(value ? slider->Position() + offset : slider->Position() - offset);
  m_IsOn = value;
  PlayEffect(toggleTransition == ToggleTransition::None);
}

void PreHeatToggle::PlayEffect(bool instant) {
  HOOK(PlayEffect, instant);
  if (!graphic) return;
  const float alpha = m_IsOn ? 1.0f : 0.0f;
  if (instant || !graphic->IsActiveAndEnabled()) {
    Engine::Tween::StopAll(graphic);
    Engine::Color color = graphic->GetColor();
    color.a = alpha;
    graphic->SetColor(color);
  } else {
    Engine::Tween::FadeTo(graphic, alpha, kFadeSeconds);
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
  PlayEffect(true);
}

void PreHeatToggle::OnStart() {
  HOOK(OnStart);
  PlayEffect(true);
}

}  // namespace Orrin::UI
