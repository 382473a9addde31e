#pragma once
// Counters: entities that opt in through the tree parameter "GlobalCounter" are grouped, one counter per camp,
// and whenever a group changes every member's tree hears "Event_CounterUpdate" with the group's size. The
// notification goes out through the field's timers, once per change, with the size at that moment.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/battle_interface.h"
#include "core/ref.h"

namespace AIService {

using BattleInterface::EnCounterType;
using BattleInterface::IBattleField;
using BattleInterface::IEntity;
using Orrin::Ref;

/// Whether an entity belongs to a counter.
class ICounterCondition {
 public:
  virtual ~ICounterCondition() = default;
  virtual void SetParam(int32_t nIndex, int32_t nVal) = 0;
  virtual bool CheckCondition(const Ref<IEntity>& oEntity) = 0;
};

/// Accepts the entities whose creation record has the camp given by SetParam.
class CCounterConditionCamp : public ICounterCondition {
 public:
  void SetParam(int32_t nIndex, int32_t nVal) override { m_nCampID = nVal; }
  bool CheckCondition(const Ref<IEntity>& oEntity) override;

 private:
  int32_t m_nCampID = 0;
};

/// Base of counters: every operation does nothing and the count is 0.
class CCounterBase : public Orrin::Object, public BattleInterface::ITimerHandler_ {
  ORRIN_OBJECT_CLASS;
  explicit CCounterBase(const Ref<IBattleField>& oBattleField);
  virtual void UpdateCount(int32_t nValue) {}
  virtual void AddObserver(const Ref<IEntity>& oEntity) {}
  virtual void RemoveObserver(const Ref<IEntity>& oEntity) {}
  void OnTimer(const BattleInterface::TimerInfo_& ti) override {}
  virtual int32_t GetCount() { return 0; }
  /// True when every condition accepts the entity; true for every entity without conditions.
  bool CheckCondition(const Ref<IEntity>& oEntity);

 protected:
  Orrin::Weak<IBattleField> m_oBattleField;
  std::vector<std::unique_ptr<ICounterCondition>> m_lsCondition;
};

/// Counts its observers. The first observer's camp becomes its condition.
class CEntityCounter : public CCounterBase {
 public:
  explicit CEntityCounter(const Ref<IBattleField>& oBattleField);
  /// Adds an entity not yet listed and schedules a notification.
  void AddObserver(const Ref<IEntity>& oEntity) override;
  /// Removes a listed entity and schedules a notification.
  void RemoveObserver(const Ref<IEntity>& oEntity) override;
  /// Tells every observer's tree the count.
  void OnTimer(const BattleInterface::TimerInfo_& ti) override;
  int32_t GetCount() override { return static_cast<int32_t>(m_lsEntitySid.size()); }

 private:
  void Schedule(const char* desc);

  std::vector<uint32_t> m_lsEntitySid;  // in order of registration
};

class CCounterManager : public BattleInterface::ICounterManager {
 public:
  /// Remembers the field and starts with no counters.
  bool Create(const Ref<IBattleField>& oBattleField);
  /// Gives the entity to the first counter that accepts it, or to a new one. Only MonsterID4 counts.
  virtual bool AddCounterObserver(EnCounterType enCounterType, const Ref<IEntity>& oEntity);
  /// Takes the entity out of every counter.
  virtual void RemoveCounterObserver(const Ref<IEntity>& oEntity);
  virtual void UpdateCounter(EnCounterType enCounterType, int32_t nValue);

 private:
  void InitCounter(const Ref<IBattleField>& oBattleField);
  Ref<CCounterBase> NewCounter(EnCounterType enCounterType);

  static constexpr size_t kCounterTypes = static_cast<size_t>(EnCounterType::Max);
  // Counters are never deleted: an emptied one keeps its camp.
  std::array<std::vector<Ref<CCounterBase>>, kCounterTypes> m_arrCounter;
  Orrin::Weak<IBattleField> m_oBattleField;
};

}  // namespace AIService
