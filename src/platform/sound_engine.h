#pragma once
// SoundEngine: the owner of the audio mixer. It keeps one volume in decibels and one mute flag per channel group
// for the whole process, and writes them into the mixer's exposed parameters while it lives.

#include <cstdint>
#include <string>

#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

enum class ChannelGroup : int32_t { Master = 0, UI = 1, SFX = 2, BGM = 3 };

class SoundEngine : public Engine::Component {
  ORRIN_CLASS(SoundEngine, Component);

 public:
  static constexpr int32_t kGroupCount = 4;
  /// What a muted group is written as, and the range a volume is written within.
  static constexpr float kSilentDecibels = -80;
  static constexpr float kLoudestDecibels = 20;

  SoundEngine() = default;

  /// The live instance, or null.
  static inline Ref<SoundEngine> Instance;
  Ref<Engine::AudioMixer> mixer;
  HOST_ONLY static inline const char* const volumeProperty[kGroupCount] = {"VolumeMaster", "VolumeUI", "VolumeSFX",
                                                                           "VolumeBGM"};
  HOST_ONLY static inline float volumes[kGroupCount] = {0, 0, 0, 0};
  HOST_ONLY static inline bool muted[kGroupCount] = {false, false, false, false};

  /// Writes all four groups into the mixer.
  void SyncProperty();
  /// Stores `volume` as it is; writes it clamped to -80..20 dB unless the group is muted.
  static void SetVolume(ChannelGroup group, float volume);
  /// The stored volume; 1 for no group.
  static float GetVolume(ChannelGroup group);
  static void SetMute(ChannelGroup group, bool mute);
  static bool GetMute(ChannelGroup group);
  /// Writes the exposed parameter `name` through the first mixer group matching the path `group`.
  static void SetFloat(const std::string& group, const std::string& name, float value);

  /// Becomes the live instance and lends its mixer to the battle's sounds.
  void OnCreate() override;
  /// Writes what was stored while no engine lived.
  void OnStart() override;
  void OnDestroy() override;

 private:
  HOST_ONLY void Write(int32_t group, float value);
};

}  // namespace Orrin::Platform
