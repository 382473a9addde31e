/*
 * Keeps volumes and mute flags in static arrays and writes them to the mixer of the live
 * component. Setters store first and write only if an instance with a mixer exists, so settings
 * made earlier reach the mixer when `OnStart` syncs all groups. `OnCreate` makes the newest
 * component the live one and passes its mixer to the battle class through the registry.
 */
#include "platform/sound_engine.h"

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"

namespace Orrin::Platform {
namespace {

// Guards the array indexing: 0 to 3 pass, while a cast number such as -1 or 4 is refused.
bool IsGroup(ChannelGroup group) {
  const auto index = static_cast<int32_t>(group);
  return index >= 0 && index < SoundEngine::kGroupCount;
}

/// The battle's mixer groups. Not every program that plays sound links the battle, so they are reached by name.
constexpr const char* kBattleAudioClass = "Orrin.Battle.BattleAudio";

void ShareMixerWithBattle(const Ref<Engine::AudioMixer>& mixer) {
  const ClassInfo* battleAudio = Registry::FindClass(kBattleAudioClass);
  // Does nothing when the battle class is not registered or no mixer is set.
  if (!battleAudio || !mixer) return;
  const std::vector<Any> args{Any(Ref<Object>(mixer))};
  Reflect::CallStatic(*battleAudio, "Initialize", args);
}

/// The live instance with a mixer, or null.
Ref<SoundEngine> Live() {
  Ref<SoundEngine> live = SoundEngine::Instance;
  return live && live->mixer ? live : nullptr;
}

}  // namespace

void SoundEngine::OnCreate() {
  HOOK(OnCreate);
  Instance = Ref<SoundEngine>(this);
  ShareMixerWithBattle(mixer);
}

void SoundEngine::OnStart() {
  HOOK(OnStart);
  SyncProperty();
}

void SoundEngine::OnDestroy() {
  HOOK(OnDestroy);
  // A newer engine may already have taken the slot, so an older one must not clear it.
  if (Instance.Get() == this) Instance = nullptr;
}

void SoundEngine::Write(int32_t group, float value) {
  if (mixer) mixer->SetFloat(volumeProperty[group], value);
}

void SoundEngine::SyncProperty() {
  HOOK(SyncProperty);
  for (int32_t group = 0; group < kGroupCount; ++group) Write(group, muted[group] ? kSilentDecibels : volumes[group]);
}

void SoundEngine::SetVolume(ChannelGroup group, float volume) {
  HOOK_STATIC(SetVolume, group, volume);
  if (!IsGroup(group)) return;
  const auto index = static_cast<int32_t>(group);
  // Stored unclamped: 30 is kept and returned by `GetVolume`, while the mixer receives 20.
  volumes[index] = volume;
  if (Ref<SoundEngine> live = Live())
    live->Write(index, muted[index] ? kSilentDecibels : std::clamp(volume, kSilentDecibels, kLoudestDecibels));
}

float SoundEngine::GetVolume(ChannelGroup group) {
  HOOK_STATIC(GetVolume, group);
  return IsGroup(group) ? volumes[static_cast<int32_t>(group)] : 1.0f;
}

void SoundEngine::SetMute(ChannelGroup group, bool mute) {
  HOOK_STATIC(SetMute, group, mute);
  if (!IsGroup(group)) return;
  const auto index = static_cast<int32_t>(group);
  // The stored volume is untouched, so a group at -10 is written as -80 when muted and as -10 when
  // unmuted.
  muted[index] = mute;
  if (Ref<SoundEngine> live = Live()) {
    // Unmuting writes the stored volume as it is, unclamped.
    const float value = mute ? kSilentDecibels : volumes[index];
    live->Write(index, value);
    LogInfo(Format("Set {0} to {1}dB", volumeProperty[index], value));
  }
}

bool SoundEngine::GetMute(ChannelGroup group) {
  HOOK_STATIC(GetMute, group);
  return IsGroup(group) && muted[static_cast<int32_t>(group)];
}

void SoundEngine::SetFloat(const std::string& group, const std::string& name, float value) {
  HOOK_STATIC(SetFloat, group, name, value);
  Ref<SoundEngine> live = Live();
  if (!live) return;
  List<Ref<Engine::AudioMixerGroup>> groups = live->mixer->FindMatchingGroups(group);
  if (groups.Count() == 0) return;
  // The value goes to the mixer owning the first match; further matches are ignored.
  if (Ref<Engine::AudioMixer> owner = groups[0]->GetMixer()) owner->SetFloat(name, value);
}

}  // namespace Orrin::Platform
