#pragma once
// A small layered pool library for instances of in-memory templates, keyed by a kind:
//   CorePool<T>            a bounded, newest-first list of free elements
//   BasePool<TKey, T>      one CorePool per key, with caps per key
//   SceneObjectInfo        one instance and the effects it restarts when reused
//   SceneObjectPool<T>     the instances of one template, one CorePool per kind
//   TemplateObjPool        one SceneObjectPool per template, with pooling switched on per kind
// The battle template pool is the TemplateObjPool, over scene-object templates keyed by `PoolType`. Main thread only.
//
// Every kind starts switched off: until it is switched on, a get is a plain copy and a release destroys. Whatever
// destroys an instance also forgets it in both instance maps, so no pool keeps a dead or foreign entry.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/pool_type.h"
#include "core/callback.h"
#include "core/log.h"
#include "core/reflect.h"
#include "engine/animation/animator.h"
#include "engine/animation/clip_player.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace GenericObjectPool {

inline constexpr int32_t kDefaultCachedCount = 20;

/// A bounded list of free elements, newest first. A cap below 0 counts as 0.
template <class T>
class NO_HOOKS CorePool {
 public:
  /// The newest free element, or `create()` (a default element without it) when there is none. A null element found
  /// on the list is logged and skipped.
  T GetElement(const std::function<T()>& create) {
    while (!pool.empty()) {
      T element = std::move(pool.front());
      pool.pop_front();
      if (element) return element;
      Orrin::LogError("GetElement Null element");
    }
    return create ? create() : T{};
  }
  /// Keeps `element` and destroys the oldest beyond the cap.
  void ReleaseElement(T element, const std::function<void(T)>& destroy) {
    pool.push_front(std::move(element));
    while (static_cast<int32_t>(pool.size()) > std::max(maxCachedCount, 0)) {
      T oldest = std::move(pool.back());
      pool.pop_back();
      if (destroy) destroy(oldest);
    }
  }
  void Clear(const std::function<void(T)>& destroy) {
    while (!pool.empty()) {
      T element = std::move(pool.front());
      pool.pop_front();
      if (destroy) destroy(element);
    }
  }
  void SetMaxCachedCount(int32_t count) { maxCachedCount = count; }
  int32_t Count() const { return static_cast<int32_t>(pool.size()); }
  /// Whether `element` is free here.
  bool Contains(const T& element) const { return std::find(pool.begin(), pool.end(), element) != pool.end(); }

 private:
  std::list<T> pool;
  int32_t maxCachedCount = kDefaultCachedCount;
};

/// One CorePool per key.
template <class TKey, class T>
class NO_HOOKS BasePool {
 public:
  void SetMaxCachedCount(const TKey& key, int32_t count) {
    maxCountSet[key] = count;
    if (const auto found = cachedPool.find(key); found != cachedPool.end()) found->second.SetMaxCachedCount(count);
  }
  CorePool<T> CreatePool(const TKey& key) const {
    CorePool<T> made;
    const auto cap = maxCountSet.find(key);
    made.SetMaxCachedCount(cap != maxCountSet.end() ? cap->second : defaultCachedCount);
    return made;
  }
  T GetElement(const TKey& key, const std::function<T()>& create) { return PoolOf(key).GetElement(create); }
  void ReleaseElement(const TKey& key, T element, const std::function<void(T)>& destroy) {
    PoolOf(key).ReleaseElement(std::move(element), destroy);
  }
  /// Clears every key's pool and forgets them; the caps stay.
  void Destroy(const std::function<void(T)>& destroy) {
    for (auto& [key, pool] : cachedPool) pool.Clear(destroy);
    cachedPool.clear();
  }
  void Destroy(const TKey& key, const std::function<void(T)>& destroy) {
    if (const auto found = cachedPool.find(key); found != cachedPool.end()) {
      found->second.Clear(destroy);
      cachedPool.erase(found);
    }
  }
  /// Free elements of every key.
  int32_t TotalCount() const {
    int32_t total = 0;
    for (const auto& [key, pool] : cachedPool) total += pool.Count();
    return total;
  }
  bool IsFree(const TKey& key, const T& element) const {
    const auto found = cachedPool.find(key);
    return found != cachedPool.end() && found->second.Contains(element);
  }

 private:
  CorePool<T>& PoolOf(const TKey& key) {
    auto found = cachedPool.find(key);
    if (found == cachedPool.end()) found = cachedPool.emplace(key, CreatePool(key)).first;
    return found->second;
  }

  std::unordered_map<TKey, CorePool<T>> cachedPool;
  int32_t defaultCachedCount = kDefaultCachedCount;
  std::unordered_map<TKey, int32_t> maxCountSet;
};

/// One instance of a template, with the particle systems, animators and clip players inside it that were active in
/// the hierarchy when it was made; it restarts them when the instance is reused.
class SceneObjectInfo : public Orrin::Object {
  ORRIN_CLASS(SceneObjectInfo, Orrin::Object);

 public:
  explicit SceneObjectInfo(Orrin::Ref<Engine::SceneObject> instance);

