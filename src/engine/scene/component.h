#pragma once
// Component: the base of everything attached to a scene object, with the callbacks the engine makes.
//
// The order of the callbacks:
// - `OnCreate` once, inside `AddComponent` or the copy call (after every component of the copy exists), or, for an
//   object that is inactive then, at its first activation.
// - `OnEnable` each time the component becomes enabled on an object active in the hierarchy, and `OnDisable`
//   when that ends.
// - `OnStart` once, before the component's first frame call and before its routines resume; parents start before
//   their children.
// - Each frame: `OnFixedUpdate` per fixed step, `OnUpdate`, `OnLateUpdate` (see engine/scene/runtime.h).
// - `OnDestroy` once, if `OnCreate` ran, while the object's children are still alive. After it the component
//   lets go of what it holds (see `ReleaseReferences`).
// - `OnPause`, `OnFocus`, `OnQuit` on enabled components of active objects when the application reports them.
// An exception thrown by a callback is logged and the frame goes on.

#include <string>
#include <string_view>

#include "engine/scene/engine_object.h"
#include "engine/scene/routine.h"

namespace Engine {

class SceneObject;
class Transform;

class Component : public EngineObject {
  ORRIN_CLASS(Component, EngineObject);

 public:
  ~Component() override;

  /// The scene object this is attached to; null once destroyed.
  Ref<SceneObject> Owner() const;
  Ref<Transform> GetTransform() const;

  /// The component's own switch. A disabled component gets no frame calls, but its routines go on.
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, created and on an object active in the hierarchy: the state in which it gets frame calls.
  bool IsActiveAndEnabled() const { return live_; }

  /// Starts `routine` on this component: it runs to its first wait inside this call. It ends by itself, when
  /// stopped, or when the object is deactivated or destroyed. Throws `StateError` when the object is inactive.
  Ref<RoutineHandle> StartRoutine(Routine routine);
  /// Stops one routine; a finished, stopped or foreign handle is ignored.
  void StopRoutine(const Ref<RoutineHandle>& routine);
  void StopAllRoutines();

  /// Calls the method `name` (no arguments) on this component after `delaySeconds` of scaled time, through
  /// the class registry, so a script's replacement of the method runs too. It runs in the routine stage of the
  /// frame in which the time has come, also while the component is disabled, and is dropped when it is destroyed.
  void CallLater(std::string name, float delaySeconds);
  /// Cancels every pending delayed call of `name` on this component.
  void CancelCall(std::string_view name);
  /// Cancels all pending delayed calls of this component.
  void CancelAllCalls();
  bool IsCallPending(std::string_view name) const;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnFixedUpdate() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// The application is paused (true) or resumed (false).
  virtual void OnPause(bool paused) {}
  /// The application gained (true) or lost (false) the input focus.
  virtual void OnFocus(bool focused) {}
  /// The application is about to quit.
  virtual void OnQuit() {}

 protected:
  Component();
  /// After `OnDestroy`: drops the component's references, callbacks and events, so that mutual references within
  /// a destroyed tree, and script closures that hold its objects, cannot keep it alive. A class that holds
  /// references outside its reflected fields overrides this and calls the base.
  virtual void ReleaseReferences();

  void DestroyImmediately() override;

 private:
  friend class SceneObject;
  friend class Runtime;
  friend class RoutineHandle;
  friend class Transform;
  friend class RectTransform;
  struct Lifecycle;
  /// Calls a method without arguments by its reflected name.
  static void CallByName(Component& target, const std::string& method);
  /// Runs a queued `OnStart`, after those pending on the ancestors.
  static void StartPending(Component& component);

  SceneObject* owner_ = nullptr;  // the owner holds the strong reference and clears this when it lets go
  bool enabled_ = true;
  bool created_ = false;       // OnCreate has run
  bool live_ = false;          // between OnEnable and OnDisable
  bool started_ = false;       // OnStart has run
  bool startPending_ = false;  // queued for OnStart
  int32_t liveIndex_ = -1;     // slot in the runtime's list of live components
  bool frameCalls_ = true;     // false for transforms, which need no frame calls
};

}  // namespace Engine
