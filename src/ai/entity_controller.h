#pragma once
// CEntityController: the behaviour-tree agent of one entity. Its AI part steps its tree; its tree calls the
// methods below, which pick the entity or its current target and hand the work to the skill action or to the
// miscellaneous actions. It also keeps the tree's custom integer parameters and tells the AI part when one of
// the parameters it watches is set.
//
// The current target is the remembered target of the skill most recently searched for; none when that skill
// has none or the entity is gone. Skill indexes are positions in the entity's skill list, from 0.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ai/ai_action_skill.h"
#include "ai/battle_interface.h"
#include "ai/tree/agent.h"
#include "ai/tree/agent_class.h"

class CEntityController : public BehaviourTree::Agent {
 public:
  /// Told the name and the value a tree passed, not the stored sum.
  using CustomParamHandleDelegate = std::function<void(const std::string& strParam, int32_t nValue)>;

  CEntityController();
  ~CEntityController() override;

  /// The class as trees see it: "CEntityController", with its methods, events and enumerations.
  static Orrin::Ref<BehaviourTree::AgentClass> MakeClass();

  /// Takes the entity and its skills. False for a null entity.
  bool Create(const Orrin::Ref<BattleInterface::IEntity>& oEntity, const std::vector<uint32_t>& skills);
  /// Stores or replaces the handler of that parameter.
  void AddCustomParamHandler(const std::string& strParam, CustomParamHandleDelegate oDelegate);
  void ForceSwitchTarget(const Orrin::Ref<BattleInterface::IEntity>& oTarget);
  /// Forgets the custom parameters, the skill action's state and the handlers, and stops the tree.
  void Restore();
  /// Restores, then lets go of the skill action and the tree.
  void Destroy();

  // Called by trees.
  bool AddBuff(bool bTargetFlag, uint32_t uiBuffID, uint32_t uiBuffLv);
  void CallMonster(uint32_t uiMonsterID, int32_t nNum, uint32_t uiMurderSid, int32_t nMaxDist, int32_t nMinDist,
                   bool bDynamicMonster, int32_t nLevel);
  bool CanUseSkill(int32_t nSkillIdx);
  bool CheckTargetClass(BattleInterface::EntityClass enEntityClass);
  // Tree events: the trees attach the behaviour, the AI part and the counters raise them.
  void Event_CounterUpdate(int32_t nCount) {}
  void Event_Die(uint32_t uiMurderSid) {}
  void Event_Hurt() {}
  void Event_MasterDie() {}
  int32_t GetAroundEntityCount(int32_t nRadius, bool bFriendFlag);
  uint32_t GetCurFrameNo();
  int32_t GetCustomParam(const std::string& szParam);
  /// The entity's property; 0 without an entity.
  int32_t GetNumProp(BattleInterface::ENTITYPROP enPropID);
  /// Hit points in percent of the maximum, truncated, of the current target (true) or the entity; -1 without
  /// that entity, 0 when the maximum is 0.
  int32_t GetPercentHP(bool bType);
  /// A draw between 0 and 1 from the field's random source; 0 without one.
  float GetRandom();
  EnSkillResult GetSkillResult();
  /// The distance to the current target; 2147483647 without one.
  int32_t GetTargetDistance();
  bool IsBuffExist(uint32_t uiBuffID, uint32_t uiBuffLv, bool bTargetFlag, BattleCommon::EnBuffParamFlag enParamFlag);
  bool IsReachCallMonsterLimit(int32_t nSkillIdx, bool bOpen, int32_t nLimitNum);
  /// Walks to the nearest enemy base or building.
  void MoveToEnemyBase(int32_t nEntityType);
  void PopoTalk(uint32_t uiPopoID);
  bool RemoveBuff(bool bTargetFlag, uint32_t uiBuffID, uint32_t uiBuffLv, BattleCommon::EnBuffParamFlag enParamFlag);
  bool SearchTarget(int32_t nSkillIdx, EnAttackPriority enPriority);
  /// Stores the value, or adds it to the stored one with `bAddFlag`, then calls the parameter's handler.
  void SetCustomParam(const std::string& szParam, int32_t nValue, bool bAddFlag);
  bool SetNumProp(BattleInterface::ENTITYPROP enPropID, int32_t nValue);
  void UpdateCounter(BattleInterface::EnCounterType enCounterType, int32_t nAddValue);
  BehaviourTree::TreeStatus UseSkill(int32_t nSkillIdx);

 private:
  Orrin::Ref<BattleInterface::IEntity> Target() const;
  Orrin::Ref<BattleInterface::IBattleField> Field() const;

  Orrin::Ref<AIService::CAIActionSkill> m_oSkillAction;
  Orrin::Weak<BattleInterface::IEntity> m_oMaster;
  std::map<std::string, int32_t> m_dictParam;
  std::map<std::string, CustomParamHandleDelegate> m_dictParamHandler;
};
