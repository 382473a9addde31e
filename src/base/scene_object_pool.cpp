/*
 * Turns requests for an asset into instances that are copied once and then reused, all through one
 * static state without a lock. A request finds or makes the pool for its bundle and asset name, is
 * counted there and joins a queue; the component's frame update answers it once that pool's load
 * has ended. Each asset instance handed out is mapped to its pool, and the map is how a return
 * finds the way back. `Initialize` has to come first, as it makes both the component that answers
 * requests and the root that parks free instances.
 */
#include "base/scene_object_pool.h"

#include <map>
#include <mutex>

#include "base/cached_scene_object_pool.h"
#include "base/utility_tool.h"
#include "core/format.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/scene/runtime.h"

namespace Orrin::Base {

namespace {

constexpr char kPoolRootName[] = "Pool";
constexpr char kPoolObjectName[] = "SceneObjectPool";
constexpr char kBattleRootName[] = "BattleObjectPool";
// Looked for anywhere in the bundle name, not just at its start: "scene/art/tree" matches too.
constexpr char kAutoClearBundles[] = "art/";
constexpr char kInitTwice[] = "SceneObjectPool Init multiply times!";
// Has to equal the name the loader class is registered under, or a load without an installed pair
// raises.
constexpr char kAssetLoaderClass[] = "Orrin.Base.AssetLoader";

const char* StateName(LoadState state) {
  switch (state) {
    case LoadState::NONE: return "NONE";
    case LoadState::LOADING: return "LOADING";
    case LoadState::LOADED: return "LOADED";
    case LoadState::LOADFAILED: return "LOADFAILED";
    case LoadState::STOP: return "STOP";
  }
  return "";
}

std::string NameOf(const Ref<Engine::EngineObject>& object) {
  if (const auto node = Cast<Engine::SceneObject>(object)) return node->Name();
  return object.Get() ? ClassOf(*object).name : "";
}

/// Everything the static front keeps, made on first use.
struct PoolState {
  Ref<Engine::SceneObject> poolRoot;
  std::map<std::string, std::map<std::string, Ref<ObjectPool>>> pools;
  // Holds an instance only while it is out: `Get` adds it and `Release` erases it. One destroyed
  // while out keeps its entry, which is what `CorruptedObjectPools` looks for.
  std::unordered_map<Ref<Engine::EngineObject>, Ref<ObjectPool>> object2Pools;
  std::vector<Ref<SceneObjectPool::LoadNode>> loadNodes;  // a request that was answered leaves an empty slot
  std::vector<Ref<SceneObjectPool::LoadNode>> loadNodesInactive;
  Ref<CachedSceneObjectPool> cachedPool = New<CachedSceneObjectPool>();
  Ref<GenericObjectPool::TemplateObjPool> templateObjPool;
  Ref<Engine::SceneObject> battleObjectPool;
  std::map<std::string, std::vector<Ref<Engine::SceneObject>>> assetTemplatePool;
  SceneObjectPool::AssetLoading loading;
};

PoolState& State() {
  static PoolState state;
  return state;
}

// Kept apart from `PoolState` and locked, since log lines may be printed from any thread while the
// pools belong to the main one.
struct TraceBackSlot {
  std::mutex lock;
  Callback<std::string()> function;
};

TraceBackSlot& TraceBack() {
  static TraceBackSlot slot;
  return slot;
}

/// `text`, "||" and the traceback; the function is called outside the lock, since it enters the scripts.
std::string WithTraceBack(const std::string& text) {
  Callback<std::string()> function;
  {
    TraceBackSlot& slot = TraceBack();
    std::lock_guard hold(slot.lock);
    function = slot.function;
  }
  return text + "||" + (function ? function() : std::string());
}

/// Inside the content tools with nothing playing there is no battle to pool for: copies are plain and go at once.
bool ContentToolsIdle() { return Engine::Runtime::IsEditor() && !Engine::Runtime::IsPlaying(); }

/// A new inactive root that survives scene loads.
Ref<Engine::SceneObject> KeptRoot(const char* name, bool active) {
  auto root = New<Engine::SceneObject>(name);
  root->KeepAlive();
  root->SetActive(active);
  return root;
}

}  // namespace

// `autoRelease` counts only when the pool is made: later requests for the same pool do not change
// `markAutoClear`.
ObjectPool::ObjectPool(std::string bundleName, std::string assetName, bool autoRelease)
    : m_AssetBundleName(std::move(bundleName)), m_AssetName(std::move(assetName)) {
  if (!m_AssetBundleName.empty() && autoRelease) {
    markAutoClear = m_AssetBundleName.find(kAutoClearBundles) != std::string::npos;
    LogError("markAutoClear-autoRelease:" + m_AssetBundleName);
  }
}

// Both flags are set before the loader is called because `OnResLoaded` drops an answer that finds
// them unset, and a loader may answer within the call. The captured `self` keeps the pool alive
// until the answer arrives, even if `SceneObjectPool` has forgotten it by then.
void ObjectPool::BeginLoad() {
  m_LoadState = LoadState::LOADING;
  is_on_ab_state = true;
  Ref<ObjectPool> self(this);
  SceneObjectPool::LoadAssetAsync(m_AssetBundleName, m_AssetName,
                                  [self](Ref<Engine::EngineObject> asset) { self->OnResLoaded(asset); });
}

void ObjectPool::OnResLoaded(const Ref<Engine::EngineObject>& asset) {
  // A pool cleared during its load is in STOP with `is_on_ab_state` false, so the late answer is
  // ignored and cannot bring it back to LOADED.
  if (!is_on_ab_state || m_LoadState != LoadState::LOADING) return;
  templateObject = asset ? asset : nullptr;
  m_LoadState = templateObject ? LoadState::LOADED : LoadState::LOADFAILED;
}

// `Get` runs inside the try too, so an exception while copying also ends in the null call. A
// callback that raises after taking an instance runs twice, first with the instance and then with
// null; what the second call raises passes to the caller.
void ObjectPool::Process(const ObjectCallback& callback) {
  try {
    callback(Get());
  } catch (const std::exception& error) {
    LogError("Process error:" + NameOf(templateObject) + " ," + m_AssetBundleName + ", " + error.what());
    callback(nullptr);
  }
}

Ref<Engine::EngineObject> ObjectPool::Get() {
  if (!templateObject) {
    SceneObjectPool::PrintError(
        Format("ObjectPool Get null template-{0}, load state: {1}", m_AssetBundleName, StateName(m_LoadState)));
    return nullptr;
  }
  Ref<Engine::EngineObject> instance;
  // An instance may have been destroyed while it waited; its `Ref` then tests false and the loop
  // goes on to the next. With the stack [A, destroyed B], B is dropped and A is handed out.
  while (!m_Stack.empty() && !instance) {
    instance = std::move(m_Stack.back());
    m_Stack.pop_back();
  }
  if (!instance) {
    const auto source = Cast<Engine::SceneObject>(templateObject);
    if (!source) {
      LogError("Template " + NameOf(templateObject) + " can not cast to type:Engine.SceneObject");
      return nullptr;
    }
    instance = Engine::SceneObject::Copy(source);
  }
  Ref<ObjectPool> self(this);
  SceneObjectPool::OnObjectAdd(instance, self);
  SceneObjectPool::ActiveObject(instance);
  return instance;
}

// Reached through `SceneObjectPool::Release`, which finds the pool in the map. Erasing the entry
// here is what makes a second return of the same instance end there with "object pool not found".
void ObjectPool::Release(const Ref<Engine::EngineObject>& instance) {
  --countActive;
  if (!m_Stack.empty() && m_Stack.back() == instance) {
    SceneObjectPool::PrintError("Internal error. Trying to destroy object that is already released to pool.");
  }
  Ref<ObjectPool> self(this);
  SceneObjectPool::OnObjectRemove(instance, self);
  SceneObjectPool::DeactiveObject(instance);
  m_Stack.push_back(instance);
}

// The raw pointer is tested because a `Ref` to a destroyed object reads as empty; `Get()` tells a
// template that died from one that was never set.
bool ObjectPool::IsCorrupted() const {
  return m_LoadState == LoadState::LOADED && templateObject.Get() && templateObject.Get()->IsDestroyed();
}

// `countActive` stays as it is, since it counts requests still to be returned and not free copies.
void ObjectPool::DropFree() {
  Ref<ObjectPool> self(this);
  while (!m_Stack.empty()) {
    Ref<Engine::EngineObject> instance = std::move(m_Stack.back());
    m_Stack.pop_back();
    SceneObjectPool::OnObjectRemove(instance, self);
    SceneObjectPool::DeactiveObject(instance);
    Engine::EngineObject::Destroy(instance);
  }
}

// Works only on a pool whose template died. With `bDestroy` it ends in STOP, so the next
// `GetAsync` makes a new pool instead of using this one; without it the free instances go but the
// state stays.
bool ObjectPool::ClearCorrupted(bool bDestroy) {
  if (!IsCorrupted()) {
    LogError("缓存池未损坏，用 Clear 方法替代 ClearCorrupted");
    return false;
  }
  DropFree();
  if (!bDestroy) return false;
  templateObject = nullptr;
  is_on_ab_state = false;
  m_LoadState = LoadState::STOP;
  return true;
}

bool ObjectPool::Clear(bool bDestroy) {
  DropFree();
  // The free instances are gone by now in either case. With 3 requests and 2 returns `countActive`
  // is 1: `Clear(false)` ends here and keeps the template, `Clear(true)` goes on to unload.
  if (countActive != 0 && !bDestroy) return false;
  templateObject = nullptr;
  // `is_on_ab_state` stands for the one bundle reference taken by the load; resetting it below
  // keeps a second `Clear` from giving the reference back twice.
  if (is_on_ab_state) {
    SceneObjectPool::UnloadAssetBundle(m_AssetBundleName);
  } else {
    SceneObjectPool::PrintError(Format("Clear_double-{0} : {1}", m_AssetBundleName, StateName(m_LoadState)));
  }
  is_on_ab_state = false;
  m_LoadState = LoadState::STOP;
  return true;
}

void ObjectPool::AutoClear() {
  if (markAutoClear && countActive == 0) Clear(false);
}

void ObjectPool::LogDebug() { LogWarning(Format("Leak:{0}:{1} {2}", m_AssetBundleName, m_Stack.size(), countActive)); }

void SceneObjectPool::SetAssetLoading(AssetLoading loading) { State().loading = std::move(loading); }

namespace {

/// The asset loader's class, found by name once it is linked.
const ClassInfo& AssetLoaderClass(const std::string& bundle) {
  const ClassInfo* loader = Registry::FindClass(kAssetLoaderClass);
  if (!loader) throw StateError("the pools have no asset loader to load \"" + bundle + "\" with");
  return *loader;
}

}  // namespace

void SceneObjectPool::LoadAssetAsync(const std::string& bundle, const std::string& asset, ObjectCallback done) {
  const AssetLoading& loading = State().loading;
  if (loading.loadAssetAsync) {
    loading.loadAssetAsync(bundle, asset, std::move(done));
    return;
  }
  // Reflected calls carry their arguments as `Any`, so the typed callback is wrapped. An answer
  // that is not an object becomes null, which the pool records as a failed load.
  const Callback<void(Any)> answer([done](Any loaded) {
    done(loaded.Kind() == AnyKind::Object ? Cast<Engine::EngineObject>(loaded.AsObject()) : nullptr);
  });
  const Any args[] = {Any(bundle), Any(asset), Any(answer)};
  Reflect::CallStatic(AssetLoaderClass(bundle), "LoadAssetAsync", args);
}

void SceneObjectPool::UnloadAssetBundle(const std::string& bundle) {
  const AssetLoading& loading = State().loading;
  if (loading.unloadAssetBundle) {
    loading.unloadAssetBundle(bundle, false);
    return;
  }
  const Any args[] = {Any(bundle), Any(false)};
  Reflect::CallStatic(AssetLoaderClass(bundle), "UnloadAssetBundle", args);
}

Ref<Engine::SceneObject> SceneObjectPool::PoolRoot() { return State().poolRoot; }

void SceneObjectPool::Initialize() {
  HOOK_STATIC(Initialize);
  PoolState& state = State();
  if (state.poolRoot) {
    PrintError(kInitTwice);
    throw StateError(kInitTwice);
  }
  auto host = New<Engine::SceneObject>(kPoolObjectName);
  host->AddComponent<SceneObjectPool>();
  host->KeepAlive();
  state.poolRoot = KeptRoot(kPoolRootName, false);
  CachedSceneObjectPool::Initialize();
  if (state.templateObjPool) return;
  state.battleObjectPool = KeptRoot(kBattleRootName, false);
  state.templateObjPool = New<GenericObjectPool::TemplateObjPool>(state.battleObjectPool);
}

void SceneObjectPool::Destroy() {
  HOOK_STATIC(Destroy);
  PoolState& state = State();
  // The pool was built on `battleObjectPool`, so it is torn down while that root still exists.
  // Asset pools, the cache and kept templates are left alone.
  if (state.templateObjPool) {
    state.templateObjPool->Destroy();
    state.templateObjPool = nullptr;
  }
  if (state.battleObjectPool) {
    Engine::EngineObject::DestroyNow(state.battleObjectPool);
    state.battleObjectPool = nullptr;
  }
}

void SceneObjectPool::GetAsync(const std::string& assetBundleName, const std::optional<std::string>& assetName,
                               ObjectCallback callback, bool autoRelease) {
  HOOK_STATIC(GetAsync, assetBundleName, assetName, callback, autoRelease);
  if (!callback) throw ArgumentError("SceneObjectPool.GetAsync needs a callback");
  PoolState& state = State();
  const std::string asset = assetName.value_or("");
  auto& assets = state.pools[assetBundleName];
  Ref<ObjectPool>& pool = assets[asset];
  if (!pool || pool->GetLoadState() == LoadState::STOP) {
    pool = New<ObjectPool>(assetBundleName, asset, autoRelease);
    pool->BeginLoad();
  }
  // Counted when asked, not when answered: a pool whose only request still waits has `countActive`
  // 1, so `Clear(false)` does not stop it.
  pool->Touch();
  Ref<LoadNode> node = GetLoadNode();
  node->callback = std::move(callback);
  node->pool = pool;
  state.loadNodes.push_back(std::move(node));
}

void SceneObjectPool::OnUpdate() {
  HOOK(OnUpdate);
  PoolState& state = State();
  m_dic_unused.clear();
  // Callbacks may queue requests: those wait for the next run, and the list may grow, so walk by index.
  const size_t count = state.loadNodes.size();
  // With 3 queued requests and a callback that adds one, `count` stays 3 and index 3 is left for
  // the next frame. Slots are emptied, not erased, so the indexes hold during the walk.
  for (size_t i = 0; i < count; ++i) {
    const Ref<LoadNode> node = state.loadNodes[i];
    if (!node) continue;
    const ObjectCallback callback = node->callback;
    const Ref<ObjectPool> pool = node->pool;
    // The first request on a destroyed template clears the pool and marks it; a second one finds
    // it in STOP, so only the mark tells it from a pool that `Clear` stopped. Both are queued
    // again: the first makes the replacement pool and the second joins it. Clearing again would
    // erase that replacement from the map.
    if (pool->IsCorrupted() || m_dic_unused.contains(pool.Get())) {
      LogError("缓存池损坏 AssetBundleName: " + pool->AssetBundleName() + ", AssetName: " + pool->AssetName());
      if (!m_dic_unused.contains(pool.Get())) {
        pool->ClearCorrupted(true);
        if (auto assets = state.pools.find(pool->AssetBundleName()); assets != state.pools.end())
          assets->second.erase(pool->AssetName());
        m_dic_unused[pool.Get()] = true;
      }
      state.loadNodes[i] = nullptr;
      GetAsync(pool->AssetBundleName(), pool->AssetName(), callback, false);
      continue;
    }
    switch (pool->GetLoadState()) {
      case LoadState::LOADED:
      case LoadState::LOADFAILED:
        // The slot is emptied and the node recycled before the callback runs, so an exception that
        // leaves `Process` cannot get the same request answered twice, and a request made in the
        // callback can reuse the node.
        state.loadNodes[i] = nullptr;
        ReleaseLoadNode(node);
        pool->Process(callback);
        break;
      case LoadState::STOP:
        // The pool was cleared while the request waited; the request is dropped and its callback
        // does not run.
        state.loadNodes[i] = nullptr;
        ReleaseLoadNode(node);
        break;
      // Still loading: the slot stays for the next frame, without holding up later requests whose
      // pools are ready.
      default: break;
    }
  }
  m_dic_unused.clear();
  std::erase(state.loadNodes, nullptr);
}

void SceneObjectPool::Release(const Ref<Engine::EngineObject>& instance) {
  HOOK_STATIC(Release, instance);
  if (!instance) {
    PrintError("Release obj is null! ");
    return;
  }
  PoolState& state = State();
  const auto found = state.object2Pools.find(instance);
  if (found == state.object2Pools.end()) {
    PrintError(Format("object pool not found, object name: {0}! ", NameOf(instance)));
    return;
  }
  // A copy, because `pool->Release` erases the entry `found` points to.
  const Ref<ObjectPool> pool = found->second;
  CheckRef(instance);
  pool->Release(instance);
}

void SceneObjectPool::Clear(bool bDestroy) {
  HOOK_STATIC(Clear, bDestroy);
  PoolState& state = State();
  // Names are gathered first and erased after the walk, since erasing the current entry would
  // break the range loop. A bundle goes only when its last asset pool has stopped.
  std::vector<std::string> emptied;
  for (auto& [bundle, assets] : state.pools) {
    std::vector<std::string> stopped;
    for (auto& [asset, pool] : assets) {
      if (pool->Clear(bDestroy)) stopped.push_back(asset);
    }
    for (const std::string& asset : stopped) assets.erase(asset);
    if (assets.empty()) emptied.push_back(bundle);
  }
  for (const std::string& bundle : emptied) state.pools.erase(bundle);
}

List<std::string> SceneObjectPool::CorruptedObjectPools() {
  HOOK_STATIC(CorruptedObjectPools);
  List<std::string> bundles;
  // An empty key is an instance destroyed while it was out. The list has one item per instance, so
  // a bundle with two such instances appears twice.
  for (const auto& [instance, pool] : State().object2Pools) {
    if (!instance) bundles.Add(pool->AssetBundleName());
  }
  return bundles;
}

std::optional<std::string> SceneObjectPool::GetABNameViaObj(const Ref<Engine::EngineObject>& instance) {
  HOOK_STATIC(GetABNameViaObj, instance);
  if (!instance) {
    PrintError("Release obj is null! ");
    return std::nullopt;
  }
  const auto& pools = State().object2Pools;
  const auto found = pools.find(instance);
  if (found == pools.end()) {
    PrintError(Format("object pool not found, object name: {0}! ", NameOf(instance)));
    return std::nullopt;
  }
  return found->second->AssetBundleName();
}

void SceneObjectPool::GetAsyncWithCache(const std::string& cacheType, const std::string& assetBundleName,
                                        const std::optional<std::string>& assetName, ObjectCallback callback,
                                        bool autoRelease) {
  HOOK_STATIC(GetAsyncWithCache, cacheType, assetBundleName, assetName, callback, autoRelease);
  State().cachedPool->GetAsyncWithCache(cacheType, assetBundleName, assetName, std::move(callback), autoRelease);
}

void SceneObjectPool::ReleaseWithCache(const std::string& cacheType, const Ref<Engine::EngineObject>& instance) {
  HOOK_STATIC(ReleaseWithCache, cacheType, instance);
  State().cachedPool->Release(cacheType, instance);
}

void SceneObjectPool::ClearAllCachePool() {
  HOOK_STATIC(ClearAllCachePool);
  State().cachedPool->Clear();
}

Ref<GenericObjectPool::TemplateObjPool> SceneObjectPool::GetTemplatePool() {
  HOOK_STATIC(GetTemplatePool);
  return State().templateObjPool;
}

Ref<Engine::SceneObject> SceneObjectPool::GetTemplatePoolSceneObject(const Ref<Engine::SceneObject>& templateObject,
                                                                     PoolType type,
                                                                     const Ref<Engine::SceneObject>& parent,
                                                                     bool instantiateInWorldSpace) {
  HOOK_STATIC(GetTemplatePoolSceneObject, templateObject, type, parent, instantiateInWorldSpace);
  if (ContentToolsIdle()) return Engine::SceneObject::Copy(templateObject);
  const Ref<GenericObjectPool::TemplateObjPool> pool = State().templateObjPool;
  if (!pool) return nullptr;
  Ref<Engine::SceneObject> instance = pool->GetElement(templateObject, type, templateObject, nullptr, false);
  if (instance && instance->GetParent() != parent) instance->SetParent(parent, true);
  return instance;
}

void SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType type, const Ref<Engine::SceneObject>& instance) {
  HOOK_STATIC(ReleaseTemplatePoolSceneObject, type, instance);
  if (ContentToolsIdle()) {
    Engine::EngineObject::DestroyNow(instance);
  } else if (const Ref<GenericObjectPool::TemplateObjPool> pool = State().templateObjPool) {
    pool->ReleaseElement(type, instance);
  } else {
    Engine::EngineObject::Destroy(instance);
  }
}