  /// On: activates the effects' objects and plays them from their start (animators only where they are active in
  /// the hierarchy). Off: clears the particles. Neither switches the instance itself.
  void SetActive(bool bActive);

  Orrin::Ref<Engine::SceneObject> sceneObject;
  Orrin::List<Orrin::Ref<Engine::ParticleSystem>> particleSystemSet;
  Orrin::List<Orrin::Ref<Engine::Animator>> animtors;
  Orrin::List<Orrin::Ref<Engine::ClipPlayer>> animations;
};

/// The instances of one template, one free list per kind, parented under `rootTransform` while free.
template <class TKey>
class NO_HOOKS SceneObjectPool {
 public:
  using Forget = std::function<void(const Orrin::Ref<Engine::SceneObject>&)>;

  /// `forget` hears of every instance this pool destroys.
  explicit SceneObjectPool(Orrin::Ref<Engine::SceneObject> root, Forget forget = nullptr)
      : rootTransform(std::move(root)), forget(std::move(forget)) {}

  void SetMaxCachedCount(const TKey& key, int32_t count) { cachedPool.SetMaxCachedCount(key, count); }

  /// A free instance of `key`, or a new copy of `source` under `parent`; true when it was made now. A reused
  /// instance stays under the root until the caller moves it.
  bool GetElement(const TKey& key, const Orrin::Ref<Engine::SceneObject>& source,
                  const Orrin::Ref<Engine::SceneObject>& parent, bool instantiateInWorldSpace,
                  Orrin::Ref<SceneObjectInfo>& info) {
    bool made = false;
    info = cachedPool.GetElement(key, [&] {
      made = true;
      Orrin::Ref<Engine::SceneObject> copy = Engine::SceneObject::Copy(source);
      if (parent) copy->SetParent(parent, instantiateInWorldSpace);
      auto created = Orrin::New<SceneObjectInfo>(copy);
      object2SceneObjectInfo.emplace(copy, created);
      return created;
    });
    if (info) info->SetActive(true);
    return made;
  }

  /// Takes `instance` back under `key`; one this pool did not make, or that is free already, is ignored. An
  /// instance pushed out by the cap is destroyed and `destroy` told.
  void ReleaseElement(const TKey& key, const Orrin::Ref<Engine::SceneObject>& instance,
                      const std::function<void(Orrin::Ref<SceneObjectInfo>)>& destroy) {
    const auto found = object2SceneObjectInfo.find(instance);
    if (found == object2SceneObjectInfo.end()) return;
    Orrin::Ref<SceneObjectInfo> info = found->second;
    if (cachedPool.IsFree(key, info)) return;
    info->SetActive(false);
    if (instance) instance->SetParent(rootTransform, true);
    cachedPool.ReleaseElement(key, info, [this, destroy](Orrin::Ref<SceneObjectInfo> evicted) {
      DestroySceneObject(evicted);
      if (destroy) destroy(evicted);
    });
  }

  bool Knows(const Orrin::Ref<Engine::SceneObject>& instance) const {
    return object2SceneObjectInfo.contains(instance);
  }

  void DestroySceneObject(const Orrin::Ref<SceneObjectInfo>& info) {
    object2SceneObjectInfo.erase(info->sceneObject);
    if (forget) forget(info->sceneObject);
    Engine::EngineObject::Destroy(info->sceneObject);
  }
  /// Destroys every free instance of every kind.
  void Destroy() {
    cachedPool.Destroy([this](Orrin::Ref<SceneObjectInfo> info) { DestroySceneObject(info); });
  }
  void ClearPool(const TKey& key) {
    cachedPool.Destroy(key, [this](Orrin::Ref<SceneObjectInfo> info) { DestroySceneObject(info); });
  }
  int32_t TotalCount() const { return cachedPool.TotalCount(); }

 private:
  BasePool<TKey, Orrin::Ref<SceneObjectInfo>> cachedPool;
  std::unordered_map<Orrin::Ref<Engine::SceneObject>, Orrin::Ref<SceneObjectInfo>> object2SceneObjectInfo;
  Orrin::Ref<Engine::SceneObject> rootTransform;
  Forget forget;
};

/// The pool of one template.
template <class T1, class T2>
struct TemplateInfo {
  float refreshTime = 0.0f;
  Orrin::Ref<T1> templateObject;
  T2 type{};
  std::unique_ptr<SceneObjectPool<T2>> cachedPool;
};

/// One SceneObjectPool per scene-object template, pooling switched on per kind: the battle template pool.
class TemplateObjPool : public Orrin::Object {
  ORRIN_CLASS(TemplateObjPool, Orrin::Object);
  using T1 = Engine::SceneObject;
  using T2 = Orrin::Base::PoolType;

 public:
  explicit TemplateObjPool(Orrin::Ref<Engine::SceneObject> root) : rootTransform(std::move(root)) {}

