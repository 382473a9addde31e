/*
 * Loads one timeline from a bundle and plays it on the battle player's event director, together
 * with a list of child episodes. Load fills `timeline` when the bundle arrives; Play then puts it
 * on the director, binds its tracks and starts the children, which play even when there is no
 * timeline or player. Stop halts the director and the children, while Clear also detaches the
 * timeline and gives the bundle back.
 */
#include "battle/episode_ludus.h"

#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/episode_children.h"
#include "core/log.h"
#include "engine/animation/animator.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Battle {

void EpisodeLudus::Load() {
  HOOK(Load);
  if (!res) return;
  Ref<EpisodeLudus> self(this);
  // The callback holds a reference to the episode, so it stays alive until the answer comes. A
  // timeline that is already set is kept.
  request_.Start(*res, [self](const Any& loaded) {
    if (self->timeline) return;
    self->timeline = Cast<Engine::TimelineAsset>(loaded.AsObject());
    // The battle's loading waits for it until the battle is cleared.
    if (!self->timeline) LogError("battle timeline did not load: " + self->res.value_or(""));
  });
}

void EpisodeLudus::Unload() {
  HOOK(Unload);
  timeline = nullptr;
  request_.Release();
}

// Without a resource there is nothing to wait for, so this is true even before Load. After Unload
// it is false again for an episode that has one, since `res` is kept.
bool EpisodeLudus::IsLoaded() {
  HOOK(IsLoaded);
  return !res || timeline;
}

void EpisodeLudus::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
  Children::CollectAll(subAction, taskList);
}

std::optional<std::string> EpisodeLudus::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void EpisodeLudus::Play(bool main) {
  HOOK(Play, main);
  Ref<BattlePlayer> owner = player.Lock();
  if (timeline && owner && owner->eventDirector) {
    Ref<Engine::Director> director = owner->eventDirector;
    director->SetPlayableAsset(timeline);
    // The asset and its bindings must be in place before the director starts.
    BindDirector(director, timeline);
    director->Play();
  }
  Children::PlayAll(subAction);
}

void EpisodeLudus::BindDirector(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline) {
  HOOK(BindDirector, director, timeline);
  if (!director || !timeline) return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  Ref<Engine::SceneObject> rig = hub ? hub->Owner() : nullptr;
  Ref<Engine::Animator> animator = rig ? rig->FindComponent<Engine::Animator>() : nullptr;
  for (const Ref<Engine::TrackAsset>& output : timeline->Outputs()) {
    if (!output) continue;
    const ClassInfo* wanted = output->BindingType();
    if (!wanted) continue;
    if (wanted->IsA(Engine::Animator::StaticClass())) {
      // Without a hub or an animator on it, this binds null, whereas a placement output is skipped
      // when the player is gone.
      director->SetBinding(output, animator);
    } else if (wanted->IsA(Engine::Transform::StaticClass()) && owner) {
      director->SetBinding(output, owner->GetTransform());
    }
  }
}

// The director belongs to the player, so whatever timeline runs on it counts here.
bool EpisodeLudus::IsPlaying() {
  HOOK(IsPlaying);
  Ref<BattlePlayer> owner = player.Lock();
  if (owner && owner->eventDirector && owner->eventDirector->IsPlaying()) return true;
  return Children::AnyPlaying(subAction, false);
}

void EpisodeLudus::Stop() {
  HOOK(Stop);
  if (Ref<BattlePlayer> owner = player.Lock(); owner && owner->eventDirector) owner->eventDirector->Stop();
  Children::StopAll(subAction);
}

// The segment plays no part: children are kept in the order they are appended.
void EpisodeLudus::AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendSubEpisode, subEpisode, segment);
  subAction.Add(subEpisode);
}

void EpisodeLudus::Clear() {
  HOOK(Clear);
  // The director lets go of the timeline before Unload releases the bundle it came from.
  if (Ref<BattlePlayer> owner = player.Lock(); owner && owner->eventDirector)
    owner->eventDirector->SetPlayableAsset(nullptr);
  Children::ReleaseAll(*this, subAction);
  Unload();
  Episode::Clear();
}

}  // namespace Orrin::Battle
