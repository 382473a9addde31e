#pragma once
// The move-attack track shows an attacker rushing at its first target: a snapshot of the attacker's node (a
// textured plane standing where the node is) moves toward the target, turns toward it, scales, lights up and
// blurs, and its plane is reshaped by curves, while the attacker's own card fades. The curve set comes from the
// attacker's table for the target's layout slot, or the clip's own. It all runs only while the scripts have
// switched it on (`Config.EnableMoveAttackBehaviour`); at the graph's stop the plane is hidden and put back and the
// card made opaque again.

#include <cstdint>

#include "battle/battle_actor_node.h"
#include "battle/presentation/move_attack_config.h"
#include "battle/presentation/node_snapshot_manager.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct MoveAttackLogic;
}

/// Moves, turns, lights and reshapes the attacker's snapshot toward its first target.
class NO_HOOKS REACH_PUBLIC MoveAttackBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(MoveAttackBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::MoveAttackLogic;

 public:
  MoveAttackBehaviour() = default;

  /// The clip's own curve set.
  Ref<Orrin::Battle::MoveAttackConfig> moveAttackConfig;
  /// Not read.
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  /// The first target.
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> dest;
  /// The layout slot of `dest`; -1 without one.
  NOT_STORED int32_t destPosition = -1;

  /// The attacker's and the target's world positions when the graph started.
  PROPERTY Engine::Vector3 GetOrgPos() const { return orgPos; }
  PROPERTY void SetOrgPos(Engine::Vector3 value) { orgPos = value; }
  PROPERTY Engine::Vector3 GetTargetPos() const { return targetPos; }
  PROPERTY void SetTargetPos(Engine::Vector3 value) { targetPos = value; }

  /// Hides the plane and puts it, its mesh and the attacker's card back; nothing while the switch is off.
  void Stop();
  static void SwapValue(IN_OUT float& a, IN_OUT float& b);
  static void SwapValue(IN_OUT Engine::Vector3& a, IN_OUT Engine::Vector3& b);

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  Engine::Vector3 orgPos;
  Engine::Vector3 targetPos;
  Ref<Orrin::Battle::NodeSnapshotManager::SnapshotInfo> snapshotInfo;
  Ref<Engine::PropertyBlock> snapshotMatProp;
  List<Ref<Engine::Renderer>> rendererSet;
  List<Engine::Vector3> cachedDisplayPlaneVertices;
  Ref<Orrin::Battle::MoveAttackConfig> realMoveAtkCfg;
};

class NO_HOOKS REACH_PUBLIC MoveAttackClip : public Engine::PlayableAsset {
  ORRIN_CLASS(MoveAttackClip, Engine::PlayableAsset);

 public:
  MoveAttackClip();
  STORED SCRIPT_NAME(template) Ref<MoveAttackBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> dest;
  NOT_STORED List<int32_t> targetPosSet;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to a transform; only a live one hands the attacker, the targets and their slots to the clips.
class NO_HOOKS REACH_PUBLIC MoveAttackTrack : public Engine::TrackAsset {
  ORRIN_CLASS(MoveAttackTrack, Engine::TrackAsset);

 public:
  MoveAttackTrack() = default;

  int32_t segment = 0;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> dest;
  /// The layout slot of each entry of `dest`, in the same order.
  NOT_STORED List<int32_t> targetPosSet;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};
