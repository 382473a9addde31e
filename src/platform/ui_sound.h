#pragma once
// UISound: a UI element's sound, played when the element is enabled or when a pointer is released over it, through
// the music controller or through a source of the element's own.

#include <cstdint>
#include <string>

#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/canvas/event_system.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

enum class eMixerType : int32_t { UI = 0, SFX = 1, CV = 2 };

class UISound : public Engine::Component, public Engine::IPointerUpHandler {
  ORRIN_CLASS(UISound, Engine::Component);

 public:
  /// The sound of an element that names none.
  static constexpr int32_t kDefaultSound = 300001;

  UISound() = default;

  /// Plays through `source`, a source of this element, instead of the music controller.
  bool createAudioSource = false;
  int32_t soundID = kDefaultSound;
  /// Plays when enabled.
  bool autoPlay = false;
  bool isLoop = false;
  /// The bundle loaded for `source`; empty for none.
  std::string loadABName;
  Ref<Engine::AudioSource> source;
  eMixerType MixerType = eMixerType::UI;

  /// Plays the sound, by `MixerType`, or on the element's own source.
  void Play();
  /// Loads the sound for the element's own source and plays it there.
  void PlayFxAudio();

  void OnCreate() override;
  void OnEnable() override;
  /// Plays, unless the element is a toggle that is on.
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
  void OnDestroy() override;
};

}  // namespace Orrin::Platform
