/*
 * Supplies the neutral defaults that concrete battle steps override: loading and playing do
 * nothing, `IsLoaded` is true, `IsPlaying` and `ShouldWait` are false. The early-start rules are
 * logic for subclasses to share. A static switch and the episode's `waitResourceLoad` decide
 * whether it must wait, and `loadStartTime` drives the timeout.
 */
#include "battle/episode.h"

#include <algorithm>
#include <limits>

#include "battle/battle_player.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

bool Episode::CanExecuteBeforeResLoad = false;
float Episode::loadResourceTimeOut = 5.0f;
Callback<void(Ref<Episode>, std::optional<std::string>)> Episode::playEpisodeTimeOut;

Episode::Episode() = default;
Episode::~Episode() = default;

void Episode::Load() { HOOK(Load); }

void Episode::Unload() { HOOK(Unload); }

bool Episode::IsLoaded() {
  HOOK(IsLoaded);
  return true;
}

void Episode::CollectLoadingTask(List<Ref<LoadingTask>> taskList) { HOOK(CollectLoadingTask, taskList); }

std::optional<std::string> Episode::GetResourceName() {
  HOOK(GetResourceName);
  return std::nullopt;
}

void Episode::Play(bool main) { HOOK(Play, main); }

bool Episode::IsPlaying() {
  HOOK(IsPlaying);
  return false;
}

bool Episode::HasAnyEpisodePlaying() {
  HOOK(HasAnyEpisodePlaying);
  // Calls the virtual `IsPlaying`, so a subclass that overrides just that one is answered
  // correctly here too.
  return IsPlaying();
}

void Episode::Stop() { HOOK(Stop); }

bool Episode::ShouldWait() {
  HOOK(ShouldWait);
  return false;
}

bool Episode::IsLoadResourceTimeOut() {
  HOOK(IsLoadResourceTimeOut);
  // An episode that must wait, or has no load in flight, cannot time out. With the 5 second limit,
  // a load begun at 10.0 is still in time at 15.0 and has timed out at 15.1.
  if (!CanExecuteBeforeResLoad || waitResourceLoad || loadStartTime <= 0.0f) return false;
  return Engine::Time::Real() - loadStartTime > loadResourceTimeOut;
}

bool Episode::ShouldWaitResourceLoad() {
  HOOK(ShouldWaitResourceLoad);
  return !CanExecuteBeforeResLoad || waitResourceLoad;
}

void Episode::Bind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline) {
  HOOK(Bind, director, timeline);
}

void Episode::AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendSubEpisode, subEpisode, segment);
}

void Episode::AppendViceEpisode(Ref<Episode> vice) { HOOK(AppendViceEpisode, vice); }

void Episode::AppendMultiSegmentEpisode(Ref<Episode> episode) { HOOK(AppendMultiSegmentEpisode, episode); }

void Episode::AppendDimEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendDimEpisode, subEpisode, segment);
}

bool Episode::ValidateEarlyPlay(Ref<Episode> next) {
  HOOK(ValidateEarlyPlay, next);
  return false;
}

void Episode::PlayComplete() { HOOK(PlayComplete); }

void Episode::Clear() {
  HOOK(Clear);
  parent = nullptr;
}

void Episode::TimeOutCallback(Ref<Episode> episode, std::optional<std::string> des) {
  HOOK_STATIC(TimeOutCallback, episode, des);
  // A copy, so that a callback that replaces itself still runs to its end.
  const auto callback = playEpisodeTimeOut;
  if (callback) callback(std::move(episode), std::move(des));
}

// A clock reading of 0 becomes the smallest positive normal float, which the `loadStartTime <=
// 0.0f` test still takes for a running load.
float Episode::LoadClock() { return std::max(Engine::Time::Real(), std::numeric_limits<float>::min()); }

}  // namespace Orrin::Battle
