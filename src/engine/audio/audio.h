#pragma once
// Sound: clips, sources that play them on the engine's clock, and the mixer whose groups scale what comes out.
//
// A source's playing state and time follow the frames (unscaled time), so they are the same whether or not a sound
// device is open; the device only makes them heard. The device opens on first use through SDL's audio drivers
// (the environment chooses one; "dummy" is the fallback), and a device that cannot open leaves everything else
// working, silently.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"

namespace Engine {

/// Decoded sound: samples at the device's format once a device is open.
class AudioClip : public Asset {
  ORRIN_CLASS(AudioClip, Asset);

 public:
  AudioClip() = default;
  ~AudioClip() override;

  /// Seconds.
  float Length() const { return length_; }
  int32_t Frequency() const { return frequency_; }
  int32_t Channels() const { return channels_; }

  /// Decodes a sound asset ("wav", "ogg", "mp3"); throws `FormatError` saying why it cannot.
  static Ref<AudioClip> FromSound(const Ref<Sound>& sound);
  /// The clip that a loaded asset stands for: a clip itself, or a sound decoded (`FormatError` when it cannot be);
  /// null for anything else.
  HOST_ONLY static Ref<AudioClip> Of(const Ref<Object>& loaded);
  /// A clip of interleaved samples in [-1, 1], `channels` of them per frame at `frequency` frames per second.
  HOST_ONLY static Ref<AudioClip> FromSamples(const std::string& name, const std::vector<float>& samples,
                                              int32_t channels, int32_t frequency);

 private:
  friend class AudioSource;
  float length_ = 0.0f;
  int32_t frequency_ = 0;
  int32_t channels_ = 0;
  void* chunk_ = nullptr;  // the device's copy, when one is open
};

class AudioMixer;

/// A group of a mixer: its volume scales everything routed to it and to the groups below it.
class AudioMixerGroup : public Object {
  ORRIN_CLASS(AudioMixerGroup, Object);

 public:
  AudioMixerGroup() = default;

  std::string name;
  /// The exposed parameter that holds this group's volume in decibels; empty: `volume` alone.
  std::string volumeParameter;
  /// Decibels, when no parameter is exposed for it.
  float volume = 0.0f;
  List<Ref<AudioMixerGroup>> children;

  /// The mixer it belongs to, once that mixer has walked its groups (`FindMatchingGroups`, which is how sources are
  /// routed); null before and for a group outside any.
  Ref<AudioMixer> GetMixer() const { return mixer_.Lock(); }

 private:
  friend class AudioMixer;
  Weak<AudioMixer> mixer_;
};

/// A tree of groups under `master`, and the exposed parameters that set their volumes.
class AudioMixer : public Asset {
  ORRIN_CLASS(AudioMixer, Asset);

 public:
  AudioMixer() = default;

  /// At or below this many decibels a group is silent.
  static constexpr float kSilence = -80.0f;

  Ref<AudioMixerGroup> master;
  /// Exposed parameters by name, in decibels.
  Map<std::string, float> exposed;

  /// The groups at `path` ("Master/SFX") and below it, the group itself first, then depth first.
  List<Ref<AudioMixerGroup>> FindMatchingGroups(const std::string& path);
  /// Sets an exposed parameter; false when the mixer exposes no such name.
  bool SetFloat(const std::string& name, float value);
  bool GetFloat(const std::string& name, OUT float& value) const;
  /// What `group` and the groups above it multiply a sample by.
  float GainOf(const Ref<AudioMixerGroup>& group);

 private:
  float DecibelsOf(const AudioMixerGroup& group) const;
};

/// Plays a clip on its object, routed through a mixer group.
class AudioSource : public Component {
  ORRIN_CLASS(AudioSource, Component);

 public:
  AudioSource() = default;

  Ref<AudioClip> clip;
  bool loop = false;
  /// 0 to 1.
  float volume = 1.0f;
  /// Plays `clip` whenever the component becomes enabled.
  bool playOnCreate = true;
  Ref<AudioMixerGroup> outputAudioMixerGroup;

  /// Plays `clip` from `time` (0 after a stop); does nothing without a clip.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  /// Played, not paused, and not yet at the end of a clip that does not loop.
  bool IsPlaying() const { return playing_ && !paused_; }
  /// Seconds into the clip.
  PROPERTY float GetTime() const { return time_; }
  PROPERTY void SetTime(float time);

  /// Moves the source's clock on; the sound stage calls it once per frame.
  HOST_ONLY void Advance(float seconds);
  /// Volume × the gains of the output group and its ancestors, as the device applies it.
  float EffectiveGain() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void StartDevice();
  void StopDevice();

  float time_ = 0.0f;
  bool playing_ = false;
  bool paused_ = false;
  int32_t channel_ = -1;       // the device channel, or -1
  std::vector<void*> chunks_;  // the device's views of the clip being heard
  Ref<AudioClip> sounding_;    // kept while the device reads its samples
};

}  // namespace Engine
