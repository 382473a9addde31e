/*
 * Hands out copies of template objects and takes them back for reuse. The static methods find the
 * pool, by template id on Get and by the instance itself on Release, and the pool does the
 * stacking, copying and counting. Both maps live in one shared state: object2Pools lists just the
 * instances that are out, so an entry is added on Get and erased on Release.
 */
#include "base/template_object_pool.h"

#include "base/class_pool.h"
#include "core/log.h"

namespace Orrin::Base {

namespace {

struct TemplateState {
  Ref<Engine::SceneObject> root;
  std::unordered_map<int32_t, Ref<TemplatePool>> pools;
  std::unordered_map<Ref<Engine::EngineObject>, Ref<TemplatePool>> object2Pools;
};

TemplateState& State() {
  // Built on the first call, so the root object is created when pooling is first used and not
  // during static initialisation.
  static TemplateState state = [] {
    TemplateState made;
    made.root = New<Engine::SceneObject>("TemplatePool");
    made.root->KeepAlive();
    made.root->SetActive(false);
    return made;
  }();
  return state;
}

}  // namespace

TemplatePool::TemplatePool(Ref<Engine::EngineObject> templateObject) : m_Template(std::move(templateObject)) {}

Ref<Engine::EngineObject> TemplatePool::Get() {
  Ref<Engine::EngineObject> instance;
  if (!m_Stack.empty()) {
    instance = std::move(m_Stack.back());
    m_Stack.pop_back();
  } else {
    const auto source = Cast<Engine::SceneObject>(m_Template);
    if (!source) throw ArgumentError("a template pool copies scene objects only");
    Ref<Engine::SceneObject> copy = Engine::SceneObject::Copy(source);
    copy->KeepAlive();
    instance = copy;
    // Counts free and handed-out instances together. Reuse from the stack leaves it unchanged,
    // since that instance was counted when it was copied.
    ++countAll;
  }
  TemplateObjectPool::OnObjectAdd(instance, Ref<TemplatePool>(this));
  TemplateObjectPool::ActiveObject(instance);
  return instance;
}

void TemplatePool::Release(const Ref<Engine::EngineObject>& instance, bool destroy) {
  // Reached only by a direct call: the static Release returns early for an instance that is no
  // longer in object2Pools.
  if (!m_Stack.empty() && m_Stack.back() == instance) LogError(Common::kAlreadyReleasedToPool);
  TemplateObjectPool::OnObjectRemove(instance);
  if (destroy) {
    Engine::EngineObject::Destroy(instance);
    --countAll;
    return;
  }
  TemplateObjectPool::DeactiveObject(instance);
  m_Stack.push_back(instance);
}

bool TemplatePool::Clear() {
  // Must come before the loop, because countInactive reads the stack size. With 5 made and 2 free,
  // countAll drops to 3; once the stack is empty, countActive is 3 and the pool is kept.
  countAll -= countInactive();
  while (!m_Stack.empty()) {
    Ref<Engine::EngineObject> instance = std::move(m_Stack.back());
    m_Stack.pop_back();
    TemplateObjectPool::OnObjectRemove(instance);
    Engine::EngineObject::Destroy(instance);
  }
  if (countActive() != 0) return false;
  m_Template = nullptr;
  return true;
}

Ref<Engine::EngineObject> TemplateObjectPool::Get(const Ref<Engine::EngineObject>& templateObject) {
  HOOK_STATIC(Get, templateObject);
  if (!templateObject) throw NullReferenceError("TemplateObjectPool.Get needs a template");
  Ref<TemplatePool>& pool = State().pools[templateObject->InstanceId()];
  if (!pool) pool = New<TemplatePool>(templateObject);
  return pool->Get();
}

void TemplateObjectPool::Release(const Ref<Engine::EngineObject>& instance, bool destroy) {
  HOOK_STATIC(Release, instance, destroy);
  const auto& owners = State().object2Pools;
  const auto found = owners.find(instance);
  if (found == owners.end()) return;
  // A copy of the reference, because the pool's Release erases this map entry and would leave
  // found->second dangling.
  const Ref<TemplatePool> pool = found->second;
  pool->Release(instance, destroy);
}

void TemplateObjectPool::Clear() {
  HOOK_STATIC(Clear);
  auto& pools = State().pools;
  // A pool with instances still out returns false and stays, so those instances can come back to
  // it later.
  std::erase_if(pools, [](const auto& entry) { return entry.second->Clear(); });
}

void TemplateObjectPool::ActiveObject(const Ref<Engine::EngineObject>& instance) {
  if (const auto node = Cast<Engine::SceneObject>(instance)) node->SetParent(nullptr, false);
}

void TemplateObjectPool::DeactiveObject(const Ref<Engine::EngineObject>& instance) {
  if (const auto node = Cast<Engine::SceneObject>(instance)) node->SetParent(State().root, false);
}

void TemplateObjectPool::OnObjectAdd(const Ref<Engine::EngineObject>& instance, const Ref<TemplatePool>& pool) {
  auto& owners = State().object2Pools;
  if (!owners.emplace(instance, pool).second) throw StateError("the instance is out of its template pool already");
}

void TemplateObjectPool::OnObjectRemove(const Ref<Engine::EngineObject>& instance) {
  State().object2Pools.erase(instance);
}

}  // namespace Orrin::Base
