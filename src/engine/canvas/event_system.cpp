/*
 * Turns mouse and touch input into pointer, click, drag, drop, scroll and selection events on
 * scene objects. Raycasters and event systems register themselves while enabled, and the most
 * recently enabled system handles the input. For each pointer it keeps one event across frames,
 * moves it, casts it through the enabled raycasters, takes the frontmost valid hit and then runs
 * press, move or release against it. Graphic raycasters read the draw order their canvas stored at
 * its last update. Handlers run in the middle of these steps and see the event half updated, so
 * the order of assignments and calls matters.
 */
#include "engine/canvas/event_system.h"

#include <algorithm>
#include <limits>

#include "engine/canvas/canvas.h"
#include "engine/canvas/graphic.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

// Plain pointers that own nothing. They stay valid because a raycaster is in the list only between
// OnEnable and OnDisable.
std::vector<Raycaster*>& Raycasters() {
  static std::vector<Raycaster*> raycasters;
  return raycasters;
}

// Ordered by when each system was enabled. The last is the current one, so disabling it hands
// control back to the one enabled before it.
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> systems;
  return systems;
}

// The mouse shares the keys of `pointers_` with finger ids, so no finger may carry this value.
constexpr int32_t kMousePointer = -1;

/// Front to back: by camera depth where both have cameras, by the raycasters' priorities, then by sorting layer
/// and order, drawing depth, distance, and the order found.
bool InFront(const RaycastResult& a, const RaycastResult& b) {
  if (a.raycaster != b.raycaster) {
    // Camera depth decides only when both hits have cameras and these differ. A hit through a
    // camera of depth 1 beats one of depth 0 whatever their sorting orders; equal depths, or a
    // canvas without a camera, fall through to the priorities.
    Ref<Camera> cameraA = a.raycaster->EventCamera();
    Ref<Camera> cameraB = b.raycaster->EventCamera();
    if (cameraA && cameraB && cameraA != cameraB && cameraA->depth != cameraB->depth)
      return cameraA->depth > cameraB->depth;
    if (a.raycaster->SortOrderPriority() != b.raycaster->SortOrderPriority())
      return a.raycaster->SortOrderPriority() > b.raycaster->SortOrderPriority();
    if (a.raycaster->RenderOrderPriority() != b.raycaster->RenderOrderPriority())
      return a.raycaster->RenderOrderPriority() > b.raycaster->RenderOrderPriority();
  }
  if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  // Drawing depths are compared only between hits whose raycasters sit on the same object; for
  // others the distance decides next.
  if (a.depth != b.depth && a.raycaster->Owner() == b.raycaster->Owner()) return a.depth > b.depth;
  if (a.distance != b.distance) return a.distance < b.distance;
  // The index is the position at which the hit was added, so hits equal in all else keep the order
  // they were found in.
  return a.index < b.index;
}

float Now() { return Time::Unscaled(); }

}  // namespace

// ---- events and routing ----

Ref<Camera> PointerEvent::PressEventCamera() const {
  // Taken from the raycast stored at the press, so the camera stays the same while a drag passes
  // over canvases seen by another one.
  return pointerPressRaycast.raycaster ? pointerPressRaycast.raycaster->EventCamera() : nullptr;
}

Ref<SceneObject> EventRouting::SendClick(const Ref<SceneObject>& target, const Ref<PointerEvent>& event) {
  return ExecuteUpward<IPointerClickHandler>(target,
                                             [&](IPointerClickHandler& handler) { handler.OnPointerClick(event); });
}

// ---- raycasters ----

void Raycaster::OnEnable() { Raycasters().push_back(this); }
void Raycaster::OnDisable() { std::erase(Raycasters(), this); }

List<Ref<Raycaster>> Raycaster::All() {
  List<Ref<Raycaster>> all;
  for (Raycaster* raycaster : Raycasters()) all.Add(Ref<Raycaster>(raycaster));
  return all;
}

