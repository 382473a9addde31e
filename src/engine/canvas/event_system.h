#pragma once
// The event system: pointers (touches, or the mouse when no finger is down) hit-tested through every raycaster,
// and the notifications they cause, sent to the components that handle them.
//
// For each pointer and frame: all enabled raycasters are asked, and their hits sorted front to back. A press
// sends down to the first handler from the hit object upward, and selects the nearest selectable. Moving past
// the drag threshold begins a drag on the nearest drag handler; every later move sends drag. Crossing objects
// sends enter and exit. At release the order is: up to the pressed object; click to it when the pointer is still
// over it (with the number of quick clicks in a row); drop to the nearest drop handler from the object under the
// pointer upward; drag end to the dragged object.

#include <cstdint>
#include <map>
#include <vector>

#include "core/list.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"

namespace Engine {

class Camera;
class Raycaster;

/// One hit of a raycast.
struct RaycastResult {
  ORRIN_VALUE(RaycastResult);

  Ref<SceneObject> sceneObject;
  Ref<Raycaster> raycaster;
  float distance = 0.0f;
  /// The graphic's place in its canvas's drawing order.
  int32_t depth = 0;
  int32_t sortingLayer = 0;
  int32_t sortingOrder = 0;
  /// The order the raycaster found it in.
  int32_t index = 0;
  Vector2 screenPosition;
  Vector3 worldPosition;

  bool IsValid() const { return sceneObject && raycaster; }
};

enum class PointerButton : int32_t { Left = 0, Right = 1, Middle = 2 };

/// What a notification says about the pointer that caused it.
class PointerEvent : public Object {
  ORRIN_CLASS(PointerEvent, Object);

 public:
  PointerEvent() = default;

  /// The finger id, or -1 for the mouse.
  int32_t pointerId = -1;
  PointerButton button = PointerButton::Left;
  Vector2 position;
  /// Movement since the previous frame.
  Vector2 delta;
  Vector2 pressPosition;
  /// Scroll-wheel movement this frame.
  Vector2 scrollDelta;
  /// The number of clicks in a row, each within the double-click time of the previous one.
  int32_t clickCount = 0;
  /// When the last click happened, in unscaled seconds.
  float clickTime = 0.0f;
  bool dragging = false;
  /// Drags begin only once the pointer moved the event system's threshold; a drag begin handler may turn it off.
  bool useDragThreshold = true;
  /// A click still counts: the pointer was pressed and did not begin a drag.
  bool eligibleForClick = false;

  /// The object the pointer is over.
  Ref<SceneObject> pointerEnter;
  /// The object that took the press.
  Ref<SceneObject> pointerPress;
  /// The object under the pointer when it was pressed, whether or not it handled the press.
  Ref<SceneObject> rawPointerPress;
  Ref<SceneObject> pointerDrag;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  /// Objects the pointer has entered and not left, outermost first.
  List<Ref<SceneObject>> hovered;

  /// Marks the event as handled: bubbling stops at the handler that used it.
  void Use() { used_ = true; }
  bool IsUsed() const { return used_; }
  HOST_ONLY void Reset() { used_ = false; }
  /// The camera that saw the press: the press raycaster's event camera.
  Ref<Camera> PressEventCamera() const;

