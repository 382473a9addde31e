/*
 * Connects a component's public calls to `Lifecycle`, which changes its state and makes the
 * callbacks, and to `Runtime`, which keeps routines and delayed calls. `owner_` is a plain
 * pointer, so `Owner` wraps it in a `Ref` on each call and gives null once the component is
 * destroyed. Teardown goes through `DestroyImmediately`; from its start `StartRoutine` throws and
 * `CallLater` does nothing.
 */
#include "engine/scene/component.h"

#include "engine/scene/lifecycle.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"

namespace Engine {

Component::Component() = default;

Component::~Component() = default;

Ref<SceneObject> Component::Owner() const {
  if (IsDestroyed() || !owner_) return nullptr;
  return Ref<SceneObject>(owner_);
}

Ref<Transform> Component::GetTransform() const {
  Ref<SceneObject> owner = Owner();
  return owner ? owner->GetTransform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (IsDying()) return;
  if (enabled) {
    // Before `OnCreate`, or on an inactive object, only the flag changes; `Lifecycle::Awaken`
    // reads it when the object becomes active.
    if (created_ && owner_ && owner_->activeInHierarchy_) Lifecycle::Enable(*this);
  } else {
    Lifecycle::Disable(*this);
  }
}

Ref<RoutineHandle> Component::StartRoutine(Routine routine) {
  if (!routine.IsValid()) throw ArgumentError("StartRoutine: the routine has already been started");
  if (IsDying() || !owner_ || !owner_->activeInHierarchy_)
    throw StateError("StartRoutine: the object \"" + (owner_ ? owner_->Name() : std::string()) +
                     "\" is inactive or destroyed");
  Ref<RoutineHandle> handle(new RoutineHandle(this, routine.Release()));
  Runtime::AddRoutine(handle);
  handle->Resume();
  return handle;
}

void Component::StopRoutine(const Ref<RoutineHandle>& routine) {
  if (routine.Get() && routine->owner_ == this) routine->Stop();
}

void Component::StopAllRoutines() { Runtime::StopRoutines(*this); }

void Component::CallLater(std::string name, float delaySeconds) {
  if (IsDying()) return;
  Runtime::QueueCall(*this, std::move(name), delaySeconds);
}

void Component::CancelCall(std::string_view name) { Runtime::CancelCalls(*this, name, false); }
void Component::CancelAllCalls() { Runtime::CancelCalls(*this, {}, true); }
bool Component::IsCallPending(std::string_view name) const { return Runtime::HasCall(*this, name); }

void Component::StartPending(Component& component) { Lifecycle::StartWithAncestors(component); }

void Component::DestroyImmediately() {
  if (IsDying()) return;
  SceneObject* owner = owner_;
  if (owner && owner->IsDying()) return;  // the object's teardown takes its components
  Ref<Component> keep(this);              // the owner's list may hold the last reference
  // Set before any callback runs, so that a destroy call made from `OnDisable` or `OnDestroy`
  // returns at the top instead of tearing down twice.
  BeginDying();
  Lifecycle::Sleep(*this);
  if (created_) Runtime::Guard("OnDestroy", this, [&] { OnDestroy(); });
  Lifecycle::Release(*this);
  // Cleared only after `Release`, so that `OnDisable`, `OnDestroy` and `ReleaseReferences` can
  // still use the owner.
  owner_ = nullptr;
  if (owner) std::erase_if(owner->components_, [&](const Ref<Component>& c) { return c.Get() == this; });
}

}  // namespace Engine
