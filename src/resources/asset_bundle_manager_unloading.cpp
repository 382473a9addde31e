// The bundle manager's unloading: a released bundle stays open on the unload list, and only when available memory
// runs short does a pass unload a share of the list, latest releases first and never a bundle that another one
// still lists as a dependency.

#include <algorithm>

#include "base/scene_object_pool.h"
#include "base/utility_tool.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager_state.h"

namespace Orrin::Base {

namespace {

// Seconds of real time that must have passed, strictly more than this, before memory is looked at
// again.
constexpr float kMemoryCheckSeconds = 2.0f;
constexpr int32_t kKilobytesPerMegabyte = 1024;

// A missing entry and an empty list both mean that there is no owner. An owner counts for as long
// as it stands in the list, whatever its own reference count is.
bool HasOwners(AssetBundleManager::State& state, const std::string& name) {
  const auto owners = state.m_DependencyToOwnerDic.find(name);
  return owners != state.m_DependencyToOwnerDic.end() && !owners->second.empty();
}

}  // namespace

// Gives back one reference of the bundle and one of each recorded dependency. Nothing is closed
// here: a record whose count reaches zero at most joins the unload list.
void AssetBundleManager::UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  HOOK_STATIC(UnloadAssetBundle, assetBundleName, unloadAllLoadedObjects);
  if (assetBundleName.empty()) {
    SceneObjectPool::PrintError("UnloadAssetBundle null assetBundleName");
    return;
  }
  // The same variant the request chose, or the references would go to another record.
  const std::string name = RemapVariantName(assetBundleName);
  // A bundle without recorded dependencies gives a null list, which UnloadDependencies ignores.
  const auto* recorded = RecordedDependencies(S(), name);
  const List<std::string> dependencies = recorded ? List<std::string>(*recorded) : List<std::string>(nullptr);
  UnloadAssetBundleInternal(name, unloadAllLoadedObjects, true);
  UnloadDependencies(dependencies, unloadAllLoadedObjects);
}

void AssetBundleManager::UnloadDependencies(const List<std::string>& dependencies, bool unloadAllLoadedObjects) {
  HOOK_STATIC(UnloadDependencies, dependencies, unloadAllLoadedObjects);
  if (!dependencies) return;
  for (const std::string& dependency : dependencies)
    UnloadAssetBundleInternal(dependency, unloadAllLoadedObjects, false);
}

// Counts one reference down; a name without a record is ignored. isMajor tells the bundle that was
// asked for from a dependency released along with it.
void AssetBundleManager::UnloadAssetBundleInternal(const std::string& assetBundleName, bool unloadAllLoadedObjects,
                                                   bool isMajor) {
  HOOK_STATIC(UnloadAssetBundleInternal, assetBundleName, unloadAllLoadedObjects, isMajor);
  const Ref<LoadedAssetBundle> la = GetLoadState(assetBundleName);
  if (!la) return;
  la->m_ReferencedCount -= 1;
  // One release too many takes the count from 0 to -1; it is reported, set back to 0, and the
  // record may then be listed a second time, which the trim later undoes.
  if (la->m_ReferencedCount < 0) {
    SceneObjectPool::PrintError("Error-m_ReferencedCount:" + assetBundleName);
    la->m_ReferencedCount = 0;
  }
  if (la->m_ReferencedCount > 0) return;
  // With MAJOR_UNLOAD_TYPE a dependency is not listed, because the pass reaches it through the
  // recorded dependencies of its owner. Adding at the front gives the order in which the pass
  // walks.
  if (!MAJOR_UNLOAD_TYPE || isMajor) S().m_BundleToUnLoad.push_front(la);
}

