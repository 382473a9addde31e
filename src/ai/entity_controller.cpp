/*
 * Connects a behaviour tree to one entity of the battle. MakeClass publishes the methods under the
 * names trees use, and Create binds the entity and its skills. A call from the tree then typically
 * locks the weakly held entity, resolves the current target or turns a skill index into a skill
 * ID, and passes the work to CAIActionSkill or CAIActionMisc. When something needed is missing,
 * many calls give a fixed answer such as false, 0 or Failure. Restore clears the state but keeps
 * the skill action; Destroy gives that up as well, together with the tree.
 */
#include "ai/entity_controller.h"

#include <limits>

#include "ai/ai_action_misc.h"
#include "ai/ai_common.h"

using namespace BattleInterface;
using AIService::CAIActionMisc;
using AIService::CAIActionSkill;
using AIService::Detail::Prop;
using BehaviourTree::TreeStatus;
using Orrin::Ref;

namespace {

// Random draws are whole numbers on this scale, so GetRandom moves in steps of 0.0001.
constexpr int32_t kRandomScale = 10000;
// The largest value the type holds, so a tree's test for a distance below some limit fails when
// there is no target.
constexpr int32_t kNoDistance = std::numeric_limits<int32_t>::max();

}  // namespace

// The skill action exists from construction on, so calls made before Create already find one.
CEntityController::CEntityController() : m_oSkillAction(Orrin::New<CAIActionSkill>()) {}

CEntityController::~CEntityController() = default;

Ref<BehaviourTree::AgentClass> CEntityController::MakeClass() {
  auto agent = BehaviourTree::AgentClass::Of<CEntityController>("CEntityController");
  // Names and numbers are written out by hand in these tables; whoever changes an enumerator has
  // to change its entry here too.
  agent->AddEnumeration<ENTITYPROP>("BattleInterface.ENTITYPROP", {{"prop_id", 0},
                                                                   {"prop_model", 1},
                                                                   {"prop_class", 2},
                                                                   {"prop_special_class", 3},
                                                                   {"prop_move", 4},
                                                                   {"prop_hp", 5},
                                                                   {"prop_max_hp", 6},
                                                                   {"prop_max_hp_base", 7},
                                                                   {"prop_attack", 8},
                                                                   {"prop_attack_base", 9},
                                                                   {"prop_build_attack", 10},
                                                                   {"prop_build_attack_base", 11},
                                                                   {"prop_speed", 12},
                                                                   {"prop_speed_base", 13},
                                                                   {"prop_eyeshot", 14},
                                                                   {"prop_attack_speed", 15},
                                                                   {"prop_attack_speed_base", 16},
                                                                   {"prop_born", 17},
                                                                   {"prop_life", 18},
                                                                   {"prop_can_choose", 19},
                                                                   {"prop_population", 20},
                                                                   {"prop_collisionRadius", 21},
                                                                   {"prop_starttime", 22},
                                                                   {"prop_visibility", 23},
                                                                   {"prop_callsid", 24},
                                                                   {"prop_defenseType", 25},
                                                                   {"prop_filterType", 26},
                                                                   {"prop_barrierType", 27},
                                                                   {"prop_barrierWidth", 28},
                                                                   {"prop_barrierHeight", 29},
                                                                   {"prop_max", 30}});
  agent->AddEnumeration<EnSkillResult>("EnSkillResult", {{"OK", 0}, {"TooFar", 1}, {"TargetInvalid", 2}, {"Fail", 3}});
  // Apart from NONE each value is a single bit, so a sum stays unambiguous: 17 can only be ENTITY
  // (1) with NEAREST (16).
  agent->AddEnumeration<EnAttackPriority>(
      "EnAttackPriority",
      {{"NONE", 0}, {"ENTITY", 1}, {"BUILDING", 2}, {"FLY", 4}, {"FLOOR", 8}, {"NEAREST", 16}, {"FAREST", 32}});
  agent->AddEnumeration<EntityClass>("BattleInterface.EntityClass",
                                     {{"Creature", 1}, {"Building", 2}, {"Base", 4}, {"Decorate", 8}});
  agent->AddEnumeration<BattleCommon::EnBuffParamFlag>("BattleCommon.EnBuffParamFlag",
                                                       {{"BuffID", 1}, {"BuffIDAndLv", 2}});
  agent->AddEnumeration<EnCounterType>("BattleInterface.EnCounterType", {{"Min", 0}, {"MonsterID4", 1}, {"Max", 2}});

  // The strings are the names trees know. A C++ method can be renamed freely as long as its string
  // stays; changing the string cuts off the trees that use it. LogMessage is the one entry taken
  // from the Agent base class.
  agent->AddMethod("AddBuff", &CEntityController::AddBuff)
      .AddMethod("CallMonster", &CEntityController::CallMonster)
      .AddMethod("CanUseSkill", &CEntityController::CanUseSkill)
      .AddMethod("CheckTargetClass", &CEntityController::CheckTargetClass)
      .AddEvent("Event_CounterUpdate", &CEntityController::Event_CounterUpdate)
      .AddEvent("Event_Die", &CEntityController::Event_Die)
      .AddEvent("Event_Hurt", &CEntityController::Event_Hurt)
      .AddEvent("Event_MasterDie", &CEntityController::Event_MasterDie)
      .AddMethod("GetAroundEntityCount", &CEntityController::GetAroundEntityCount)
      .AddMethod("GetCurFrameNo", &CEntityController::GetCurFrameNo)
      .AddMethod("GetCustomParam", &CEntityController::GetCustomParam)
      .AddMethod("GetNumProp", &CEntityController::GetNumProp)
      .AddMethod("GetPercentHP", &CEntityController::GetPercentHP)
      .AddMethod("GetRandom", &CEntityController::GetRandom)
      .AddMethod("GetSkillResult", &CEntityController::GetSkillResult)
      .AddMethod("GetTargetDistance", &CEntityController::GetTargetDistance)
      .AddMethod("IsBuffExist", &CEntityController::IsBuffExist)
      .AddMethod("IsReachCallMonsterLimit", &CEntityController::IsReachCallMonsterLimit)
      .AddMethod("LogMessage", &BehaviourTree::Agent::LogMessage)
      .AddMethod("MoveToEnemyBase", &CEntityController::MoveToEnemyBase)
      .AddMethod("PopoTalk", &CEntityController::PopoTalk)
      .AddMethod("RemoveBuff", &CEntityController::RemoveBuff)
      .AddMethod("SearchTarget", &CEntityController::SearchTarget)
      .AddMethod("SetCustomParam", &CEntityController::SetCustomParam)
      .AddMethod("SetNumProp", &CEntityController::SetNumProp)
      .AddMethod("UpdateCounter", &CEntityController::UpdateCounter)
      .AddMethod("UseSkill", &CEntityController::UseSkill);
  return agent;
}

