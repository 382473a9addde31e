#pragma once
// Singleton<T>: the base of components that exist once. The first read of `Instance` finds a live T in the loaded
// scenes or makes one on a new object named after T's full class name, and keeps its object across scene changes.
// Once any instance has been destroyed, `Instance` answers none for the rest of the process and makes nothing.

#include "core/reflect.h"
#include "core/sync.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Script {

template <class T>
class Singleton : public Engine::Component {
  ORRIN_CLASS(Singleton, Engine::Component);

 public:
  /// The instance, found or made on first use; none once an instance was destroyed. Main thread.
  PROPERTY static Ref<T> GetInstance() {
    HOOK_STATIC(GetInstance);
    if (_applicationIsQuiting) return nullptr;
    FindOrMake();
    return _instance;
  }
  /// The same, with the find-or-make step serialised by a lock of its own; the engine calls inside it must still
  /// come from the main thread.
  PROPERTY static Ref<T> GetInstanceThreadSafe() {
    HOOK_STATIC(GetInstanceThreadSafe);
    if (_applicationIsQuiting) return nullptr;
    Mutex::Guard hold(_lock);
    FindOrMake();
    return _instance;
  }

  /// Marks the process as quitting: no instance is found or made again.
  void OnDestroy() override {
    HOOK(OnDestroy);
    _applicationIsQuiting = true;
    _instance = nullptr;
  }

 protected:
  Singleton() = default;

 private:
  HOST_ONLY static void FindOrMake() {
    if (!_instance) {
      _instance = Engine::Scene::FindComponentOfType<T>();
      if (!_instance) {
        Ref<Engine::SceneObject> node = New<Engine::SceneObject>(std::string(T::StaticClass().fullName));
        _instance = node->template AddComponent<T>();
      }
    }
    if (_instance) {
      if (Ref<Engine::SceneObject> owner = _instance->Owner()) owner->KeepAlive();
    }
  }

  HOST_ONLY static inline Ref<T> _instance;
  HOST_ONLY static inline Mutex _lock;
  HOST_ONLY static inline bool _applicationIsQuiting = false;
};

}  // namespace Orrin::Script
