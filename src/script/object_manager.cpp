#include "script/object_manager.h"

#include <algorithm>
#include <string>

#include "core/errors.h"

#include "script/base_object.h"

namespace Orrin::Script {

namespace {

/// The list index of `type`; a value from a script that names no list is refused.
int32_t ListIndex(TRIGGER_TYPE type) {
  const int32_t index = static_cast<int32_t>(type);
  if (index < 0 || index >= ObjectManager::kListCount)
    throw ArgumentError("no object list of trigger type " + std::to_string(index));
  return index;
}

Ref<ObjectManager>& LiveManager() {
  static Ref<ObjectManager> instance;
  return instance;
}

}  // namespace

ObjectManager::ObjectManager() { LiveManager() = Ref<ObjectManager>(this); }

Ref<ObjectManager> ObjectManager::GetInstance() {
  HOOK_STATIC(GetInstance);
  return LiveManager();
}

void ObjectManager::RegisterTrigger(TRIGGER_TYPE type, const Ref<BaseObject>& obj) {
  HOOK(RegisterTrigger, type, obj);
  const int32_t k = ListIndex(type);
  if (m_destroyed) return;
  m_triggerObjects[k].push_front(obj);
}

void ObjectManager::UnregisterTrigger(TRIGGER_TYPE type, const Ref<BaseObject>& obj) {
  HOOK(UnregisterTrigger, type, obj);
  const int32_t k = ListIndex(type);
  if (m_destroyed) return;
  m_triggerObjectsRemove[k].push_back(obj);
}

void ObjectManager::OnRemoveObjects(ObjectList& objects, std::vector<Ref<BaseObject>>& objectsToRemove) {
  for (const Ref<BaseObject>& queued : objectsToRemove) {
    if (!queued.Address()) continue;
    auto found = std::find_if(objects.begin(), objects.end(),
                              [&](const Ref<BaseObject>& listed) { return listed.Address() == queued.Address(); });
    if (found != objects.end()) objects.erase(found);
  }
  objectsToRemove.clear();
}

template <class Call>
void ObjectManager::Pass(TRIGGER_TYPE type, Call&& call) {
  if (m_destroyed) return;
  const int32_t k = static_cast<int32_t>(type);
  ObjectList& objects = m_triggerObjects[k];
  // A script may run a pass from inside a call of this one: the outer walk stands on an entry of the list, so the
  // removals wait for a pass that walks alone.
  if (m_walking[k] == 0) OnRemoveObjects(objects, m_triggerObjectsRemove[k]);
  // The manager itself may be dropped by what a call does (a script destroying the frame loop).
  Ref<ObjectManager> keep(this);
  ++m_walking[k];
  struct Walk {
    int32_t& depth;
    ~Walk() { --depth; }
  } walk{m_walking[k]};
  for (auto node = objects.begin(); node != objects.end();) {
    Ref<BaseObject> current = *node;  // the list may let go of it during the call
    call(*current);
    if (m_destroyed) return;
    ++node;
  }
}

void ObjectManager::Update(float deltaTime) {
  HOOK(Update, deltaTime);
  Pass(TRIGGER_TYPE::TRIGGER_TYPE_UPDATE, [&](BaseObject& object) { object.Update(deltaTime); });
}

void ObjectManager::FixedUpdate(float fixedDeltaTime) {
  HOOK(FixedUpdate, fixedDeltaTime);
  Pass(TRIGGER_TYPE::TRIGGER_TYPE_FIXEDUPDATE, [&](BaseObject& object) { object.FixedUpdate(fixedDeltaTime); });
}

void ObjectManager::LateUpdate() {
  HOOK(LateUpdate);
  Pass(TRIGGER_TYPE::TRIGGER_TYPE_LATEDUPDATE, [&](BaseObject& object) { object.LateUpdate(); });
}

void ObjectManager::Destroy() {
  HOOK(Destroy);
  if (m_destroyed) return;
  Ref<ObjectManager> keep(this);
  for (int32_t k = 0; k < kListCount; ++k) {
    OnRemoveObjects(m_triggerObjects[k], m_triggerObjectsRemove[k]);
    // Disposing only queues removals, so the walk is not disturbed; the snapshot guards against anything else.
    std::vector<Ref<BaseObject>> listed(m_triggerObjects[k].begin(), m_triggerObjects[k].end());
    for (const Ref<BaseObject>& object : listed) object->Dispose();
    m_triggerObjects[k].clear();
  }
  m_destroyed = true;
  for (int32_t k = 0; k < kListCount; ++k) {
    m_triggerObjects[k].clear();
    m_triggerObjectsRemove[k].clear();
  }
  m_Objects.clear();
  if (LiveManager().Address() == this) LiveManager() = nullptr;
}

void ObjectManager::OnObjectCreate(const Ref<BaseObject>& obj) { HOOK(OnObjectCreate, obj); }

void ObjectManager::OnObjectDestroy(const Ref<BaseObject>& obj) { HOOK(OnObjectDestroy, obj); }

int32_t ObjectManager::Count() {
  HOOK_STATIC(Count);
  const Ref<ObjectManager>& manager = LiveManager();
  return manager.Get() ? static_cast<int32_t>(manager->m_Objects.size()) : 0;
}

int32_t ObjectManager::RunCount() {
  HOOK_STATIC(RunCount);
  const Ref<ObjectManager>& manager = LiveManager();
  if (!manager.Get()) return 0;
  size_t total = 0;
  for (const ObjectList& objects : manager->m_triggerObjects) total += objects.size();
  return static_cast<int32_t>(total);
}

}  // namespace Orrin::Script
