#pragma once
// Animator: a component that plays the states of a controller on its object, moved on by triggers and by the ends
// of its states' clips, on scaled time.
//
// One layer, so a state's full path is its name. Each frame, in the animation stage: a set trigger that a
// transition of the current state (or of any state) waits for is used up and the animator enters the transition's
// destination; then the state's time moves on by the frame's delta × `speed` × the state's speed, the clip's events
// on the way are called, and the pose is sampled. A state whose clip does not loop takes its transition without a
// trigger at its end, if it has one, and otherwise holds its last pose. When its object becomes active the animator
// starts over in its default state.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"

namespace Engine {

/// A way out of a state.
class AnimatorTransition : public Object {
  ORRIN_CLASS(AnimatorTransition, Object);

 public:
  AnimatorTransition() = default;

  /// The trigger it waits for; empty: the end of the state's clip.
  std::string trigger;
  /// The name of the state it leads to.
  std::string destination;
};

class AnimatorState : public Object {
  ORRIN_CLASS(AnimatorState, Object);

 public:
  AnimatorState() = default;

  std::string name;
  Ref<AnimationClip> clip;
  float speed = 1.0f;
  List<Ref<AnimatorTransition>> transitions;
};

/// The states an animator plays, authored as content.
class AnimatorController : public Asset {
  ORRIN_CLASS(AnimatorController, Asset);

 public:
  AnimatorController() = default;

  List<Ref<AnimatorState>> states;
  /// The state an animator starts in; empty: the first.
  std::string defaultState;
  /// Transitions taken from whatever state plays.
  List<Ref<AnimatorTransition>> anyStateTransitions;

  /// The clips of the states, in state order, each once.
  List<Ref<AnimationClip>> AnimationClips() const;
  /// The state of a name or a hash (see `Animator::StringToHash`), or null.
  Ref<AnimatorState> FindState(std::string_view name) const;
  Ref<AnimatorState> FindState(int32_t hash) const;
  Ref<AnimatorState> DefaultState() const;
};

/// What an animator plays now.
struct AnimatorStateInfo {
  ORRIN_VALUE(AnimatorStateInfo);
  int32_t fullPathHash = 0;
  int32_t shortNameHash = 0;
  /// Time over the clip's length: 1.5 is half way through the second lap.
  float normalizedTime = 0.0f;
  /// Seconds of one lap.
  float length = 0.0f;
  float speed = 1.0f;
  bool loop = false;
};

class Animator : public Component {
  ORRIN_CLASS(Animator, Component);

 public:
  Animator() = default;

  Ref<AnimatorController> controller;
  /// Multiplies the time of every state; 0 holds the pose.
  float speed = 1.0f;

  /// A stable 32-bit hash of a state's name, as `AnimatorStateInfo` and `Play` use it.
  static int32_t StringToHash(std::string_view name);

  /// Sets a trigger; it stays set until a transition uses it or it is reset.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;

  /// Enters the state of `name` (or of `hash`) at `normalizedTime` of its clip; `layer` is -1 or 0, the one layer.
  /// An unknown state logs a warning and changes nothing.
  void Play(const std::string& name, int32_t layer = -1, float normalizedTime = 0.0f);
  void Play(int32_t hash, int32_t layer = -1, float normalizedTime = 0.0f);

  /// The state being played on `layer`; all zero without one.
  AnimatorStateInfo GetCurrentStateInfo(int32_t layer = 0) const;

  /// Moves the animator on by `deltaTime` seconds; the animation stage calls it once per frame.
  HOST_ONLY void Advance(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Enter(const Ref<AnimatorState>& state, float time);
  /// The transition that is due now, if any; uses up its trigger.
  Ref<AnimatorTransition> DueTransition(bool atEnd);

  NOT_STORED Ref<AnimatorState> state_;
  float time_ = 0.0f;      // seconds into the state, laps included
  float clipTime_ = 0.0f;  // seconds into the current lap
  bool entered_ = false;   // the state's events at its entry time are still to fire
  std::vector<std::string> triggers_;
};

}  // namespace Engine