Ref<Camera> GraphicRaycaster::EventCamera() const {
  Ref<Canvas> canvas = Owner()->FindComponent<Canvas>();
  return canvas ? canvas->EventCamera() : nullptr;
}

int32_t GraphicRaycaster::SortOrderPriority() const {
  Ref<Canvas> canvas = Owner()->FindComponent<Canvas>();
  // An overlay canvas has no camera to be compared by, so its canvas order serves as the priority.
  // Camera and world canvases keep the base value and are told apart by the later steps of
  // `InFront`.
  if (canvas && canvas->RootCanvas()->renderMode == CanvasMode::Overlay) return canvas->EffectiveSortingOrder();
  return Raycaster::SortOrderPriority();
}

int32_t GraphicRaycaster::RenderOrderPriority() const {
  Ref<Canvas> canvas = Owner()->FindComponent<Canvas>();
  if (canvas && canvas->RootCanvas()->renderMode == CanvasMode::Overlay) return canvas->RootCanvas()->RenderOrder();
  return Raycaster::RenderOrderPriority();
}

void GraphicRaycaster::Raycast(const Ref<PointerEvent>& event, List<RaycastResult> results) {
  Ref<Canvas> canvas = Owner()->FindComponent<Canvas>();
  if (!canvas || !canvas->IsActiveAndEnabled()) return;
  Ref<Camera> camera = EventCamera();
  Vector2 position = event->position;
  // With a camera the pointer must lie in its viewport, 0 to 1 on both axes; without one it must
  // lie within the screen in pixels. Outside, the canvas reports nothing.
  if (camera) {
    Vector3 viewport = camera->ScreenToViewportPoint({position.x, position.y, 0.0f});
    if (viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f || viewport.y > 1.0f) return;
  } else if (position.x < 0.0f || position.y < 0.0f || position.x > static_cast<float>(Input::ScreenWidth()) ||
             position.y > static_cast<float>(Input::ScreenHeight())) {
    return;
  }
  std::vector<Graphic*> hits;
  for (const Ref<Graphic>& held : canvas->DrawOrder()) {
    if (!held) continue;  // destroyed since the last update
    Graphic* graphic = held.Get();
    if (graphic->Depth() == -1 || !graphic->raycastTarget) continue;
    Ref<RectTransform> rect = graphic->GetRectTransform();
    // The cheap rectangle test comes first, so the graphic's own Raycast runs only for those under
    // the pointer.
    if (!rect || !RectUtility::ContainsScreenPoint(rect, position, camera)) continue;
    if (camera && camera->WorldToScreenPoint(rect->Position()).z > camera->farClipPlane) continue;
    if (graphic->Raycast(position, camera)) hits.push_back(graphic);
  }
  std::stable_sort(hits.begin(), hits.end(), [](Graphic* a, Graphic* b) { return a->Depth() > b->Depth(); });
  Vector3 forward = camera ? camera->GetTransform()->TransformDirection({0, 0, 1}) : Vector3{0, 0, 1};
  for (Graphic* graphic : hits) {
    Ref<RectTransform> rect = graphic->GetRectTransform();
    Vector3 facing = rect->TransformDirection({0.0f, 0.0f, 1.0f});
    // A graphic turned half round has a forward of (0, 0, -1), which gives -1 against a view along
    // (0, 0, 1), and is skipped. One seen exactly edge on gives 0 and is skipped too.
    if (ignoreReversedGraphics && Dot(forward, facing) <= 0.0f) continue;
    Vector3 world;
    RectUtility::ScreenPointToWorld(rect, position, camera, world);
    RaycastResult result;
    result.sceneObject = graphic->Owner();
    result.raycaster = Ref<Raycaster>(this);
    result.distance = camera ? (world - camera->GetTransform()->Position()).Magnitude() : 0.0f;
    result.depth = graphic->Depth();
    result.sortingOrder = canvas->EffectiveSortingOrder();
    // Counts the hits of raycasters that ran earlier as well, since all of them add to one list,
    // so the index is unique within a cast.
    result.index = results.Count();
    result.screenPosition = position;
    result.worldPosition = world;
    results.Add(result);
  }
}

