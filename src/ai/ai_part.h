#pragma once
// CAIPart: the AI of one entity, its part 1. It owns the entity's agent, decides when the tree may start, steps
// it once per frame while the entity lives, turns field events into tree events, and keeps the entity's table
// of target priorities and its summon bookkeeping.
//
// Trees switch event subscriptions and the counter on and off through four custom parameters, 1 meaning on:
// "SubscribeEvent_Die", "SubscribeEvent_MasterDie" (the summoner's death), "SubscribeEvent_Hurt" and
// "GlobalCounter". Destroying or restoring the part always switches all four off.

#include <cstdint>
#include <map>
#include <string>

#include "ai/battle_interface.h"
#include "ai/call_monster_limit.h"
#include "ai/entity_controller.h"
#include "core/ref.h"

namespace AIService {

using BattleInterface::IEntity;
using Orrin::Ref;

class CAIPart : public Orrin::Object,
                public BattleInterface::IAIPart,
                public BattleInterface::IFrame,
                public BattleInterface::IEventExecuteSink {
  ORRIN_OBJECT_CLASS;
  explicit CAIPart(const Ref<CEntityController>& oEntityController);
  ~CAIPart() override;

  /// Raises the named tree event with one parameter.
  void FireAIEvent(const std::string& strEventName, int32_t nParam1) override;
  void SetTargetPriority(uint32_t uiTargetSid, int32_t nValue) override;
  int32_t GetTargetPriority(uint32_t uiTargetSid) override;
  void RemoveTargetPriority(uint32_t uiTargetSid) override;
  int32_t GetPriorityDictCount() override;
  bool IsPriorityRecordExist(uint32_t uiEntitySid) override;
  int32_t GetCallMonsterNum(uint32_t uiCallOwnerSid) override;

  /// The part id.
  virtual int32_t GetID() const { return BattleInterface::AI_PART; }
  /// Takes the entity and loads its monster row's tree. True without a tree too: the entity then has no AI.
  /// False, logged, without a monster row or when the tree does not load.
  virtual bool Create(const Ref<IEntity>& pMaster);
  /// The per-frame step: one step of the tree once the entity is alive and past its wait after creation.
  virtual void OnUpdate();
  /// Destroys the agent and forgets everything. The part is not used again.
  virtual void Destroy();
  /// Stops and clears the agent but keeps it; the part runs again after a new Create.
  virtual void Restore();
  virtual void ForceSwitchTarget(const Ref<IEntity>& oTarget);
  /// The host reports each monster the entity summoned.
  virtual void AddCallMonster(uint32_t uiCallOwnerSid, uint32_t uiMonsterSid, int32_t nNum);
  /// Damage becomes "Event_Hurt"; a death "Event_MasterDie" when it is the summoner's, else "Event_Die" with the
  /// murderer.
  void OnExecute(BattleInterface::EnEventSourceType enSrcType, uint32_t uiSrcSid,
                 const Ref<BattleInterface::IBattleField>& oBattleField,
                 const Ref<BattleInterface::IEventContext>& oEventContext) override;

 private:
  void Log(int32_t nLevel, const std::string& strContent);
  void ResetState();
  void SwitchEverythingOff();
  void RegisterHandlers();
  void CustomParamHandler_SubscribeDieEvent(const std::string& strParam, int32_t nValue);
  void CustomParamHandler_SubscribeMasterDieEvent(const std::string& strParam, int32_t nValue);
  void CustomParamHandler_SubscribeHurtEvent(const std::string& strParam, int32_t nValue);
  void CustomParamHandler_RegisterCounter(const std::string& strParam, int32_t nValue);
  void SubscribeEvent(BattleInterface::BattleEventType nEventType, BattleInterface::EnEventSourceType enSourceType,
                      uint32_t uiSid, bool bSubscribeFlag);

  Ref<CEntityController> m_oEntityController;
  Orrin::Weak<IEntity> m_oMaster;
  int32_t m_nMasterId = 0;  // the entity's prop_id, for messages
  bool m_bRunAIFlag = false;
  std::map<uint32_t, int32_t> m_dictTargetPriority;
  int32_t m_nWaitUpdateFrameNo = 1;
  uint32_t m_u32CreateFrameNo = 0;
  Ref<CCallMonsterLimit> m_oCallMonsterLimit;
};

}  // namespace AIService
