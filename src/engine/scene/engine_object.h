#pragma once
// EngineObject: the base of scene objects and components, the things a scene owns and destroys.

#include <cstdint>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// Something the scene owns and can destroy before its last reference goes. A destroyed one tests as null
/// through every `Ref` but keeps its identity and memory until then.
class EngineObject : public Object {
  ORRIN_CLASS(EngineObject, Object);

 public:
  /// Unique among the engine objects of the process; never reused.
  int32_t InstanceId() const { return instanceId_; }

  /// Destroys `target` in the destruction stage of the frame in which `delaySeconds` of scaled time have passed
  /// (this frame's for 0). A scene object takes its children and components with it. A null or destroyed target
  /// is ignored, so a second call is harmless. A transform goes only with its object: `ArgumentError`.
  static void Destroy(const Ref<EngineObject>& target, float delaySeconds = 0.0f);
  /// Destroys `target` now, with the same callbacks as `Destroy`.
  static void DestroyNow(const Ref<EngineObject>& target);

 protected:
  EngineObject();
  /// Runs the callbacks and releases everything; does nothing once dying.
  virtual void DestroyImmediately() = 0;
  /// True from the start of the destruction: the object no longer takes callbacks, components or children.
  bool IsDying() const { return dying_ || IsDestroyed(); }
  void BeginDying() { dying_ = true; }
  using Object::MarkDestroyed;

 private:
  int32_t instanceId_;
  bool dying_ = false;
};

}  // namespace Engine