// ---- the event system ----

Ref<EventSystem> EventSystem::Current() { return Systems().empty() ? nullptr : Ref<EventSystem>(Systems().back()); }

void EventSystem::OnEnable() { Systems().push_back(this); }

void EventSystem::OnDisable() {
  std::erase(Systems(), this);
  pointers_.clear();
  // A press cut off by disabling must not go on afterwards: left set, the flag would make the
  // first frame after enabling move or release a pointer that was never pressed.
  mouseDown_ = false;
}

void EventSystem::OnStart() {
  if (firstSelected) SetSelected(firstSelected);
}

void EventSystem::SetSelected(const Ref<SceneObject>& object) {
  // Selecting the selected object again sends no events.
  if (object == selected_) return;
  Ref<PointerEvent> event = New<PointerEvent>();
  Ref<SceneObject> old = selected_;
  // The selection is already empty while OnDeselect runs and already the new object when OnSelect
  // runs, so a handler that asks for it gets the matching answer.
  selected_ = nullptr;
  EventRouting::Execute<IDeselectHandler>(old, [&](IDeselectHandler& handler) { handler.OnDeselect(event); });
  selected_ = object;
  EventRouting::Execute<ISelectHandler>(object, [&](ISelectHandler& handler) { handler.OnSelect(event); });
}

void EventSystem::RaycastAll(const Ref<PointerEvent>& event, List<RaycastResult> results) {
  results.Clear();
  // Iterates over a copy, so a raycaster enabled or disabled during the cast cannot invalidate the
  // loop.
  std::vector<Raycaster*> raycasters = Raycasters();
  for (Raycaster* raycaster : raycasters)
    if (raycaster->IsActiveAndEnabled()) raycaster->Raycast(event, results);
  std::vector<RaycastResult> sorted;
  for (const RaycastResult& result : results) sorted.push_back(result);
  std::stable_sort(sorted.begin(), sorted.end(), InFront);
  results.Clear();
  for (RaycastResult& result : sorted) results.Add(std::move(result));
}

bool EventSystem::IsPointerOverObject(int32_t pointerId) const {
  auto found = pointers_.find(pointerId);
  // Answers from the hover state of the last processing, not from a new raycast. A pointer without
  // an event, such as a finger already lifted, gives false.
  return found != pointers_.end() && found->second->pointerEnter;
}

Ref<PointerEvent> EventSystem::PointerData(int32_t pointerId) const {
  auto found = pointers_.find(pointerId);
  return found == pointers_.end() ? nullptr : found->second;
}

void EventSystem::ProcessAll() {
  // The local reference holds the system while its handlers run, even if one of them disables it.
  if (Ref<EventSystem> current = Current()) Runtime::Guard("event system", current.Get(), [&] { current->Process(); });
}

void EventSystem::Process() {
  // Touches win over the mouse. The second condition covers the frames after the last touch: if
  // finger 3 still has an event, no touch is reported and the mouse has no event yet, touch
  // processing must run once more to release finger 3.
  if (Input::TouchCount() > 0 || (!pointers_.empty() && !pointers_.count(kMousePointer))) {
    ProcessTouches();
  } else {
    ProcessMouse();
  }
  // Comes after the pointers, so an object selected by this frame's press gets its first update in
  // the same frame.
  if (selected_) {
    Ref<PointerEvent> event = New<PointerEvent>();
    EventRouting::Execute<IUpdateSelectedHandler>(
        selected_, [&](IUpdateSelectedHandler& handler) { handler.OnUpdateSelected(event); });
  }
}

