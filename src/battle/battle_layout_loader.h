#pragma once
// BattleLayoutLoader: the loading task of a battle's layout template, always the first task of a load. It takes the
// path the scripts gave, or chooses one ("auto") from the player's layout directory for the occupied slots, then
// hooks the arriving template to the player and lets its actor manager serve the occupied slots.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/loading_task.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattlePlayer;

class BattleLayoutLoader : public Object, public LoadingTask {
  ORRIN_CLASS(BattleLayoutLoader, Object);

 public:
  /// The path that asks for a choice.
  static constexpr const char* kAutoPath = "auto";
  static constexpr int32_t kSlotCount = 12;

  BattleLayoutLoader();

  /// Offered to scripts; the client does not read it.
  static std::string RESOLVE_FMT;

  Weak<BattlePlayer> player;
  /// The template path; "auto" asks for a choice, which replaces it; none: no layout task.
  std::optional<std::string> path;
  /// The boss layout id; 0 or less for an ordinary layout.
  int32_t layoutID = 0;
  /// The template instance while loaded.
  Ref<Engine::SceneObject> battle;
  LoadingState loadingState = LoadingState::Unloaded;
  /// The occupied slots, marked between a battle's unload and its load.
  List<bool> layout;

  void Load() override;
  /// Gives the template back, forgets the hub and the occupied slots; the path stays for a replay.
  void Unload() override;
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  /// Marks slot `pos` occupied; a slot outside 0 to 11 only logs a warning.
  void OccupiedPosition(int32_t pos);

 private:
  HOST_ONLY void OnLoaded(const Ref<Engine::EngineObject>& instance, uint64_t request);
  /// Counts the loads, so that an instance requested before the last `Unload` changes nothing.
  uint64_t requests_ = 0;
};

}  // namespace Orrin::Battle