bool CEntityController::Create(const Ref<IEntity>& oEntity, const std::vector<uint32_t>& skills) {
  // Set before the null check, so a failed Create also drops the entity bound earlier.
  m_oMaster = oEntity;
  if (!oEntity) return false;
  // Destroy leaves no skill action; making one here lets the same controller be created again.
  if (!m_oSkillAction) m_oSkillAction = Orrin::New<CAIActionSkill>();
  return m_oSkillAction->Create(oEntity, skills);
}

void CEntityController::AddCustomParamHandler(const std::string& strParam, CustomParamHandleDelegate oDelegate) {
  m_dictParamHandler[strParam] = std::move(oDelegate);
}

void CEntityController::ForceSwitchTarget(const Ref<IEntity>& oTarget) {
  // The local reference keeps the action alive through the call, even if the call leads to
  // Destroy.
  if (Ref<CAIActionSkill> action = m_oSkillAction) action->ForceSwitchTarget(oTarget);
}

void CEntityController::Restore() {
  // The tree stops first, so anything it still does while halting finds its parameters, skill
  // action and handlers in place.
  Halt();
  m_dictParam.clear();
  if (m_oSkillAction) m_oSkillAction->Restore();
  // The handlers do not survive a Restore. Whoever watches a parameter must call
  // AddCustomParamHandler again afterwards.
  m_dictParamHandler.clear();
}

void CEntityController::Destroy() {
  // Has to run while the skill action is still there, since Restore resets its state too.
  Restore();
  m_oSkillAction = nullptr;
  ReleaseTree();
}

// The field is reached through the entity on each call; the controller keeps no reference to it.
Ref<IBattleField> CEntityController::Field() const { return AIService::Detail::FieldOf(m_oMaster.Lock()); }

