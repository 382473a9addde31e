/*
 * Collects the two weapon nodes when the component is created, routes their owners' sound into the
 * battle group after loading, and picks a node by weapon id.
 */
#include "battle/battle_weapon_manager.h"

#include "battle/battle_actor_node.h"
#include "battle/battle_audio.h"

namespace Orrin::Battle {

BattleWeaponManager::BattleWeaponManager() = default;
BattleWeaponManager::~BattleWeaponManager() = default;

void BattleWeaponManager::OnCreate() {
  HOOK(OnCreate);
  BattleComponent::OnCreate();
  nodeList.Add(leftWeapon);
  nodeList.Add(rightWeapon);
}

void BattleWeaponManager::InitializeAfterLoad() {
  HOOK(InitializeAfterLoad);
  // A layout may leave a weapon node unset, so a null entry is skipped.
  for (int32_t i = 0; i < nodeList.Count(); ++i)
    if (const Ref<BattleActorNode> node = nodeList[i]) BattleAudio::RouteToBattle(node->Owner());
}

Ref<BattleActorNode> BattleWeaponManager::GetBattleWeaponNode(uint32_t pos) {
  HOOK(GetBattleWeaponNode, pos);
  return pos == kLeftWeaponId ? leftWeapon : rightWeapon;
}

}  // namespace Orrin::Battle
