#pragma once
// The bundle manager's tables that scripts do not reach, shared by its source files. Main thread only, except the
// teardown actions, which have a lock of their own.

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/safe_dictionary.h"
#include "core/bytes.h"
#include "core/sync.h"
#include "engine/scene/scene_object.h"
#include "resources/asset_bundle_manager.h"

namespace Orrin::Base {

struct AssetBundleManager::State {
  State() {
    m_LoadedAssetBundles.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    m_Dependencies.reserve(2 * SUGGEST_MAX_ASSETBUNDLE_COUNT);
    m_DependencyToOwnerDic.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    EncryNameDic.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    cachPathDic.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    checkCachPathExistDic.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    inMemAssetDic.reserve(kMemoCapacity);
  }

  static constexpr size_t kMemoCapacity = 512;
  /// Bytes per read of the download-cache check.
  static constexpr size_t kCrcBlock = 512;

  /// Every bundle record, by name.
  std::unordered_map<std::string, Ref<LoadedAssetBundle>> m_LoadedAssetBundles;
  /// Every dependency of a bundle as the manifest lists them; filled on its first load, never shrunk.
  std::unordered_map<std::string, std::vector<std::string>> m_Dependencies;
  /// For a dependency: the bundles that list it.
  std::unordered_map<std::string, std::vector<std::string>> m_DependencyToOwnerDic;
  /// For a bundle with dependencies: which of them are open.
  std::unordered_map<std::string, Ref<CountDictionary<std::string>>> m_abDependenciesStateDic;
  /// Requests waiting for a bundle's asset.
  std::unordered_map<std::string, std::vector<Ref<LoadConfig>>> m_abCallbackDic;
  /// Bundles whose waiting requests the pump examines.
  std::vector<std::string> m_BundleToCallback;
  /// Callbacks ready to run with their object.
  std::list<Ref<CallBackConfig>> m_ListToCallback;
  /// Records with a load step in flight, newest first; one record may stand in it more than once.
  std::list<Ref<LoadedAssetBundle>> m_BundleToLoading;
  /// The loaded asset or asset list per bundle name, or per "bundle|asset".
  std::unordered_map<std::string, Ref<Object>> inMemAssetDic;
  /// The one engine open request per bundle name.
  std::unordered_map<std::string, Ref<Engine::BundleRequest>> abBundleDic;
  /// Reader errors by the reader request's path.
  std::unordered_map<std::string, std::string> m_DownloadingErrors;
  /// Retries per bundle file name; chooses the mirror.
  std::unordered_map<std::string, int32_t> cacheRetryTimesDic;
  /// Retry deadlines in seconds of real time, by record number.
  std::unordered_map<uint64_t, float> ExpireTimeDic;
  /// Level loads in flight, advanced by the pump.
  std::vector<Ref<AssetBundleLoadOperation>> m_InProgressOperations;
  /// Remote sizes of a bundle and its dependencies, by bundle name, as first computed.
  std::unordered_map<std::string, int32_t> m_AssetBundleName2Size;
  /// The answer list of the dependency check, reused by every call.
  List<std::string> listDep;
  /// Variant names, preferred first.
  List<std::string> m_Variants;
  Ref<Engine::BundleManifest> m_AssetBundleManifest;
  /// Name endings of the enciphered bundle sets.
  std::vector<std::string> sAssetEncrptSets;
  /// Bundle name to its file name (".zip" for the enciphered sets).
  std::unordered_map<std::string, std::string> EncryNameDic;
  /// Bundle name to its entry in the engine's bundle cache.
  std::unordered_map<std::string, std::string> cachPathDic;
  /// Whether a cache entry existed when first asked, by path.
  std::unordered_map<std::string, bool> checkCachPathExistDic;
  /// Released bundles, latest release first; one record may stand in it more than once.
  std::list<Ref<LoadedAssetBundle>> m_BundleToUnLoad;
  /// Owners to look at again once one of their dependencies has been unloaded.
  std::unordered_set<std::string> secondUnloadSet;
  /// Names already met while trimming the unload list.
  std::unordered_set<std::string> markContainDic;
  /// The properties of the "repeat_load" event when its caller gives none, emptied for each event.
  Map<std::string, Any> _event_param;
  Map<std::string, Any> userUniformProperties;
  /// The confirmation hint's scene object, looked up until found.
  Weak<Engine::SceneObject> mConfirmUI;
  Weak<AssetBundleManager> instance;
  /// The download-cache check's read buffer; main thread only.
  Bytes buff = Bytes::Zeroed(kCrcBlock);

  Mutex destroyLock;
  /// The teardown's actions.
  std::vector<Callback<void()>> OnDestroyAction;
};

/// The record's dependencies as the manifest listed them at its first load; empty when not recorded.
inline const std::vector<std::string>* RecordedDependencies(AssetBundleManager::State& state, const std::string& name) {
  const auto found = state.m_Dependencies.find(name);
  return found == state.m_Dependencies.end() ? nullptr : &found->second;
}

}  // namespace Orrin::Base
