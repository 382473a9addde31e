#pragma once
// Resources: the assets built into the application package, found by name ("game_config", "i18n/default").
//
// They come from the package's `resources.bundle`, which stays open for the life of the process: unloading every
// bundle leaves it alone. Content refers to them as {"resource": name}.

#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/engine_object.h"

namespace Engine {

class Resources {
 public:
  static constexpr const char* kFileName = "resources.bundle";
  /// The name the package's resources are packed under; content of that bundle refers to its own assets by name.
  static constexpr const char* kBundleName = "resources";

  /// Reads the resources of the package in `packageFolder`, in place of those of an earlier package. False, with
  /// the reason logged, when the package has none or they are damaged.
  static bool SetPackage(const std::string& packageFolder);
  /// The resource of that name (and, with `type`, of that class), loaded once; null when there is none.
  static Ref<EngineObject> Load(const std::string& name, const ClassInfo* type = nullptr);
  /// Every resource's name, in order.
  static List<std::string> Names();
};

}  // namespace Engine
