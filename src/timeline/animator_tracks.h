#pragma once
// Tracks that act on animators, on the game's time scale and on sound:
//   - animation speed: the actor card's animator runs at a speed drawn by a curve;
//   - animation trigger: a named trigger of the bound animator is set or reset, once per play;
//   - camera shake: a named trigger of the bound animator (the battle's camera rig) is set when the clip starts;
//   - bullet time: the game's time scale eases towards a target over the clip, and stays there;
//   - the extended audio track: the engine's audio track with the hit segment it belongs to.
// Bullet time and the extended audio track exist only without hook slots.

#include <cstdint>
#include <string>

#include "battle/battle_actor_node.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_track.h"
#include "engine/math/curve.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct AnimatorLogic;
struct AnimationSpeedLogic;
}  // namespace Orrin::Timeline

// ---- animation speed ----------------------------------------------------------------------------------------------

/// Drives the speed of the animator of the card on the node the track is bound to. It takes the animator over at
/// its first frame with a live node and card, and marks the card so that a card reset puts the speed back to 1.
class NO_HOOKS REACH_PUBLIC AnimationSpeedBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(AnimationSpeedBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::AnimationSpeedLogic;

 public:
  AnimationSpeedBehaviour() = default;

  /// The speed over the clip's normalised time.
  Engine::Curve speedCurve;
  /// The constant speed used while `speedCurve` has no keys.
  float speed = 1.0f;
  /// Gives the animator back its former speed when the graph stops.
  bool revertWhenEnd = true;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  float oldSpeed = 1.0f;
  Ref<Engine::Animator> animator;
  float inverseDuration = 1.0f;
};

class NO_HOOKS REACH_PUBLIC AnimationSpeedClip : public Engine::PlayableAsset {
  ORRIN_CLASS(AnimationSpeedClip, Engine::PlayableAsset);

 public:
  AnimationSpeedClip();
  STORED SCRIPT_NAME(template) Ref<AnimationSpeedBehaviour> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
  int32_t Capabilities() const override { return Orrin::Timeline::kBlendingCapability; }
};

/// Bound to an actor node; its behaviours find the node in their frames' player data.
class NO_HOOKS REACH_PUBLIC AnimationSpeedTrack : public Engine::TrackAsset {
  ORRIN_CLASS(AnimationSpeedTrack, Engine::TrackAsset);

 public:
  AnimationSpeedTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- animation trigger --------------------------------------------------------------------------------------------

/// Sets (or resets) one animator trigger once per play: when the clip starts, or when the graph stops if the clip
/// was never reached.
class NO_HOOKS REACH_PUBLIC AnimationTriggerBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(AnimationTriggerBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::AnimatorLogic;

 public:
  AnimationTriggerBehaviour() = default;

  /// True sets the trigger, false resets it.
  bool setOrReset = true;
  /// The trigger's name, passed to the animator as it stands, empty or not.
  std::string trigger;
  NOT_STORED Ref<Engine::Animator> animator;

  /// Applies the trigger to a live animator.
  void ExeEvent();

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  bool excuted = false;
};

class NO_HOOKS REACH_PUBLIC AnimationTriggerClip : public Engine::PlayableAsset {
  ORRIN_CLASS(AnimationTriggerClip, Engine::PlayableAsset);

 public:
  AnimationTriggerClip();
  STORED SCRIPT_NAME(template) Ref<AnimationTriggerBehaviour> template_;

  /// The animator the track handed over; not stored.
  PROPERTY SCRIPT_NAME(animator) Ref<Engine::Animator> Getanimator() const { return animator_; }
  PROPERTY SCRIPT_NAME(animator) void Setanimator(const Ref<Engine::Animator>& value) { animator_ = value; }

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;

 private:
  Ref<Engine::Animator> animator_;
};

/// Bound to an animator. A missing binding leaves its clips' animators as they were.
class NO_HOOKS REACH_PUBLIC AnimationTriggerTrack : public Engine::TrackAsset {
  ORRIN_CLASS(AnimationTriggerTrack, Engine::TrackAsset);

 public:
  AnimationTriggerTrack() = default;
  /// The skill's hit segment this track belongs to; the battle mutes it when the cast lacks that segment.
  int32_t segment = 0;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- camera shake -------------------------------------------------------------------------------------------------

/// Sets a named trigger of the bound animator when the clip starts; nothing else, and never a reset.
class NO_HOOKS REACH_PUBLIC CameraShakeBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(CameraShakeBehaviour, Engine::PlayableBehaviour);

 public:
  CameraShakeBehaviour() = default;

  std::string trigger;
  NOT_STORED Ref<Engine::Animator> animator;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
};

class NO_HOOKS REACH_PUBLIC CameraShakeClip : public Engine::PlayableAsset {
  ORRIN_CLASS(CameraShakeClip, Engine::PlayableAsset);