Ref<Engine::SceneObject> SceneObjectPool::GetAssetTemplate(const std::string& assetBundleName) {
  HOOK_STATIC(GetAssetTemplate, assetBundleName);
  const auto& templates = State().assetTemplatePool;
  const auto found = templates.find(assetBundleName);
  // `find` adds no entry for an unknown bundle; an empty one would make `ClearAssetTemplate`
  // unload a bundle nobody added.
  if (found == templates.end() || found->second.empty()) return nullptr;
  return found->second.back();
}

void SceneObjectPool::AddAssetTemplate(const std::string& assetBundleName,
                                       const Ref<Engine::SceneObject>& templateObject) {
  HOOK_STATIC(AddAssetTemplate, assetBundleName, templateObject);
  if (!templateObject) return;
  State().assetTemplatePool[assetBundleName].push_back(templateObject);
}

void SceneObjectPool::ClearAssetTemplate() {
  HOOK_STATIC(ClearAssetTemplate);
  auto& templates = State().assetTemplatePool;
  for (const auto& [bundle, stack] : templates) UnloadAssetBundle(bundle);
  templates.clear();
}

// Walks the descendants of `object` depth first and logs each one that is still mapped to a pool;
// it changes nothing. `object` itself is not tested, since `Release` calls this while its entry is
// still there.
void SceneObjectPool::CheckRef(const Ref<Engine::EngineObject>& object) {
  HOOK_STATIC(CheckRef, object);
  if (!Engine::Runtime::IsEditor()) return;
  if (!object) {
    PrintError("CheckRef:null");
    return;
  }
  const auto node = Cast<Engine::SceneObject>(object);
  if (!node) return;
  const auto& pools = State().object2Pools;
  std::vector<Ref<Engine::SceneObject>> pending;
  for (int32_t i = 0; i < node->ChildCount(); ++i) pending.push_back(node->GetChild(i));
  while (!pending.empty()) {
    Ref<Engine::SceneObject> child = pending.back();
    pending.pop_back();
    if (pools.contains(Ref<Engine::EngineObject>(child))) {
      PrintError("Try to destroy [" + UtilityTool::CopyPathTo(node, nullptr) + "] that contain another obj: [" +
                 UtilityTool::CopyPathTo(child, nullptr) + "]");
    }
    for (int32_t i = 0; i < child->ChildCount(); ++i) pending.push_back(child->GetChild(i));
  }
}

