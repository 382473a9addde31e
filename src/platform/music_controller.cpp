/*
 * Plays background music, ambient loops, UI sounds, effects and voices, each on an audio source of
 * its own. OnStart makes the sources, which the static calls share, so it must run before them. A
 * play request loads its bundle asynchronously, and the callback swaps the clip in and gives the
 * previous bundle back, using the id recorded for that source. Background music alone is faded: a
 * request during playback waits in nextMusicID and nextMusic while OnUpdate lowers the volume,
 * then PlayMusic starts it and the volume rises again.
 */
#include "platform/music_controller.h"

#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "core/any.h"
#include "core/errors.h"
#include "core/log.h"
#include "engine/math/functions.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "platform/sound_engine.h"
#include "resources/asset_loader.h"
#include "script/object_extension.h"

namespace Orrin::Platform {
namespace {

constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();

/// The bundle of a sound: prefix, number, extension.
std::string BundleOf(const std::string& prefix, int32_t id, const char* extension) {
  // The same name is built again for unloading, so a path prefix has to stay unchanged while a
  // bundle loaded under it is held.
  return prefix + std::to_string(id) + extension;
}

void Unload(const std::string& bundle) { Base::AssetLoader::UnloadAssetBundle(bundle, false); }

/// Loads the bundle's one clip and hands it to `done` in a later frame: null when the bundle held no sound, or one
/// that cannot be decoded (said in the log).
void LoadClip(const std::string& bundle, std::function<void(Ref<Engine::AudioClip>)> done) {
  Base::AssetLoader::LoadAssetAsync(bundle, "", [bundle, done = std::move(done)](Any loaded) {
    Ref<Engine::AudioClip> clip;
    try {
      clip = Engine::AudioClip::Of(loaded.AsObject());
    } catch (const FormatError& error) {
      // The error stops here and the clip stays null, so `done` still runs and the caller can
      // record the id and release the previous bundle.
      LogError("Sound " + bundle + ": " + error.what());
    }
    done(std::move(clip));
  });
}

/// The first mixer group that matches `path`, or null.
Ref<Engine::AudioMixerGroup> GroupOf(const Ref<Engine::AudioMixer>& mixer, const std::string& path) {
  if (!mixer) return nullptr;
  List<Ref<Engine::AudioMixerGroup>> groups = mixer->FindMatchingGroups(path);
  return groups.Count() > 0 ? groups[0] : nullptr;
}

// Clips arrive in a later frame, so the load callbacks ask this before they touch a source that
// may be gone by then.
bool IsLive(const Ref<Engine::AudioSource>& source) { return !Script::ObjectExtension::IsNull(source); }

}  // namespace

std::string MusicController::GetUiPath() {
  HOOK_STATIC(GetUiPath);
  return uiPath;
}
void MusicController::SetUiPath(const std::string& value) {
  HOOK_STATIC(SetUiPath, value);
  uiPath = value;
}
std::string MusicController::GetBasePath() {
  HOOK_STATIC(GetBasePath);
  return basePath;
}
void MusicController::SetBasePath(const std::string& value) {
  HOOK_STATIC(SetBasePath, value);
  basePath = value;
}
std::string MusicController::GetHeroPath() {
  HOOK_STATIC(GetHeroPath);
  return heroPath;
}
void MusicController::SetHeroPath(const std::string& value) {
  HOOK_STATIC(SetHeroPath, value);
  heroPath = value;
}

void MusicController::OnStart() {
  HOOK(OnStart);
  Ref<Engine::SceneObject> owner = Owner();
  uiAudio = owner->AddComponent<Engine::AudioSource>();
  AS = owner->AddComponent<Engine::AudioSource>();
  BGS = owner->AddComponent<Engine::AudioSource>();
  uiFxAudio = owner->AddComponent<Engine::AudioSource>();
  heroAudio = owner->AddComponent<Engine::AudioSource>();
  // Without a SoundEngine the mixer is null, and GroupOf then gives each source a null group.
  mixer = SoundEngine::Instance ? SoundEngine::Instance->mixer : nullptr;
  uiAudio->outputAudioMixerGroup = GroupOf(mixer, "Master/UI");
  AS->outputAudioMixerGroup = GroupOf(mixer, "Master/BGM");
  uiFxAudio->outputAudioMixerGroup = GroupOf(mixer, "Master/SFX");
  heroAudio->outputAudioMixerGroup = GroupOf(mixer, "Master/SFX/CV");
  BGS->outputAudioMixerGroup = GroupOf(mixer, "Master/SFX/BGS");
  BGS->loop = true;
  owner->KeepAlive();
}

void MusicController::OnUpdate() {
  HOOK(OnUpdate);
  const float delta = Engine::Time::DeltaTime();
  switch (musicState) {
    case eMusicState::isStopping:
      // curVolume is the speed of change that SmoothDamp carries from frame to frame, not a
      // volume.
      tempVolume = Engine::SmoothDamp(tempVolume, 0.0f, curVolume, smoothTime, kNoSpeedLimit, delta);
      // SmoothDamp slows down as it nears its target, so a threshold ends the fade and the volume
      // is then set to exactly 0.
      if (tempVolume <= kFadedOut) {
        tempVolume = 0.0f;
        musicState = eMusicState::isStoped;
        // PlayMusic replaces isStoped with isBeginning at once, so the fade-in starts from 0 in
        // the next frame.
        PlayMusic(nextMusicID, nextMusic);
      }
      break;
    case eMusicState::isBeginning:
      tempVolume = Engine::SmoothDamp(tempVolume, 1.0f, curVolume, smoothTime, kNoSpeedLimit, delta);
      if (tempVolume >= kFadedIn) {
        tempVolume = 1.0f;
        musicState = eMusicState::isPlaying;
      }
      break;
    case eMusicState::isStoped:
    // At rest the source's volume is left alone; it is written only during a fade.
    case eMusicState::isPlaying: return;
  }
  if (AS) AS->volume = tempVolume;
}

void MusicController::OnDestroy() {
  HOOK(OnDestroy);
  if (PlayingID != 0) {
    Unload(BundleOf(GetBasePath(), PlayingID, ".mp3"));
    // Zero means that no bundle is held, which keeps a later PlayMusic from unloading this one
    // again.
    PlayingID = 0;
  }
  if (uiSoundID != 0) {
    Unload(BundleOf(GetUiPath(), uiSoundID, ".mp3"));
    uiSoundID = 0;
  }
}

void MusicController::SetBackgroundMusic(int32_t _id, bool _auto, bool _loop, Callback<void(float)> callback) {
  HOOK_STATIC(SetBackgroundMusic, _id, _auto, _loop, callback);
  // These settings are shared, not tied to the id: PlayMusic uses those of the latest call, even
  // for a clip requested earlier.
  autoPlay = _auto;
  loopPlay = _loop;
  musicCallback = std::move(callback);
  AS->playOnCreate = autoPlay;
  AS->loop = loopPlay;
  LoadClip(BundleOf(GetBasePath(), _id, ".mp3"), [_id](Ref<Engine::AudioClip> clip) {
    // With nothing playing there is nothing to fade out. PlayMusic goes on from the current
    // tempVolume, so after a track that ran out at full volume the new one starts at full volume
    // too.
    if (!IsLive(AS) || !AS->IsPlaying()) {
      PlayMusic(_id, std::move(clip));
      return;
    }
    // A later request during the fade-out replaces the pending one.
    nextMusicID = _id;
    nextMusic = std::move(clip);
    musicState = eMusicState::isStopping;
  });
}

void MusicController::PlayMusic(int32_t _id, Ref<Engine::AudioClip> _clip) {
  HOOK_STATIC(PlayMusic, _id, _clip);
  if (PlayingID != 0 && PlayingID != _id) Unload(BundleOf(GetBasePath(), PlayingID, ".mp3"));
  PlayingID = _id;
  AS->clip = std::move(_clip);
  // Called when the track is put in place, after any fade-out, and not when it was requested. It
  // receives the clip's length, or 0 for a clip that failed to load.
  if (musicCallback) musicCallback(AS->clip ? AS->clip->Length() : 0.0f);
  musicState = eMusicState::isBeginning;
  // With autoPlay off the clip is set and the volume still rises, but playback has to be started
  // elsewhere.
  if (autoPlay) AS->Play();
}

void MusicController::SetUISound(int32_t _id) {
  HOOK_STATIC(SetUISound, _id);
  // The clip is still on the source, so repeating the last sound needs no load and takes no
  // further reference.
  if (_id == recordeUIID) {
    uiAudio->Play();
    return;
  }
  LoadClip(BundleOf(GetUiPath(), _id, ".mp3"), [_id](Ref<Engine::AudioClip> clip) {
    if (recordeUIID != 0) Unload(BundleOf(GetUiPath(), recordeUIID, ".mp3"));
    if (!IsLive(uiAudio)) return;
    recordeUIID = _id;
    uiAudio->clip = std::move(clip);
    uiAudio->Play();
  });
}

void MusicController::PlayFxAudio(int32_t _id, bool _auto, bool _loop) {
  HOOK_STATIC(PlayFxAudio, _id, _auto, _loop);
  LoadClip(BundleOf(GetUiPath(), _id, ".mp3"), [_id, _auto, _loop](Ref<Engine::AudioClip> clip) {
    // Given back even when it is the same sound: this load took a reference of its own.
    if (recordeFxID != 0) Unload(BundleOf(GetUiPath(), recordeFxID, ".mp3"));
    recordeFxID = _id;
    if (!IsLive(uiFxAudio)) return;
    uiFxAudio->clip = std::move(clip);
    uiFxAudio->playOnCreate = _auto;
    uiFxAudio->loop = _loop;
    uiFxAudio->Play();
  });
}

void MusicController::PlayHeroAudio(int32_t _id) {
  HOOK_STATIC(PlayHeroAudio, _id);
  LoadClip(BundleOf(GetHeroPath(), _id, ".mp3"), [_id](Ref<Engine::AudioClip> clip) {
    if (recordeHEROID != 0) Unload(BundleOf(GetHeroPath(), recordeHEROID, ".mp3"));
    // Recorded before the check for a live source, so the next call can release this bundle even
    // if the clip was not played.
    recordeHEROID = _id;
    if (!IsLive(heroAudio)) return;
    heroAudio->clip = std::move(clip);
    heroAudio->Play();
  });
}

void MusicController::StopHeroAudio() {
  HOOK_STATIC(StopHeroAudio);
  heroAudio->Stop();
  if (recordeHEROID != 0) {
    Unload(BundleOf(GetHeroPath(), recordeHEROID, ".mp3"));
    // Cleared so that the next PlayHeroAudio does not release the same bundle a second time.
    recordeHEROID = 0;
  }
}

void MusicController::PlayBGSAudio(int32_t _id) {
  HOOK_STATIC(PlayBGSAudio, _id);
  // Zero is reserved for "nothing held", and asking for the current loop again lets it run on
  // without a restart.
  if (_id == 0 || _id == recordeBGSID) return;
  // Ambient loops share basePath with the music, and the extension keeps them apart: number 12 is
  // "12.ogg" here and "12.mp3" there, each after the prefix.
  LoadClip(BundleOf(basePath, _id, ".ogg"), [_id](Ref<Engine::AudioClip> clip) {
    if (recordeBGSID != 0) Unload(BundleOf(basePath, recordeBGSID, ".ogg"));
    recordeBGSID = _id;
    if (!IsLive(BGS)) return;
    BGS->clip = std::move(clip);
    BGS->Play();
  });
}

void MusicController::StopBGSAudio() {
  HOOK_STATIC(StopBGSAudio);
  BGS->Stop();
  if (recordeBGSID != 0) {
    Unload(BundleOf(basePath, recordeBGSID, ".ogg"));
    // Without this reset, PlayBGSAudio would take the stopped loop for the current one and ignore
    // a request to start it again.
    recordeBGSID = 0;
  }
}

}  // namespace Orrin::Platform
