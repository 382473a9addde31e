#pragma once
// BattleAudio: the game's mixer groups, found once by path when the sound player starts. The battle routes the
// sound of its actor and weapon nodes into `battle`.

#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattleAudio : public Object {
  ORRIN_CLASS(BattleAudio, Object);
  BattleAudio() = delete;

 public:
  static inline Ref<Engine::AudioMixerGroup> master;
  static inline Ref<Engine::AudioMixerGroup> bgm;
  static inline Ref<Engine::AudioMixerGroup> sfx;
  static inline Ref<Engine::AudioMixerGroup> ui;
  static inline Ref<Engine::AudioMixerGroup> battle;

  /// Takes the first group at each of "Master", "Master/BGM", "Master/SFX", "Master/UI" and "Master/SFX/Battle";
  /// a path the mixer lacks leaves its group null.
  static void Initialize(const Ref<Engine::AudioMixer>& mixer);
  /// Sends the sound of the audio source on `object`, if it has one, through the battle group.
  HOST_ONLY static void RouteToBattle(const Ref<Engine::SceneObject>& object);
};

}  // namespace Orrin::Battle