// Detaches the instance from the inactive root; the active flag is left to the caller.
void SceneObjectPool::ActiveObject(const Ref<Engine::EngineObject>& instance) {
  if (const auto node = Cast<Engine::SceneObject>(instance)) node->SetParent(nullptr, false);
}

void SceneObjectPool::DeactiveObject(const Ref<Engine::EngineObject>& instance) {
  const auto node = Cast<Engine::SceneObject>(instance);
  const Ref<Engine::SceneObject> root = State().poolRoot;
  // Before `Initialize` there is no root, and the instance keeps its place and active state.
  if (!node || !root) return;
  node->SetActive(false);
  node->SetParent(root, false);
}

void SceneObjectPool::OnObjectAdd(const Ref<Engine::EngineObject>& instance, const Ref<ObjectPool>& pool) {
  State().object2Pools[instance] = pool;
}

void SceneObjectPool::OnObjectRemove(const Ref<Engine::EngineObject>& instance, const Ref<ObjectPool>& pool) {
  State().object2Pools.erase(instance);
  CheckRef(instance);
}

Ref<SceneObjectPool::LoadNode> SceneObjectPool::GetLoadNode() {
  auto& inactive = State().loadNodesInactive;
  if (inactive.empty()) return New<LoadNode>();
  Ref<LoadNode> node = std::move(inactive.back());
  inactive.pop_back();
  return node;
}

