#pragma once
// SceneObjectPool: the one front through which the client gets and returns instances of asset templates instead of
// copying and destroying them, and the log lines that carry the script traceback.
//
// Four services, all static and all on the main thread:
//   - asset pools, one per bundle and asset name: a request loads the template through the asset loader when its
//     pool is made, and its callback runs from the pool component's next frames once the template is loaded (with
//     null when it failed), never inside the request;
//   - the capped cache per cache type (base/cached_scene_object_pool.h);
//   - the battle template pool, keyed by `PoolType` (base/generic_object_pool.h);
//   - stacks of asset templates per bundle, which battle episodes keep once loaded.
// An instance comes back without a parent; the caller places and activates it and returns it with `Release`. Free
// instances wait inactive under the root "Pool".

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/generic_object_pool.h"
#include "base/pool_type.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Base {

class CachedSceneObjectPool;

using ObjectCallback = Callback<void(Ref<Engine::EngineObject>)>;

/// One asset pool: the template of one bundle and asset name, and its free instances.
class HOST_ONLY NO_HOOKS ObjectPool : public Object {
  ORRIN_CLASS(ObjectPool, Object);

 public:
  ObjectPool(std::string bundleName, std::string assetName, bool autoRelease);

  /// Starts loading the template; called once the pool is made, since the loader keeps a reference to it.
  void BeginLoad();

  /// Counts a request.
  void Touch() { ++countActive; }
  void OnResLoaded(const Ref<Engine::EngineObject>& asset);
  /// Calls `callback` with a free or new instance; when that raises, logs it and calls it again with null.
  void Process(const ObjectCallback& callback);
  /// A free instance or a new copy of the template, unparented; null, with a log line, when there is no template.
  Ref<Engine::EngineObject> Get();
  void Release(const Ref<Engine::EngineObject>& instance);
  LoadState GetLoadState() const { return m_LoadState; }
  /// Loaded, but the template has been destroyed since.
  bool IsCorrupted() const;
  bool ClearCorrupted(bool bDestroy);
  /// Destroys the free instances; when none is out (or with `bDestroy`) also forgets the template, gives its bundle
  /// reference back and stops. True when it stopped.
  bool Clear(bool bDestroy);
  void AutoClear();
  void LogDebug();

  const std::string& AssetBundleName() const { return m_AssetBundleName; }
  const std::string& AssetName() const { return m_AssetName; }
  const std::string& GetBundleName() const { return m_AssetBundleName; }

  /// Requests made minus instances released.
  int32_t countActive = 0;
  bool markAutoClear = false;
  bool is_on_ab_state = false;
  Ref<Engine::EngineObject> templateObject;

 private:
  /// Destroys every free instance.
  void DropFree();

  std::vector<Ref<Engine::EngineObject>> m_Stack;
  std::string m_AssetBundleName;
  std::string m_AssetName;
  LoadState m_LoadState = LoadState::NONE;
};

class SceneObjectPool : public Engine::Component {
  ORRIN_CLASS(SceneObjectPool, Component);

 public:
  /// One queued request.
  class HOST_ONLY LoadNode : public Object {
    ORRIN_CLASS(LoadNode, Object);

   public:
    ObjectCallback callback;
    Ref<ObjectPool> pool;
  };

  /// Makes the pool's scene objects: "SceneObjectPool" with this component, and the inactive roots "Pool",
  /// "CachedSceneObjectPool" and "BattleObjectPool", all kept across scene loads. A second call raises.
  static void Initialize();
  /// Destroys the battle template pool and its root.
  static void Destroy();

  /// Queues a request for an instance of the asset; `callback` gets it from a later frame.
  static void GetAsync(const std::string& assetBundleName, const std::optional<std::string>& assetName,
                       ObjectCallback callback, bool autoRelease);
  /// Returns an instance to the pool that made it.
  static void Release(const Ref<Engine::EngineObject>& instance);
  /// Clears every asset pool, forgetting those that stop.
  static void Clear(bool bDestroy);
  /// The bundle of each handed-out instance that has been destroyed.
  static List<std::string> CorruptedObjectPools();
  /// The bundle of the pool that made the instance, or null.
  static std::optional<std::string> GetABNameViaObj(const Ref<Engine::EngineObject>& instance);

