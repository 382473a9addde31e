#pragma once
// MusicController: the one scene-independent player of the client's sounds outside battle timelines. Five sources:
// background music with a fade between pieces, UI sounds, effects, hero voices and looping ambience.
//
//   MusicController.SetBackgroundMusic(1001, true, true, function(seconds) ... end)  -- fades over if one plays
//   MusicController.SetUISound(300001)
//   MusicController.PlayBGSAudio(2001)                                                 -- ambience, looping
//
// Each sound is a bundle named by a prefix, its number and an extension ("art/sound/bgm/1001.mp3"), holding one
// clip; a source gives back the bundle of the sound it played before when it moves on to another.

#include <cstdint>
#include <string>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

enum class eMusicState : int32_t { isStoped = 0, isBeginning = 1, isPlaying = 2, isStopping = 3 };

class MusicController : public Engine::Component {
  ORRIN_CLASS(MusicController, Engine::Component);

 public:
  /// The music volume counts as faded out, or in, this close to 0 or 1.
  static constexpr float kFadedOut = 0.01f;
  static constexpr float kFadedIn = 0.99f;

  MusicController() = default;

  /// The sound whose bundle the music source holds; 0 for none.
  static inline int32_t PlayingID = 0;
  static inline bool autoPlay = true;
  static inline bool loopPlay = true;
  /// A UI sound the scripts may set; its bundle is given back when the controller goes.
  static inline int32_t uiSoundID = 0;
  static inline Ref<Engine::AudioMixer> mixer;
  /// Music ("Master/BGM"), effects ("Master/SFX"), ambience ("Master/SFX/BGS"), UI ("Master/UI") and voices
  /// ("Master/SFX/CV").
  static inline Ref<Engine::AudioSource> AS;
  static inline Ref<Engine::AudioSource> uiFxAudio;
  static inline Ref<Engine::AudioSource> BGS;
  static inline Ref<Engine::AudioSource> uiAudio;
  static inline Ref<Engine::AudioSource> heroAudio;
  static inline std::string basePath = "art/sound/bgm/";
  static inline std::string uiPath = "art/sound/ui/";
  static inline std::string heroPath = "art/sound/hero/";
  /// The sounds whose bundles the UI, effect, voice and ambience sources hold. `recordeBGMID` is the scripts' own.
  static inline int32_t recordeUIID = 0;
  static inline int32_t recordeBGMID = 0;
  static inline int32_t recordeFxID = 0;
  static inline int32_t recordeHEROID = 0;
  static inline int32_t recordeBGSID = 0;
  static inline eMusicState musicState = eMusicState::isStoped;
  /// The music that starts when the fade-out ends.
  static inline int32_t nextMusicID = 0;
  static inline Ref<Engine::AudioClip> nextMusic;
  /// Told the length in seconds of each music put on the music source.
  static inline Callback<void(float)> musicCallback;
  /// The velocity of the volume smoothing, carried over from frame to frame and from fade to fade.
  float curVolume = 0.0f;
  /// Seconds.
  float smoothTime = 0.2f;
  /// The music volume, 0 to 1.
  float tempVolume = 0.0f;

  PROPERTY static std::string GetUiPath();
  PROPERTY static void SetUiPath(const std::string& value);
  PROPERTY static std::string GetBasePath();
  PROPERTY static void SetBasePath(const std::string& value);
  PROPERTY static std::string GetHeroPath();
  PROPERTY static void SetHeroPath(const std::string& value);

  /// Switches the music: at once when none plays, else after fading the current one out.
  static void SetBackgroundMusic(int32_t _id, bool _auto, bool _loop, Callback<void(float)> callback);
  /// Puts a music on the music source and fades it in from the current volume.
  static void PlayMusic(int32_t _id, Ref<Engine::AudioClip> _clip);
  /// Plays a UI sound; the one already loaded plays again without a load.
  static void SetUISound(int32_t _id);
  static void PlayFxAudio(int32_t _id, bool _auto, bool _loop);
  static void PlayHeroAudio(int32_t _id);
  static void StopHeroAudio();
  /// Plays an ambience; 0 and the current one do nothing.
  static void PlayBGSAudio(int32_t _id);
  static void StopBGSAudio();

  /// Adds the five sources, routes them through the sound engine's mixer and keeps the object across scenes.
  void OnStart() override;
  /// Runs the fade.
  void OnUpdate() override;
  /// Gives back the music's bundle and that of `uiSoundID`.
  void OnDestroy() override;
};

}  // namespace Orrin::Platform
