#pragma once
// The skill episode: one cast of a skill timeline by its caster, with the children that each hit plays.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/bundle_request.h"
#include "battle/episode.h"
#include "battle/loading_task.h"
#include "battle/role.h"
#include "battle/skill_type.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Battle {

/// One skill cast, or a hit reaction when it is appended to a hit segment of another skill.
///
/// The caster plays `skill` on its own timeline director. The timeline's event track reports each hit with its
/// segment number (`OnHit`), which plays the children the battle report attached to that segment; vice children
/// play when the skill starts and multi-segment children on every hit. A skill may start before its timeline has
/// arrived when the battle allows it (see `Episode`): only its vice children play then, and the load callback plays
/// the skill again once the timeline is there.
class EpisodeAction : public Episode {
  ORRIN_CLASS(EpisodeAction, Episode);

 public:
  /// Empty target, hit and dim lists; no vice list until the first vice child.
  EpisodeAction();

  /// The bundle that holds the skill timeline; null when there is nothing to load.
  std::optional<std::string> res;
  /// The skill timeline, once loaded.
  Ref<Engine::TimelineAsset> skill;
  /// Below 13 an actor, 13 and above a weapon.
  uint32_t caster = 0;
  /// The caster's participant, looked up when the episode plays.
  Ref<Role> role;
  /// Target ids per hit segment. The entries are the builder's own lists, held as they are.
  List<List<uint32_t>> targets;
  /// Children per hit segment: entry i plays when segment i hits.
  List<List<Ref<Episode>>> onHitAction;
  /// Children played when the skill starts; made by the first append.
  List<Ref<Episode>> viceAction = nullptr;
  /// Children played on every hit.
  List<Ref<Episode>> multiSegmentAction;
  /// The dim children; each is also in `viceAction`.
  List<Ref<Episode>> episodeDimList;
  /// Skill properties set by the scripts; the host reads "die".
  Map<std::string, int32_t> skillPropertySet;
  LoadingState loadState = LoadingState::Unloaded;
  EpisodePlayState playState = EpisodePlayState::Stop;
  /// The `main` of the last `Play`, for the play that the load callback makes when the timeline arrives late.
  bool isMain = false;

  void SetSkillProperty(const std::string& key, int32_t value);
  /// 0 when absent.
  int32_t GetSkillProperty(const std::string& key);
  /// The caster's actor (below 13) or weapon; null when absent, with the player's log line when `printWarning`.
  Ref<Role> GetRole(bool printWarning);
  /// A weapon caster's power is reported as 0 when it casts.
  void ClearWeaponPower();
  /// Plays as a hit reaction: `Play`, then the participant enters its OnHit state.
  void PlayRoleOnHit(bool main);
  /// Plays the children of hit segment `segment`, then the multi-segment children.
  void OnHit(int32_t segment);
  /// The participant's `NotifyDead`.
  void OnDie();
  void SetRoleState(Role::State state);
  /// True when this cast has hit segment `segment` (any negative one counts), or when it records no segment at
  /// all; the track binding mutes segment tracks for which it is false.
  bool IsTrackValid(int32_t segment);
  /// True when some episode of the list waits (`ShouldWait`) and plays; false for a null list.
  bool IsPlaying(const List<Ref<Episode>>& episodeList);
  void DebugLog(const std::string& log);
  void DebugLogError(const std::string& log);

  void Load() override;
  void Unload() override;
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  void Play(bool main) override;
  bool IsPlaying() override;
  bool HasAnyEpisodePlaying() override;
  void Stop() override;
  bool ShouldWait() override;
  /// Raises the battle's round-action bind event, through which the track binding binds the tracks.
  void Bind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline) override;
  /// Throws `RangeError` for a negative segment.
  void AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) override;
  void AppendViceEpisode(Ref<Episode> vice) override;
  void AppendMultiSegmentEpisode(Ref<Episode> episode) override;
  void AppendDimEpisode(Ref<Episode> subEpisode, int32_t segment) override;
  bool ValidateEarlyPlay(Ref<Episode> next) override;
  /// Ends the dim children's spotlight.
  void PlayComplete() override;
  void Clear() override;

 private:
  HOST_ONLY BundleRequest request_;
};

}  // namespace Orrin::Battle
