#pragma once
// The asset loader: the way into the bundle system for the rest of the client. `AssetLoader` lives in the second
// scene, starts the bundle manager until its manifest is loaded, publishes the ready flag that script start-up waits
// for, and loads and releases assets, scenes and whole bundles by bundle name. `LoadConfig` is what the manager
// remembers of a waiting caller.

#include <cstdint>
#include <optional>
#include <string>

#include "base/base_loader.h"
#include "core/callback.h"
#include "core/event.h"
#include "core/reflect.h"
#include "engine/assets/bundle.h"
#include "engine/scene/routine.h"

namespace Orrin::Base {

/// The tracking delegate: an event name and its properties as JSON text. Several handlers may listen (the start-up
/// updater adds its own beside a script's).
using TrackEventHandler = Event<void(std::string, std::string)>;

/// A waiting caller's request: whom to call back and with what kind of result.
class LoadConfig : public Object {
  ORRIN_CLASS(LoadConfig, Object);

 public:
  /// Every asset of the bundle, as one list.
  static constexpr int32_t ALL = 0;
  /// The bundle's first asset.
  static constexpr int32_t SINGLE = 1;
  /// A scene; `LEVEL_OBJ` stands for it once it is ready.
  static constexpr int32_t LEVEL = 2;

  LoadConfig(Callback<void(Any)> callback, int32_t loadType);

  /// Starts the asset load of the kind on an open bundle; null for `LEVEL` and any other kind.
  Ref<Engine::AssetRequest> Load(const Ref<Engine::Bundle>& bundle, const std::string& assetName);
  /// Calls back, when there is a callback.
  void Call(const Any& object);
  /// `LEVEL_OBJ` for a scene; otherwise null until the request has finished, then the asset or the list of all.
  Any GetAsset(const Ref<Engine::AssetRequest>& request);

  /// The plain marker of a ready scene, made once.
  PROPERTY static Any GetLEVEL_OBJ();

  Callback<void(Any)> callback;
  int32_t loadType = SINGLE;
};

class AssetLoader : public BaseLoader {
  ORRIN_CLASS(AssetLoader, BaseLoader);

 public:
  AssetLoader() = default;

  /// Priorities of the engine's asynchronous loading.
  enum class ThreadPriority : int32_t { Low = 0, BelowNormal = 1, Normal = 2, High = 3 };

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  /// Keeps the loader across scene loads, points the bundle manager at the platform's folders and runs its
  /// start-up with the platform folder as the manifest bundle's name.
  Engine::Routine Initialize();
  /// Runs the bundle manager's scene operation to its end; ends at once without one.
  Engine::Routine LoadLevel(std::string assetBundleName, std::string levelName, bool isAdditive);

  /// True once the bundle manager's manifest is loaded.
  static bool IsReady();
  /// True when a live loader logs each bundle it starts to load in the editor.
  static bool PrintAB();
  /// The bundle's first asset, to `callback`; `assetName` is not used.
  static void LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                             Callback<void(Any)> callback);
  /// Every asset of the bundle, as one list, to `callback`.
  static void LoadAssetBundleLoadAllAssetsAsync(const std::string& assetBundleName, Callback<void(Any)> callback);
  /// Loads a scene of the bundle on the live loader, then calls `completed` when given; dropped without a loader.
  static void LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive,
                             Callback<void()> completed);
  /// Gives back one reference of the bundle and of each of its dependencies.
  static void UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects);

  ThreadPriority m_BackgroundLoadingPriority = ThreadPriority::Normal;

  static inline Ref<AssetLoader> ms_Instance;
  static inline bool isReady = false;
  static inline TrackEventHandler trackEvent;

 private:
  HOST_ONLY Engine::Routine Start();
  HOST_ONLY Engine::Routine LoadLevelThen(std::string assetBundleName, std::string levelName, bool isAdditive,
                                          Callback<void()> completed);
};

}  // namespace Orrin::Base
