// Loading, playing, replaying, stopping and clearing a battle.

#include <string>

#include "battle/battle_background_loader.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_layout_loader.h"
#include "battle/battle_player.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/role.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/render/camera.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

namespace {

/// A log line: the text followed by the real time since start-up.
void LogStamp(std::string_view text) { LogInfo(std::string(text) + Format("{0}", Engine::Time::Real())); }

}  // namespace

void BattlePlayer::Load() {
  HOOK(Load);
  StartRoutine(LoadWork());
}

Engine::Routine BattlePlayer::LoadWork() {
  HOOK_ROUTINE(LoadWork);
  // The value seen at the start marks this run as current. StopEveryRoutine raises stopEpoch_, so
  // each comparison below tells whether a handler or an awaited frame has ended the run meanwhile;
  // going on would keep loading for a battle that was stopped or cleared.
  const uint64_t epoch = stopEpoch_;
  LogStamp("loading begin:");
  BattleEvent::OnLoadingBegin.Raise();
  if (epoch != stopEpoch_) co_return;
  LogStamp("Collecting loading data:");
  CollectTasks();
  co_await Engine::NextFrame();

  BattleEvent::OnLoadingProgressChanged.Raise(0.0f);
  if (epoch != stopEpoch_) co_return;
  LogStamp("loading layout:");
  const int32_t total = loadingTask.Count();
  if (total == 0) throw StateError("BattlePlayer.Load: there is nothing to load; begin a battle first");
  const Ref<LoadingTask> first = loadingTask[0];
  // Entry 0 is loaded alone while the rest wait, because the hub is told that the layout is there
  // before the other tasks start.
  first->Load();
  while (epoch == stopEpoch_ && !first->IsLoaded()) co_await Engine::NextFrame();
  if (epoch != stopEpoch_) co_return;
  if (hub) hub->LayoutLoaded();
  BattleEvent::OnLoadingProgressChanged.Raise(1.0f / static_cast<float>(total));
  if (epoch != stopEpoch_) co_return;
  LogInfo(Format("loading data:{0},{1}", total, Engine::Time::Real()));

  // A load stopped part-way can leave tasks in these slots. Left there, they would be counted as
  // tasks of this load and end the loop too early.
  for (int32_t i = 0; i < concurrent.Count(); ++i) concurrent[i] = nullptr;
  int32_t count = 1;
  int32_t next = 1;
  bool progress = true;
  // With 4 tasks and 2 slots, the first pass starts tasks 1 and 2 and reports 0.25 again. If both
  // are found loaded in one pass, count becomes 3, the slots are emptied and 0.75 is reported. The
  // next pass starts task 3, and its end brings count to 4 and the report to 1. A single task
  // skips the loop.
  while (count < total) {
    // One pass over the list the player holds now; a script may replace it between frames.
    List<Ref<LoadingTask>> slots = concurrent;
    for (int32_t i = 0; i < slots.Count(); ++i) {
      const Ref<LoadingTask> slot = slots[i];
      if (slot.Get()) {
        if (slot->IsLoaded()) {
          ++count;
          progress = true;
          slots[i] = nullptr;
        }
      } else if (next < total) {
        const Ref<LoadingTask> task = loadingTask[next++];
        slots[i] = task;
        task->Load();
      }
      if (epoch != stopEpoch_) co_return;
    }
    if (progress) {
      progress = false;
      BattleEvent::OnLoadingProgressChanged.Raise(static_cast<float>(count) / static_cast<float>(total));
      if (epoch != stopEpoch_) co_return;
    }
    co_await Engine::NextFrame();
    if (epoch != stopEpoch_) co_return;
  }

  LogStamp("initializing:");
  if (hub) hub->IniatilaizeAfterLoad();
  if (epoch != stopEpoch_) co_return;
  LogStamp("preparing random:");
  // Saved after the hub has initialized, so Replay starts from this point and does not repeat
  // draws made during loading.
  if (random) random->SavePlayState();
  if (UICanvas) UICanvas->worldCamera = hub ? hub->battleCamera : nullptr;
  co_await Engine::NextFrame();
  BattleEvent::OnLoadingCompleted.Raise();
  LogStamp("Loaded:");
}

