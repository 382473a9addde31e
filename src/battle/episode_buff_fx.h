#pragma once
// Effects shown during a skill: a one-shot effect at a participant's slot, and a lasting buff effect added or
// removed through the battle's buff-effect manager. Both may start before their effect has arrived when the battle
// allows it (see `Episode`), and then play once it does.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/buff_operation.h"
#include "battle/bundle_request.h"
#include "battle/episode.h"
#include "battle/loading_task.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/routine.h"

namespace Engine {
class ParticleSystem;
class SceneObject;
}  // namespace Engine

namespace Orrin::Battle {

/// A one-shot effect at a participant's node, from the battle template pool, until its main duration has passed
/// (a looping effect too). Its template comes through the pool's cache of bundle templates, so the bundle is
/// loaded once for all the effects that use it and stays with the cache.
class EpisodeBuffFx : public Episode {
  ORRIN_CLASS(EpisodeBuffFx, Episode);

 public:
  EpisodeBuffFx() = default;

  /// The bundle of the effect template.
  std::optional<std::string> res;
  /// The participant at whose node the effect plays.
  uint32_t id = 0;
  Ref<Engine::SceneObject> templateObject;
  /// The root particle system of the playing instance.
  Ref<Engine::ParticleSystem> particle;
  LoadingState state = LoadingState::Unloaded;
  /// Scaled game time at which the effect started.
  float playedTime = 0.0f;
  /// The particle system's main duration, in seconds.
  float duration = 0.0f;
  EpisodePlayState playState = EpisodePlayState::Stop;
  bool isMain = false;
  /// The battle's dim plane, given by the builder.
  Ref<DimPlaneRenderer> dimRenderer;
  /// This effect's registration with the dim plane, which lifts it with its participant.
  Ref<DimPlaneRenderer::DimRendererInfo> dimRendererInfo;

  /// Registers the effect with the dim plane, or (`forceDim`) takes it off.
  void ResetSortingLayer(bool forceDim);
  /// Gives the instance back once the particle system stops or its main duration has passed.
  Engine::Routine CheckDestroy();

  void Load() override;
  void Unload() override;
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  void Play(bool main) override;
  bool IsPlaying() override;
  void Stop() override;
  /// A skill's effect never holds the battle; a top-level one does.
  bool ShouldWait() override;
  void Clear() override;

 private:
  /// Counts the unloads, so that a late load result knows it belongs to no load of this episode.
  uint32_t loadGeneration_ = 0;
};

/// Adds or removes a lasting buff effect on a participant's slot. It keeps the bundle it loaded itself.
class EpisodeBuffFxSustained : public Episode {
  ORRIN_CLASS(EpisodeBuffFxSustained, Episode);

 public:
  EpisodeBuffFxSustained() = default;

  uint32_t id = 0;
  int32_t buffId = 0;
  int32_t buffLevel = 0;
  /// The template's bundle; none for a removal.
  std::optional<std::string> res;
  /// The bundle this episode holds, or has in flight.
  std::optional<std::string> ab;
  LoadingState state = LoadingState::Unloaded;
  Ref<Engine::SceneObject> templateObject;
  BuffOperation operation = BuffOperation::Default;
  EpisodePlayState playState = EpisodePlayState::Stop;
  bool isMain = false;

  /// The buff-effect manager shows the buff on the participant's node, once the template is there.
  void AddBuff();
  void RemoveBuff();

  void Load() override;
  void Unload() override;
  bool IsLoaded() override;
  /// Only an addition with a bundle loads.
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  void Play(bool main) override;
  /// True while an early start waits for its bundle; the time-out is reported here.
  bool ShouldWait() override;

 private:
  HOST_ONLY BundleRequest request_;
};

}  // namespace Orrin::Battle
