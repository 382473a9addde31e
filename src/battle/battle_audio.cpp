/*
 * Looks the mixer groups up by path and keeps them in static fields, so `Initialize` has to run
 * before `RouteToBattle` has a group to hand out.
 */
#include "battle/battle_audio.h"

#include <string>

namespace Orrin::Battle {

namespace {
Ref<Engine::AudioMixerGroup> FirstAt(const Ref<Engine::AudioMixer>& mixer, const std::string& path) {
  const List<Ref<Engine::AudioMixerGroup>> found = mixer->FindMatchingGroups(path);
  return found.Count() > 0 ? found[0] : nullptr;
}
}  // namespace

void BattleAudio::Initialize(const Ref<Engine::AudioMixer>& mixer) {
  HOOK_STATIC(Initialize, mixer);
  master = FirstAt(mixer, "Master");
  bgm = FirstAt(mixer, "Master/BGM");
  sfx = FirstAt(mixer, "Master/SFX");
  ui = FirstAt(mixer, "Master/UI");
  battle = FirstAt(mixer, "Master/SFX/Battle");
}

// Until `Initialize` has found the battle group, `battle` is null, and that null is what the
// source receives.
void BattleAudio::RouteToBattle(const Ref<Engine::SceneObject>& object) {
  if (Ref<Engine::AudioSource> source = object->FindComponent<Engine::AudioSource>())
    source->outputAudioMixerGroup = battle;
}

}  // namespace Orrin::Battle
