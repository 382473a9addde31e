#pragma once
// CAIService: what a battle field creates once to get AI for its entities.
//
// The host constructs it with the field, calls Create once, asks CreateAIPart for each entity that gets AI and
// then that part's Create, calls OnUpdate on the service and the step of every AI part once per frame, may
// make counter calls at any time after Create, and calls Close at the end of the battle.

#include <cstdint>

#include "ai/ai_part.h"
#include "ai/battle_interface.h"
#include "ai/behaviour_tree_manager.h"
#include "ai/counter_manager.h"
#include "core/ref.h"

namespace AIService {

class CAIService : public Orrin::Object, public BattleInterface::IAIService, public BattleInterface::IFrame {
  ORRIN_OBJECT_CLASS;
  explicit CAIService(const Ref<BattleInterface::IBattleField>& oBattleField);
  ~CAIService() override;

  void AddCounterObserver(EnCounterType enCounterType, const Ref<IEntity>& oEntity) override;
  void RemoveCounterObserver(const Ref<IEntity>& oEntity) override;
  void UpdateCounter(EnCounterType enCounterType, int32_t nValue) override;
  /// A new AI part over a new agent; null, logged, when no agent can be made (before Create or after Close).
  /// Each call makes an independent part, also for the same entity.
  virtual Ref<CAIPart> CreateAIPart(const Ref<IEntity>& oEntity);
  /// Sets up the workspace and the counters. True.
  virtual bool Create();
  /// Releases the workspace. Parts made before keep their trees.
  virtual void Close();
  /// Marks the map's index stale and counts a frame; the trees are stepped by their parts.
  virtual void OnUpdate();

  /// The behaviour-tree manager, for hosts that look at the workspace.
  const CBehaviourTreeManager& GetBehaviourTreeManager() const { return m_oBehaviourTreeMgr; }

 private:
  Orrin::Weak<BattleInterface::IBattleField> m_oBattleField;
  CBehaviourTreeManager m_oBehaviourTreeMgr;
  CCounterManager m_oCounterMgr;
};

}  // namespace AIService
