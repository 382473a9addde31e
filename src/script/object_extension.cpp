#include "script/object_extension.h"

#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "script/host_links.h"

namespace Orrin::Script {

void ObjectExtension::SetActive(const Ref<Engine::Component>& obj, bool active) {
  HOOK_STATIC(SetActive, obj, active);
  if (!obj) return;
  Ref<Engine::SceneObject> node = obj->Owner();
  if (node && node->IsActiveSelf() != active) node->SetActive(active);
}

void ObjectExtension::SetActive(const Ref<Engine::Component>& obj, double number) {
  HOOK_STATIC(SetActive, obj, number);
  SetActive(obj, true);
}

void ObjectExtension::SetActive(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(SetActive, obj);
  SetActive(obj, false);
}

void ObjectExtension::SetActiveEx(const Ref<Engine::SceneObject>& go, bool b) {
  HOOK_STATIC(SetActiveEx, go, b);
  if (go && go->IsActiveSelf() != b) go->SetActive(b);
}

Ref<Engine::Transform> ObjectExtension::FindEx(const Ref<Engine::Transform>& transform, const std::string& path) {
  HOOK_STATIC(FindEx, transform, path);
  if (!transform) return nullptr;
  Ref<Engine::SceneObject> owner = transform->Owner();
  Links::PrintLog("Find:" + (owner ? owner->Name() : std::string()) + "->" + path);
  Ref<Engine::SceneObject> found = owner ? owner->Find(path) : nullptr;
  return found ? found->GetTransform() : nullptr;
}

bool ObjectExtension::IsNull(const Ref<Engine::EngineObject>& obj) {
  HOOK_STATIC(IsNull, obj);
  return !obj;
}

}  // namespace Orrin::Script