Ref<IEntity> CEntityController::Target() const {
  Ref<CAIActionSkill> action = m_oSkillAction;
  if (!action) return nullptr;
  // The action remembers a serial number and not the entity itself, so the target is looked up
  // anew on each call and may be gone from one call to the next.
  return ExternalHelper::GetEntity(Field(), action->GetTargetSerial());
}

bool CEntityController::AddBuff(bool bTargetFlag, uint32_t uiBuffID, uint32_t uiBuffLv) {
  Ref<IEntity> master = m_oMaster.Lock();
  if (!master) return false;
  // The entity's own SID is passed along in both cases, so without the entity nothing is added,
  // not even to the target.
  return CAIActionMisc::AddBuff(bTargetFlag ? Target() : master, uiBuffID, uiBuffLv, master->GetSID());
}

void CEntityController::CallMonster(uint32_t uiMonsterID, int32_t nNum, uint32_t uiMurderSid, int32_t nMaxDist,
                                    int32_t nMinDist, bool bDynamicMonster, int32_t nLevel) {
  if (Ref<IEntity> master = m_oMaster.Lock()) {
    CAIActionMisc::CallMonster(master, uiMonsterID, nNum, uiMurderSid, nMaxDist, nMinDist, bDynamicMonster, nLevel);
  }
}

bool CEntityController::CanUseSkill(int32_t nSkillIdx) {
  Ref<CAIActionSkill> action = m_oSkillAction;
  uint32_t skill = 0;
  // The order matters: the skill ID is only meaningful once GetSkillID has succeeded. An index it
  // refuses gives false before the skill is looked at. IsReachCallMonsterLimit and SearchTarget
  // follow the same pattern.
  return action && action->GetSkillID(nSkillIdx, skill) && action->CanUseSkill(skill);
}

bool CEntityController::CheckTargetClass(EntityClass enEntityClass) {
  return CAIActionMisc::CheckTargetClass(Target(), enEntityClass);
}

int32_t CEntityController::GetAroundEntityCount(int32_t nRadius, bool bFriendFlag) {
  return CAIActionMisc::GetAroundEntityCount(m_oMaster.Lock(), nRadius, bFriendFlag);
}

uint32_t CEntityController::GetCurFrameNo() {
  Ref<IBattleField> field = Field();
  return field ? field->GetCurFrameNo() : 0;
}

int32_t CEntityController::GetCustomParam(const std::string& szParam) {
  auto found = m_dictParam.find(szParam);
  // Reading an unset parameter gives 0 without creating it, which agrees with SetCustomParam,
  // where adding to an unset one starts from 0.
  return found == m_dictParam.end() ? 0 : found->second;
}

int32_t CEntityController::GetNumProp(ENTITYPROP enPropID) { return Prop(m_oMaster.Lock(), enPropID); }

int32_t CEntityController::GetPercentHP(bool bType) {
  Ref<IEntity> entity = bType ? Target() : m_oMaster.Lock();
  // The negative answer lets a tree tell a missing entity from one with no hit points left.
  if (!entity) return -1;
  int64_t hp = Prop(entity, ENTITYPROP::prop_hp);
  int64_t maximum = Prop(entity, ENTITYPROP::prop_max_hp);
  if (maximum == 0) return 0;
  // Truncation means 999 of 1000 gives 99, and 1 of 1000 gives 0, so a result of 0 does not prove
  // that the entity is dead. With 50000000 hit points the product is already 5000000000.
  return static_cast<int32_t>(hp * 100 / maximum);  // in 64 bits: hit points times 100 overflow 32
}

float CEntityController::GetRandom() {
  Ref<IBattleField> field = Field();
  Ref<IRandom> random = field ? field->GetRandom() : nullptr;
  if (!random) return 0.0f;
  // A draw of 2500 becomes 0.25.
  return static_cast<float>(static_cast<double>(random->GetRandNum(0, kRandomScale)) / kRandomScale);
}

EnSkillResult CEntityController::GetSkillResult() {
  Ref<CAIActionSkill> action = m_oSkillAction;
  // Without a skill action the answer is also OK, so OK alone does not show that a skill was used.
  return action ? action->GetSkillResult() : EnSkillResult::OK;
}

