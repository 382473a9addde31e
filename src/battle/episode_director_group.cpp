/*
 * Hands idle timeline directors to skills and collects them again once their timelines end. Play
 * takes a wrapper from the end of idleGroup, or clones one from template_, gives it the skill's
 * timeline, binds it, starts it and records it in playingGroup. LateUpdate looks for entries that
 * no longer play and sends them through StopDirector back to idleGroup, so an ended skill still
 * counts as busy until that pass runs. Clear empties the groups, stopping the template's own
 * director but destroying clones together with their objects.
 */
#include "battle/episode_director_group.h"

#include <vector>

#include "battle/episode.h"
#include "battle/episode_action.h"
#include "core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Battle {

PlayableDirectorInfo::PlayableDirectorInfo(Ref<Engine::Director> director, Ref<Engine::SceneObject> owner)
    : director(std::move(director)), owner(std::move(owner)) {
  // The parameter of the same name has been moved from by now, so the member is read through
  // `this`.
  if (this->owner) name = this->owner->Name();
}

Ref<Engine::Director> PlayableDirectorInfo::GetPlayableDirector() { return director; }

void PlayableDirectorInfo::SetPlayableAsset(Ref<Engine::TimelineAsset> skill) {
  if (!director) {
    LogError("director is null");
    return;
  }
  director->SetPlayableAsset(skill);
}

// The asset has to be set first, since the callback receives whatever timeline the director
// carries at this moment.
void PlayableDirectorInfo::Bind(Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)> bindAction) {
  if (!director || !director->GetPlayableAsset()) {
    LogError("Init director first");
    return;
  }
  if (!bindAction) {
    LogError("bindAction is null");
    return;
  }
  bindAction(director, director->GetPlayableAsset());
}

void PlayableDirectorInfo::Play() {
  if (!director) return;
  if (!director->IsEnabled()) director->SetEnabled(true);
  director->Play();
}

// Without an asset IsPlaying is false whatever the director itself reports; the next Play enables
// it again.
void PlayableDirectorInfo::Stop() {
  if (!director) {
    LogError("director is null");
    return;
  }
  director->Stop();
  director->SetPlayableAsset(nullptr);
  director->SetEnabled(false);
}

// Stop has to run while the director is still held, because without one it only logs.
void PlayableDirectorInfo::Destroy() {
  Stop();
  director = nullptr;
  if (owner) Engine::EngineObject::Destroy(owner);
  owner = nullptr;
}

bool PlayableDirectorInfo::IsPlaying() { return director && director->GetPlayableAsset() && director->IsPlaying(); }

EpisodeDirectorGroup::EpisodeDirectorGroup(Ref<Engine::SceneObject> owner) {
  Ref<Engine::Director> own = owner ? owner->FindComponent<Engine::Director>() : nullptr;
  if (!own) {
    LogError("EpisodeDirectorGroup: " + std::string(owner ? owner->Name() : "null") +
             " has no Engine.Director component");
    return;
  }
  template_ = owner;
  idleGroup.Add(New<PlayableDirectorInfo>(own, owner));
}

// The count rises before it is used, so the first clone of a template named "Hero" is "Hero_1" and
// the second "Hero_2". The new wrapper is in neither group; the caller files it.
Ref<PlayableDirectorInfo> EpisodeDirectorGroup::CreateDirector() {
  HOOK(CreateDirector);
  ++uuidCount;
  const std::string baseName = template_ ? template_->Name() : "";
  Ref<Engine::SceneObject> clone = New<Engine::SceneObject>(baseName + "_" + std::to_string(uuidCount));
  // The clone goes under the template's parent because the local scale and rotation copied below
  // mean the same only there.
  if (template_)
    if (Ref<Engine::SceneObject> parent = template_->GetParent()) clone->SetParent(parent, false);
  Ref<Engine::Director> director = clone->AddComponent<Engine::Director>();
  if (template_) {
    if (Ref<Engine::Director> pattern = template_->FindComponent<Engine::Director>()) {
      director->timeUpdateMode = pattern->timeUpdateMode;
      director->playOnCreate = pattern->playOnCreate;
      director->extrapolationMode = pattern->extrapolationMode;
      director->initialTime = pattern->initialTime;
    }
    Ref<Engine::Transform> from = template_->GetTransform();
    Ref<Engine::Transform> to = clone->GetTransform();
    to->SetPosition(from->Position());
    to->SetLocalScale(from->LocalScale());
    to->SetLocalRotation(from->LocalRotation());
  }
  return New<PlayableDirectorInfo>(director, clone);
}

// The asset is checked before a wrapper is taken, so a null one costs the pool nothing. The result
// is in neither group until the caller records it, as Play does.
Ref<PlayableDirectorInfo> EpisodeDirectorGroup::GetPlayableDirector(Ref<Engine::TimelineAsset> playableAsset) {
  HOOK(GetPlayableDirector, playableAsset);
  if (!playableAsset) {
    LogError("playableAsset is null");
    return nullptr;
  }
  Ref<PlayableDirectorInfo> info;
  if (idleGroup.Count() > 0) {
    info = idleGroup[idleGroup.Count() - 1];
    idleGroup.RemoveAt(idleGroup.Count() - 1);
  } else {
    info = CreateDirector();
  }
  info->SetPlayableAsset(playableAsset);
  return info;
}

