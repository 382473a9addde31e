#pragma once
// The bundle manager's record of one bundle (`LoadedAssetBundle`): where its bytes are coming from, the open bundle
// and its one asset load, and the reference count that unloading rests on. And the scene loads from bundles
// (`AssetBundleLoadOperation` and its two kinds), which the manager updates once per frame and a caller awaits as a
// routine.

#include <cstdint>
#include <optional>
#include <string>

#include "core/reflect.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_cache.h"
#include "engine/assets/scenes.h"
#include "engine/scene/routine.h"
#include "net/www.h"

namespace Orrin::Base {

class EncryptResourceLoader;
class LoadConfig;

class LoadedAssetBundle : public Object {
  ORRIN_CLASS(LoadedAssetBundle, Object);

 public:
  /// The retry weight of records made for a download; kept for the scripts.
  static constexpr int32_t kDownloadRetryTime = 5;

  /// One reference, nothing in flight.
  LoadedAssetBundle(const Engine::CachedBundle& key, bool isManifest);
  /// Bytes coming through the encrypted-bundle reader.
  LoadedAssetBundle(const Ref<EncryptResourceLoader>& loader, const Engine::CachedBundle& key, bool isManifest);
  /// A background download under way.
  LoadedAssetBundle(uint32_t bgId, const Engine::CachedBundle& key, bool isManifest);
  /// The engine opening the bundle.
  LoadedAssetBundle(const Ref<Engine::BundleRequest>& request, const Engine::CachedBundle& key, bool isManifest);
  ~LoadedAssetBundle() override;

  /// The bundle's first asset name, cached once the bundle is open; empty when it holds none, null before.
  std::optional<std::string> AssetName();
  /// Nothing loaded or in flight: no open bundle, read request, task, download or asset load, and no open request
  /// other than one that finished without a bundle.
  bool IsIdle();
  /// Still referenced and idle: the manager requests the bundle again.
  bool MissOperate();
  /// Starts, once, the asset load that the first request asks for; whether that load exists and has finished.
  /// A request for every asset that finds only a load of one starts a load of all, which answers both kinds.
  /// False while the bundle holds no asset.
  bool LoadAsset(const Ref<LoadConfig>& config);
  bool IsMem();
  /// The bundle is open or an open request is kept.
  bool IsResValid();
  bool IsDispose();
  /// Disposes the read request and the download, and drops a finished open request.
  void ClearLoadState();
  /// Unloads the bundle with its objects and returns the record to the empty state with no references.
  void Dispose();

  /// The read request, while the bytes come through the reader.
  Ref<EncryptResourceLoader> m_WWW;
  /// The web fetch of the bundle's file from a mirror, while one runs.
  Ref<WWW> m_cWWW;
  /// The bundle's identity in the engine's bundle cache; its name is the record's bundle name.
  Engine::CachedBundle m_cachedAssetBundle;
  int32_t retryTime = 1;
  /// The background download task, 0 for none.
  uint32_t m_bgId = 0;
  bool m_IsLoadingAssetBundleManifest = false;
  int32_t m_ReferencedCount = 1;
  Ref<Engine::Bundle> m_AssetBundle;
  Ref<Engine::BundleRequest> m_AssetBundleRequest;
  Ref<Engine::AssetRequest> m_LoadAssetRequest;
  /// The `LoadConfig` kind that `m_LoadAssetRequest` was started for.
  HOST_ONLY int32_t loadAssetKind = 0;
  std::optional<std::string> m_AssetName;
  /// A number of its own, for tables keyed by record.
  HOST_ONLY const uint64_t serial;
};

/// A scene load from a bundle, which a routine awaits until `IsDone`.
class AssetBundleLoadOperation : public Engine::WaitObject {
  ORRIN_CLASS(AssetBundleLoadOperation, WaitObject);

 public:
  /// True while the operation is unfinished: the routine goes on waiting.
  bool MoveNext();
  /// Always null.
  Any Current();
  void Reset();
  virtual float progress();
  /// True while the operation still needs updates.
  virtual bool Update() = 0;

 protected:
  AssetBundleLoadOperation() = default;
};

/// Waits for a bundle and its dependencies to open, then loads one of its scenes.
class AssetBundleLoadLevelOperation : public AssetBundleLoadOperation {
  ORRIN_CLASS(AssetBundleLoadLevelOperation, AssetBundleLoadOperation);

 public:
  /// An empty `levelName` loads the bundle's first scene.
  AssetBundleLoadLevelOperation(const std::string& assetbundleName, const std::string& levelName, bool isAdditive);

  bool Update() override;
  bool IsDone() override;
  float progress() override;

  std::string m_AssetBundleName;
  std::string m_LevelName;
  bool m_IsAdditive = false;
  /// The bundle's loading error, as the manager reports it; null while there is none.
  std::optional<std::string> m_DownloadingError;
  Ref<Engine::SceneRequest> m_Request;
};

/// A placeholder that is finished at once.
class AssetBundleLoadLevelSimulationOperation : public AssetBundleLoadOperation {
  ORRIN_CLASS(AssetBundleLoadLevelSimulationOperation, AssetBundleLoadOperation);

 public:
  AssetBundleLoadLevelSimulationOperation() = default;

  bool Update() override;
  bool IsDone() override;
  float progress() override;
};

}  // namespace Orrin::Base
