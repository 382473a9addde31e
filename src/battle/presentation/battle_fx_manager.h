#pragma once
// Buff effects: while buffs last on an actor, its slot shows one looping effect. `BattleFxManager` keeps one
// `BuffFxController` per slot; a controller counts the levels and stacks of each buff (`BuffFxStack`,
// `BuffFxData`), picks the entry to show (the highest level of the buff of the highest priority, the earliest buff
// on a tie) and plays it from the battle template pool, registered with the dim plane so that it is lit with its
// actor.

#include <cstdint>

#include "battle/battle_component.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/presentation/particle_buff.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattleActorNode;

/// One level of one buff on a slot.
class BuffFxData : public Object {
  ORRIN_CLASS(BuffFxData, Object);

 public:
  BuffFxData() = default;

  int32_t buffId = 0;
  /// 1 or more.
  int32_t buffLevel = 1;
  /// How many times this level was added and not yet removed.
  int32_t count = 1;
  SCRIPT_NAME(template) Ref<Engine::SceneObject> effectTemplate;
  /// From the template's `ParticleBuff` when the entry was made.
  int32_t priority = 0;
};

/// The levels of one buff on a slot: the entry of level L at index L - 1, empty where none is active.
class BuffFxStack : public Object {
  ORRIN_CLASS(BuffFxStack, Object);

 public:
  BuffFxStack() = default;

  int32_t buffId = 0;
  List<Ref<BuffFxData>> dataList;

  /// Counts one more of `level`; a new level takes `effectTemplate` (giving it a default `ParticleBuff` when it
  /// has none). Levels below 1 are ignored.
  void AddBuff(int32_t level, const Ref<Engine::SceneObject>& effectTemplate);
  /// Counts one less; the level's slot empties at 0. The list never shrinks.
  void RemoveBuff(int32_t level);
  /// The entry of the highest level present, or null.
  Ref<BuffFxData> GetHighestLevelData();
};

/// The buffs of one slot and the effect it shows.
class BuffFxController : public Object {
  ORRIN_CLASS(BuffFxController, Object);

 public:
  /// The sorting layer of an effect while its actor is lit.
  static constexpr const char* kLitLayer = "HeroLayer1";

  BuffFxController() = default;

  /// By buff id, in the order first added.
  Map<int32_t, Ref<BuffFxStack>> stacks;
  /// The `ParticleBuff` of the shown instance, or null.
  Ref<ParticleBuff> playingFx;
  Ref<BuffFxData> playingData;
  /// The shown instance itself, with or without a `ParticleBuff`.
  Ref<Engine::SceneObject> playingInstance;
  Ref<BattleActorNode> node;
  Ref<DimPlaneRenderer> dimRenderer;
  Ref<DimPlaneRenderer::DimRendererInfo> dimRendererInfo;

  void AddBuff(int32_t id, int32_t level, const Ref<Engine::SceneObject>& effectTemplate);
  void RemoveBuff(int32_t id, int32_t level);
  /// Shows the best entry over all buffs.
  void RefreshBuffFx();
  /// Shows `data`'s effect in place of the current one; the same template keeps playing.
  void SwitchFx(const Ref<BuffFxData>& data);
  /// An instance of the template on the node, fitted, started and registered with the dim plane.
  Ref<ParticleBuff> PlayFx(const Ref<Engine::SceneObject>& effectTemplate);
  /// Reverts the effect, withdraws its dim registration and gives it back to the pool.
  void StopFx(const Ref<ParticleBuff>& effect);
  /// Gives the shown instance back without reverting it, forgets every buff and leaves the dim plane.
  void Clear();

 private:
  /// Stops what is shown, whatever it is, and forgets it.
  HOST_ONLY void StopShown();
  HOST_ONLY void Show(const Ref<BuffFxData>& data);
  HOST_ONLY void LeaveDimPlane();
};

/// The battle component that holds a controller per slot.
class BattleFxManager : public BattleComponent {
  ORRIN_CLASS(BattleFxManager, BattleComponent);

 public:
  BattleFxManager() = default;

  /// Made on a slot's first buff and kept.
  Map<Ref<BattleActorNode>, Ref<BuffFxController>> buffFx;

  void AddBuffFx(const Ref<BattleActorNode>& node, int32_t id, int32_t level,
                 const Ref<Engine::SceneObject>& effectTemplate);
  void RemoveBuffFx(const Ref<BattleActorNode>& node, int32_t id, int32_t level);
  void ClearBuffFx(const Ref<BattleActorNode>& node);
  void Clear() override;
  void Reset() override;
  HOST_ONLY void NotifyDead(const Ref<Role>& role) override;
  /// Finds the battle player's dim plane, hiding it.
  void InitializeDimPlane();

  void OnStart() override;

 private:
  Ref<DimPlaneRenderer> dimPlaneRenderer;
};

}  // namespace Orrin::Battle