void AssetBundleManager::CheckRemoveBundle() {
  HOOK(CheckRemoveBundle);
  const float now = Engine::Time::Real();
  if (now - lastTime <= kMemoryCheckSeconds) return;
  // Set before the empty test, so a check that finds nothing to do also uses up the interval.
  lastTime = now;
  State& state = S();
  if (state.m_BundleToUnLoad.empty()) return;
  if (GetAvailMemory() < MEM_UNLOAD_SIZE) UnloadAllUnusedBundle(DEFAULT_UNLOAD_PERCENT);
  if (static_cast<int32_t>(state.m_BundleToUnLoad.size()) > TRIM_UNLOAD_COUNT) TrimBundleToUnLoad();
}

// Available memory in whole megabytes, rounded down: 2097152 kilobytes give 2048. A failed reading
// gives 0, which CheckRemoveBundle compares like a real amount.
int64_t AssetBundleManager::GetAvailMemory() {
  HOOK_STATIC(GetAvailMemory);
  if (!meminfo::getMemInfoAndroid()) return 0;
  return meminfo::minf.memavailable / kKilobytesPerMegabyte;
}

// Without MAJOR_UNLOAD_TYPE each unreferenced record on the list goes and `percent` plays no part.
// Otherwise the list is walked from the latest release until the share is reached.
void AssetBundleManager::UnloadAllUnusedBundle(int32_t percent) {
  HOOK_STATIC(UnloadAllUnusedBundle, percent);
  State& state = S();
  auto& list = state.m_BundleToUnLoad;
  if (!MAJOR_UNLOAD_TYPE) {
    // Walks a copy whose references keep each record alive after it has been erased from the
    // table.
    for (const Ref<LoadedAssetBundle>& la : std::vector(list.begin(), list.end())) {
      const std::string name = la->m_cachedAssetBundle.name;
      if (la->m_ReferencedCount > 0 || name.empty()) continue;
      state.m_LoadedAssetBundles.erase(name);
      state.inMemAssetDic.erase(name);
      la->Dispose();
      TriggerUnLoaded(name);
    }
    // Records in use again are dropped as well; they are listed anew when their count next reaches
    // zero.
    list.clear();
    return;
  }
  const size_t total = list.size();
  state.secondUnloadSet.clear();
  // A list shorter than MEM_UNLOAD_COUNT is left as it is, however little memory there is.
  if (total < static_cast<size_t>(MEM_UNLOAD_COUNT)) return;
  size_t walked = 0;
  for (auto node = list.begin(); node != list.end() && walked < total; ++walked) {
    // Stops once more than `percent` per cent of the starting entries have left the list.
    const double left = static_cast<double>(total - list.size()) / static_cast<double>(total);
    // With 10 entries and 30 per cent, three gone make 0.3, which is not yet more, so a fourth
    // leaves before the stop. Entries dropped without an unload count too.
    if (static_cast<double>(percent) / 100.0 < left) break;
    const Ref<LoadedAssetBundle> la = *node;
    const std::string name = la->m_cachedAssetBundle.name;
    // Stale entries: the record is in use again, has no name, or fails IsResValid. They leave the
    // list without an unload.
    if (la->m_ReferencedCount >= 1 || name.empty() || !la->IsResValid()) {
      node = list.erase(node);
      continue;
    }
    if (HasOwners(state, name)) {
      ++node;
      continue;
    }
    UnloadOneBundle(la);
    node = list.erase(node);
    // Dependencies are not on the list in this mode, so they must go here with their owner, judged
    // by their reference count. Their other owners are noted for a second look.
    if (const auto* dependencies = RecordedDependencies(state, name)) {
      for (const std::string& dependency : *dependencies) {
        const Ref<LoadedAssetBundle> record = GetLoadState(dependency);
        if (!record || record->m_ReferencedCount > 0) continue;
        UnloadOneBundle(record);
        AddNextUnloadOp(dependency);
      }
    }
  }
  // Runs after the walk, so no list position is held meanwhile. An owner unloaded here is not
  // taken off the list by this step.
  for (const std::string& owner : std::vector(state.secondUnloadSet.begin(), state.secondUnloadSet.end())) {
    UnloadMainBundle(GetLoadState(owner));
  }
  LogInfo(Format("Major1,{0},{1} {2}", total - list.size(), walked, state.secondUnloadSet.size()));
  TrimBundleToUnLoad();
}

