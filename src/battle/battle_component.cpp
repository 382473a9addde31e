/*
 * Registers a manager with its hub at creation and gives each lifecycle operation a default that
 * does nothing beyond its hook, so a manager overrides just what it needs and the hub can call
 * every operation without asking.
 */
#include "battle/battle_component.h"

#include "battle/battle_component_hub.h"
#include "battle/role.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

BattleComponent::BattleComponent() = default;
BattleComponent::~BattleComponent() = default;

void BattleComponent::OnCreate() {
  HOOK(OnCreate);
  hub = Owner()->FindComponent<BattleComponentHub>(Engine::ComponentSearch::SelfAndAncestors);
  // Without a hub the manager joins no list, so the hub's calls don't reach it.
  if (hub) hub->components.Add(Ref<BattleComponent>(this));
}

void BattleComponent::InitializeAfterLoad() { HOOK(InitializeAfterLoad); }

void BattleComponent::Clear() { HOOK(Clear); }

void BattleComponent::UpdateScaler(Engine::ScreenMatchMode mode) { HOOK(UpdateScaler, mode); }

void BattleComponent::Reset() { HOOK(Reset); }

void BattleComponent::LayoutLoaded() { HOOK(LayoutLoaded); }

void BattleComponent::NotifyDead(const Ref<Role>& role) { HOOK(NotifyDead, role); }

void BattleComponent::NotifyBattleBegin() { HOOK(NotifyBattleBegin); }

void BattleComponent::NotifyBattleEnd() { HOOK(NotifyBattleEnd); }

}  // namespace Orrin::Battle
