#pragma once
// BattleWeaponManager: the two weapon nodes of a battle layout. Weapon 13 stands on the left node and every other
// weapon id on the right one.

#include <cstdint>

#include "battle/battle_component.h"
#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Battle {

class BattleActorNode;

class BattleWeaponManager : public BattleComponent {
  ORRIN_CLASS(BattleWeaponManager, BattleComponent);

 public:
  /// The weapon id that stands on the left node.
  static constexpr uint32_t kLeftWeaponId = 13;

  BattleWeaponManager();
  ~BattleWeaponManager() override;

  Ref<BattleActorNode> leftWeapon;
  Ref<BattleActorNode> rightWeapon;
  /// The left node, then the right one.
  NOT_STORED List<Ref<BattleActorNode>> nodeList;

  void OnCreate() override;
  /// Routes the nodes' sound into the battle group.
  void InitializeAfterLoad() override;

  Ref<BattleActorNode> GetBattleWeaponNode(uint32_t pos);
};

}  // namespace Orrin::Battle
