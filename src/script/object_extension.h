#pragma once
// ObjectExtension: methods that scripts call on engine objects as if the objects had them. The `SetActive` forms
// extend components only, so that a scene object's own `SetActive` is the one its scripts reach.
//
//   button:SetActive(0)        -- any number activates the component's object, nothing deactivates it
//   local hand = arm.transform:FindEx("hand")
//   if node:IsNull() then ... end
//   button.onClick:AddIntervalListener(OnBuy, 1.5)   -- at most one purchase per 1.5 s of real time

#include <string>

#include "core/any.h"
#include "core/callback.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/render/material.h"

namespace Engine {
class Component;
class Image;
class Text;
class UiEvent;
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

  /// Runs `action` from the event at most once per `interval` seconds of real time. The registry is keyed by the
  /// action alone: an action may be an interval listener of one event at a time (a second registration throws).
  EXTENSION static void AddIntervalListener(const Ref<Engine::UiEvent>& event, Callback<void()> action, float interval);
  /// Takes the action's interval listener off the event; an action that was never added is logged as an error.
  EXTENSION static void RemoveIntervalListener(const Ref<Engine::UiEvent>& event, const Callback<void()>& action);
  /// Removes the run-time listeners of a UI event; anything else is left alone. Not an extension: it takes any
  /// value, and a UI event's own `RemoveAllListeners` is what `event:RemoveAllListeners()` calls.
  static void RemoveAllListeners(const Any& obj);
  /// Removes one run-time listener; a missing event or action is logged as an error.
  EXTENSION static void RemoveListenersEx(const Ref<Engine::UiEvent>& event, const Callback<void()>& action);
  /// Draws the image with the shared grey material, or back with its default one.
  EXTENSION static void SetGray(const Ref<Engine::Image>& image, bool on);
  /// Colours the outline and the shadow effects of a text's object.
  EXTENSION static void SetOutlineShadowColor(const Ref<Engine::Text>& text, Engine::Color outlineColor,
                                              Engine::Color shadowColor);

  /// What each interval listener's action was wrapped in, and when it last ran (seconds since start-up; -4 when
  /// added, so that the first click passes).
  static inline Map<Callback<void()>, Callback<void()>> map;
  static inline Map<Callback<void()>, float> lastInvoke;
  /// Shared by every grey image; made on first need.
  static inline Ref<Engine::Material> grayMaterial;
};

}  // namespace Orrin::Script