  /// Switches pooling of a kind on or off.
  void SetActive(T2 kind, bool on) {
    HOOK(SetActive, kind, on);
    poolSwitch[kind] = on;
  }
  /// Caps a kind in every template's pool, and in those made later.
  void SetMaxCachedCount(T2 kind, int32_t count) {
    HOOK(SetMaxCachedCount, kind, count);
    for (auto& [key, info] : templatePool) info.cachedPool->SetMaxCachedCount(kind, count);
    maxCountSet[kind] = count;
  }
  /// An instance of `source` for `templateObject`: a free one when the kind is pooled, else a new copy.
  Orrin::Ref<Engine::SceneObject> GetElement(const Orrin::Ref<T1>& templateObject, T2 kind,
                                             const Orrin::Ref<Engine::SceneObject>& source,
                                             const Orrin::Ref<Engine::SceneObject>& parent,
                                             bool instantiateInWorldSpace) {
    HOOK(GetElement, templateObject, kind, source, parent, instantiateInWorldSpace);
    if (!IsOn(kind)) {
      Orrin::Ref<Engine::SceneObject> copy = Engine::SceneObject::Copy(source);
      if (parent) copy->SetParent(parent, instantiateInWorldSpace);
      return copy;
    }
    auto found = templatePool.find(templateObject);
    if (found == templatePool.end()) {
      TemplateInfo<T1, T2> info;
      info.templateObject = templateObject;
      info.type = kind;
      info.cachedPool = std::make_unique<SceneObjectPool<T2>>(
          rootTransform, [this](const Orrin::Ref<Engine::SceneObject>& gone) { object2Template.erase(gone); });
      const auto cap = maxCountSet.find(kind);
      info.cachedPool->SetMaxCachedCount(kind, cap != maxCountSet.end() ? cap->second : defaultCachedCount);
      found = templatePool.emplace(templateObject, std::move(info)).first;
    }
    Orrin::Ref<SceneObjectInfo> element;
    if (found->second.cachedPool->GetElement(kind, source, parent, instantiateInWorldSpace, element))
      object2Template[element->sceneObject] = templateObject;
    found->second.refreshTime = Engine::Time::Real();
    return element->sceneObject;
  }
  /// Takes an instance back; when the kind is not pooled, or its template's pool no longer knows it, it is
  /// destroyed.
  void ReleaseElement(T2 kind, const Orrin::Ref<Engine::SceneObject>& instance) {
    HOOK(ReleaseElement, kind, instance);
    const auto owner = object2Template.find(instance);
    if (!IsOn(kind)) {
      if (owner != object2Template.end()) object2Template.erase(owner);
      Engine::EngineObject::Destroy(instance);
      return;
    }
    if (owner == object2Template.end()) return;
    const auto found = templatePool.find(owner->second);
    if (found != templatePool.end() && found->second.cachedPool->Knows(instance)) {
      found->second.cachedPool->ReleaseElement(kind, instance, nullptr);
      return;
    }
    // Its template was forgotten (and may have a new pool since): nobody will hand it out again.
    object2Template.erase(owner);
    Engine::EngineObject::Destroy(instance);
  }
  /// Destroys a free instance and forgets it.
  void DestroySceneObject(const Orrin::Ref<SceneObjectInfo>& info) {
    HOOK(DestroySceneObject, info);
    if (const auto owner = object2Template.find(info->sceneObject); owner != object2Template.end()) {
      if (const auto found = templatePool.find(owner->second); found != templatePool.end()) {
        found->second.cachedPool->DestroySceneObject(info);
        return;
      }
      object2Template.erase(owner);
    }
    Engine::EngineObject::Destroy(info->sceneObject);
  }
  /// Destroys the free instances of a kind in every template's pool; with `removeContainer`, forgets the templates
  /// whose pools are then empty.
  void ClearPool(T2 kind, bool removeContainer) {
    HOOK(ClearPool, kind, removeContainer);
    std::vector<Orrin::Ref<T1>> emptyTemplate;
    for (auto& [key, info] : templatePool) {
      info.cachedPool->ClearPool(kind);
      if (removeContainer && info.cachedPool->TotalCount() == 0) emptyTemplate.push_back(key);
    }
    for (const Orrin::Ref<T1>& key : emptyTemplate) templatePool.erase(key);
  }
  /// Destroys every free instance and forgets every template.
  void Destroy() {
    HOOK(Destroy);
    for (auto& [key, info] : templatePool) info.cachedPool->Destroy();
    templatePool.clear();
    object2Template.clear();
  }

  /// Free instances of every template and kind.
  int32_t TotalCount() {
    HOOK(TotalCount);
    int32_t total = 0;
    for (const auto& [key, info] : templatePool) total += info.cachedPool->TotalCount();
    return total;
  }

 private:
  NO_HOOK bool IsOn(T2 kind) const {
    const auto found = poolSwitch.find(kind);
    return found != poolSwitch.end() && found->second;
  }

  std::unordered_map<Orrin::Ref<T1>, TemplateInfo<T1, T2>> templatePool;
  std::unordered_map<Orrin::Ref<Engine::SceneObject>, Orrin::Ref<T1>> object2Template;
  std::unordered_map<T2, bool> poolSwitch;
  std::unordered_map<T2, int32_t> maxCountSet;
  int32_t defaultCachedCount = kDefaultCachedCount;
  Orrin::Ref<Engine::SceneObject> rootTransform;
};

}  // namespace GenericObjectPool
