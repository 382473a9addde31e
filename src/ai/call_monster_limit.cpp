/*
 * Two maps work together here: one leads from a monster to its summoner, the other from a summoner
 * to its live count. AddCallMonster fills both and subscribes this object to the monster's death.
 * OnExecute drops that subscription, then uses the first map to find whose count in the second to
 * lower.
 */
#include "ai/call_monster_limit.h"

#include <algorithm>
#include <limits>

#include "ai/ai_common.h"

namespace AIService {

using namespace BattleInterface;
using Orrin::Ref;

CCallMonsterLimit::CCallMonsterLimit(const Ref<IBattleField>& oBattleField) : m_oBattleField(oBattleField) {}

void CCallMonsterLimit::AddCallMonster(uint32_t uiCallOwnerSid, uint32_t uiMonsterSid, int32_t nNum) {
  // A repeated report neither counts nor subscribes again, even when it names another summoner.
  if (m_dictCallOwner.contains(uiMonsterSid)) return;
  m_dictCallOwner[uiMonsterSid] = uiCallOwnerSid;
  SubscribeEvent(BattleEventType::EntityDie, EnEventSourceType::ENTITY, uiMonsterSid, true);
  // A new owner starts at 0. The 64-bit sum is clamped, so 2147483647 plus 1 stays 2147483647.
  int64_t count = static_cast<int64_t>(m_dictCallNum[uiCallOwnerSid]) + nNum;
  m_dictCallNum[uiCallOwnerSid] = static_cast<int32_t>(
      std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t CCallMonsterLimit::GetCallMonsterNum(uint32_t uiCallOwnerSid) const {
  auto found = m_dictCallNum.find(uiCallOwnerSid);
  return found == m_dictCallNum.end() ? 0 : found->second;
}

void CCallMonsterLimit::OnExecute(EnEventSourceType enSrcType, uint32_t uiSrcSid, const Ref<IBattleField>& oBattleField,
                                  const Ref<IEventContext>& oEventContext) {
  if (enSrcType != EnEventSourceType::ENTITY) return;
  Ref<CCallMonsterLimit> self(this);  // unsubscribing may release the dispatcher's reference
  SubscribeEvent(BattleEventType::EntityDie, EnEventSourceType::ENTITY, uiSrcSid, false);
  auto monster = m_dictCallOwner.find(uiSrcSid);
  if (monster == m_dictCallOwner.end()) return;
  uint32_t owner = monster->second;
  m_dictCallOwner.erase(monster);
  auto count = m_dictCallNum.find(owner);
  // Two monsters added with nNum 0 leave a count of 0: the first death erases the entry, the
  // second finds none.
  if (count == m_dictCallNum.end()) return;
  // A summon may have added several; each death counts one.
  if (count->second <= 1) {
    // GetCallMonsterNum reads a missing owner as 0.
    m_dictCallNum.erase(count);
  } else {
    --count->second;
  }
}

void CCallMonsterLimit::SubscribeEvent(BattleEventType nEventType, EnEventSourceType enSourceType, uint32_t uiSid,
                                       bool bSubscribeFlag) {
  Detail::SubscribeSink(m_oBattleField.Lock(), Ref<IEventExecuteSink>(this), nEventType, enSourceType, uiSid,
                        bSubscribeFlag);
}

}  // namespace AIService
