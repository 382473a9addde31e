/*
 * Passes load and unload requests on to the loader behind `Links`. Each completion handler owns
 * the caller's function and empties its own copy before calling it, so a second completion finds
 * nothing to call, and what the function captured is let go when the call ends. Unloading takes no
 * function and reports nothing back.
 */
#include "script/io_system.h"

#include <utility>

#include "engine/scene/engine_object.h"
#include "script/host_links.h"

namespace Orrin::Script {

void IOSystem::LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                              Callback<void(Ref<Engine::EngineObject>)> callback) {
  HOOK_STATIC(LoadAssetAsync, assetBundleName, assetName, callback);
  // The hook line above still reads `callback`, so the move into the lambda has to come after it.
  Links::LoadAsset(assetBundleName, assetName,
                   [callback = std::move(callback)](Ref<Engine::EngineObject> asset) mutable {
                     // The lambda is `mutable` because this exchange changes its captured copy.
                     Callback<void(Ref<Engine::EngineObject>)> once = std::exchange(callback, nullptr);
                     if (once) once(asset);
                   });
}

void IOSystem::LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive,
                              Callback<void()> callback) {
  HOOK_STATIC(LoadLevelAsync, assetBundleName, levelName, isAdditive, callback);
  Links::LoadLevel(assetBundleName, levelName, isAdditive, [callback = std::move(callback)]() mutable {
    Callback<void()> once = std::exchange(callback, nullptr);
    if (once) once();
  });
}

void IOSystem::LoadAssetBundleAllObjects(const std::string& assetBundleName,
                                         Callback<void(List<Ref<Engine::EngineObject>>)> callback) {
  HOOK_STATIC(LoadAssetBundleAllObjects, assetBundleName, callback);
  Links::LoadAllAssets(assetBundleName,
                       [callback = std::move(callback)](std::optional<List<Ref<Engine::EngineObject>>> assets) mutable {
                         Callback<void(List<Ref<Engine::EngineObject>>)> once = std::exchange(callback, nullptr);
                         // When the loader gives no list, the function is still called, with a
                         // list made from null, so a waiting script learns that the load has
                         // ended.
                         if (once) once(assets ? *assets : List<Ref<Engine::EngineObject>>(nullptr));
                       });
}

void IOSystem::UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  HOOK_STATIC(UnloadAssetBundle, assetBundleName, unloadAllLoadedObjects);
  Links::UnloadBundle(assetBundleName, unloadAllLoadedObjects);
}

}  // namespace Orrin::Script
