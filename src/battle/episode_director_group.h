#pragma once
// A pool of timeline directors that lets one owner object play several skill timelines at once: directors are
// cloned from the owner's own, handed to each skill that plays, and taken back once their timeline has ended.
// Offered to the scripts; the battle itself plays each participant's skills on its one director.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/skill_type.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Engine {
class Director;
class SceneObject;
class TimelineAsset;
}  // namespace Engine

namespace Orrin::Battle {

class Episode;
class EpisodeAction;

/// Where a busy director's skill stands; only `Playing` entries go back to the pool when their timeline ends.
enum class EpisodeState : int32_t {
  Prepare = 0,
  Stop = 1,
  Playing = 2,
};

/// One pooled director and the object that carries it.
class NO_HOOKS PlayableDirectorInfo : public Object {
  ORRIN_CLASS(PlayableDirectorInfo, Object);

 public:
  PlayableDirectorInfo(Ref<Engine::Director> director, Ref<Engine::SceneObject> owner);

  Ref<Engine::Director> director;
  Ref<Engine::SceneObject> owner;
  /// The owner's name when the wrapper was made.
  std::string name;

  Ref<Engine::Director> GetPlayableDirector();
  /// Logs "director is null" without a director.
  void SetPlayableAsset(Ref<Engine::TimelineAsset> skill);
  /// Calls `bindAction` with the director and its timeline; logs and does nothing without a director, an asset on
  /// it or a callback.
  void Bind(Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)> bindAction);
  /// Enables the director when it is disabled, then starts it.
  void Play();
  /// Stops the director, takes its asset away and disables it.
  void Stop();
  /// `Stop`, then destroys the owner object and lets go of both.
  void Destroy();
  bool IsPlaying();
};

/// What a busy director plays.
class NO_HOOKS PlayableInfo : public Object {
  ORRIN_CLASS(PlayableInfo, Object);

 public:
  PlayableInfo() = default;

  Ref<Episode> episode;
  SkillType skillType = SkillType::Unknown;
  EpisodeState skillState = EpisodeState::Prepare;
};

/// The pool of one owner's directors.
class EpisodeDirectorGroup : public Object {
  ORRIN_CLASS(EpisodeDirectorGroup, Object);

 public:
  /// The owner's own director is the first idle one and the pattern of every clone; an owner without a director
  /// is logged and leaves the group without a pattern.
  explicit EpisodeDirectorGroup(Ref<Engine::SceneObject> owner);

  /// The owner object; its director is the pattern for every clone.
  SCRIPT_NAME(template) Ref<Engine::SceneObject> template_;
  /// Clones made so far; numbers their names.
  int32_t uuidCount = 0;
  /// Some director finished during the last `LateUpdate`.
  bool bSkillDirty = false;
  Map<Ref<PlayableDirectorInfo>, Ref<PlayableInfo>> playingGroup;
  /// Idle directors, last in first out (the last item is the top).
  List<Ref<PlayableDirectorInfo>> idleGroup;
  /// Scratch list of `LateUpdate`.
  List<Ref<PlayableDirectorInfo>> endupGroup;

  /// A clone of the template's director on a new object "<template name>_<count>" beside the template.
  Ref<PlayableDirectorInfo> CreateDirector();
  /// An idle director (or a new clone) carrying `playableAsset`; null, with an error line, for a null asset.
  Ref<PlayableDirectorInfo> GetPlayableDirector(Ref<Engine::TimelineAsset> playableAsset);
  /// Plays the episode's skill on a director of the pool, bound by `bindAction`, and records it as busy.
  void Play(Ref<EpisodeAction> episodeAction, SkillType skillType,
            Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)> bindAction);
  /// Stops the first busy director that plays `episode`, a skill episode; nothing for other episodes.
  void Stop(Ref<Episode> episode);
  /// Stops a director and gives it back to the idle stack.
  void StopDirector(Ref<PlayableDirectorInfo> directorInfo);
  /// Gives back every director whose timeline has ended.
  void LateUpdate();
  bool IsSkillDirty();
  void SetSkillType(Ref<Episode> episode, SkillType skillType);
  bool IsExistSkillType(SkillType skillType);
  /// Stops the template's own director and destroys every clone; the pool is empty afterwards.
  void Clear();
  bool IsPlayingEpisode();
  /// Makes `node` the template and pushes a wrapper of `director` onto the idle stack.
  void SetDirector(Ref<Engine::Director> director, Ref<Engine::SceneObject> node);
  /// One line per busy director, naming its object and timeline, each ending in "\n".
  std::string GetPlayingAssetName();
};

}  // namespace Orrin::Battle