int32_t CEntityController::GetTargetDistance() {
  Ref<IEntity> target = Target();
  // The fallback covers the missing target only; the entity itself is passed on unchecked.
  return target ? CAIActionMisc::GetEntityDistance(m_oMaster.Lock(), target) : kNoDistance;
}

bool CEntityController::IsBuffExist(uint32_t uiBuffID, uint32_t uiBuffLv, bool bTargetFlag,
                                    BattleCommon::EnBuffParamFlag enParamFlag) {
  return CAIActionMisc::IsBuffExist(bTargetFlag ? Target() : m_oMaster.Lock(), uiBuffID, uiBuffLv);
}

bool CEntityController::IsReachCallMonsterLimit(int32_t nSkillIdx, bool bOpen, int32_t nLimitNum) {
  Ref<CAIActionSkill> action = m_oSkillAction;
  uint32_t skill = 0;
  return action && action->GetSkillID(nSkillIdx, skill) && action->IsReachCallMonsterLimit(skill, bOpen, nLimitNum);
}

void CEntityController::MoveToEnemyBase(int32_t nEntityType) {
  CAIActionMisc::MoveToEnemyBase(m_oMaster.Lock(), false, nEntityType);
}

void CEntityController::PopoTalk(uint32_t uiPopoID) {
  if (Ref<IEntity> master = m_oMaster.Lock()) CAIActionMisc::PopoTalk(master, uiPopoID);
}

bool CEntityController::RemoveBuff(bool bTargetFlag, uint32_t uiBuffID, uint32_t uiBuffLv,
                                   BattleCommon::EnBuffParamFlag enParamFlag) {
  return CAIActionMisc::RemoveBuff(bTargetFlag ? Target() : m_oMaster.Lock(), uiBuffID, uiBuffLv, enParamFlag);
}

bool CEntityController::SearchTarget(int32_t nSkillIdx, EnAttackPriority enPriority) {
  Ref<CAIActionSkill> action = m_oSkillAction;
  uint32_t skill = 0;
  // The search decides which target is remembered, so later calls that work on the current target
  // follow the skill given here.
  return action && action->GetSkillID(nSkillIdx, skill) && action->SearchTarget(skill, enPriority);
}

void CEntityController::SetCustomParam(const std::string& szParam, int32_t nValue, bool bAddFlag) {
  // An unset parameter is created as 0, so a first addition of 5 stores 5. The reference must not
  // be used after the handler has run, because a handler that calls Restore clears this map.
  int32_t& stored = m_dictParam[szParam];
  // Wrapping, as sums of outside values are.
  stored = bAddFlag ? static_cast<int32_t>(static_cast<uint32_t>(stored) + static_cast<uint32_t>(nValue)) : nValue;
  // The value is stored before the handler is looked up and called, so a handler that reads the
  // parameter back gets the new one.
  auto handler = m_dictParamHandler.find(szParam);
  if (handler == m_dictParamHandler.end()) return;
  CustomParamHandleDelegate call = handler->second;  // the handler may replace or clear the handlers
  // With 5 stored, adding 3 stores 8 while the handler hears 3.
  call(szParam, nValue);
}

bool CEntityController::SetNumProp(ENTITYPROP enPropID, int32_t nValue) {
  Ref<IEntity> master = m_oMaster.Lock();
  if (!master) return false;
  master->SetPropValue(static_cast<int32_t>(enPropID), nValue);
  // True says that the entity was there to receive the value, not that the property now holds it.
  return true;
}

void CEntityController::UpdateCounter(EnCounterType enCounterType, int32_t nAddValue) {
  Ref<IBattleField> field = Field();
  // The change goes to the field's AI service and not to a counter directly; without a field or a
  // service the call has no effect.
  if (Ref<IAIService> service = field ? field->GetAIService() : nullptr)
    service->UpdateCounter(enCounterType, nAddValue);
}

TreeStatus CEntityController::UseSkill(int32_t nSkillIdx) {
  Ref<CAIActionSkill> action = m_oSkillAction;  // held: the skill may destroy this entity's AI
  uint32_t skill = 0;
  // An unknown index, or a call after Destroy, fails before any skill is started. Otherwise the
  // tree gets the action's own status unchanged.
  if (!action || !action->GetSkillID(nSkillIdx, skill)) return TreeStatus::Failure;
  return action->UseSkill(skill);
}