Ref<PointerEvent> EventSystem::EventFor(int32_t pointerId, bool& created) {
  // Looking up a new id inserts an empty reference, which is how a new pointer is recognised. The
  // event then stays in the map and carries press, drag and hover state from frame to frame.
  Ref<PointerEvent>& event = pointers_[pointerId];
  created = !event;
  if (created) {
    event = New<PointerEvent>();
    event->pointerId = pointerId;
  }
  return event;
}

void EventSystem::UpdateHit(const Ref<PointerEvent>& event) {
  List<RaycastResult> results;
  RaycastAll(event, results);
  // Cleared first, so a pointer over nothing does not keep the hit of an earlier frame.
  event->pointerCurrentRaycast = RaycastResult();
  for (const RaycastResult& result : results)
    if (result.IsValid()) {
      event->pointerCurrentRaycast = result;
      break;
    }
}

void EventSystem::ProcessTouches() {
  std::vector<int32_t> seen;
  for (const Touch& touch : Input::Touches()) {
    bool created = false;
    Ref<PointerEvent> event = EventFor(touch.fingerId, created);
    event->Reset();
    // Must be worked out before the position is overwritten. A new pointer has no earlier
    // position, so its delta is zero rather than a jump from the origin.
    event->delta = created ? Vector2() : touch.position - event->position;
    event->position = touch.position;
    event->scrollDelta = {};
    event->button = PointerButton::Left;
    UpdateHit(event);
    Ref<SceneObject> hit = event->pointerCurrentRaycast.sceneObject;
    // A touch first seen after it began, for example because the system was enabled meanwhile, is
    // pressed too. One first seen as already ended is pressed here and released just below, so a
    // quick tap still clicks.
    if (touch.phase == TouchPhase::Began || created) {
      event->delta = {};
      HandleEnterExit(event, hit);
      Press(event);
    }
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
      Release(event);
      // A lifted finger hovers over nothing, so whatever it had entered gets its exit before the
      // event is dropped.
      HandleEnterExit(event, nullptr);
      pointers_.erase(touch.fingerId);
      continue;
    }
    seen.push_back(touch.fingerId);
    Move(event);
  }
  // A finger the input no longer reports ended without telling us: release it, so no press stays stuck.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    if (it->first != kMousePointer && std::find(seen.begin(), seen.end(), it->first) == seen.end() &&
        Input::TouchCount() == 0) {
      // Held here because erasing the map entry would otherwise drop the event that Release and
      // the exits still need.
      Ref<PointerEvent> event = it->second;
      it = pointers_.erase(it);
      Release(event);
      HandleEnterExit(event, nullptr);
    } else {
      ++it;
    }
  }
}

void EventSystem::ProcessMouse() {
  bool created = false;
  Ref<PointerEvent> event = EventFor(kMousePointer, created);
  event->Reset();
  Vector2 position = Input::MousePosition();
  event->delta = created ? Vector2() : position - event->position;
  event->position = position;
  event->scrollDelta = Input::MouseWheel();
  event->button = PointerButton::Left;
  UpdateHit(event);
  Ref<SceneObject> hit = event->pointerCurrentRaycast.sceneObject;
  if (Input::MouseButtonWentDown(MouseButton::Left) && !mouseDown_) {
    mouseDown_ = true;
    // Enter events go out before the press, so an object hears OnPointerEnter before
    // OnPointerDown.
    HandleEnterExit(event, hit);
    Press(event);
  }
  // Checked after the press, not instead of it: a button that goes down and up within one frame
  // passes through both and still clicks. `mouseDown_` ensures one release for each press.
  if (mouseDown_ && !Input::IsMouseButtonHeld(MouseButton::Left)) {
    mouseDown_ = false;
    Release(event);
  }
  HandleEnterExit(event, hit);
  if (mouseDown_) Move(event);
  if (event->scrollDelta != Vector2())
    EventRouting::ExecuteUpward<IScrollHandler>(hit, [&](IScrollHandler& handler) { handler.OnScroll(event); });
}

