/*
 * Keeps released instances per cache type and hands them out again before SceneObjectPool is
 * asked. A request moves a match from the unused list to the used map; a miss goes to
 * SceneObjectPool, and the instance is recorded when its callback arrives. Release moves it to the
 * front of the unused list and evicts from the back beyond the cap. Initialize has to run before
 * the first request of a type, or that type's configured cap is not found and the default applies.
 */
#include "base/cached_scene_object_pool.h"

#include <algorithm>
#include <map>

#include "core/registry.h"
#include "engine/scene/time.h"

namespace Orrin::Base {

namespace {

constexpr char kRootName[] = "CachedSceneObjectPool";
constexpr int32_t kCharacterCap = 40;

struct CacheState {
  std::map<std::string, Ref<CachedSceneObjectPool::CachedTypeInfo>> cachedTypeMap;
  std::vector<Ref<CachedSceneObjectPool::CachedTypeInfo>> cachedTypeInfo{
      New<CachedSceneObjectPool::CachedTypeInfo>(CachedSceneObjectPool::Cached_Type_Character, kCharacterCap)};
  Ref<Engine::SceneObject> rootTransform;
};

// Built on the first call instead of at program start, because its initialiser copies
// Cached_Type_Character, a static string that must exist by then.
CacheState& State() {
  static CacheState state;
  return state;
}

// Gives an empty text for a null reference or an object that is no SceneObject, so error messages
// can use it without a check.
std::string NameOf(const Ref<Engine::EngineObject>& object) {
  if (const auto node = Cast<Engine::SceneObject>(object.Get() ? Ref<Engine::EngineObject>(object.Get()) : nullptr))
    return node->Name();
  return "";
}

}  // namespace

CachedSceneObjectPool::CachedTypeInfo::CachedTypeInfo(std::string cacheType, int32_t maxCachedCount)
    : cacheType(std::move(cacheType)), maxCachedCount(maxCachedCount) {}

CachedSceneObjectPool::CachedInfo::CachedInfo(int32_t maxCachedCount) : maxCachedCount(maxCachedCount) {}

void CachedSceneObjectPool::Initialize() {
  HOOK_STATIC(Initialize);
  CacheState& state = State();
  state.cachedTypeMap.clear();
  for (const auto& info : state.cachedTypeInfo) state.cachedTypeMap[info->cacheType] = info;
  state.rootTransform = New<Engine::SceneObject>(kRootName);
  state.rootTransform->KeepAlive();
  state.rootTransform->SetActive(false);
}

void CachedSceneObjectPool::GetAsyncWithCache(const std::string& cacheType, const std::string& assetBundleName,
                                              const std::optional<std::string>& assetName, ObjectCallback callback,
                                              bool autoRelease) {
  HOOK(GetAsyncWithCache, cacheType, assetBundleName, assetName, callback, autoRelease);
  // The lookup inserts an empty reference for a new type, which the block below fills.
  Ref<CachedInfo>& cache = cachedPool[cacheType];
  if (!cache) {
    const auto& types = State().cachedTypeMap;
    const auto configured = types.find(cacheType);
    const int32_t cap = configured != types.end() ? configured->second->maxCachedCount : defaultCachedCount;
    // The cap is fixed when the cache is made: "character" gets min(40, 60) = 40 and an unlisted
    // type min(20, 60) = 20, as long as the caps have not been reset.
    cache = New<CachedInfo>(std::min(cap, AllMaxCachedCount));
  }
  cache->GetAsyncWithCache(assetBundleName, assetName, std::move(callback), autoRelease);
}

void CachedSceneObjectPool::CachedInfo::GetAsyncWithCache(const std::string& assetBundleName,
                                                          const std::optional<std::string>& assetName,
                                                          ObjectCallback callback, bool autoRelease) {
  HOOK(GetAsyncWithCache, assetBundleName, assetName, callback, autoRelease);
  // The last match from the front is the least recently released; instances destroyed meanwhile are dropped.
  auto hit = unusedObj.end();
  // The walk goes on after a match so that it also drops later destroyed entries. Erasing from a
  // std::list leaves other iterators valid, so `hit` can still be used afterwards.
  for (auto entry = unusedObj.begin(); entry != unusedObj.end();) {
    if (!(*entry)->sceneObject) {
      entry = unusedObj.erase(entry);
      continue;
    }
    if ((*entry)->assetbundleName == assetBundleName && (*entry)->assetName == assetName) hit = entry;
    ++entry;
  }
  if (hit != unusedObj.end()) {
    Ref<SceneObjectInfo> info = *hit;
    unusedObj.erase(hit);
    // The move to usedObj is finished before the callback runs, so the callback may release the
    // instance or ask for another.
    usedObj[info->sceneObject] = info;
    callback(info->sceneObject);
    return;
  }
  // The callback may arrive later; this reference keeps the cache alive until then.
  Ref<CachedInfo> self(this);
  SceneObjectPool::GetAsync(
      assetBundleName, assetName,
      [self, assetBundleName, assetName, callback](Ref<Engine::EngineObject> instance) {
        // A failed request records nothing, but the caller still gets its callback, with the null
        // instance.
        if (instance) {
          auto info = New<SceneObjectInfo>();
          info->time = Engine::Time::Real();
          info->assetbundleName = assetBundleName;
          info->assetName = assetName;
          info->sceneObject = instance;
          info->orgObjName = NameOf(instance);
          self->usedObj[instance] = info;
        }
        callback(instance);
      },
      autoRelease);
}

void CachedSceneObjectPool::Release(const std::string& cacheType, const Ref<Engine::EngineObject>& instance) {
  HOOK(Release, cacheType, instance);
  const auto found = cachedPool.find(cacheType);
  if (found == cachedPool.end()) return;
  const Ref<CachedInfo> cache = found->second;
  // Only an instance that stayed in the cache is moved under the root; one passed on to
  // SceneObjectPool is left where that pool put it.
  if (!cache->Release(instance)) return;
  if (const auto node = Cast<Engine::SceneObject>(instance)) {
    if (const Ref<Engine::SceneObject> root = State().rootTransform) node->SetParent(root, true);
  }
}

bool CachedSceneObjectPool::CachedInfo::Release(const Ref<Engine::EngineObject>& instance) {
  HOOK(Release, instance);
  const auto used = usedObj.find(instance);
  if (used == usedObj.end()) {
    if (instance) {
      SceneObjectPool::PrintError(
          "CachedSceneObjectPool释放异常," + NameOf(instance) +
          "未能找到在正在使用的对象，可能被多次释放,对象存在，直接调用SceneObjectPool.Release(obj)");
      // A cached instance released again must leave the cache first, or two callers would get it.
      std::erase_if(unusedObj, [&](const Ref<SceneObjectInfo>& info) { return info->sceneObject == instance; });
      SceneObjectPool::Release(instance);
    } else {
      SceneObjectPool::PrintError("CachedSceneObjectPool释放异常," + NameOf(instance) +
                                  "未能找到在正在使用的对象，可能被多次释放");
    }
    return false;
  }
  Ref<SceneObjectInfo> info = used->second;
  usedObj.erase(used);
  unusedObj.push_front(std::move(info));
  // With a cap of 2 and B, A in the list, releasing C makes it C, B, A and evicts A. A negative
  // cap counts as 0; without the max the loop would go on with an empty list.
  while (static_cast<int32_t>(unusedObj.size()) > std::max(maxCachedCount, 0)) {
    Ref<SceneObjectInfo> oldest = std::move(unusedObj.back());
    unusedObj.pop_back();
    SceneObjectPool::Release(oldest->sceneObject);
  }
  // Eviction takes from the back, so the instance is still cached unless a cap of 0 sent it on to its asset pool,
  // which has placed it under its own root.
  return !unusedObj.empty();
}

void CachedSceneObjectPool::Clear() {
  HOOK(Clear);
  for (const auto& [type, cache] : cachedPool) cache->ClearCache();
}

void CachedSceneObjectPool::CachedInfo::ClearCache() {
  HOOK(ClearCache);
  // Instances in use stay in usedObj and can still be released into this cache later.
  for (const Ref<SceneObjectInfo>& info : unusedObj) SceneObjectPool::Release(info->sceneObject);
  unusedObj.clear();
}

void CachedSceneObjectPool::ResetAllMaxCachedCount(int32_t count) {
  HOOK_STATIC(ResetAllMaxCachedCount, count);
  AllMaxCachedCount = count;
  // Configured caps only go down: after a count of 10 the "character" cap is 10, and a later count
  // of 60 leaves it there.
  for (const auto& info : State().cachedTypeInfo) info->maxCachedCount = std::min(count, info->maxCachedCount);
}

}  // namespace Orrin::Base
