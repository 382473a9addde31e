#pragma once
// CachedSceneObjectPool: per cache type (a free-form text such as "character"), a bounded list of released instances
// that are handed out again at once, in front of the asset pools. A miss is an ordinary asset-pool request; an
// instance pushed out of the cache goes back to its asset pool. Reached through SceneObjectPool's
// `GetAsyncWithCache`, `ReleaseWithCache` and `ClearAllCachePool`. Main thread only.

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/scene_object_pool.h"
#include "core/reflect.h"

namespace Orrin::Base {

/// One instance a cache knows.
class SceneObjectInfo : public Object {
  ORRIN_CLASS(SceneObjectInfo, Object);

 public:
  int32_t refrence = 0;
  /// Real time since start-up when it was obtained.
  float time = 0.0f;
  std::string assetbundleName;
  std::optional<std::string> assetName;
  Ref<Engine::EngineObject> sceneObject;
  std::string orgObjName;
};

class CachedSceneObjectPool : public Object {
  ORRIN_CLASS(CachedSceneObjectPool, Object);

 public:
  static constexpr int32_t defaultCachedCount = 20;
  static inline std::string Cached_Type_Character = "character";
  /// The cap of every cache type.
  static inline int32_t AllMaxCachedCount = 60;

  /// The configured cap of one cache type.
  class CachedTypeInfo : public Object {
    ORRIN_CLASS(CachedTypeInfo, Object);

   public:
    CachedTypeInfo(std::string cacheType, int32_t maxCachedCount);
    std::string cacheType;
    int32_t maxCachedCount = 0;
  };

  /// The cache of one cache type: instances in use, and cached ones, most recently released first.
  class CachedInfo : public Object {
    ORRIN_CLASS(CachedInfo, Object);

   public:
    explicit CachedInfo(int32_t maxCachedCount);

    void GetAsyncWithCache(const std::string& assetBundleName, const std::optional<std::string>& assetName,
                           ObjectCallback callback, bool autoRelease);
    /// True when the instance was taken into the cache.
    bool Release(const Ref<Engine::EngineObject>& instance);
    /// Sends every cached instance back to its asset pool.
    void ClearCache();

    int32_t maxCachedCount = 0;

   private:
    std::unordered_map<Ref<Engine::EngineObject>, Ref<SceneObjectInfo>> usedObj;
    std::list<Ref<SceneObjectInfo>> unusedObj;
  };

  /// Enters the configured caps and makes the inactive root "CachedSceneObjectPool".
  static void Initialize();
  /// A cached instance of the asset at once, else an asset-pool request.
  void GetAsyncWithCache(const std::string& cacheType, const std::string& assetBundleName,
                         const std::optional<std::string>& assetName, ObjectCallback callback, bool autoRelease);
  void Release(const std::string& cacheType, const Ref<Engine::EngineObject>& instance);
  void Clear();
  /// Sets the cap of every cache type and lowers the configured ones to it; caches made already keep theirs.
  static void ResetAllMaxCachedCount(int32_t count);

 private:
  std::unordered_map<std::string, Ref<CachedInfo>> cachedPool;
};

}  // namespace Orrin::Base