 private:
  bool used_ = false;
};

// The handlers. A component implements the ones it takes; each is called with the pointer's event.
class IPointerDownHandler {
  ORRIN_INTERFACE(IPointerDownHandler);
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const Ref<PointerEvent>& event) = 0;
};
class IPointerUpHandler {
  ORRIN_INTERFACE(IPointerUpHandler);
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const Ref<PointerEvent>& event) = 0;
};
class IPointerClickHandler {
  ORRIN_INTERFACE(IPointerClickHandler);
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const Ref<PointerEvent>& event) = 0;
};
class IPointerEnterHandler {
  ORRIN_INTERFACE(IPointerEnterHandler);
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const Ref<PointerEvent>& event) = 0;
};
class IPointerExitHandler {
  ORRIN_INTERFACE(IPointerExitHandler);
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const Ref<PointerEvent>& event) = 0;
};
/// Told at the press that a drag may follow, so that it can reset its state (scroll views stop gliding).
class IDragPrepareHandler {
  ORRIN_INTERFACE(IDragPrepareHandler);
  virtual ~IDragPrepareHandler() = default;
  virtual void OnDragPrepare(const Ref<PointerEvent>& event) = 0;
};
class IDragBeginHandler {
  ORRIN_INTERFACE(IDragBeginHandler);
  virtual ~IDragBeginHandler() = default;
  virtual void OnDragBegin(const Ref<PointerEvent>& event) = 0;
};
class IDragHandler {
  ORRIN_INTERFACE(IDragHandler);
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const Ref<PointerEvent>& event) = 0;
};
class IDragEndHandler {
  ORRIN_INTERFACE(IDragEndHandler);
  virtual ~IDragEndHandler() = default;
  virtual void OnDragEnd(const Ref<PointerEvent>& event) = 0;
};
class IDropHandler {
  ORRIN_INTERFACE(IDropHandler);
  virtual ~IDropHandler() = default;
  virtual void OnDrop(const Ref<PointerEvent>& event) = 0;
};
class IScrollHandler {
  ORRIN_INTERFACE(IScrollHandler);
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(const Ref<PointerEvent>& event) = 0;
};
class ISelectHandler {
  ORRIN_INTERFACE(ISelectHandler);
  virtual ~ISelectHandler() = default;
  virtual void OnSelect(const Ref<PointerEvent>& event) = 0;
};
class IDeselectHandler {
  ORRIN_INTERFACE(IDeselectHandler);
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect(const Ref<PointerEvent>& event) = 0;
};
/// Called every frame on the selected object.
class IUpdateSelectedHandler {
  ORRIN_INTERFACE(IUpdateSelectedHandler);
  virtual ~IUpdateSelectedHandler() = default;
  virtual void OnUpdateSelected(const Ref<PointerEvent>& event) = 0;
};

/// Sending notifications: to one object's handlers, or up from an object to the first that handles them.
/// Handlers on inactive objects or disabled components are skipped; a handler that throws is logged.
class EventRouting : public Object {
  ORRIN_CLASS(EventRouting, Object);
  EventRouting() = delete;

 public:
  /// Calls `call` on each enabled component of `target` that implements `I`; true when there was one.
  template <class I, class F>
  HOST_ONLY static bool Execute(const Ref<SceneObject>& target, F&& call);
  /// Executes on the first object from `start` upward that has a handler; returns that object, or null.
  template <class I, class F>
  HOST_ONLY static Ref<SceneObject> ExecuteUpward(const Ref<SceneObject>& start, F&& call);
  /// The first object from `start` upward with a handler of `I`.
  template <class I>
  HOST_ONLY static Ref<SceneObject> HandlerUpward(const Ref<SceneObject>& start);
  template <class I>
  HOST_ONLY static bool HasHandler(const SceneObject& object);

  /// Sends a click to `target` (or the first click handler above it) as if the pointer clicked there.
  static Ref<SceneObject> SendClick(const Ref<SceneObject>& target, const Ref<PointerEvent>& event);
};

/// Finds what a pointer is over. Raycasters register while enabled; the event system asks all of them.
class Raycaster : public Component {
  ORRIN_CLASS(Raycaster, Component);

 public:
  /// Appends the hits at the pointer's position.
  virtual void Raycast(const Ref<PointerEvent>& event, List<RaycastResult> results) = 0;
  /// The camera its hits are seen through; null for screen overlays.
  virtual Ref<Camera> EventCamera() const { return nullptr; }
  /// Raycasters of higher priority sort first.
  virtual int32_t SortOrderPriority() const { return INT32_MIN; }
  virtual int32_t RenderOrderPriority() const { return INT32_MIN; }

  static List<Ref<Raycaster>> All();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Raycaster() = default;
};

/// Hits the graphics of the canvas on its object: those drawn, taking hits, whose rectangle holds the point and
/// whose own test agrees, front to back.
class GraphicRaycaster : public Raycaster {
  ORRIN_CLASS(GraphicRaycaster, Raycaster);

 public:
  GraphicRaycaster() = default;

  /// Graphics seen from behind do not count.
  bool ignoreReversedGraphics = true;

