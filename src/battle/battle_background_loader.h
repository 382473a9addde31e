#pragma once
// BattleBackgroundLoader: the loading task that puts the background the scripts named, or one picked from the
// player's background directory, under the layout's "Background" object. A replay keeps the path, and so the
// background; a new battle clears it.

#include <optional>
#include <string>

#include "battle/battle_background_directory.h"
#include "battle/loading_task.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattlePlayer;

class BattleBackgroundLoader : public Object, public LoadingTask {
  ORRIN_CLASS(BattleBackgroundLoader, Object);

 public:
  /// The child of the layout's hub object that backgrounds hang under.
  static constexpr const char* kParentName = "Background";

  BattleBackgroundLoader() = default;

  Weak<BattlePlayer> player;
  /// The background instance while loaded.
  Ref<Engine::SceneObject> background;
  LoadingState loadingState = LoadingState::Unloaded;
  /// The background path; none (as at each new battle) means: choose one.
  std::optional<std::string> path;

  void Load() override;
  /// Gives the background back; the path stays, so a replay shows the same one.
  void Unload() override;
  bool IsLoaded() override;
  /// Appends the loader when the player has a background directory.
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;

 private:
  HOST_ONLY void OnLoaded(const Ref<Engine::EngineObject>& instance, uint64_t request);
  /// Counts the unloads, so that an instance requested before the last one changes nothing.
  uint64_t requests_ = 0;
};

}  // namespace Orrin::Battle