void BattlePlayer::CollectTasks() {
  // The layout loader has to come first, since LoadWork treats entry 0 as the layout.
  layoutLoader->CollectLoadingTask(loadingTask);
  backgroundLoader->CollectLoadingTask(loadingTask);
  for (const auto& [id, role] : roles) role->CollectLoadingTask(loadingTask);
  for (const List<Ref<Episode>>* list : {&prelude, &episodes, &postlude}) {
    for (const Ref<Episode>& episode : *list) episode->CollectLoadingTask(loadingTask);
  }
  for (const auto& [id, weapon] : weapons) weapon->CollectLoadingTask(loadingTask);
}

void BattlePlayer::Play() {
  HOOK(Play);
  if (PlayRoutine.Get()) StopRoutine(PlayRoutine);
  // Raised before the new routine starts, because PlayWork records the value it finds. An older
  // body that is still running sees the change and returns at its next check.
  ++playEpoch_;
  playStarted_ = true;
  PlayRoutine = StartRoutine(PlayWork());
}

Engine::Routine BattlePlayer::PlayWork() {
  HOOK_ROUTINE(PlayWork);
  const uint64_t epoch = stopEpoch_;
  const uint64_t play = playEpoch_;
  auto stopped = [&] { return epoch != stopEpoch_ || play != playEpoch_; };
  LogInfo("play begin");
  // Both objects are checked before anything is changed, so a refused start leaves the light
  // targets and the hub as they were.
  if (!hub) throw StateError("BattlePlayer.Play: no battle layout is loaded");
  if (!mask) throw StateError("BattlePlayer.Play: the player has no mask object");
  lightTargetsSet.Clear();
  if (dimPlaneRenderer) dimPlaneRenderer->SetBattlePlayer(Ref<BattlePlayer>(this));
  hub->NotifyBattleBegin();
  mask->SetActive(false);
  BattleEvent::OnBattleEvent.Raise("BattleBegin");
  if (stopped()) co_return;

  for (int32_t i = 0; i < prelude.Count(); ++i) {
    const Ref<Episode> episode = prelude[i];
    episode->Play(true);
    while (!stopped() && episode->IsPlaying()) co_await Engine::NextFrame();
    if (stopped()) co_return;
  }

  for (int32_t i = 0; i < episodes.Count(); ++i) {
    const Ref<Episode> episode = episodes[i];
    episode->Play(true);
    if (stopped()) co_return;
    // Only an "OnNext" of this episode's own timeline counts. Starting it may cut a cast short whose pending events
    // are raised on the spot, a second "OnNext" of the last episode among them: the flag is cleared after that.
    playingAction = episode;
    canPlayNext = false;
    while (episode->IsPlaying()) {
      if (stopped()) co_return;
      const Ref<Episode> next = i + 1 < episodes.Count() ? episodes[i + 1] : nullptr;
      // ValidateEarlyPlay stands first, so it runs on each pass even while canPlayNext is false;
      // for the last episode it gets null. Breaking out leaves this episode running while the next
      // one starts over it.
      if (episode->ValidateEarlyPlay(next) && canPlayNext) break;
      if (stopped()) co_return;
      co_await Engine::NextFrame();
      if (stopped()) co_return;
    }
    // Reached after an early break as well as after a normal end, so the episode may still be
    // playing here.
    episode->PlayComplete();
    if (stopped()) co_return;
  }

  // Overlapping starts can leave episode 0 running after episode 1 has ended. The postlude has to
  // wait until such leftovers are done.
  for (int32_t i = 0; i < episodes.Count(); ++i) {
    const Ref<Episode> episode = episodes[i];
    while (!stopped() && episode->HasAnyEpisodePlaying()) co_await Engine::NextFrame();
    if (stopped()) co_return;
  }
  // The postlude as a routine of its own, awaited in place: it stops with this one.
  Engine::Routine postludeRoutine = PlayPostlude();
  co_await std::move(postludeRoutine);
}

