#pragma once
// The winning-streak effect: shown above an actor, on the UI root, after a delay.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/episode.h"
#include "battle/loading_task.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/routine.h"

namespace Engine {
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace Engine

namespace Orrin::Battle {

class EpisodeWinningStreak : public Episode {
  ORRIN_CLASS(EpisodeWinningStreak, Episode);

 public:
  /// Where the UI root of the effect is found, once.
  static constexpr const char* kRootPath = "UIRoot/CanvasBelowHUD";

  EpisodeWinningStreak() = default;

  /// The bundle of the effect template.
  std::optional<std::string> assetPath;
  /// The actor above whom the effect shows.
  uint32_t caster = 0;
  /// Kept from the builder; the placement does not use it.
  uint32_t targetId = 0;
  /// Seconds of scaled time before the effect shows.
  float delayTime = 0.0f;
  /// Kept from the builder; the placement does not use them.
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  Ref<Engine::SceneObject> templateObject;
  /// The root particle system of the shown instance.
  Ref<Engine::ParticleSystem> particle;
  LoadingState state = LoadingState::Unloaded;
  float playedTime = 0.0f;
  float duration = 0.0f;
  Ref<Engine::Transform> winningStreakRootTrans;
  /// Scratch of the placement.
  Engine::Vector3 tmpFrontLeftUp;

  /// Waits `delayTime`, then shows the effect at seven eighths of the caster's box height, on its far face.
  Engine::Routine DelayPlay();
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
  bool ShouldWait() override;
  void Clear() override;

 private:
  /// Counts the unloads, so that a late load result knows it belongs to no load of this episode.
  uint32_t loadGeneration_ = 0;
};

}  // namespace Orrin::Battle
