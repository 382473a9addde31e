#pragma once
// Internal to the scene: the state changes of a component, shared by component.cpp and scene_object.cpp.

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"

namespace Engine {

struct Component::Lifecycle {
  /// The object became active in the hierarchy: create, then enable.
  static void Awaken(Component& c) {
    SceneObject* owner = c.owner_;
    if (!owner || !owner->activeInHierarchy_ || c.IsDying()) return;
    if (!c.created_) {
      c.created_ = true;
      Runtime::Guard("OnCreate", &c, [&] { c.OnCreate(); });
    }
    if (c.enabled_ && c.owner_ && c.owner_->activeInHierarchy_ && !c.IsDying()) Enable(c);
  }

  static void Enable(Component& c) {
    if (c.live_) return;
    c.live_ = true;
    if (c.frameCalls_) {
      Runtime::AddLive(c);
      if (!c.started_ && !c.startPending_) Runtime::QueueStart(c);
    }
    Runtime::Guard("OnEnable", &c, [&] { c.OnEnable(); });
  }

  static void Disable(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    Runtime::RemoveLive(c);
    Runtime::Guard("OnDisable", &c, [&] { c.OnDisable(); });
  }

  /// The object left the hierarchy's active state: disable, and end the routines.
  static void Sleep(Component& c) {
    Disable(c);
    c.StopAllRoutines();
  }

  /// Starts the pending components of the ancestors first, then this one.
  static void StartWithAncestors(Component& c) {
    if (!c.startPending_) return;
    if (SceneObject* owner = c.owner_) {
      std::vector<SceneObject*> chain;
      for (SceneObject* up = owner->parent_; up; up = up->parent_) chain.push_back(up);
      for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        std::vector<Ref<Component>> components = (*at)->components_;
        for (const Ref<Component>& other : components) Start(*other);
      }
    }
    Start(c);
  }

  static void Start(Component& c) {
    if (!c.startPending_) return;
    c.startPending_ = false;
    if (!c.live_ || c.IsDying()) return;  // disabled before it started: it starts when enabled again
    c.started_ = true;
    Runtime::Guard("OnStart", &c, [&] { c.OnStart(); });
  }

  /// The teardown, once `OnDestroy` has run everywhere it must.
  static void Release(Component& c) {
    Runtime::CancelStart(c);
    c.StopAllRoutines();
    c.CancelAllCalls();
    // Before it tests as destroyed: the registry's field access refuses destroyed objects.
    Runtime::Guard("releasing references", &c, [&] { c.ReleaseReferences(); });
    c.MarkDestroyed();
  }
};

}  // namespace Engine
