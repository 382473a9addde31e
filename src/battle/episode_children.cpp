/*
 * Walks the child lists of composite episodes: a null list counts as no children, and null entries
 * are skipped.
 */
#include "battle/episode_children.h"

#include "battle/battle_player.h"
#include "battle/factory.h"

namespace Orrin::Battle::Children {

void PlayAll(const List<Ref<Episode>>& children) {
  if (!children) return;
  for (const Ref<Episode>& child : children)
    if (child) child->Play(false);
}

void StopAll(const List<Ref<Episode>>& children) {
  if (!children) return;
  for (const Ref<Episode>& child : children)
    if (child) child->Stop();
}

bool AnyPlaying(const List<Ref<Episode>>& children, bool waitingOnly) {
  if (!children) return false;
  // Stops at the first match, so later children are not polled in this call; with waitingOnly, a
  // child that does not wait is not asked whether it plays.
  for (const Ref<Episode>& child : children)
    if (child && (!waitingOnly || child->ShouldWait()) && child->IsPlaying()) return true;
  return false;
}

void CollectAll(const List<Ref<Episode>>& children, const List<Ref<LoadingTask>>& taskList) {
  if (!children) return;
  for (const Ref<Episode>& child : children)
    if (child) child->CollectLoadingTask(taskList);
}

void ReleaseAll(Episode& owner, List<Ref<Episode>>& children) {
  if (!children) return;
  Ref<BattlePlayer> player = owner.player.Lock();
  for (const Ref<Episode>& child : children) {
    if (!child) continue;
    // Cleared before the factory takes it back; without a player the child is only cleared.
    child->Clear();
    if (player) player->factory->DestroyEpisode(child);
  }
  children.Clear();
}

}  // namespace Orrin::Battle::Children
