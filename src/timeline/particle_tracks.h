#pragma once
// Tracks that show particle effects during a skill. Each clip names an effect template; its behaviour wraps one
// pooled instance per place the effect appears in a driver (timeline/particle_system_driver.h), all taken when the
// graph starts, plays them when the clip starts, clears them when it pauses and gives them back at the graph's stop.
//   - particle spawn: an instance under each of one or more transforms (the caster, or the targets), at an offset;
//   - particle attack: one instance per target, tuned from the caster to it; the first target's is the main one;
//   - flash: one instance on each listed node, fed with the node's grid or edge mesh;
//   - crazing: one instance on the caster that draws only inside the caster's stencil mask, made only while the
//     scripts have switched the effect on; it keeps playing past its clip until the graph stops.

#include <cstdint>

#include "battle/battle_actor_node.h"
#include "battle/track_binding_stamp.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "timeline/particle_system_driver.h"
#include "timeline/track_framework.h"

// ---- particle spawn -----------------------------------------------------------------------------------------------

/// One instance of `templateObject` under each transform of `parents`, or under `parent` when the list is empty.
class NO_HOOKS REACH_PUBLIC ParticleSpawnBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(ParticleSpawnBehaviour, Engine::PlayableBehaviour);

 public:
  ParticleSpawnBehaviour() = default;

  Ref<Engine::SceneObject> templateObject;
  /// Each instance's local position under its transform.
  Engine::Vector3 offset;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Engine::Transform>> parents;
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC ParticleSpawnClip : public Engine::PlayableAsset {
  ORRIN_CLASS(ParticleSpawnClip, Engine::PlayableAsset);

 public:
  ParticleSpawnClip();
  STORED SCRIPT_NAME(template) Ref<ParticleSpawnBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Engine::Transform>> parents;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to a transform, which it hands to its clips with `parents`. Unbound, it still hands on a non-empty
/// `parents` (several targets), and otherwise leaves its clips as they were.
class NO_HOOKS REACH_PUBLIC ParticleSpawnTrack : public Engine::TrackAsset {
  ORRIN_CLASS(ParticleSpawnTrack, Engine::TrackAsset);

 public:
  ParticleSpawnTrack();

  Orrin::Battle::TrackBindingStamp bindingStamp = Orrin::Battle::TrackBindingStamp::Binding_Default;
  int32_t segment = 0;
  /// The targets' transforms, filled by a binder for several targets.
  NOT_STORED List<Ref<Engine::Transform>> parents;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- particle attack ----------------------------------------------------------------------------------------------

/// One instance per target of `dest`, tuned from `source` to it when the clip starts; without targets one from the
/// caster to itself, or one under `parent`.
class NO_HOOKS REACH_PUBLIC ParticleAttackBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(ParticleAttackBehaviour, Engine::PlayableBehaviour);

 public:
  ParticleAttackBehaviour() = default;

  Ref<Engine::SceneObject> templateObject;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> dest;
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC ParticleAttackClip : public Engine::PlayableAsset {
  ORRIN_CLASS(ParticleAttackClip, Engine::PlayableAsset);

 public:
  ParticleAttackClip();
  STORED SCRIPT_NAME(template) Ref<ParticleAttackBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> dest;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to a transform; only a live one hands itself, `source` and `dest` to the clips.
class NO_HOOKS REACH_PUBLIC ParticleAttackTrack : public Engine::TrackAsset {
  ORRIN_CLASS(ParticleAttackTrack, Engine::TrackAsset);

 public:
  ParticleAttackTrack() = default;

  int32_t segment = 0;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> dest;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- flash --------------------------------------------------------------------------------------------------------

/// One instance on each node of `nodes`, or one under `parent` when the list is empty.
class NO_HOOKS REACH_PUBLIC FlashBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(FlashBehaviour, Engine::PlayableBehaviour);

 public:
  FlashBehaviour();

  Ref<Engine::SceneObject> templateObject;
  /// Not read.
  bool flashed = false;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> nodes;
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

/// Its `nodes` are written by the battle's binder directly.
class NO_HOOKS REACH_PUBLIC FlashClip : public Engine::PlayableAsset {
  ORRIN_CLASS(FlashClip, Engine::PlayableAsset);

 public:
  FlashClip();
  STORED SCRIPT_NAME(template) Ref<FlashBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> nodes;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to an actor node, which its clips do not read; it hands nothing on.
class NO_HOOKS REACH_PUBLIC FlashTrack : public Engine::TrackAsset {
  ORRIN_CLASS(FlashTrack, Engine::TrackAsset);

 public:
  FlashTrack() = default;

  Orrin::Battle::TrackBindingStamp bindingStamp = Orrin::Battle::TrackBindingStamp::Binding_Default;
  int32_t segment = 0;
  /// Neither filled nor read here.
  NOT_STORED List<Ref<Orrin::Battle::BattleActorNode>> nodes;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- crazing ------------------------------------------------------------------------------------------------------

/// One stencil-clipped instance on `source`, drawn only where the caster's mask bit is in the stencil; made only
/// while `Config.EnableCrazingBehaviour` is on when the graph starts.
class NO_HOOKS REACH_PUBLIC CrazingBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(CrazingBehaviour, Engine::PlayableBehaviour);

 public:
  CrazingBehaviour() = default;

  Ref<Engine::SceneObject> templateObject;
  /// Not read.
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;
  /// Stencil drivers.
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC CrazingClip : public Engine::PlayableAsset {
  ORRIN_CLASS(CrazingClip, Engine::PlayableAsset);

 public:
  CrazingClip();
  STORED SCRIPT_NAME(template) Ref<CrazingBehaviour> template_;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to a transform, which it does not read: it hands `source` to every clip, null too.
class NO_HOOKS REACH_PUBLIC CrazingTrack : public Engine::TrackAsset {
  ORRIN_CLASS(CrazingTrack, Engine::TrackAsset);

 public:
  CrazingTrack() = default;

  int32_t segment = 0;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> source;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- the hookable set ---------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

class ParticleSpawnBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(ParticleSpawnBehaviour, Engine::PlayableBehaviour);

 public:
  ParticleSpawnBehaviour() = default;

  Ref<Engine::SceneObject> templateObject;
  Engine::Vector3 offset;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Engine::Transform>> parents;
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class ParticleSpawnClip : public Engine::PlayableAsset {
  ORRIN_CLASS(ParticleSpawnClip, Engine::PlayableAsset);

 public:
  ParticleSpawnClip();
  STORED SCRIPT_NAME(template) Ref<ParticleSpawnBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Engine::Transform>> parents;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class ParticleSpawnTrack : public Engine::TrackAsset {
  ORRIN_CLASS(ParticleSpawnTrack, Engine::TrackAsset);

 public:
  ParticleSpawnTrack();

  Battle::TrackBindingStamp bindingStamp = Battle::TrackBindingStamp::Binding_Default;
  int32_t segment = 0;
  NOT_STORED List<Ref<Engine::Transform>> parents;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class ParticleAttackBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(ParticleAttackBehaviour, Engine::PlayableBehaviour);

 public:
  ParticleAttackBehaviour() = default;

  Ref<Engine::SceneObject> templateObject;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Battle::BattleActorNode>> dest;
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class ParticleAttackClip : public Engine::PlayableAsset {
  ORRIN_CLASS(ParticleAttackClip, Engine::PlayableAsset);

 public:
  ParticleAttackClip();
  STORED SCRIPT_NAME(template) Ref<ParticleAttackBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED Ref<Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Battle::BattleActorNode>> dest;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class ParticleAttackTrack : public Engine::TrackAsset {
  ORRIN_CLASS(ParticleAttackTrack, Engine::TrackAsset);

 public:
  ParticleAttackTrack() = default;

  int32_t segment = 0;
  NOT_STORED Ref<Battle::BattleActorNode> source;
  NOT_STORED List<Ref<Battle::BattleActorNode>> dest;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class FlashBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(FlashBehaviour, Engine::PlayableBehaviour);

 public:
  FlashBehaviour();

  Ref<Engine::SceneObject> templateObject;
  bool flashed = false;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Battle::BattleActorNode>> nodes;
  NOT_STORED List<Ref<ParticleSystemDriver>> drivers;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class FlashClip : public Engine::PlayableAsset {
  ORRIN_CLASS(FlashClip, Engine::PlayableAsset);

 public:
  FlashClip();
  STORED SCRIPT_NAME(template) Ref<FlashBehaviour> template_;
  NOT_STORED Ref<Engine::Transform> parent;
  NOT_STORED List<Ref<Battle::BattleActorNode>> nodes;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class FlashTrack : public Engine::TrackAsset {
  ORRIN_CLASS(FlashTrack, Engine::TrackAsset);

 public:
  FlashTrack() = default;

  Battle::TrackBindingStamp bindingStamp = Battle::TrackBindingStamp::Binding_Default;
  int32_t segment = 0;
  NOT_STORED List<Ref<Battle::BattleActorNode>> nodes;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

}  // namespace Orrin::Hotfix