void EpisodeDirectorGroup::Play(Ref<EpisodeAction> episodeAction, SkillType skillType,
                                Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)> bindAction) {
  HOOK(Play, episodeAction, skillType, bindAction);
  Ref<PlayableDirectorInfo> info = GetPlayableDirector(episodeAction ? episodeAction->skill : nullptr);
  // A null episode and a null skill both end here, after GetPlayableDirector has logged the
  // missing asset.
  if (!info) throw StateError("EpisodeDirectorGroup.Play: the skill has no timeline to play");
  // Bindings go on before the start, so the timeline drives its targets from the beginning. A null
  // callback is only logged, and the timeline then plays without them.
  info->Bind(bindAction);
  info->Play();
  Ref<PlayableInfo> playing = New<PlayableInfo>();
  playing->episode = episodeAction;
  playing->skillType = skillType;
  // LateUpdate skips entries in Prepare, the default of a new PlayableInfo, so without this state
  // it would not take the director back.
  playing->skillState = EpisodeState::Playing;
  playingGroup.Set(info, playing);
}

void EpisodeDirectorGroup::Stop(Ref<Episode> episode) {
  HOOK(Stop, episode);
  if (!Cast<EpisodeAction>(episode)) return;
  for (const auto& [info, playing] : playingGroup) {
    if (playing && playing->episode == episode) {
      // This removes the entry from the map being walked, so the loop has to end right after it.
      StopDirector(info);
      return;
    }
  }
}

// The wrapper comes by value: callers pass a key of playingGroup, and this reference outlives the
// removal of that entry.
void EpisodeDirectorGroup::StopDirector(Ref<PlayableDirectorInfo> directorInfo) {
  HOOK(StopDirector, directorInfo);
  if (!directorInfo) return;
  directorInfo->Stop();
  playingGroup.Remove(directorInfo);
  idleGroup.Add(directorInfo);
}

// Ended directors are gathered in endupGroup first, because StopDirector changes playingGroup.
// With three busy directors of which one has ended, one is given back, two stay busy and
// bSkillDirty turns true; the next pass sets it back to false unless another has ended.
void EpisodeDirectorGroup::LateUpdate() {
  HOOK(LateUpdate);
  bSkillDirty = false;
  endupGroup.Clear();
  for (const auto& [info, playing] : playingGroup)
    if (info && !info->IsPlaying() && playing && playing->skillState != EpisodeState::Prepare) endupGroup.Add(info);
  if (endupGroup.Count() > 0) bSkillDirty = true;
  for (const Ref<PlayableDirectorInfo>& info : endupGroup) StopDirector(info);
  endupGroup.Clear();
}

bool EpisodeDirectorGroup::IsSkillDirty() {
  HOOK(IsSkillDirty);
  return bSkillDirty;
}

void EpisodeDirectorGroup::SetSkillType(Ref<Episode> episode, SkillType skillType) {
  HOOK(SetSkillType, episode, skillType);
  if (!Cast<EpisodeAction>(episode)) return;
  for (const auto& [info, playing] : playingGroup) {
    if (playing && playing->episode == episode) {
      playing->skillType = skillType;
      return;
    }
  }
}

bool EpisodeDirectorGroup::IsExistSkillType(SkillType skillType) {
  HOOK(IsExistSkillType, skillType);
  for (const auto& [info, playing] : playingGroup)
    if (playing && playing->skillType == skillType) return true;
  return false;
}

void EpisodeDirectorGroup::Clear() {
  HOOK(Clear);
  // The template's own director stays on its object; every clone goes with its object.
  auto release = [this](const Ref<PlayableDirectorInfo>& info) {
    if (!info) return;
    // Destroy would take the owner object along, so the template's own director is only stopped.
    // Its wrapper leaves the pool too, and later plays use clones until SetDirector pushes a new
    // one.
    if (info->director && template_ && info->director->Owner() == template_) {
      info->Stop();
    } else {
      info->Destroy();
    }
  };
  for (const auto& [info, playing] : playingGroup) release(info);
  playingGroup.Clear();
  for (const Ref<PlayableDirectorInfo>& info : idleGroup) release(info);
  idleGroup.Clear();
  endupGroup.Clear();
}

bool EpisodeDirectorGroup::IsPlayingEpisode() {
  HOOK(IsPlayingEpisode);
  return playingGroup.Count() > 0;
}

// Wrappers that are already idle stay in the list, but this one is now last and goes out first.
void EpisodeDirectorGroup::SetDirector(Ref<Engine::Director> director, Ref<Engine::SceneObject> node) {
  HOOK(SetDirector, director, node);
  template_ = node;
  idleGroup.Add(New<PlayableDirectorInfo>(director, node));
}

std::string EpisodeDirectorGroup::GetPlayingAssetName() {
  HOOK(GetPlayingAssetName);
  std::string lines;
  for (const auto& [info, playing] : playingGroup) {
    Ref<Engine::TimelineAsset> asset = info && info->director ? info->director->GetPlayableAsset() : nullptr;
    lines += (info ? info->name : std::string("null")) + ": " + (asset ? asset->Name() : std::string("null")) + "\n";
  }
  return lines;
}

}  // namespace Orrin::Battle
