#pragma once
// CCallMonsterLimit: how many of each summoner's monsters are still alive, so that a summoning skill can keep
// to a limit. The host reports each summon; the monster's death, heard from the field's events, counts it out.
// It stays subscribed until the monster dies, also when the AI part that made it is destroyed.

#include <cstdint>
#include <map>

#include "ai/battle_interface.h"
#include "core/ref.h"

namespace AIService {

class CCallMonsterLimit : public Orrin::Object, public BattleInterface::IEventExecuteSink {
  ORRIN_OBJECT_CLASS;
  explicit CCallMonsterLimit(const Orrin::Ref<BattleInterface::IBattleField>& oBattleField);

  /// Records a summon of `uiCallOwnerSid` and adds `nNum` to its count. A monster already recorded is ignored.
  void AddCallMonster(uint32_t uiCallOwnerSid, uint32_t uiMonsterSid, int32_t nNum);
  /// The summons of that owner still alive; 0 when none are recorded.
  int32_t GetCallMonsterNum(uint32_t uiCallOwnerSid) const;
  /// A recorded monster's death: one fewer for its owner.
  void OnExecute(BattleInterface::EnEventSourceType enSrcType, uint32_t uiSrcSid,
                 const Orrin::Ref<BattleInterface::IBattleField>& oBattleField,
                 const Orrin::Ref<BattleInterface::IEventContext>& oEventContext) override;

 private:
  void SubscribeEvent(BattleInterface::BattleEventType nEventType, BattleInterface::EnEventSourceType enSourceType,
                      uint32_t uiSid, bool bSubscribeFlag);

  std::map<uint32_t, uint32_t> m_dictCallOwner;  // monster to summoner
  std::map<uint32_t, int32_t> m_dictCallNum;     // summoner to live count
  Orrin::Weak<BattleInterface::IBattleField> m_oBattleField;
};

}  // namespace AIService
