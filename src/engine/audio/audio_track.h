#pragma once
// The timeline track that plays audio clips on the audio source it is bound to.

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/timeline/timeline.h"

namespace Engine {

/// A clip of sound on an audio track.
class AudioPlayableAsset : public PlayableAsset {
  ORRIN_CLASS(AudioPlayableAsset, PlayableAsset);

 public:
  AudioPlayableAsset() = default;

  Ref<AudioClip> clip;
  bool loop = false;
  float volume = 1.0f;

  Ref<Playable> CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) override;
  int32_t Capabilities() const override;
  double NaturalDuration() const override { return clip ? clip->Length() : 0.0; }
};

/// Bound to an `AudioSource`: while one of its clips is active the source plays it, from the clip's local time;
/// it stops when the clip ends, the director pauses or the graph stops.
class AudioTrack : public TrackAsset {
  ORRIN_CLASS(AudioTrack, TrackAsset);

 public:
  AudioTrack() = default;

  const ClassInfo* BindingType() const override;
  const ClassInfo* ClipType() const override;
};

}  // namespace Engine
