#pragma once
// IOSystem: the scripts' way to the asset loader. Each load calls its function once, when the loader completes,
// and lets go of it right after; a nil function makes the completion do nothing.
//
//   Host.Orrin.Script.IOSystem.LoadAssetAsync("ui/frame", "frame", function(asset) ... end)
//
// A request for one asset is answered with the bundle's first asset, whatever name it gives; to choose among a
// bundle's assets by name, load them all with `LoadAssetBundleAllObjects`.

#include <string>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"

namespace Engine {
class EngineObject;
}

namespace Orrin::Script {

class IOSystem : public Object {
  ORRIN_CLASS(IOSystem, Object);

 public:
  IOSystem() = default;

  static void LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                             Callback<void(Ref<Engine::EngineObject>)> callback);
  static void LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive,
                             Callback<void()> callback);
  static void LoadAssetBundleAllObjects(const std::string& assetBundleName,
                                        Callback<void(List<Ref<Engine::EngineObject>>)> callback);
  static void UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects);
};

}  // namespace Orrin::Script