void EventSystem::Press(const Ref<PointerEvent>& event) {
  event->eligibleForClick = true;
  event->dragging = false;
  event->useDragThreshold = true;
  event->pressPosition = event->position;
  event->pointerPressRaycast = event->pointerCurrentRaycast;
  Ref<SceneObject> hit = event->pointerCurrentRaycast.sceneObject;
  // Pressing anywhere that does not lead up to the selected object clears the selection. Selecting
  // something new is left to the handlers, which run after this.
  if (EventRouting::HandlerUpward<ISelectHandler>(hit) != selected_) SetSelected(nullptr);

  Ref<SceneObject> pressed = EventRouting::ExecuteUpward<IPointerDownHandler>(
      hit, [&](IPointerDownHandler& handler) { handler.OnPointerDown(event); });
  // When nobody takes the press, the object that would take the click is remembered instead, so
  // click handlers work without a press handler.
  if (!pressed) pressed = EventRouting::HandlerUpward<IPointerClickHandler>(hit);

  // Clicks in a row are counted per pointer across presses, since a finger's event ends with its touch.
  float now = Now();
  LastClick& last = lastClicks_[event->pointerId];
  // Measured from press to press. With `multiClickSeconds` at 0.3, presses on one object at 1.0,
  // 1.2 and 1.6 seconds count 1, 2 and 1. A press on nothing always counts 1.
  if (pressed && pressed == last.pressed.Lock() && now - last.time < multiClickSeconds) {
    event->clickCount = last.count + 1;
  } else {
    event->clickCount = 1;
  }
  event->clickTime = now;
  last = {Weak<SceneObject>(pressed), now, event->clickCount};
  event->pointerPress = pressed;
  event->rawPointerPress = hit;

  event->pointerDrag = EventRouting::HandlerUpward<IDragHandler>(hit);
  // Runs once the drag target is known and the threshold switched on, so a handler can clear
  // `useDragThreshold` to have the drag begin with the next move.
  EventRouting::Execute<IDragPrepareHandler>(event->pointerDrag,
                                             [&](IDragPrepareHandler& handler) { handler.OnDragPrepare(event); });
}

void EventSystem::Move(const Ref<PointerEvent>& event) {
  HandleEnterExit(event, event->pointerCurrentRaycast.sceneObject);
  if (!event->pointerDrag) return;
  bool began = false;
  if (!event->dragging) {
    float threshold = static_cast<float>(dragThreshold);
    // Compares squares to spare a root. With a threshold of 10, a move of (6, 8) gives 100 and
    // begins the drag, while (6, 7) gives 85 and does not.
    if (!event->useDragThreshold || (event->position - event->pressPosition).SqrMagnitude() >= threshold * threshold) {
      EventRouting::Execute<IDragBeginHandler>(event->pointerDrag,
                                               [&](IDragBeginHandler& handler) { handler.OnDragBegin(event); });
      event->dragging = true;
      began = true;
    }
  }
  // Tested again because OnDragBegin may have cleared the drag target.
  if (!event->dragging || !event->pointerDrag) return;
  // Once dragging, the press no longer leads to a click.
  if (event->pointerPress != event->pointerDrag) {
    // The pressed object loses the pointer to another that drags, such as a button inside a
    // scrolling list. It gets its OnPointerUp now, and clearing the press keeps Release from
    // sending a second one.
    EventRouting::Execute<IPointerUpHandler>(event->pointerPress,
                                             [&](IPointerUpHandler& handler) { handler.OnPointerUp(event); });
    event->pointerPress = nullptr;
    event->rawPointerPress = nullptr;
  }
  event->eligibleForClick = false;
  // The frame that begins a drag sends OnDrag even without movement; later frames send it only
  // when the pointer moved.
  if (began || event->delta != Vector2())
    EventRouting::Execute<IDragHandler>(event->pointerDrag, [&](IDragHandler& handler) { handler.OnDrag(event); });
}

