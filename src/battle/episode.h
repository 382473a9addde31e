#pragma once
// Episodes: the steps of a battle replay. A battle is a tree of them (skills, hit reactions, damage numbers, HUD
// changes, rounds, pauses, cutscenes, the prelude and postlude timelines); the battle player keeps three ordered
// lists of top-level episodes, loads them and plays them, and composites pass the protocol down to their children.
// Episode objects are pooled per concrete type by the battle's factory.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/loading_task.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Battle {

class BattlePlayer;

/// What an episode that has a play state is doing; the host never pauses one.
enum class EpisodePlayState : int32_t {
  Play = 0,
  Stop = 1,
  Pause = 2,
};

/// The base of every step of a battle replay. A plain episode loads nothing, plays nothing and is never playing;
/// the subclasses override what they need, and a type that does not override an append drops what it is given.
class Episode : public Object, public LoadingTask {
  ORRIN_CLASS(Episode, Object);

 public:
  Episode();
  ~Episode() override;

  /// Master switch of early start: while false, every episode waits for its resource.
  static bool CanExecuteBeforeResLoad;
  /// Seconds of real time that an early-started episode waits for its resource before it gives up.
  static float loadResourceTimeOut;
  /// Told when an early-started episode gives up, with the episode and its resource name; unset by the host.
  static Callback<void(Ref<Episode>, std::optional<std::string>)> playEpisodeTimeOut;

  /// The owning player: set by the factory when it hands the episode out, cleared when it goes back to its pool.
  Weak<BattlePlayer> player;
  /// The composite this one was appended to as a child, by the appends that keep it; cleared by `Clear`.
  Weak<Episode> parent;
  /// True: the episode plays only after its resource has arrived. Episodes that may start early clear it when
  /// their load starts.
  bool waitResourceLoad = true;
  /// Real time since start-up at which the current resource load began; 0 means no load is in flight or the load
  /// was abandoned, and a load callback that finds 0 discards its result.
  float loadStartTime = 0.0f;

  void Load() override;
  void Unload() override;
  /// True: a plain episode has nothing to wait for.
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;

  /// Starts playing; `main` is true for a top-level episode of the player and false for a child of a composite.
  virtual void Play(bool main);
  /// Still running; polled once per frame while the episode is awaited.
  virtual bool IsPlaying();
  /// The episode or anything it started is still running; polled after the last main episode.
  virtual bool HasAnyEpisodePlaying();
  /// Stops at once: the battle was stopped or skipped.
  virtual void Stop();
  /// A parent that waits for its children counts this one while it plays.
  virtual bool ShouldWait();
  /// The early-start wait for the resource has run out: early start is on, this episode started early, its load
  /// is in flight and more than `loadResourceTimeOut` seconds of real time have passed since it began.
  virtual bool IsLoadResourceTimeOut();
  /// The episode must not play before its resource has arrived.
  virtual bool ShouldWaitResourceLoad();
  /// Binds a timeline's tracks just before it plays.
  virtual void Bind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline);
  /// Adds a child played at hit segment `segment`.
  virtual void AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment);
  /// Adds a child played when the episode starts.
  virtual void AppendViceEpisode(Ref<Episode> vice);
  /// Adds a child played on every hit.
  virtual void AppendMultiSegmentEpisode(Ref<Episode> episode);
  /// Adds a dim-effect child.
  virtual void AppendDimEpisode(Ref<Episode> subEpisode, int32_t segment);
  /// `next` may start while this episode still plays.
  virtual bool ValidateEarlyPlay(Ref<Episode> next);
  /// The player has finished with this episode: it ended or was overtaken.
  virtual void PlayComplete();
  /// Returns to the empty state before going back to the pool.
  virtual void Clear();

  /// Tells `playEpisodeTimeOut`, when it is set, that `episode` gave up waiting for `des`.
  static void TimeOutCallback(Ref<Episode> episode, std::optional<std::string> des);

  /// Real time since start-up for `loadStartTime`: never 0, since 0 marks an abandoned load.
  HOST_ONLY static float LoadClock();
};

}  // namespace Orrin::Battle
