#pragma once
// CAIActionMisc: the actions on entities that trees and the skill action share: buffs, class tests, distances,
// movement, counting neighbours, walking to the nearest enemy base, speech bubbles and summoning. Each works only
// through the host's interfaces and answers false, 0 or nothing when something it needs is missing.

#include <cstdint>

#include "ai/battle_interface.h"

namespace AIService {

using BattleInterface::IBattleField;
using BattleInterface::IEntity;
using BattleInterface::Vector2;
using Orrin::Ref;

class CAIActionMisc {
 public:
  static bool IsBuffExist(const Ref<IEntity>& oEntity, uint32_t uiBuffID, uint32_t uiBuffLv);
  /// Adds a buff to a living entity through its buff part when the part allows it.
  static bool AddBuff(const Ref<IEntity>& oEntity, uint32_t uiBuffID, uint32_t uiBuffLv, uint32_t u32AddSid);
  static bool RemoveBuff(const Ref<IEntity>& oEntity, uint32_t uiBuffID, uint32_t uiBuffLv,
                         BattleCommon::EnBuffParamFlag enParamFlag);
  /// True when every flag of `enEntityClass` is set in the entity's prop_class.
  static bool CheckTargetClass(const Ref<IEntity>& oEntity, BattleInterface::EntityClass enEntityClass);

  /// The distance between the two entities' positions, truncated; 2147483647 when either entity or its map
  /// unit is missing.
  static int32_t GetEntityDistance(const Ref<IEntity>& oEntitySrc, const Ref<IEntity>& oEntityDest);
  /// The Euclidean distance, exact for any two positions of the 32-bit plane.
  static double CalcDistance(Vector2 vecPosSrc, Vector2 vecPosDest);
  static Ref<IEntity> GetEntity(const Ref<IBattleField>& oBattleField, uint32_t uiEntitySerial);

  /// Starts a move unless the current path already ends at the destination. `enResult` is the path search's.
  static bool MoveToDestPos(const Ref<IEntity>& oEntity, const Vector2& ptDestPos,
                            BattleInterface::FindPathResult& enResult);
  /// Map units within the radius whose entity has a creation record and is, with `bFriendFlag`, another entity
  /// of the same camp, else one of another camp. The dead count too.
  static int32_t GetAroundEntityCount(const Ref<IEntity>& oEntity, int32_t nRadius, bool bFriendFlag);
  /// Walks toward the nearest living base or building of the entity's own camp (`bSelfBaseFlag`) or of another.
  /// `nEntityType` 0 or bit 1 looks among bases and buildings, bit 2 among buildings.
  static void MoveToEnemyBase(const Ref<IEntity>& oEntity, bool bSelfBaseFlag, int32_t nEntityType);
  static void StopMove(const Ref<IEntity>& oEntity);
  /// Shows a speech bubble through the field's reports.
  static void PopoTalk(const Ref<IEntity>& oMaster, uint32_t u32PopoID);
  /// Creates `nNum` monsters around `oMaster` for its camp, or for the camp of the entity `uiMurderSid` when
  /// that is not 0. A dynamic monster takes the row of its group at the summoner's group level.
  static void CallMonster(const Ref<IEntity>& oMaster, uint32_t uiMonsterID, int32_t nNum, uint32_t uiMurderSid,
                          int32_t nMaxDist, int32_t nMinDist, bool bDynamicMonster, int32_t nLevel);
};

}  // namespace AIService
