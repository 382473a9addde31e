/*
 * Gives scripts null-tolerant helpers for switching, finding and recolouring engine objects, and
 * for limiting how often a UI event runs an action. Interval listeners rest on two static tables
 * keyed by the action: `map` holds the wrapper that really sits on the event, and `lastInvoke`
 * holds the time that the wrapper checks. AddIntervalListener and RemoveIntervalListener must keep
 * both tables in step. The grey material is also static and is shared between images.
 */
#include "script/object_extension.h"

#include "core/any.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/canvas/image.h"
#include "engine/canvas/mesh_effect.h"
#include "engine/canvas/text.h"
#include "engine/canvas/ui_event.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "script/host_links.h"

namespace Orrin::Script {

namespace {

/// An interval listener's first run passes for any interval up to this many seconds after start-up.
constexpr float kNeverRun = -4.0f;
/// The shader warm-up list of the UI, above the script host, is reached by name.
constexpr const char* kShaderWarmUp = "Orrin.Render.ShaderCollectionWarmUp";
constexpr const char* kGrayShader = "Unlit/Gray";

std::string TextOf(const Ref<Object>& object) {
  if (!object) return {};
  // Looks up the object's run-time class, not the declared one; `typeid` needs a real object,
  // hence the null test before it.
  const ClassInfo* cls = Registry::FindClass(typeid(*object.Get()));
  return cls ? cls->fullName : "object";
}

}  // namespace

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
  // Logged before the search, so a path that finds nothing shows up too.
  Links::PrintLog("Find:" + (owner ? owner->Name() : std::string()) + "->" + path);
  Ref<Engine::SceneObject> found = owner ? owner->Find(path) : nullptr;
  return found ? found->GetTransform() : nullptr;
}

bool ObjectExtension::IsNull(const Ref<Engine::EngineObject>& obj) {
  HOOK_STATIC(IsNull, obj);
  return !obj;
}

void ObjectExtension::AddIntervalListener(const Ref<Engine::UiEvent>& event, Callback<void()> action, float interval) {
  HOOK_STATIC(AddIntervalListener, event, action, interval);
  if (!event) throw NullReferenceError("AddIntervalListener: the event is null");
  Callback<void()> wrapper([action, interval] {
    const float* last = lastInvoke.TryGet(action);
    const float now = Engine::Time::Real();
    // With an interval of 1.5, the stored -4 lets a click at 0.2 pass, as 4.2 is not below 1.5. A
    // click at 1.0 is dropped, 0.8 s after the last run, and one at 2.0 passes.
    if (now - (last ? *last : 0.0f) < interval) return;
    // Recorded before the action runs: an action that raises the event again is then held back,
    // and one that removes its own listener does not get its entry written back afterwards.
    lastInvoke.Set(action, now);
    action();
  });
  lastInvoke.Set(action, kNeverRun);
  // A second wrapper would replace the first in `map`, and the first could then no longer be found
  // to take it off its event.
  if (map.ContainsKey(action)) throw ArgumentError("AddIntervalListener: the action is an interval listener already");
  map.Set(action, wrapper);
  event->AddListener(wrapper);
}

void ObjectExtension::RemoveIntervalListener(const Ref<Engine::UiEvent>& event, const Callback<void()>& action) {
  HOOK_STATIC(RemoveIntervalListener, event, action);
  const Callback<void()>* wrapper = map.TryGet(action);
  if (!wrapper) {
    LogError("Remove listener that hasn't added");
    return;
  }
  // `wrapper` points into `map`, so it is used before the entry goes. The tables do not record the
  // event, so the caller must pass the one the action was added to; with a null event only the
  // entries are cleared.
  if (event) event->RemoveListener(*wrapper);
  map.Remove(action);
  lastInvoke.Remove(action);
}

void ObjectExtension::RemoveAllListeners(const Any& obj) {
  HOOK_STATIC(RemoveAllListeners, obj);
  if (obj.Kind() != AnyKind::Object) return;
  // Leaves the interval tables alone: an action in them still counts as registered until
  // RemoveIntervalListener is called.
  if (Ref<Engine::UiEventBase> event = Cast<Engine::UiEventBase>(obj.AsObject())) event->RemoveAllListeners();
}

void ObjectExtension::RemoveListenersEx(const Ref<Engine::UiEvent>& event, const Callback<void()>& action) {
  HOOK_STATIC(RemoveListenersEx, event, action);
  if (event && action) {
    // Interval listeners sit on the event as wrappers, so they are taken off through
    // RemoveIntervalListener instead.
    event->RemoveListener(action);
    return;
  }
  Links::PrintError("RemoveListenersEx ERROR  go" + TextOf(event) + ",action:" + TextOf(action.AsObject()));
}

void ObjectExtension::SetGray(const Ref<Engine::Image>& image, bool on) {
  HOOK_STATIC(SetGray, image, on);
  if (!grayMaterial) {
    // Found by name at run time. When the class or the shader is missing, the image keeps its
    // material and the next call tries again.
    const ClassInfo* warmUp = Registry::FindClass(kShaderWarmUp);
    if (!warmUp) return;
    const Any args[] = {Any(std::string(kGrayShader))};
    Ref<Engine::Shader> shader = Cast<Engine::Shader>(Reflect::CallStatic(*warmUp, "Find", args).result.AsObject());
    if (!shader) return;
    grayMaterial = New<Engine::Material>(shader);
  }
  image->SetMaterial(on ? grayMaterial : nullptr);
}

void ObjectExtension::SetOutlineShadowColor(const Ref<Engine::Text>& text, Engine::Color outlineColor,
                                            Engine::Color shadowColor) {
  HOOK_STATIC(SetOutlineShadowColor, text, outlineColor, shadowColor);
  Ref<Engine::SceneObject> owner = text->Owner();
  // The order of the two writes matters: an outline is also a shadow, so when both lookups find
  // the same effect, the shadow colour written last stays.
  if (Ref<Engine::Outline> outline = owner->FindComponent<Engine::Outline>()) outline->SetEffectColor(outlineColor);
  // The first effect of the shadow kind, which outlines belong to.
  if (Ref<Engine::Shadow> shadow = owner->FindComponent<Engine::Shadow>()) shadow->SetEffectColor(shadowColor);
}

}  // namespace Orrin::Script