// Runs as the tail of PlayWork and on its own from SkipToPostlude, so it records its own epochs
// and checks the hub itself. With an empty postlude it goes straight to the end notice.
Engine::Routine BattlePlayer::PlayPostlude() {
  HOOK_ROUTINE(PlayPostlude);
  const uint64_t epoch = stopEpoch_;
  const uint64_t play = playEpoch_;
  auto stopped = [&] { return epoch != stopEpoch_ || play != playEpoch_; };
  for (int32_t i = 0; i < postlude.Count(); ++i) {
    const Ref<Episode> episode = postlude[i];
    episode->Play(true);
    while (!stopped() && episode->IsPlaying()) co_await Engine::NextFrame();
    if (stopped()) co_return;
  }
  if (!hub) throw StateError("BattlePlayer: the battle layout went away before the battle ended");
  hub->NotifyBattleEnd();
  if (stopped()) co_return;
  BattleEvent::OnBattleEvent.Raise("BattleEnd");
}

void BattlePlayer::Replay() {
  HOOK(Replay);
  // The generator is rewound before the resets and the new play, so whatever they draw comes from
  // the saved point.
  if (random) random->LoadPlayState();
  if (hub) hub->Reset();
  for (const auto& [id, role] : roles) role->Reset();
  Play();
}

void BattlePlayer::Stop() {
  HOOK(Stop);
  if (!playStarted_) return;
  CutShort();
  BattleEvent::OnBattleEvent.Raise("BattleSkip");
}

void BattlePlayer::SkipToPostlude() {
  HOOK(SkipToPostlude);
  // Cutting short has to come before the new routine starts: it stops the player's routines and
  // would end the postlude too.
  if (playStarted_) CutShort();
  ++playEpoch_;
  playStarted_ = true;
  PlayRoutine = StartRoutine(PlayPostlude());
}

void BattlePlayer::CutShort() {
  StopMainEpisodes();
  StopEveryRoutine();
  if (hub) hub->NotifyBattleEnd();
}

void BattlePlayer::StopEveryRoutine() {
  // StopAllRoutines alone does not unwind a body that is on the call stack, for example one whose
  // raised event led here. The new epoch makes that body return at its next check.
  ++stopEpoch_;
  StopAllRoutines();
}

void BattlePlayer::ClearBattle() {
  HOOK(ClearBattle);
  // LoadWork pointed the canvas at the battle camera. It goes back to a camera from its own object
  // tree before the hub is cleared.
  if (UICanvas)
    UICanvas->worldCamera =
        UICanvas->Owner()->FindComponent<Engine::Camera>(Engine::ComponentSearch::SelfAndDescendants);
  if (hub) hub->Clear();
  Unload();
  // The slots of this battle's actors are forgotten even when nothing was loaded, so that the next battle's
  // layout is chosen for its own actors only.
  for (int32_t slot = 0; slot < layoutLoader->layout.Count(); ++slot) layoutLoader->layout[slot] = false;
  ClearEpisodes(prelude);
  ClearEpisodes(episodes);
  ClearEpisodes(postlude);
  ClearRoles(roles);
  ClearRoles(weapons);
  loadingTask.Clear();
  StopEveryRoutine();
  if (random) {
    random->Dispose();
    // With the reference gone, LoadWork and Replay skip saving and restoring until a new source is
    // set.
    random = nullptr;
  }
  lightTargetsSet.Clear();
  if (dimPlaneRenderer) dimPlaneRenderer->Clear();
}

void BattlePlayer::ClearRoles(Map<uint32_t, Ref<Role>> participants) {
  for (const auto& [id, role] : participants) {
    role->Clear();
    factory->Destroy(role);
  }
  // Emptied only after the loop, as removing entries during it would disturb the iteration.
  participants.Clear();
}

}  // namespace Orrin::Battle
