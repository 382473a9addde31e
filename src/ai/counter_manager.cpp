/*
 * Sorts entities into counters by camp and tells the members' trees about a changed group from a
 * timer. AddCounterObserver offers an entity to the existing counters in order of creation and
 * makes a new one when none accepts it. Gaining or losing a member only schedules the timer;
 * OnTimer reads the size and raises the event. The field is held weakly: once it is gone the lists
 * still change, but no tree is told.
 */
#include "ai/counter_manager.h"

#include <algorithm>

#include "ai/ai_common.h"

namespace AIService {

using namespace BattleInterface;
using namespace Detail;

namespace {

constexpr int32_t kTimerId = 0;
constexpr int32_t kTimerInterval = 1;
constexpr int32_t kTimerCalls = 1;

/// The camp an entity is counted in: its creation record's.
uint32_t CampOf(const Ref<IEntity>& entity) {
  Ref<CreateEntityContext> record = entity->GetCreateEntityContext();
  return record ? record->CampID : entity->GetCampID();
}

}  // namespace

bool CCounterConditionCamp::CheckCondition(const Ref<IEntity>& oEntity) {
  // A null entity, or one without a creation record, is refused whatever the camp.
  Ref<CreateEntityContext> record = oEntity ? oEntity->GetCreateEntityContext() : nullptr;
  // SetParam keeps the camp as a signed number; the cast back restores the same bits, so camps
  // above 2147483647 match too.
  return record && record->CampID == static_cast<uint32_t>(m_nCampID);
}

CCounterBase::CCounterBase(const Ref<IBattleField>& oBattleField) : m_oBattleField(oBattleField) {}

bool CCounterBase::CheckCondition(const Ref<IEntity>& oEntity) {
  return std::all_of(m_lsCondition.begin(), m_lsCondition.end(),
                     [&](const auto& condition) { return condition->CheckCondition(oEntity); });
}

CEntityCounter::CEntityCounter(const Ref<IBattleField>& oBattleField) : CCounterBase(oBattleField) {}

void CEntityCounter::AddObserver(const Ref<IEntity>& oEntity) {
  if (!oEntity) return;
  uint32_t sid = oEntity->GetSID();
  // A repeated registration changes nothing and therefore schedules nothing.
  if (std::find(m_lsEntitySid.begin(), m_lsEntitySid.end(), sid) != m_lsEntitySid.end()) return;
  m_lsEntitySid.push_back(sid);
  // Only the first observer sets the condition. If its camp is 3, CheckCondition from then on
  // accepts only entities recorded with camp 3.
  if (m_lsCondition.empty()) {
    auto camp = std::make_unique<CCounterConditionCamp>();
    camp->SetParam(0, static_cast<int32_t>(CampOf(oEntity)));
    m_lsCondition.push_back(std::move(camp));
  }
  Schedule("AddObserver");
}

void CEntityCounter::RemoveObserver(const Ref<IEntity>& oEntity) {
  if (!oEntity) return;
  auto listed = std::find(m_lsEntitySid.begin(), m_lsEntitySid.end(), oEntity->GetSID());
  if (listed == m_lsEntitySid.end()) return;
  m_lsEntitySid.erase(listed);
  Schedule("RemoveObserver");
}

void CEntityCounter::Schedule(const char* desc) {
  Ref<IBattleField> field = m_oBattleField.Lock();
  Ref<ITimerManager_> timers = field ? field->GetTimerManager() : nullptr;
  if (timers) timers->AddTimer(Ref<ITimerHandler_>(this), kTimerId, kTimerInterval, kTimerCalls, desc);
}

void CEntityCounter::OnTimer(const TimerInfo_& ti) {
  Ref<CEntityCounter> self(this);  // removing the timer may release the host's reference
  Ref<IBattleField> field = m_oBattleField.Lock();
  // Must come before the trees are told: one that joins or leaves in the loop schedules this same
  // handler again, and a removal after the loop could take that new timer away.
  if (Ref<ITimerManager_> timers = field ? field->GetTimerManager() : nullptr) timers->RemoveTimer(self);
  Ref<IEntityManager> entities = field ? field->GetEntityManager() : nullptr;
  if (!entities) return;
  // Read once, so all observers hear the same number even if the group changes during the loop.
  int32_t count = GetCount();
  // The notified trees may join or leave this counter: walk a copy, and skip whoever left meanwhile.
  const std::vector<uint32_t> observers = m_lsEntitySid;
  for (uint32_t sid : observers) {
    if (std::find(m_lsEntitySid.begin(), m_lsEntitySid.end(), sid) == m_lsEntitySid.end()) continue;
    auto ai = PartOf<IAIPart>(entities->GetEntity(sid), AI_PART);
    if (ai) ai->FireAIEvent("Event_CounterUpdate", count);
  }
}

bool CCounterManager::Create(const Ref<IBattleField>& oBattleField) {
  InitCounter(oBattleField);
  return true;
}

void CCounterManager::InitCounter(const Ref<IBattleField>& oBattleField) {
  m_oBattleField = oBattleField;
  for (auto& counters : m_arrCounter) counters.clear();
}

Ref<CCounterBase> CCounterManager::NewCounter(EnCounterType enCounterType) {
  // AddCounterObserver has already refused the other types, which is why it uses the result
  // without a null check.
  if (enCounterType != EnCounterType::MonsterID4) return nullptr;
  return Orrin::New<CEntityCounter>(m_oBattleField.Lock());
}

bool CCounterManager::AddCounterObserver(EnCounterType enCounterType, const Ref<IEntity>& oEntity) {
  if (enCounterType != EnCounterType::MonsterID4 || !oEntity) return false;
  std::vector<Ref<CCounterBase>>& counters = m_arrCounter[static_cast<size_t>(enCounterType)];
  for (size_t i = 0; i < counters.size(); ++i) {
    Ref<CCounterBase> counter = counters[i];
    if (counter->CheckCondition(oEntity)) {
      counter->AddObserver(oEntity);
      return true;
    }
  }
  Ref<CCounterBase> counter = NewCounter(enCounterType);
  // The counter gets its first observer before it is listed, because a counter without conditions
  // would accept an entity of any camp.
  counter->AddObserver(oEntity);
  counters.push_back(counter);
  return true;
}

void CCounterManager::RemoveCounterObserver(const Ref<IEntity>& oEntity) {
  for (size_t type = static_cast<size_t>(EnCounterType::MonsterID4); type < kCounterTypes; ++type) {
    std::vector<Ref<CCounterBase>> counters = m_arrCounter[type];  // a removal may reach back here
    // A counter that does not list the entity ignores the call and schedules nothing.
    for (const auto& counter : counters) counter->RemoveObserver(oEntity);
  }
}

void CCounterManager::UpdateCounter(EnCounterType enCounterType, int32_t nValue) {
  if (enCounterType != EnCounterType::MonsterID4) return;
  std::vector<Ref<CCounterBase>> counters = m_arrCounter[static_cast<size_t>(enCounterType)];
  for (const auto& counter : counters) counter->UpdateCount(nValue);
}

}  // namespace AIService
