#pragma once
// Finding a scene object by a path of names, as battle content names the objects it expects in the loaded scenes.

#include <string_view>

#include "core/ref.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

/// The object at `path` ("UIRoot/CanvasBelowHUD"): its first name is found anywhere in the loaded scenes, the rest
/// below that object; null when any part is missing.
inline Ref<Engine::SceneObject> FindScenePath(std::string_view path) {
  const size_t slash = path.find('/');
  Ref<Engine::SceneObject> first = Engine::Scene::FindObject(path.substr(0, slash));
  if (!first || slash == std::string_view::npos) return first;
  return first->Find(path.substr(slash + 1));
}

}  // namespace Orrin::Battle