void SceneObjectPool::ReleaseLoadNode(const Ref<LoadNode>& node) {
  // An idle node would otherwise keep the pool and whatever the callback captured alive until its
  // next use.
  node->callback = nullptr;
  node->pool = nullptr;
  State().loadNodesInactive.push_back(node);
}

Callback<std::string()> SceneObjectPool::GetPrintTraceBack() {
  HOOK_STATIC(GetPrintTraceBack);
  TraceBackSlot& slot = TraceBack();
  std::lock_guard hold(slot.lock);
  // Copied out under the lock, so the caller can still run it after another thread has replaced
  // it.
  return slot.function;
}

void SceneObjectPool::SetPrintTraceBack(Callback<std::string()> traceBack) {
  HOOK_STATIC(SetPrintTraceBack, traceBack);
  TraceBackSlot& slot = TraceBack();
  std::lock_guard hold(slot.lock);
  slot.function = std::move(traceBack);
}

std::string SceneObjectPool::PrintError(const std::string& text) {
  HOOK_STATIC(PrintError, text);
  std::string line = WithTraceBack(text);
  LogError(line);
  return line;
}

void SceneObjectPool::PrintWarning(const std::string& text) {
  HOOK_STATIC(PrintWarning, text);
  LogWarning(WithTraceBack(text));
}

void SceneObjectPool::PrintLog(const std::string& text) {
  HOOK_STATIC(PrintLog, text);
  LogInfo(WithTraceBack(text));
}

}  // namespace Orrin::Base
