/*
 * Passes the script host's requests on to the asset loader, bundle manager, download cache,
 * scene-object pools and key store, mostly one call for one call. What it adds is conversion at
 * the border, where the loader's untyped results become typed objects and lists. The one piece of
 * state held here is a copy of the last installed decryptor, kept under a lock so that it can be
 * read back.
 */
#include "script/host_links.h"

#include <mutex>
#include <utility>

#include "base/res_key.h"
#include "base/scene_object_pool.h"
#include "core/map.h"
#include "engine/scene/engine_object.h"
#include "resources/asset_bundle_manager.h"
#include "resources/asset_loader.h"
#include "resources/bg_download_file_mgr.h"
#include "resources/encrypt_resource.h"

namespace Orrin::Script::Links {

bool LoaderIsReady() { return Base::AssetLoader::IsReady(); }

void LoadAllAssets(const std::string& bundle,
                   std::function<void(std::optional<List<Ref<Engine::EngineObject>>>)> done) {
  Base::AssetLoader::LoadAssetBundleLoadAllAssetsAsync(bundle, [done = std::move(done)](Any assets) {
    // A null result becomes an empty optional, which keeps a failed load distinct from a bundle
    // with an empty asset list.
    if (assets.IsNull()) return done(std::nullopt);
    done(assets.As<List<Ref<Engine::EngineObject>>>());
  });
}

void LoadAsset(const std::string& bundle, const std::string& asset,
               std::function<void(Ref<Engine::EngineObject>)> done) {
  Base::AssetLoader::LoadAssetAsync(
      bundle, asset, [done = std::move(done)](Any loaded) { done(Cast<Engine::EngineObject>(loaded.AsObject())); });
}

void LoadLevel(const std::string& bundle, const std::string& level, bool isAdditive, std::function<void()> done) {
  Base::AssetLoader::LoadLevelAsync(bundle, level, isAdditive, [done = std::move(done)] { done(); });
}

void UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects) {
  Base::AssetBundleManager::UnloadAssetBundle(bundle, unloadAllLoadedObjects);
}

void TrackEvent(const std::string& name, int32_t logBegin) {
  Base::AssetBundleManager::TrackEvent(name, Map<std::string, Any>{{"log_begin", Any(logBegin)}},
                                       Base::JsonModule::FullJson);
}

namespace {

/// The decryptor installed last from here; the reader keeps its own copy.
struct Installed {
  std::mutex lock;
  Decryptor decryptor;
};

Installed& Last() {
  // Built on first use, with initialisation that the language makes thread-safe, so it does not
  // depend on the order in which other statics are set up.
  static Installed installed;
  return installed;
}

}  // namespace

void InstallDecryptor(Decryptor decryptor) {
  {
    // The inner block releases the lock before the reader is called. The copy must be stored
    // first, because the argument is moved from below.
    std::lock_guard hold(Last().lock);
    Last().decryptor = decryptor;
  }
  Base::EncryptResourceWorker::SetDecryptor(
      [decryptor = std::move(decryptor)](Bytes content, std::string name) { return decryptor(content, name); });
}

Decryptor InstalledDecryptor() {
  // The copy is made under the lock, and the caller can then run it without holding that lock.
  std::lock_guard hold(Last().lock);
  return Last().decryptor;
}

std::string NewCachingPath(const std::string& bundle) {
  // Sets up the cache's catalogue when there is none yet, before the path is asked for.
  if (!Base::AssetBundleManager::hashCaching) Base::AssetBundleManager::InitHashCachingCheck();
  return Base::BgDownloadFileMgr::GetCurNewCachingDataPath(bundle);
}

bool IsLocalFile(const std::string& bundle) { return Base::AssetBundleManager::IsLocalFile(bundle); }

uint32_t CatalogueCrc(const std::string& bundle, bool packaged) {
  const Ref<Base::hashCheck> rows =
      packaged ? Base::AssetBundleManager::hashStreamingAssets : Base::AssetBundleManager::hashCaching;
  // An absent catalogue gives 0 too, just like a missing row. Unlike `NewCachingPath`, this does
  // not set up the cache's catalogue.
  return rows ? static_cast<uint32_t>(rows->GetEngineCrc(bundle)) : 0;
}

void InitializePools() { Base::SceneObjectPool::Initialize(); }

void DestroyPools() { Base::SceneObjectPool::Destroy(); }

void InstallTraceBack(Callback<std::string()> traceBack) { Base::SceneObjectPool::SetPrintTraceBack(traceBack); }

Callback<std::string()> InstalledTraceBack() { return Base::SceneObjectPool::GetPrintTraceBack(); }

void PrintError(const std::string& text) { Base::SceneObjectPool::PrintError(text); }

void PrintWarning(const std::string& text) { Base::SceneObjectPool::PrintWarning(text); }

void PrintLog(const std::string& text) { Base::SceneObjectPool::PrintLog(text); }

int32_t BundleStride() {
  Ref<Common::ResKey> keys = Common::ResKey::GetInstance();
  // Without a key store the stride is 0.
  return keys ? keys->GetInt("worker") : 0;
}

// Works in place on the caller's bytes.
void Unscramble(Bytes& content, int32_t length, int32_t stride) { Common::ResKey::CalContent(content, length, stride); }

}  // namespace Orrin::Script::Links
