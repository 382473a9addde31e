/*
 * Fans colour, alpha, clear and reset calls out to the registered HUDs, skipping null entries, and
 * shifts their positions to fit the canvas height. Reset decides visibility by whether a HUD has
 * data, and InitializeAfterLoad takes the same path. The fade runs as a routine that keeps its
 * level in a field between frames; direct colour and alpha calls leave that level alone.
 */
#include "battle/presentation/battle_hud_manager.h"

#include <algorithm>

#include "base/utility_tool.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

namespace {

/// Canvas units that a notch takes from the top of the screen.
constexpr float kNotchHeight = 50.0f;

bool HasNotch() {
  // The callback may be unset, which counts as no notch.
  const auto& query = Base::UtilityTool::HasNotchScreen;
  return query && query();
}

}  // namespace

void BattleHudManager::OnCreate() {
  HOOK(OnCreate);
  BattleComponent::OnCreate();
  if (Ref<Engine::CanvasScaler> scaler = Owner()->FindComponent<Engine::CanvasScaler>(); scaler && hub)
    hub->scalers.Add(scaler);
}

void BattleHudManager::RegisterHud(const Ref<BattleHud>& hud) {
  HOOK(RegisterHud, hud);
  huds.Add(hud);
}

void BattleHudManager::SetBarColor(Engine::Color color) {
  HOOK(SetBarColor, color);
  for (const Ref<BattleHud>& hud : huds)
    if (hud) hud->SetBarColor(color);
}

void BattleHudManager::SetAlpha(float value) {
  HOOK(SetAlpha, value);
  for (const Ref<BattleHud>& hud : huds)
    if (hud) hud->SetAlpha(value);
}

void BattleHudManager::FadeInBar() {
  HOOK(FadeInBar);
  StartRoutine(FadeInBarWork());
}

Engine::Routine BattleHudManager::FadeInBarWork() {
  HOOK_ROUTINE(FadeInBarWork);
  while (alpha < 1.0f) {
    const float speed = style ? style->fadeSpeed : 1.0f;
    // The cap makes the last step land exactly on 1, which ends the loop. From 0 at a fadeSpeed of
    // 0.5 the fade takes about two seconds.
    alpha = std::min(alpha + speed * Engine::Time::DeltaTime(), 1.0f);
    SetBarColor({1.0f, 1.0f, 1.0f, alpha});
    co_await Engine::NextFrame();
  }
}

void BattleHudManager::InitializeAfterLoad() {
  HOOK(InitializeAfterLoad);
  Reset();
}

void BattleHudManager::Clear() {
  HOOK(Clear);
  for (const Ref<BattleHud>& hud : huds)
    if (hud) hud->Clear();
}

void BattleHudManager::Reset() {
  HOOK(Reset);
  for (const Ref<BattleHud>& hud : huds) {
    if (!hud) continue;
    const bool shown = hud->HasData();
    // Activation comes before ResetHud, so the redraw works on an active object.
    if (hud->Owner()->IsActiveSelf() != shown) hud->Owner()->SetActive(shown);
    hud->SetAlpha(1.0f);
    if (shown) hud->ResetHud();
  }
}

void BattleHudManager::NotifyDead(const Ref<Role>& role) {
  HOOK(NotifyDead, role);
  if (role && role->node && role->node->Hud) role->node->Hud->Owner()->SetActive(false);
}

AreaType BattleHudManager::GetAreaType(const Ref<Engine::Transform>& hud) {
  HOOK(GetAreaType, hud);
  // A y of exactly 0 counts as the lower half.
  return hud->LocalPosition().y > 0.0f ? AreaType::Area_Up : AreaType::Area_Down;
}

float BattleHudManager::MatchingScreen() {
  HOOK(MatchingScreen);
  Ref<Engine::CanvasScaler> scaler = Owner()->FindComponent<Engine::CanvasScaler>();
  if (!scaler) {
    LogError("BattleHudManager 需要绑定 CanvasScaler 组件");
    return 0.0f;
  }
  Ref<Engine::RectTransform> rect = Cast<Engine::RectTransform>(GetTransform());
  if (!rect) {
    LogError("BattleHudManager 需要绑定 RectTransform 组件");
    return 0.0f;
  }
  const float notch = HasNotch() ? kNotchHeight : 0.0f;
  const float offsetY = (rect->GetRect().height - scaler->referenceResolution.y) * 0.5f;
  for (const Ref<BattleHud>& hud : huds) {
    if (!hud) continue;
    Ref<Engine::Transform> transform = hud->GetTransform();
    Engine::Vector3 position = transform->LocalPosition();
    // With a canvas 100 units taller than its reference, offsetY is 50: upper HUDs rise by 50, or
    // by 0 under a notch, and lower ones drop by 50. The shift adds to the current position, so a
    // second call would move them again.
    position.y += GetAreaType(transform) == AreaType::Area_Up ? offsetY - notch : -offsetY;
    transform->SetLocalPosition(position);
  }
  return offsetY;
}

}  // namespace Orrin::Battle
