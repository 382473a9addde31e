#pragma once
// ClipPlayer: the simple player of one clip at a time on its object, for effects that need no states.

#include <string>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/scene/component.h"

namespace Engine {

class ClipPlayer : public Component {
  ORRIN_CLASS(ClipPlayer, Component);

 public:
  ClipPlayer() = default;

  /// The clip `Play()` plays.
  Ref<AnimationClip> clip;
  /// Further clips, played by name.
  List<Ref<AnimationClip>> clips;
  /// Plays `clip` whenever the object becomes active.
  bool playAutomatically = true;
  float speed = 1.0f;

  /// Plays `clip` from its start; false without one.
  bool Play();
  /// Plays the clip of `name` (`clip` or one of `clips`) from its start; false when there is none.
  bool Play(const std::string& name);
  /// Puts the play head back to the start and samples the pose there; a playing clip plays on from there.
  void Rewind();
  void Stop();
  bool IsPlaying() const { return static_cast<bool>(playing_); }
  /// Seconds into the playing clip.
  float PlayTime() const { return time_; }

  /// Moves the play head on; the animation stage calls it once per frame.
  HOST_ONLY void Advance(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Start(const Ref<AnimationClip>& played);

  NOT_STORED Ref<AnimationClip> playing_;
  float time_ = 0.0f;
  bool fromStart_ = false;  // the events at the start are still to fire
};

}  // namespace Engine