  static void GetAsyncWithCache(const std::string& cacheType, const std::string& assetBundleName,
                                const std::optional<std::string>& assetName, ObjectCallback callback, bool autoRelease);
  static void ReleaseWithCache(const std::string& cacheType, const Ref<Engine::EngineObject>& instance);
  static void ClearAllCachePool();

  static Ref<GenericObjectPool::TemplateObjPool> GetTemplatePool();
  /// An instance from the battle template pool, moved under `parent`; null before `Initialize` and after
  /// `Destroy`. In the content tools with nothing playing, a plain copy without a parent.
  static Ref<Engine::SceneObject> GetTemplatePoolSceneObject(const Ref<Engine::SceneObject>& templateObject,
                                                             PoolType type, const Ref<Engine::SceneObject>& parent,
                                                             bool instantiateInWorldSpace);
  /// Back to the battle template pool; destroyed when there is none, and at once in the content tools with nothing
  /// playing.
  static void ReleaseTemplatePoolSceneObject(PoolType type, const Ref<Engine::SceneObject>& instance);

  /// The newest template kept for a bundle, or null.
  static Ref<Engine::SceneObject> GetAssetTemplate(const std::string& assetBundleName);
  static void AddAssetTemplate(const std::string& assetBundleName, const Ref<Engine::SceneObject>& templateObject);
  /// Gives back one reference of each bundle with kept templates, and forgets them all.
  static void ClearAssetTemplate();

  /// Logs `text`, "||" and the traceback at the error level, and returns that line. Safe on any thread.
  static std::string PrintError(const std::string& text);
  static void PrintWarning(const std::string& text);
  static void PrintLog(const std::string& text);
  /// Gives the scripts' current traceback; installed by script start-up, none until then.
  PROPERTY static Callback<std::string()> GetPrintTraceBack();
  PROPERTY static void SetPrintTraceBack(Callback<std::string()> traceBack);

  /// In the editor, reports handed-out pooled instances inside `object`; nothing in the application.
  static void CheckRef(const Ref<Engine::EngineObject>& object);

  /// Script-visible; the host does not read it.
  static inline float m_TimeDelayCheckClear = 2.0f;

  /// How the pools reach the asset loader. It lives above this folder, so they call `AssetLoader.LoadAssetAsync` and
  /// `AssetLoader.UnloadAssetBundle` by name through the class registry, which a script's hook on either also
  /// replaces; a program without the loader (a tool, a test) may give its own pair instead. Loading calls back once
  /// with the asset or null and takes one reference of the bundle; unloading gives one back.
  struct AssetLoading {
    std::function<void(const std::string& bundle, const std::string& asset, ObjectCallback done)> loadAssetAsync;
    std::function<void(const std::string& bundle, bool unloadAllLoadedObjects)> unloadAssetBundle;
  };
  HOST_ONLY NO_HOOK static void SetAssetLoading(AssetLoading loading);

  /// The per-frame run: answers the requests whose pools have loaded, in request order.
  void OnUpdate() override;

  // Hooks of every asset pool.
  HOST_ONLY NO_HOOK static void ActiveObject(const Ref<Engine::EngineObject>& instance);
  HOST_ONLY NO_HOOK static void DeactiveObject(const Ref<Engine::EngineObject>& instance);
  HOST_ONLY NO_HOOK static void OnObjectAdd(const Ref<Engine::EngineObject>& instance, const Ref<ObjectPool>& pool);
  HOST_ONLY NO_HOOK static void OnObjectRemove(const Ref<Engine::EngineObject>& instance, const Ref<ObjectPool>& pool);
  HOST_ONLY NO_HOOK static Ref<LoadNode> GetLoadNode();
  HOST_ONLY NO_HOOK static void ReleaseLoadNode(const Ref<LoadNode>& node);

  /// The inactive root of free asset-pool instances, or null before `Initialize`.
  HOST_ONLY NO_HOOK static Ref<Engine::SceneObject> PoolRoot();
  HOST_ONLY NO_HOOK static void LoadAssetAsync(const std::string& bundle, const std::string& asset,
                                               ObjectCallback done);
  HOST_ONLY NO_HOOK static void UnloadAssetBundle(const std::string& bundle);

 private:
  std::unordered_map<const ObjectPool*, bool> m_dic_unused;
};

}  // namespace Orrin::Base