  void Raycast(const Ref<PointerEvent>& event, List<RaycastResult> results) override;
  Ref<Camera> EventCamera() const override;
  int32_t SortOrderPriority() const override;
  int32_t RenderOrderPriority() const override;
};

class EventSystem : public Component {
  ORRIN_CLASS(EventSystem, Component);

 public:
  EventSystem() = default;

  /// The event system that processes input: the last one enabled.
  static Ref<EventSystem> Current();

  /// Pixels a pointer moves before a drag begins.
  int32_t dragThreshold = 10;
  /// Clicks closer than this in time count as one more in a row.
  float multiClickSeconds = 0.3f;
  /// Selected when the event system starts.
  Ref<SceneObject> firstSelected;

  Ref<SceneObject> CurrentSelected() const { return selected_; }
  /// Deselects the old object and selects the new one (null selects nothing).
  void SetSelected(const Ref<SceneObject>& object);

  /// Every raycaster's hits at the event's position, sorted front to back.
  void RaycastAll(const Ref<PointerEvent>& event, List<RaycastResult> results);
  /// True when the pointer (-1 the mouse, else a finger) is over an object that a raycaster hit.
  bool IsPointerOverObject(int32_t pointerId = -1) const;
  /// The live event of a pointer, or null when it is not down (the mouse's is always there once seen).
  Ref<PointerEvent> PointerData(int32_t pointerId) const;

  /// Reads this frame's input and sends the notifications. The canvas stage calls it for the current system.
  void Process();
  HOST_ONLY static void ProcessAll();

  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

 private:
  Ref<PointerEvent> EventFor(int32_t pointerId, bool& created);
  void UpdateHit(const Ref<PointerEvent>& event);
  void Press(const Ref<PointerEvent>& event);
  void Release(const Ref<PointerEvent>& event);
  void Move(const Ref<PointerEvent>& event);
  void HandleEnterExit(const Ref<PointerEvent>& event, const Ref<SceneObject>& entered);
  void ProcessTouches();
  void ProcessMouse();

  struct LastClick {
    Weak<SceneObject> pressed;
    float time = 0.0f;
    int32_t count = 0;
  };

  Ref<SceneObject> selected_;
  std::map<int32_t, Ref<PointerEvent>> pointers_;
  std::map<int32_t, LastClick> lastClicks_;
  bool mouseDown_ = false;
  int64_t enableOrder_ = 0;
};

// ---- templates ----

template <class I, class F>
bool EventRouting::Execute(const Ref<SceneObject>& target, F&& call) {
  if (!target || !target->IsActiveInHierarchy()) return false;
  // Walk over a copy: a handler may add or remove components.
  std::vector<Ref<Component>> components;
  for (int32_t i = 0; i < target->ComponentCount(); ++i) components.push_back(target->GetComponentAt(i));
  bool handled = false;
  for (const Ref<Component>& component : components) {
    if (!component || !component->IsActiveAndEnabled()) continue;
    if (auto* handler = dynamic_cast<I*>(component.Get())) {
      handled = true;
      Runtime::Guard("event handler", component.Get(), [&] { call(*handler); });
    }
  }
  return handled;
}

template <class I>
bool EventRouting::HasHandler(const SceneObject& object) {
  if (!object.IsActiveInHierarchy()) return false;
  for (int32_t i = 0; i < object.ComponentCount(); ++i) {
    Ref<Component> component = object.GetComponentAt(i);
    if (component->IsActiveAndEnabled() && dynamic_cast<I*>(component.Get())) return true;
  }
  return false;
}

template <class I>
Ref<SceneObject> EventRouting::HandlerUpward(const Ref<SceneObject>& start) {
  for (Ref<SceneObject> object = start; object; object = object->GetParent())
    if (HasHandler<I>(*object)) return object;
  return nullptr;
}

template <class I, class F>
Ref<SceneObject> EventRouting::ExecuteUpward(const Ref<SceneObject>& start, F&& call) {
  Ref<SceneObject> handler = HandlerUpward<I>(start);
  if (handler) Execute<I>(handler, std::forward<F>(call));
  return handler;
}

}  // namespace Engine
