#pragma once
// CAIActionSkill: how an entity chooses targets and uses its skills. It remembers one target per skill, finds
// new ones around the entity by distance, by the skill's target-type mask, by a priority from the tree and by the
// AI part's table of target priorities, walks toward a target that is too far, marks targets it cannot reach,
// and keeps the entity busy for a skill's stiff time.

#include <cstdint>
#include <map>
#include <vector>

#include "ai/battle_interface.h"
#include "ai/tree/value.h"
#include "core/ref.h"

namespace AIService {

using BattleInterface::IBattleMap;
using BattleInterface::IEntity;
using BattleInterface::Vector2;
using BehaviourTree::TreeStatus;
using Orrin::Ref;

class CAIActionSkill : public Orrin::Object {
 public:
  CAIActionSkill();

  /// Takes the entity and copies its skill ids in their order. False for a null entity.
  bool Create(const Ref<IEntity>& oMaster, const std::vector<uint32_t>& skills);
  /// Forgets the skills, the targets and the last use; the last status stays.
  void Restore();

  /// The id of the skill at that position of the entity's list; false outside it.
  bool GetSkillID(int32_t nSkillIdx, uint32_t& uiSkillID) const;
  /// The last use's status as trees read it.
  EnSkillResult GetSkillResult() const;
  /// The remembered target of the skill of the latest search: the agent's current target.
  uint32_t GetTargetSerial() const;

  /// Keeps or finds the skill's target. With NONE a living remembered target stays; otherwise the nearest
  /// eligible entity in sight wins, or, once targets carry priorities, the most wanted of the nearest.
  bool SearchTarget(uint32_t uiSkillID, EnAttackPriority enPriority);
  /// False while another skill's stiff time runs.
  bool CanUseSkill(uint32_t uiSkillID);
  /// Uses the skill on its remembered target, or counts down the stiff time of the last use: Running while the
  /// entity is busy. A target too far is walked to and the skill answers Success; the tree reads the outcome
  /// through GetSkillResult.
  TreeStatus UseSkill(uint32_t uiSkillID);
  /// Makes `oTarget` the target of every skill that has remembered one and may target it.
  void ForceSwitchTarget(const Ref<IEntity>& oTarget);
  /// True when using the summoning skill would take the entity's live summons beyond `nLimitNum`.
  bool IsReachCallMonsterLimit(uint32_t uiSkillID, bool bOpen, int32_t nLimitNum);

 private:
  struct TTargetInfo {
    uint32_t uiTargetSerial = 0;
  };
  struct TUseSkillData {
    uint32_t uiSkillID;  // the last skill used with SRS_OK; 2147483647 for none
    uint32_t uiBackupSkillID = 0;
    BattleInterface::SkillParameters stParam;
    Ref<BattleInterface::SkillProp> stProp;
    BattleInterface::SkillResult stResult;
  };

  /// Re-reads the skill's properties into stProp.
  bool GetSkillProp(uint32_t uiSkillID);
  uint32_t TargetSerialOf(uint32_t uiSkillID) const;
  bool IsWithinSearchType(const Ref<IEntity>& oEntity) const;
  bool IsEligible(const Ref<IEntity>& oEntity) const;
  bool IsStillTarget(const Ref<IEntity>& oEntity) const;
  bool CheckTargetPriority(const Ref<IBattleMap>& oMap, Vector2 ptPos, int32_t nRange, const Ref<IEntity>& oEntity,
                           EnAttackPriority enPriority);
  bool CheckTargetPriorityEx(const Ref<IBattleMap>& oMap, Vector2 ptPos, int32_t nRange, const Ref<IEntity>& oEntity,
                             bool bNearest);
  uint32_t SearchAround(const Ref<IBattleMap>& oMap, Vector2 ptPos, int32_t nRange, EnAttackPriority enPriority,
                        int32_t nDistanceMax);
  bool HandleSearchTarget(uint32_t uiSkillID, uint32_t uiCandidate, uint32_t uiBackup);
  TreeStatus HandleTooFar(const Ref<IEntity>& oMaster, uint32_t uiSkillID, uint32_t uiTarget);
  TreeStatus HandleSuccess(const Ref<IEntity>& oMaster, uint32_t uiSkillID, uint32_t uiTarget,
                           const Ref<BattleInterface::ISkillInstance>& oInstance);

  Orrin::Weak<IEntity> m_oMaster;
  std::vector<uint32_t> m_arrSkillID;
  std::map<uint32_t, TTargetInfo> m_dictTargetInfo;
  TUseSkillData m_stSkillData;
};

}  // namespace AIService
