/*
 * Keeps the loading state of one bundle and drives the scene loads that wait on such records. Each
 * constructor notes one source of the bundle, or none, and the queries work out idleness, validity
 * and the asset load from which fields are set. `ClearLoadState` lets go of the sources, except an
 * unfinished open request; `Dispose` calls it after unloading the bundle and taking its name out
 * of the manager's table. A scene operation asks the manager for its record on each `Update` until
 * it gets one, then follows the scene request alone.
 */
#include "resources/loaded_asset_bundle.h"

#include <atomic>

#include "core/files.h"
#include "core/log.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/asset_loader.h"
#include "resources/encrypt_resource.h"

namespace Orrin::Base {

namespace {

// Atomic, so two threads making records at once get different numbers; relaxed order is enough
// because no other data is published through the counter. Counting starts at 1, which leaves 0
// free.
uint64_t NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The other constructors delegate here, so a record takes one serial however it is made.
LoadedAssetBundle::LoadedAssetBundle(const Engine::CachedBundle& key, bool isManifest)
    : m_cachedAssetBundle(key), m_IsLoadingAssetBundleManifest(isManifest), serial(NextSerial()) {}

LoadedAssetBundle::LoadedAssetBundle(const Ref<EncryptResourceLoader>& loader, const Engine::CachedBundle& key,
                                     bool isManifest)
    : LoadedAssetBundle(key, isManifest) {
  m_WWW = loader;
}

LoadedAssetBundle::LoadedAssetBundle(uint32_t bgId, const Engine::CachedBundle& key, bool isManifest)
    : LoadedAssetBundle(key, isManifest) {
  m_bgId = bgId;
  retryTime = kDownloadRetryTime;
}

LoadedAssetBundle::LoadedAssetBundle(const Ref<Engine::BundleRequest>& request, const Engine::CachedBundle& key,
                                     bool isManifest)
    : LoadedAssetBundle(key, isManifest) {
  m_AssetBundleRequest = request;
}

LoadedAssetBundle::~LoadedAssetBundle() = default;

std::optional<std::string> LoadedAssetBundle::AssetName() {
  HOOK(AssetName);
  // The names are read once. A bundle without assets is cached as an empty text, so null keeps its
  // own meaning: no open bundle has been looked at since the last `Dispose`.
  if (m_AssetBundle && !m_AssetName) {
    const List<std::string> names = m_AssetBundle->AssetNames();
    m_AssetName = names.Count() > 0 ? names[0] : std::string();
  }
  return m_AssetName;
}

bool LoadedAssetBundle::IsIdle() {
  HOOK(IsIdle);
  // A finished request that delivered a bundle still counts as pending, because `m_AssetBundle`
  // may not hold that bundle yet. Otherwise the record would look idle in between and
  // `MissOperate` would ask for the bundle again.
  const bool openPending =
      m_AssetBundleRequest && !(m_AssetBundleRequest->IsDone() && !m_AssetBundleRequest->GetBundle());
  return !m_AssetBundle && !m_WWW && !m_cWWW && m_bgId == 0 && !m_LoadAssetRequest && !openPending;
}

bool LoadedAssetBundle::MissOperate() {
  HOOK(MissOperate);
  return m_ReferencedCount > 0 && IsIdle();
}

bool LoadedAssetBundle::LoadAsset(const Ref<LoadConfig>& config) {
  HOOK(LoadAsset, config);
  const std::optional<std::string> name = AssetName();
  // `SINGLE` followed by `ALL` replaces the load, and the answer then depends on the new one;
  // `ALL` followed by `SINGLE` keeps the load it has.
  const bool tooNarrow =
      m_LoadAssetRequest && loadAssetKind == LoadConfig::SINGLE && config->loadType == LoadConfig::ALL;
  if (m_AssetBundle && (!m_LoadAssetRequest || tooNarrow) && name && !name->empty()) {
    m_LoadAssetRequest = config->Load(m_AssetBundle, *name);
    loadAssetKind = config->loadType;
  }
  if (!name || name->empty()) return false;
  return m_LoadAssetRequest && m_LoadAssetRequest->IsDone();
}

bool LoadedAssetBundle::IsMem() {
  HOOK(IsMem);
  return static_cast<bool>(m_AssetBundle);
}

bool LoadedAssetBundle::IsResValid() {
  HOOK(IsResValid);
  return m_AssetBundle || m_AssetBundleRequest;
}

bool LoadedAssetBundle::IsDispose() {
  HOOK(IsDispose);
  return m_ReferencedCount == 0;
}

void LoadedAssetBundle::ClearLoadState() {
  HOOK(ClearLoadState);
  // The reader may still be filling an unfinished request; it keeps its own reference, so the record only lets go.
  if (m_WWW && m_WWW->GetIsDone()) m_WWW->Dispose();
  m_WWW = nullptr;
  // Unlike the reader's request above, the web fetch is disposed even while it runs.
  if (m_cWWW) m_cWWW->Dispose();
  m_cWWW = nullptr;
  // An unfinished open request stays, which keeps `IsIdle` false and so prevents a second request
  // for the same bundle.
  if (m_AssetBundleRequest && m_AssetBundleRequest->IsDone()) m_AssetBundleRequest = nullptr;
}

void LoadedAssetBundle::Dispose() {
  HOOK(Dispose);
  if (m_AssetBundle) {
    m_AssetBundle->Unload(true);
    m_AssetBundle = nullptr;
    // The request could still hand out the unloaded bundle through `GetBundle`, so it goes as
    // well.
    m_AssetBundleRequest = nullptr;
    AssetBundleManager::S().abBundleDic.erase(m_cachedAssetBundle.name);
  } else if (m_AssetBundleRequest && !m_AssetBundleRequest->IsDone()) {
    LogError("Dispose find m_AssetBundleRequest un finish: " + m_cachedAssetBundle.name);
  }
  ClearLoadState();
  m_ReferencedCount = 0;
  m_bgId = 0;
  m_LoadAssetRequest = nullptr;
  m_WWW = nullptr;
  // Back to null, so that `AssetName` reads the names afresh if the record gets a bundle again.
  m_AssetName.reset();
}

bool AssetBundleLoadOperation::MoveNext() {
  HOOK(MoveNext);
  return !IsDone();
}

Any AssetBundleLoadOperation::Current() {
  HOOK(Current);
  return Any();
}

void AssetBundleLoadOperation::Reset() { HOOK(Reset); }

float AssetBundleLoadOperation::progress() {
  HOOK(progress);
  return 0.0f;
}

AssetBundleLoadLevelOperation::AssetBundleLoadLevelOperation(const std::string& assetbundleName,
                                                             const std::string& levelName, bool isAdditive)
    : m_AssetBundleName(assetbundleName), m_LevelName(levelName), m_IsAdditive(isAdditive) {}

bool AssetBundleLoadLevelOperation::Update() {
  HOOK(Update);
  if (m_Request) return false;
  const Ref<LoadedAssetBundle> bundle =
      AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError, true);
  // The lookup is also handed `m_DownloadingError`, which `IsDone` reads to end the wait when the
  // bundle fails.
  if (!bundle) return true;
  if (m_LevelName.empty()) {
    const List<std::string> scenes = bundle->m_AssetBundle->ScenePaths();
    // The scene is requested by bare name: a path such as "Levels/Town.scene" gives "Town".
    if (scenes.Count() > 0) m_LevelName = std::string(FileNameWithoutExtension(scenes[0]));
  }
  m_Request = Engine::SceneLoader::LoadSceneAsync(m_LevelName, m_IsAdditive);
  return false;
}

bool AssetBundleLoadLevelOperation::IsDone() {
  HOOK(IsDone);
  if (m_Request) return m_Request->IsDone();
  // An error ends the wait with `m_Request` still null, so a caller has to look at
  // `m_DownloadingError` to tell a failure from a loaded scene.
  if (m_DownloadingError) {
    LogError(*m_DownloadingError);
    return true;
  }
  return false;
}

float AssetBundleLoadLevelOperation::progress() {
  HOOK(progress);
  return m_Request ? m_Request->Progress() : 0.0f;
}

bool AssetBundleLoadLevelSimulationOperation::Update() {
  HOOK(Update);
  return false;
}

bool AssetBundleLoadLevelSimulationOperation::IsDone() {
  HOOK(IsDone);
  return true;
}

float AssetBundleLoadLevelSimulationOperation::progress() {
  HOOK(progress);
  return 1.0f;
}

}  // namespace Orrin::Base
