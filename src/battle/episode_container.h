#pragma once
// The episodes that frame the skills with children of their own: a prelude step that plays its children and runs a
// script callback once, and the round boundaries.

#include <cstdint>

#include "battle/episode.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Battle {

/// A prelude step: plays its children and runs `action` once.
class EpisodeContainer : public Episode {
  ORRIN_CLASS(EpisodeContainer, Episode);

 public:
  EpisodeContainer() = default;

  /// The children; made by the first append.
  List<Ref<Episode>> viceAction = nullptr;
  /// Run by the first `Play` and then forgotten, so that a replay does not run it again.
  Callback<void()> action;

  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  void Play(bool main) override;
  /// While some child plays.
  bool IsPlaying() override;
  /// Stops the children and the player's event director.
  void Stop() override;
  /// Adds a child; the segment is not used.
  void AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) override;
  void Clear() override;
};

/// A round boundary that can carry children. The start of a round reports it to the scripts and holds the battle
/// for a moment (`kMinimumDuration` of scaled time) even without waiting children.
class EpisodeRoundStart : public Episode {
  ORRIN_CLASS(EpisodeRoundStart, Episode);

 public:
  /// Seconds of scaled time that a round start with children stays playing.
  static constexpr float kMinimumDuration = 0.2f;

  EpisodeRoundStart() = default;

  /// The children; made by the first append.
  List<Ref<Episode>> actions = nullptr;
  /// Scaled game time at which the episode last started playing.
  float playedTime = 0.0f;

  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  void Play(bool main) override;
  bool IsPlaying() override;
  void Stop() override;
  void AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) override;
  void Clear() override;
};

/// The end of a round: over once no child that waits still plays.
class EpisodeRoundEnd : public Episode {
  ORRIN_CLASS(EpisodeRoundEnd, Episode);

 public:
  EpisodeRoundEnd() = default;

  /// The children; made by the first append.
  List<Ref<Episode>> actions = nullptr;
  /// Scaled game time at which the episode last started playing.
  float playedTime = 0.0f;

  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  void Play(bool main) override;
  bool IsPlaying() override;
  void Stop() override;
  void AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) override;
  void Clear() override;
};

}  // namespace Orrin::Battle
