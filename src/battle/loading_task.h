#pragma once
// The loading contract of every loadable part of a battle: the layout and background loaders, the participants and
// the episodes. The battle player collects the tasks of everything built, loads the layout first and then the rest,
// polling each task once per frame until it reports loaded.

#include <cstdint>
#include <optional>
#include <string>

#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Battle {

/// Where a task stands; each task keeps its own state in a field of this type.
enum class LoadingState : int32_t {
  Unloaded = 0,
  Loading = 1,
  Loaded = 2,
};

/// Something the battle loads before it plays.
class LoadingTask {
  ORRIN_INTERFACE(LoadingTask);

 public:
  virtual ~LoadingTask() = default;
  /// Starts loading; it may complete at once or in a later frame. What a repeated call does is the task's own rule.
  virtual void Load() = 0;
  /// Releases what was loaded and returns to `Unloaded`; allowed on a task that never loaded.
  virtual void Unload() = 0;
  /// True once the task is ready to play.
  virtual bool IsLoaded() = 0;
  /// Appends this task when it has something to load, then the tasks of everything it owns, in its own order.
  /// Never removes entries.
  virtual void CollectLoadingTask(List<Ref<LoadingTask>> taskList) = 0;
  /// The resource this task loads, none when it has none; for diagnostics.
  virtual std::optional<std::string> GetResourceName() = 0;
};

}  // namespace Orrin::Battle
