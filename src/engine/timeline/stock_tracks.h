#pragma once
// The engine's own tracks: animation clips on an animator's object, and plain tracks of clips that need no binding.
// (The audio track lives with the sound service: engine/audio/audio_track.h.)

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/timeline/timeline.h"

namespace Engine {

/// A clip that plays an animation clip on the track's animator's object, at the clip's local time.
class AnimationPlayableAsset : public PlayableAsset {
  ORRIN_CLASS(AnimationPlayableAsset, PlayableAsset);

 public:
  AnimationPlayableAsset() = default;

  Ref<AnimationClip> clip;

  Ref<Playable> CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) override;
  int32_t Capabilities() const override;
  double NaturalDuration() const override { return clip ? clip->length : 0.0; }
};

/// Bound to an `Animator`; each active clip samples its pose onto the animator's object (after the animator's own
/// update, so the timeline wins) and calls the clip's events that its time passes.
class AnimationTrack : public TrackAsset {
  ORRIN_CLASS(AnimationTrack, TrackAsset);

 public:
  AnimationTrack() = default;

  const ClassInfo* BindingType() const override;
  const ClassInfo* ClipType() const override;
};

/// A track of clips that act on their own (their behaviours reach what they need through exposed references).
class PlayableTrack : public TrackAsset {
  ORRIN_CLASS(PlayableTrack, TrackAsset);

 public:
  PlayableTrack() = default;
};

}  // namespace Engine
