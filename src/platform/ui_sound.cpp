/*
 * Plays a UI element's sound along one of two paths. With createAudioSource set, OnCreate finds or
 * adds a source and PlayFxAudio loads a file into it; otherwise Play hands the sound number to
 * MusicController by MixerType. Both OnEnable and OnPointerUp end in Play. loadABName remembers
 * the bundle in use, so that the next play or OnDestroy can unload it.
 */
#include "platform/ui_sound.h"

#include <string>

#include "core/any.h"
#include "engine/canvas/selectable.h"
#include "engine/scene/scene_object.h"
#include "platform/music_controller.h"
#include "resources/asset_loader.h"

namespace Orrin::Platform {

void UISound::OnCreate() {
  HOOK(OnCreate);
  // Zero stands for no sound, and Play returns early on it; after this line, that happens only if
  // soundID is set back to 0 later.
  if (soundID == 0) soundID = kDefaultSound;
  if (!createAudioSource) return;
  source = Owner()->FindComponent<Engine::AudioSource>();
  if (!source) source = Owner()->AddComponent<Engine::AudioSource>();
  const char* path = MixerType == eMixerType::CV    ? "Master/SFX/CV"
                     : MixerType == eMixerType::SFX ? "Master/SFX"
                     : MixerType == eMixerType::UI  ? "Master/UI"
                                                    : nullptr;
  if (path && MusicController::mixer) {
    List<Ref<Engine::AudioMixerGroup>> groups = MusicController::mixer->FindMatchingGroups(path);
    if (groups.Count() > 0) source->outputAudioMixerGroup = groups[0];
  }
  source->loop = isLoop;
  source->playOnCreate = autoPlay;
}

void UISound::OnEnable() {
  HOOK(OnEnable);
  if (autoPlay) Play();
}

void UISound::Play() {
  HOOK(Play);
  if (soundID == 0) return;
  if (createAudioSource) return PlayFxAudio();
  switch (MixerType) {
    case eMixerType::UI: MusicController::SetUISound(soundID); break;
    case eMixerType::SFX: MusicController::PlayFxAudio(soundID, autoPlay, isLoop); break;
    case eMixerType::CV: MusicController::PlayHeroAudio(soundID); break;
  }
}

void UISound::OnPointerUp(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerUp, event);
  // Silent when the toggle reads as on at release; an element without a toggle plays.
  if (Ref<Engine::Toggle> toggle = Owner()->FindComponent<Engine::Toggle>(); toggle && toggle->IsOn()) return;
  Play();
}

void UISound::PlayFxAudio() {
  HOOK(PlayFxAudio);
  if (soundID == 0) return;
  if (!loadABName.empty()) {
    Base::AssetLoader::UnloadAssetBundle(loadABName, false);
    loadABName.clear();
  }
  loadABName = MusicController::GetUiPath() + std::to_string(soundID) + ".mp3";
  // The load may finish after the element is gone, so the lambda holds it weakly and does nothing
  // if it or its source no longer exists.
  Base::AssetLoader::LoadAssetAsync(loadABName, "", [self = Weak<UISound>(this)](Any loaded) {
    Ref<UISound> sound = self.Lock();
    if (!sound || !sound->source) return;
    sound->source->clip = Engine::AudioClip::Of(loaded.AsObject());
    sound->source->Play();
  });
}

void UISound::OnDestroy() {
  HOOK(OnDestroy);
  if (!loadABName.empty()) {
    Base::AssetLoader::UnloadAssetBundle(loadABName, false);
    loadABName.clear();
  }
}

}  // namespace Orrin::Platform
