/*
 * Stores a boss's damage segments in call order and derives boss mode from flag and count.
 */
#include "battle/presentation/battle_hud_data.h"

namespace Orrin::Battle {

void BattleHudBossHpData::AddData(const Ref<BossHpData>& segment) {
  HOOK(AddData, segment);
  data.Add(segment);
}

bool BattleHudBossHpData::IsBoss() {
  HOOK(IsBoss);
  return isBoss && data.Count() > 0;
}

}  // namespace Orrin::Battle