void EventSystem::Release(const Ref<PointerEvent>& event) {
  Ref<SceneObject> hit = event->pointerCurrentRaycast.sceneObject;
  EventRouting::Execute<IPointerUpHandler>(event->pointerPress,
                                           [&](IPointerUpHandler& handler) { handler.OnPointerUp(event); });
  Ref<SceneObject> clickHandler = EventRouting::HandlerUpward<IPointerClickHandler>(hit);
  // A click needs the press and the release to lead to the same object. Pressing button A and
  // letting go over button B clicks neither, and a press that became a drag is no longer eligible.
  if (event->pointerPress && event->pointerPress == clickHandler && event->eligibleForClick) {
    EventRouting::Execute<IPointerClickHandler>(event->pointerPress,
                                                [&](IPointerClickHandler& handler) { handler.OnPointerClick(event); });
  }
  // Drop comes before drag end and before the drag target is cleared, so the receiver can still
  // read from the event what was dragged.
  if (event->pointerDrag && event->dragging)
    EventRouting::ExecuteUpward<IDropHandler>(hit, [&](IDropHandler& handler) { handler.OnDrop(event); });
  event->eligibleForClick = false;
  event->pointerPress = nullptr;
  event->rawPointerPress = nullptr;
  if (event->pointerDrag && event->dragging)
    EventRouting::Execute<IDragEndHandler>(event->pointerDrag,
                                           [&](IDragEndHandler& handler) { handler.OnDragEnd(event); });
  event->dragging = false;
  event->pointerDrag = nullptr;
}

void EventSystem::HandleEnterExit(const Ref<PointerEvent>& event, const Ref<SceneObject>& entered) {
  // With nothing entered, or with the object last entered gone, there is no chain of parents to
  // compare, so everything still listed as hovered is left. The list runs from outermost to
  // innermost and is walked backwards, so children exit before their parents. The copy lets
  // handlers change the list meanwhile.
  if (!entered || !event->pointerEnter) {
    std::vector<Ref<SceneObject>> hovered;
    for (const Ref<SceneObject>& object : event->hovered) hovered.push_back(object);
    for (auto it = hovered.rbegin(); it != hovered.rend(); ++it)
      EventRouting::Execute<IPointerExitHandler>(*it,
                                                 [&](IPointerExitHandler& handler) { handler.OnPointerExit(event); });
    event->hovered.Clear();
    if (!entered) {
      event->pointerEnter = nullptr;
      return;
    }
  }
  if (event->pointerEnter == entered && entered) return;
  // The nearest object above both stays entered.
  Ref<SceneObject> common;
  // Moving from button A to button B in one panel finds the panel: A exits, B enters, and the
  // panel hears nothing.
  for (Ref<SceneObject> up = event->pointerEnter; up && !common; up = up->GetParent())
    if (entered->IsChildOf(up)) common = up;
  for (Ref<SceneObject> up = event->pointerEnter; up && up != common; up = up->GetParent()) {
    EventRouting::Execute<IPointerExitHandler>(up, [&](IPointerExitHandler& handler) { handler.OnPointerExit(event); });
    event->hovered.Remove(up);
  }
  event->pointerEnter = entered;
  std::vector<Ref<SceneObject>> entering;
  // The chain is gathered before any handler runs, so one that moves objects in the hierarchy does
  // not change who is entered. It is then walked from the outermost object inwards, the order
  // `hovered` relies on.
  for (Ref<SceneObject> up = entered; up && up != common; up = up->GetParent()) entering.push_back(up);
  for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
    EventRouting::Execute<IPointerEnterHandler>(*it,
                                                [&](IPointerEnterHandler& handler) { handler.OnPointerEnter(event); });
    event->hovered.Add(*it);
  }
}

}  // namespace Engine