 public:
  CameraShakeClip();
  STORED SCRIPT_NAME(template) Ref<CameraShakeBehaviour> template_;
  NOT_STORED Ref<Engine::Animator> animator;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

/// Bound to an animator, which it hands to every clip (null when there is none).
class NO_HOOKS REACH_PUBLIC CameraShakeTrack : public Engine::TrackAsset {
  ORRIN_CLASS(CameraShakeTrack, Engine::TrackAsset);

 public:
  CameraShakeTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- bullet time --------------------------------------------------------------------------------------------------

/// Eases the game's time scale from what it was when the clip started towards `BulletTimeTimeScale`. Neither the
/// clip's end nor the graph's stop puts it back.
class NO_HOOKS REACH_PUBLIC BulletTimePlayable : public Engine::PlayableBehaviour {
  ORRIN_CLASS(BulletTimePlayable, Engine::PlayableBehaviour);

 public:
  BulletTimePlayable() = default;

  /// The time scale reached at the clip's end.
  float BulletTimeTimeScale = 0.0f;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;

 private:
  float _originalTimeScale = 1.0f;
};

/// The clip that plays a `BulletTimePlayable`; it has no references to hand over.
class NO_HOOKS REACH_PUBLIC BulletTimeClip : public Engine::PlayableAsset {
  ORRIN_CLASS(BulletTimeClip, Engine::PlayableAsset);

 public:
  BulletTimeClip();
  STORED SCRIPT_NAME(template) Ref<BulletTimePlayable> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

// ---- extended audio -----------------------------------------------------------------------------------------------

/// The engine's audio track, with the hit segment it belongs to; the battle mutes it when the cast lacks it.
class NO_HOOKS REACH_PUBLIC AudioExTrack : public Engine::AudioTrack {
  ORRIN_CLASS(AudioExTrack, Engine::AudioTrack);

 public:
  AudioExTrack() = default;
  int32_t segment = 0;
};

// ---- the hookable set ---------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

class AnimationSpeedBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(AnimationSpeedBehaviour, Engine::PlayableBehaviour);

 public:
  AnimationSpeedBehaviour() = default;

  Engine::Curve speedCurve;
  float speed = 1.0f;
  bool revertWhenEnd = true;
  NOT_STORED float oldSpeed = 1.0f;
  NOT_STORED Ref<Engine::Animator> animator;
  NOT_STORED float inverseDuration = 1.0f;

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class AnimationSpeedClip : public Engine::PlayableAsset {
  ORRIN_CLASS(AnimationSpeedClip, Engine::PlayableAsset);

 public:
  AnimationSpeedClip();
  STORED SCRIPT_NAME(template) Ref<AnimationSpeedBehaviour> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
  int32_t Capabilities() const override;
};

class AnimationSpeedTrack : public Engine::TrackAsset {
  ORRIN_CLASS(AnimationSpeedTrack, Engine::TrackAsset);

 public:
  AnimationSpeedTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class AnimationTriggerBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(AnimationTriggerBehaviour, Engine::PlayableBehaviour);

 public:
  AnimationTriggerBehaviour() = default;

  bool setOrReset = true;
  std::string trigger;
  NOT_STORED Ref<Engine::Animator> animator;
  NOT_STORED bool excuted = false;

  void ExeEvent();
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class AnimationTriggerClip : public Engine::PlayableAsset {
  ORRIN_CLASS(AnimationTriggerClip, Engine::PlayableAsset);

 public:
  AnimationTriggerClip();
  STORED SCRIPT_NAME(template) Ref<AnimationTriggerBehaviour> template_;
  NOT_STORED Ref<Engine::Animator> animator;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class AnimationTriggerTrack : public Engine::TrackAsset {
  ORRIN_CLASS(AnimationTriggerTrack, Engine::TrackAsset);

 public:
  AnimationTriggerTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class CameraShakeBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(CameraShakeBehaviour, Engine::PlayableBehaviour);

 public:
  CameraShakeBehaviour() = default;

  std::string trigger;
  NOT_STORED Ref<Engine::Animator> animator;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
};

class CameraShakeClip : public Engine::PlayableAsset {
  ORRIN_CLASS(CameraShakeClip, Engine::PlayableAsset);

 public:
  CameraShakeClip();
  STORED SCRIPT_NAME(template) Ref<CameraShakeBehaviour> template_;
  NOT_STORED Ref<Engine::Animator> animator;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class CameraShakeTrack : public Engine::TrackAsset {
  ORRIN_CLASS(CameraShakeTrack, Engine::TrackAsset);

 public:
  CameraShakeTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

}  // namespace Orrin::Hotfix
