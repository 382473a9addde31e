#pragma once
// What composite episodes do with their child lists. Each walks the list as it stood when the walk began, since a
// child's play or stop may call back into the battle and change it.

#include "battle/episode.h"
#include "core/list.h"
#include "core/ref.h"

namespace Orrin::Battle::Children {

/// Plays every child as a child (`main` false), in order.
void PlayAll(const List<Ref<Episode>>& children);
void StopAll(const List<Ref<Episode>>& children);
/// True while some child plays; with `waitingOnly`, only children that also wait (`ShouldWait`) count.
bool AnyPlaying(const List<Ref<Episode>>& children, bool waitingOnly);
void CollectAll(const List<Ref<Episode>>& children, const List<Ref<LoadingTask>>& taskList);
/// Clears every child and hands it back to the factory of `owner`'s player, then empties the list.
void ReleaseAll(Episode& owner, List<Ref<Episode>>& children);

}  // namespace Orrin::Battle::Children
