#pragma once
// Tracks that move an actor's node while a skill plays, both bound to the node:
//   - shrink pulses the node's scale by a curve: the clip's own, or the built-in bounce of an attacker or a victim;
//   - transform animation plays an animation clip as an offset on top of the node's pose at the graph's start,
//     and the same offset on its HUD and, mirrored horizontally, on its mask. The version without hook slots can
//     also sign the offset by the direction the node faces.

#include <cstdint>

#include "battle/battle_actor_node.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/math/curve.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct NodeMotionLogic;
}

// ---- shrink -------------------------------------------------------------------------------------------------------

/// Scales the node by a curve over the clip; the clip's end and the graph's stop give it back its normal size. A
/// clip of no duration is reported when the graph starts and scales nothing.
class NO_HOOKS REACH_PUBLIC ShrinkBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(ShrinkBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::NodeMotionLogic;

 public:
  /// Which curve scales the node: the clip's own, or a built-in one.
  enum class ShrinkType : int32_t { custom = 0, attack = 1, suffer = 2 };

  ShrinkBehaviour() = default;

  ShrinkType shrink = ShrinkType::custom;
  /// The scale over the clip's normalised time for `custom`; replaced by the built-in curve otherwise.
  Engine::Curve animation;

  /// The attacker's bounce and the victim's, shared and never changed.
  static const Engine::Curve attackCurve;
  static const Engine::Curve sufferCurve;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  Ref<Orrin::Battle::BattleActorNode> node;
};

class NO_HOOKS REACH_PUBLIC ShrinkClip : public Engine::PlayableAsset {
  ORRIN_CLASS(ShrinkClip, Engine::PlayableAsset);

 public:
  ShrinkClip();
  STORED SCRIPT_NAME(template) Ref<ShrinkBehaviour> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to an actor node; its behaviours find the node in their frames' player data.
class NO_HOOKS REACH_PUBLIC ShrinkTrack : public Engine::TrackAsset {
  ORRIN_CLASS(ShrinkTrack, Engine::TrackAsset);

 public:
  ShrinkTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- transform animation ------------------------------------------------------------------------------------------

/// Plays `clip` on a hidden dummy and adds the dummy's pose to the node's, its HUD's and (mirrored) its mask's poses
/// as they were when the graph started; the clip's end and the graph's stop put them back.
class NO_HOOKS REACH_PUBLIC TransformAnimationBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(TransformAnimationBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::NodeMotionLogic;

 public:
  /// A local pose.
  struct TransformSnapshot {
    ORRIN_VALUE(TransformSnapshot);
    Engine::Vector3 pos;
    Engine::Quaternion rotate;
    Engine::Vector3 scale = Engine::Vector3::One();
  };

  TransformAnimationBehaviour() = default;

  /// Animates the position, rotation and scale of the root of the object it is sampled on.
  Ref<Engine::AnimationClip> clip;
  /// Signs the offset by the direction the node faces.
  bool shouldDistinguishNodeFoward = false;
  /// Takes the opposite of the facing's vertical sign in that step.
  bool shouldInvertYAxis = false;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  TransformSnapshot TakeSnapshot(const Ref<Engine::Transform>& transform);
  void Restore(const Ref<Engine::Transform>& transform, IN_OUT TransformSnapshot& shot);
  /// Sets `transform` to `shot` plus the offset, rotation and scale of `animation`.
  void ApplyAnimation(const Ref<Engine::Transform>& transform, IN_OUT TransformSnapshot& shot,
                      const Ref<Engine::Transform>& animation);
  /// The same with the horizontal offset mirrored.
  void ApplyAnimationRevert(const Ref<Engine::Transform>& transform, IN_OUT TransformSnapshot& shot,
                            const Ref<Engine::Transform>& animation);
  /// Puts the node, mask and HUD back and lets the dummy go.
  void CleanUp();
  /// Negates each component of `value` whose facing component in `dir` is negative.
  void ApplySign(Engine::Vector3 dir, IN_OUT Engine::Vector3& value);
  /// Negates `value` when `dir` is -1.
  void ApplySign(float dir, IN_OUT float& value);

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  Ref<Engine::SceneObject> dummy;
  TransformSnapshot node_shot;
  TransformSnapshot mask_shot;
  TransformSnapshot hud_shot;
};

class NO_HOOKS REACH_PUBLIC TransformAnimationClip : public Engine::PlayableAsset {
  ORRIN_CLASS(TransformAnimationClip, Engine::PlayableAsset);

 public:
  TransformAnimationClip();
  STORED SCRIPT_NAME(template) Ref<TransformAnimationBehaviour> template_;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class NO_HOOKS REACH_PUBLIC TransformAnimationTrack : public Engine::TrackAsset {
  ORRIN_CLASS(TransformAnimationTrack, Engine::TrackAsset);

 public:
  TransformAnimationTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- the hookable set ---------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

class ShrinkBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(ShrinkBehaviour, Engine::PlayableBehaviour);

 public:
  enum class ShrinkType : int32_t { custom = 0, attack = 1, suffer = 2 };

  ShrinkBehaviour() = default;

  ShrinkType shrink = ShrinkType::custom;
  Engine::Curve animation;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  static const Engine::Curve attackCurve;
  static const Engine::Curve sufferCurve;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class ShrinkClip : public Engine::PlayableAsset {
  ORRIN_CLASS(ShrinkClip, Engine::PlayableAsset);

 public:
  ShrinkClip();
  STORED SCRIPT_NAME(template) Ref<ShrinkBehaviour> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class ShrinkTrack : public Engine::TrackAsset {
  ORRIN_CLASS(ShrinkTrack, Engine::TrackAsset);

 public:
  ShrinkTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

/// Applies the sampled offset as it is; outside play mode it reports a dummy that holds pooled objects before
/// destroying it.
class TransformAnimationBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(TransformAnimationBehaviour, Engine::PlayableBehaviour);

 public:
  struct TransformSnapshot {
    ORRIN_VALUE(TransformSnapshot);
    Engine::Vector3 pos;
    Engine::Quaternion rotate;
    Engine::Vector3 scale = Engine::Vector3::One();
  };

  TransformAnimationBehaviour() = default;

  Ref<Engine::AnimationClip> clip;
  NOT_STORED Ref<Battle::BattleActorNode> node;
  NOT_STORED Ref<Engine::SceneObject> dummy;
  NOT_STORED TransformSnapshot node_shot;
  NOT_STORED TransformSnapshot mask_shot;
  NOT_STORED TransformSnapshot hud_shot;

  TransformSnapshot TakeSnapshot(const Ref<Engine::Transform>& transform);
  void Restore(const Ref<Engine::Transform>& transform, IN_OUT TransformSnapshot& shot);
  void ApplyAnimation(const Ref<Engine::Transform>& transform, IN_OUT TransformSnapshot& shot,
                      const Ref<Engine::Transform>& animation);
  void ApplyAnimationRevert(const Ref<Engine::Transform>& transform, IN_OUT TransformSnapshot& shot,
                            const Ref<Engine::Transform>& animation);
  void CleanUp();

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class TransformAnimationClip : public Engine::PlayableAsset {
  ORRIN_CLASS(TransformAnimationClip, Engine::PlayableAsset);

 public:
  TransformAnimationClip();
  STORED SCRIPT_NAME(template) Ref<TransformAnimationBehaviour> template_;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class TransformAnimationTrack : public Engine::TrackAsset {
  ORRIN_CLASS(TransformAnimationTrack, Engine::TrackAsset);

 public:
  TransformAnimationTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

}  // namespace Orrin::Hotfix
