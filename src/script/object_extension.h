#pragma once
// ObjectExtension: methods that scripts call on engine objects as if the objects had them. The `SetActive` forms
// extend components only, so that a scene object's own `SetActive` is the one its scripts reach.
//
//   button:SetActive(0)        -- any number activates the component's object, nothing deactivates it
//   local hand = arm.transform:FindEx("hand")
//   if node:IsNull() then ... end

#include <string>

#include "core/reflect.h"

namespace Engine {
class Component;
class EngineObject;
class SceneObject;
class Transform;
}  // namespace Engine

namespace Orrin::Script {

class ObjectExtension : public Object {
  ORRIN_CLASS(ObjectExtension, Object);

 public:
  ObjectExtension() = delete;

  /// Switches the scene object of a component when its state differs.
  EXTENSION static void SetActive(const Ref<Engine::Component>& obj, bool active);
  /// As `SetActive(obj, true)`, whatever the number.
  EXTENSION static void SetActive(const Ref<Engine::Component>& obj, double number);
  /// As `SetActive(obj, false)`.
  EXTENSION static void SetActive(const Ref<Engine::Component>& obj);
  /// Sets the object's own switch when it differs.
  EXTENSION static void SetActiveEx(const Ref<Engine::SceneObject>& go, bool b);
  /// The descendant at the path, with a log line; null for a missing transform or path.
  EXTENSION static Ref<Engine::Transform> FindEx(const Ref<Engine::Transform>& transform, const std::string& path);
  /// True for null and for a destroyed object.
  EXTENSION static bool IsNull(const Ref<Engine::EngineObject>& obj);
};

}  // namespace Orrin::Script
