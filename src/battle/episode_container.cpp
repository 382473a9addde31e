/*
 * Passes loading, playing, stopping and clearing on to child episodes, which Adopt collects and
 * links to their parent. The three classes differ in when they count as playing: the container
 * while a child plays, the round end while a child that also waits plays, and the round start for
 * a minimum time besides.
 */
#include "battle/episode_container.h"

#include "battle/battle_player.h"
#include "battle/episode_children.h"
#include "engine/scene/time.h"
#include "engine/timeline/director.h"

namespace Orrin::Battle {
namespace {

// The list is null until the first child comes. A null child is stored too, and the list walks
// skip it.
void Adopt(Episode& parent, List<Ref<Episode>>& children, const Ref<Episode>& child) {
  if (!children) children = List<Ref<Episode>>();
  children.Add(child);
  if (child) child->parent = Ref<Episode>(&parent);
}

}  // namespace

void EpisodeContainer::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  Children::CollectAll(viceAction, taskList);
}

void EpisodeContainer::Play(bool main) {
  HOOK(Play, main);
  Children::PlayAll(viceAction);
  if (action) {
    // Moved out and emptied before the call, so a callback that plays this container again does
    // not run a second time.
    Callback<void()> once = std::move(action);
    action = nullptr;
    once();
  }
}

bool EpisodeContainer::IsPlaying() {
  HOOK(IsPlaying);
  return Children::AnyPlaying(viceAction, false);
}

void EpisodeContainer::Stop() {
  HOOK(Stop);
  Children::StopAll(viceAction);
  if (Ref<BattlePlayer> owner = player.Lock(); owner && owner->eventDirector) owner->eventDirector->Stop();
}

void EpisodeContainer::AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendSubEpisode, subEpisode, segment);
  Adopt(*this, viceAction, subEpisode);
}

void EpisodeContainer::Clear() {
  HOOK(Clear);
  Children::ReleaseAll(*this, viceAction);
  Unload();
  Episode::Clear();
}

void EpisodeRoundStart::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  Children::CollectAll(actions, taskList);
}

void EpisodeRoundStart::Play(bool main) {
  HOOK(Play, main);
  playedTime = Engine::Time::Scaled();
  // The scripts hear of the round first; children appended during this call are in the list that
  // PlayAll then walks.
  if (Ref<BattlePlayer> owner = player.Lock()) owner->FireRoundStart();
  Children::PlayAll(actions);
}

bool EpisodeRoundStart::IsPlaying() {
  HOOK(IsPlaying);
  // An emptied child list counts as none.
  if (!actions || actions.Count() == 0) return false;
  if (Children::AnyPlaying(actions, true)) return true;
  // Started at 30.0 with children but none that holds, this is true at 30.1 and false at 30.25.
  return Engine::Time::Scaled() - playedTime < kMinimumDuration;
}

void EpisodeRoundStart::Stop() {
  HOOK(Stop);
  Children::StopAll(actions);
}

void EpisodeRoundStart::AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendSubEpisode, subEpisode, segment);
  Adopt(*this, actions, subEpisode);
}

void EpisodeRoundStart::Clear() {
  HOOK(Clear);
  Children::ReleaseAll(*this, actions);
  Episode::Clear();
}

void EpisodeRoundEnd::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  Children::CollectAll(actions, taskList);
}

void EpisodeRoundEnd::Play(bool main) {
  HOOK(Play, main);
  playedTime = Engine::Time::Scaled();
  Children::PlayAll(actions);
}

bool EpisodeRoundEnd::IsPlaying() {
  HOOK(IsPlaying);
  // No minimum time here: with no children, or none that waits, the round end is over at the first
  // poll.
  return Children::AnyPlaying(actions, true);
}

void EpisodeRoundEnd::Stop() {
  HOOK(Stop);
  Children::StopAll(actions);
}

void EpisodeRoundEnd::AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendSubEpisode, subEpisode, segment);
  Adopt(*this, actions, subEpisode);
}

void EpisodeRoundEnd::Clear() {
  HOOK(Clear);
  Children::ReleaseAll(*this, actions);
  Episode::Clear();
}

}  // namespace Orrin::Battle