// Leaves one entry per name and sets the size at which CheckRemoveBundle trims next. With the
// latest release first, A, B, A becomes B, A.
void AssetBundleManager::TrimBundleToUnLoad() {
  HOOK_STATIC(TrimBundleToUnLoad);
  auto& list = S().m_BundleToUnLoad;
  const size_t before = list.size();
  auto& markContainDic = S().markContainDic;
  markContainDic.clear();
  // From the oldest release on, so that each bundle keeps its oldest entry.
  for (auto node = list.end(); node != list.begin();) {
    --node;
    if (markContainDic.insert((*node)->m_cachedAssetBundle.name).second) continue;
    // erase returns the entry behind the removed one, so the next step back lands on the one in
    // front of it and none is skipped.
    node = list.erase(node);
  }
  // The limit follows the size that is left but never starts from less than the minimum: with a
  // minimum of 20, a scale of 1.5 and 30 entries left it would be 45.
  TRIM_UNLOAD_COUNT = static_cast<int32_t>(
      static_cast<float>(std::max(static_cast<int32_t>(list.size()), TRIM_UNLOAD_COUNT_MIN)) * TRIM_UNLOAD_COUNT_SCALE);
  LogInfo(Format("TrimBundleToUnLoad-total:{0} deal:{1} now:{2} TRIM_UNLOAD_COUNT:{3}", before, before - list.size(),
                 list.size(), TRIM_UNLOAD_COUNT));
}

void AssetBundleManager::UnloadOneBundle(const Ref<LoadedAssetBundle>& bundle) {
  HOOK_STATIC(UnloadOneBundle, bundle);
  // Copied, because the name is still needed after Dispose.
  const std::string name = bundle->m_cachedAssetBundle.name;
  if (name.empty()) return;
  State& state = S();
  state.inMemAssetDic.erase(name);
  state.m_abCallbackDic.erase(name);
  bundle->Dispose();
  TriggerUnLoaded(name);
}

// The second look at an owner, under the same conditions as the walk. It notes no further owners
// itself, so the pass ends after this round.
void AssetBundleManager::UnloadMainBundle(const Ref<LoadedAssetBundle>& bundle) {
  HOOK_STATIC(UnloadMainBundle, bundle);
  if (!bundle || bundle->m_ReferencedCount > 0) return;
  const std::string name = bundle->m_cachedAssetBundle.name;
  State& state = S();
  if (name.empty() || !bundle->IsResValid() || HasOwners(state, name)) return;
  UnloadOneBundle(bundle);
  if (const auto* dependencies = RecordedDependencies(state, name)) {
    for (const std::string& dependency : *dependencies) {
      const Ref<LoadedAssetBundle> record = GetLoadState(dependency);
      if (record && record->m_ReferencedCount <= 0) UnloadOneBundle(record);
    }
  }
}

// The set keeps an owner once, even when several of its dependencies were unloaded.
void AssetBundleManager::AddNextUnloadOp(const std::string& abname) {
  HOOK_STATIC(AddNextUnloadOp, abname);
  State& state = S();
  const auto owners = state.m_DependencyToOwnerDic.find(abname);
  if (owners == state.m_DependencyToOwnerDic.end()) return;
  for (const std::string& owner : owners->second) state.secondUnloadSet.insert(owner);
}

// Latest release first; a name may appear more than once between two trims.
List<std::string> AssetBundleManager::GetUnloadList() {
  List<std::string> names;
  for (const Ref<LoadedAssetBundle>& la : S().m_BundleToUnLoad) names.Add(la->m_cachedAssetBundle.name);
  return names;
}

}  // namespace Orrin::Base
