#include "base/generic_object_pool.h"

namespace GenericObjectPool {

SceneObjectInfo::SceneObjectInfo(Orrin::Ref<Engine::SceneObject> instance) : sceneObject(std::move(instance)) {}

void SceneObjectInfo::SetActive(bool bActive) { HOOK(SetActive, bActive); }

}  // namespace GenericObjectPool
