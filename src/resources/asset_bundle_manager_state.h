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
    records.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    dependencies.reserve(2 * SUGGEST_MAX_ASSETBUNDLE_COUNT);
    owners.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    encryNames.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    cachPaths.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    cachExists.reserve(SUGGEST_MAX_ASSETBUNDLE_COUNT);
    memo.reserve(kMemoCapacity);
  }

  static constexpr size_t kMemoCapacity = 512;
  /// Bytes per read of the download-cache check.
  static constexpr size_t kCrcBlock = 512;

  /// Every bundle record, by name.
  std::unordered_map<std::string, Ref<LoadedAssetBundle>> records;
  /// Every dependency of a bundle as the manifest lists them; filled on its first load, never shrunk.
  std::unordered_map<std::string, std::vector<std::string>> dependencies;
  /// For a dependency: the bundles that list it.
  std::unordered_map<std::string, std::vector<std::string>> owners;
  /// For a bundle with dependencies: which of them are open.
  std::unordered_map<std::string, Ref<CountDictionary<std::string>>> dependencyStates;
  /// Requests waiting for a bundle's asset.
  std::unordered_map<std::string, std::vector<Ref<LoadConfig>>> waiting;
  /// Bundles whose waiting requests the pump examines.
  std::vector<std::string> bundleToCallback;
  /// Callbacks ready to run with their object.
  std::list<Ref<CallBackConfig>> listToCallback;
  /// Records with a load step in flight, newest first; one record may stand in it more than once.
  std::list<Ref<LoadedAssetBundle>> loading;
  /// The loaded asset or asset list per bundle name, or per "bundle|asset".
  std::unordered_map<std::string, Ref<Object>> memo;
  /// The one engine open request per bundle name.
  std::unordered_map<std::string, Ref<Engine::BundleRequest>> openRequests;
  /// Reader errors by the reader request's path.
  std::unordered_map<std::string, std::string> downloadingErrors;
  /// Retries per bundle file name; chooses the mirror.
  std::unordered_map<std::string, int32_t> retries;
  /// Retry deadlines in seconds of real time, by record number.
  std::unordered_map<uint64_t, float> expireTimes;
  std::vector<Ref<AssetBundleLoadOperation>> operations;
  std::unordered_map<std::string, int32_t> sizes;
  List<std::string> listDep;
  List<std::string> variants;
  Ref<Engine::BundleManifest> manifest;
  std::vector<std::string> encryptSets;
  std::unordered_map<std::string, std::string> encryNames;
  std::unordered_map<std::string, std::string> cachPaths;
  std::unordered_map<std::string, bool> cachExists;
  /// Released bundles, latest release first; one record may stand in it more than once.
  std::list<Ref<LoadedAssetBundle>> unload;
  std::unordered_set<std::string> secondUnload;
  Map<std::string, Any> userUniformProperties;
  Weak<Engine::SceneObject> confirmUI;
  Weak<AssetBundleManager> instance;
  /// The download-cache check's read buffer; main thread only.
  Bytes crcBuffer = Bytes::Zeroed(kCrcBlock);

  Mutex destroyLock;
  std::vector<Callback<void()>> onDestroy;
};

/// The record's dependencies as the manifest listed them at its first load; empty when not recorded.
inline const std::vector<std::string>* RecordedDependencies(AssetBundleManager::State& state, const std::string& name) {
  const auto found = state.dependencies.find(name);
  return found == state.dependencies.end() ? nullptr : &found->second;
}

}  // namespace Orrin::Base
