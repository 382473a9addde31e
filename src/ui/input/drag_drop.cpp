/*
 * Moves scene objects in answer to pointer drags and relays drag events to scripts. A drag begin
 * checks permission, records the item's parent, sibling index and scale, and lifts the item onto
 * the nearest canvas; later events move it under the pointer until the drag end puts it wherever
 * `parentToReturnTo` says. Drop targets steer that ending by changing the field: a zone writes
 * itself into it, a swap clears it. One program-wide weak reference names the item being dragged.
 * The remaining components stand apart: two pass pointer events on to callbacks, and one shifts a
 * panel by the pointer's travel.
 */
#include "ui/input/drag_drop.h"

#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "engine/render/camera.h"

namespace Orrin::UI {

namespace {

// Weak, so that being recorded as the dragged item does not keep an item alive.
Weak<Draggable>& Current() {
  static Weak<Draggable> current;
  return current;
}

/// The item that the pointer drags, when it is one.
Ref<Draggable> Dragged(const Ref<Engine::PointerEvent>& event) {
  return event->pointerDrag ? event->pointerDrag->FindComponent<Draggable>() : nullptr;
}

Any UserDataOf(const Ref<Draggable>& item) { return item->getUserData ? item->getUserData() : Any(); }

/// Moves `object` under `parent` keeping its world position, to sibling `index`, at local position zero.
void PutAt(const Ref<Engine::SceneObject>& object, const Ref<Engine::SceneObject>& parent, int32_t index) {
  // The parent comes first, because the sibling index counts among the children of the new parent.
  object->SetParent(parent, true);
  object->SetSiblingIndex(index);
  object->GetTransform()->SetLocalPosition(Engine::Vector3::Zero());
}

}  // namespace

// ---- Draggable ------------------------------------------------------------------------------------------------

Ref<Draggable> Draggable::GetcurDraggable() {
  HOOK_STATIC(GetcurDraggable);
  Ref<Draggable> current = Current().Lock();
  // Somebody may still hold a reference to an item that has lost its object, so a successful lock
  // alone does not prove that the item is usable.
  return current && current->Owner() ? current : nullptr;
}

void Draggable::SetcurDraggable(Ref<Draggable> value) {
  HOOK_STATIC(SetcurDraggable, value);
  Current() = Weak<Draggable>(value);
}

void Draggable::OnCreate() {
  HOOK(OnCreate);
  m_CanvasGroup = Owner()->FindComponent<Engine::CanvasGroup>();
}

void Draggable::OnDestroy() {
  HOOK(OnDestroy);
  // Callbacks can hold references to whatever they captured; clearing them lets go of it.
  onAccept = nullptr;
  onBeginDrag = nullptr;
  onEndDrag = nullptr;
  getDragEnable = nullptr;
  getUserData = nullptr;
}

bool Draggable::IsDragEnable() {
  HOOK(IsDragEnable);
  // The verdict of the latest OnDragBegin, not a fresh call of `getDragEnable`. Drop targets read
  // it to turn down an item whose drag was refused.
  return m_bDragEnable;
}

void Draggable::SetTakesHits(bool takes) {
  // A canvas group found in OnCreate takes precedence; otherwise the graphic on the object itself
  // is switched. With neither, nothing changes.
  if (m_CanvasGroup) {
    m_CanvasGroup->blocksRaycasts = takes;
  } else if (Ref<Engine::Graphic> graphic = Owner()->FindComponent<Engine::Graphic>()) {
    graphic->raycastTarget = takes;
  }
}

Ref<Engine::Canvas> Draggable::ParentCanvas() const {
  // The search starts at the parent, so a canvas on the item itself is not the one returned.
  Ref<Engine::SceneObject> parent = Owner()->GetParent();
  return parent ? parent->FindComponent<Engine::Canvas>(Engine::ComponentSearch::SelfAndAncestors, false) : nullptr;
}

void Draggable::CancelDragging(Ref<Draggable> draggable) {
  HOOK_STATIC(CancelDragging, draggable);
  Ref<Draggable> current = GetcurDraggable();
  // Null stands for whichever item is being dragged; naming an item that is not the current one
  // does nothing.
  if (!current || (draggable && draggable != current)) return;
  current->_CancelDragging();
  SetcurDraggable(nullptr);
}

void Draggable::_CancelDragging() {
  HOOK(_CancelDragging);
  // Serves the cancel and the ordinary drag end alike. The parent is the old one, or the zone that
  // accepted the item. After a swap it is null: the item keeps its new place and just takes hits
  // again.
  if (parentToReturnTo) {
    PutAt(Owner(), parentToReturnTo->Owner(), siblingIndex);
    GetTransform()->SetLocalScale(scaleBefore_);
  }
  parentToReturnTo = nullptr;
  SetTakesHits(true);
}

void Draggable::OnDragBegin(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragBegin, event);
  // Another finger on the item already being dragged leaves that drag alone, and is ignored to its end.
  if (GetcurDraggable().Get() == this && m_bDragEnable) return;
  m_bDragEnable = true;
  // Refused when the script says no or another item is in flight. The cleared flag makes OnDrag
  // and OnDragEnd ignore the rest of this gesture.
  if ((getDragEnable && !getDragEnable()) || GetcurDraggable()) {
    m_bDragEnable = false;
    return;
  }
  dragPointer_ = event->pointerId;
  // Runs before this item is recorded as current, so the callback still finds no dragged item. The
  // cancel after it matters if the callback itself made one current.
  if (onBeginDrag) onBeginDrag();
  CancelDragging(nullptr);
  SetcurDraggable(Ref<Draggable>(this));
  AfterBeginDrag(event);
}

void Draggable::AfterBeginDrag(Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterBeginDrag, eventData);
  Ref<Engine::SceneObject> self = Owner();
  Ref<Engine::SceneObject> parent = self->GetParent();
  // Parent, sibling index and scale must be read before the item is moved to the canvas below,
  // which changes its parent and index and may change its local scale.
  parentToReturnTo = parent ? parent->GetTransform() : nullptr;
  // The lifted item lies under the pointer; letting hits through lets the target beneath receive
  // the drop.
  SetTakesHits(false);
  siblingIndex = self->SiblingIndex();
  scaleBefore_ = GetTransform()->LocalScale();
  if (Ref<Engine::Canvas> canvas = ParentCanvas()) {
    self->SetParent(canvas->Owner(), true);
    // The count already includes the item: with four other children it is 5, and index 4 is the
    // last place.
    self->SetSiblingIndex(canvas->Owner()->ChildCount() - 1);
  }
  GetTransform()->SetLocalScale(scaleBefore_);
}

void Draggable::OnDrag(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrag, event);
  // Skips a refused drag and the events of a pointer other than the one that began it.
  if (!m_bDragEnable || event->pointerId != dragPointer_) return;
  AfterDrag(event);
}

void Draggable::AfterDrag(Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterDrag, eventData);
  Ref<Engine::Canvas> canvas = ParentCanvas();
  if (!canvas) return;
  const Engine::Vector2 at = eventData->position;
  // With a camera the screen point is converted to world space and flattened to z = 0; without one
  // the screen pixels serve directly as the world position.
  if (canvas->worldCamera) {
    Engine::Vector3 world = canvas->worldCamera->ScreenToWorldPoint({at.x, at.y, 0.0f});
    world.z = 0.0f;
    GetTransform()->SetPosition(world);
  } else {
    GetTransform()->SetPosition({at.x, at.y, 0.0f});
  }
}

void Draggable::OnDragEnd(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragEnd, event);
  if (!m_bDragEnable || event->pointerId != dragPointer_) return;
  // The script hears of the end while the item is still the current one and has not yet been put
  // back.
  if (onEndDrag) onEndDrag();
  AfterEndDrag(event);
}

void Draggable::AfterEndDrag(Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterEndDrag, eventData);
  _CancelDragging();
  SetcurDraggable(nullptr);
}

void Draggable::OnDrop(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrop, event);
  Ref<Draggable> dropped = Dragged(event);
  if (!dropped || !dropped->IsDragEnable()) return;
  Ref<Draggable> target = Owner()->FindComponent<Draggable>();
  if (!target || !target->onAccept) return;
  // The accept callback gets the dropped item's user data and decides alone; AfterDrop then runs
  // on the target, with the dropped item as its argument.
  if (target->onAccept(UserDataOf(dropped))) target->AfterDrop(dropped, event);
}

void Draggable::AfterDrop(Ref<Draggable> dropObj, Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterDrop, dropObj, eventData);
  if (!dropObj) return;
  Ref<Engine::SceneObject> self = Owner();
  // The target's index and the dropped item's old parent are taken before either object moves. An
  // item from index 2 of parent A, dropped on a target at index 0 of parent B, ends at index 0 of
  // B, and the target at index 2 of A. If the item has no recorded parent, the target stays put.
  const int32_t index = self->SiblingIndex();
  Ref<Engine::SceneObject> home = dropObj->parentToReturnTo ? dropObj->parentToReturnTo->Owner() : nullptr;
  PutAt(dropObj->Owner(), self->GetParent(), index);
  if (home) PutAt(self, home, dropObj->siblingIndex);
  // Without this the drag end that follows would carry the item back to its old parent.
  dropObj->parentToReturnTo = nullptr;
}

// ---- DraggableImage -------------------------------------------------------------------------------------------

void DraggableImage::AfterBeginDrag(Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterBeginDrag, eventData);
  // The base version is not called, so the item keeps its parent and its hits. A ghost that
  // already exists is used again.
  if (m_goReplace) return;
  m_goReplace = New<Engine::SceneObject>(Owner()->Name() + "_drag_replace");
  m_goReplace->AddComponent<Engine::RectTransform>();
  Ref<Engine::Image> ghost = m_goReplace->AddComponent<Engine::Image>();
  if (Ref<Engine::Image> own = Owner()->FindComponent<Engine::Image>()) {
    ghost->SetSprite(own->GetSprite());
    ghost->SetPreserveAspect(true);
  }
  if (Ref<Engine::Canvas> canvas = ParentCanvas()) m_goReplace->SetParent(canvas->Owner(), false);
  // The ghost must not catch the raycast, or it would hide the drop target beneath it.
  m_goReplace->AddComponent<Engine::CanvasGroup>()->blocksRaycasts = false;
}

void DraggableImage::AfterDrag(Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterDrag, eventData);
  if (m_goReplace) m_goReplace->GetTransform()->SetPosition({eventData->position.x, eventData->position.y, 0.0f});
}

void DraggableImage::AfterEndDrag(Ref<Engine::PointerEvent> eventData) {
  HOOK(AfterEndDrag, eventData);
  if (m_goReplace) Engine::EngineObject::Destroy(m_goReplace);
  m_goReplace = nullptr;
  // Brings the item back into view in case it was deactivated during the drag.
  Owner()->SetActive(true);
  SetcurDraggable(nullptr);
}

void DraggableImage::AfterDrop(Ref<Draggable> dropObj, Ref<Engine::PointerEvent> eventData) {
  // Deliberately empty: an image that accepts a drop does not swap places, so the accept callback
  // is the whole effect.
  HOOK(AfterDrop, dropObj, eventData);
}

// ---- DropZone -------------------------------------------------------------------------------------------------

void DropZone::OnDrop(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrop, event);
  Ref<Draggable> dropped = Dragged(event);
  if (!dropped) return;
  if (onAccept && onAccept(UserDataOf(dropped))) {
    // Nothing moves yet. The drag end reads these two fields and places the item as the zone's
    // first child; if `onAccept` is unset or declines, they still point to the old place.
    dropped->parentToReturnTo = GetTransform();
    dropped->siblingIndex = 0;
  }
}

void DropZone::OnPointerEnter(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerEnter, event); }
void DropZone::OnPointerExit(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerExit, event); }

void DropZone::OnDestroy() {
  HOOK(OnDestroy);
  onAccept = nullptr;
}

// ---- Drag and DragInforTransmit -------------------------------------------------------------------------------

// clang-format off
void Drag::OnDragBegin(const Ref<Engine::PointerEvent>& event) { HOOK(OnDragBegin, event); if (onBeginDrag) onBeginDrag(event->position); }
// The four handlers pass on the pointer's absolute position, not its movement since the last
// event, and skip an unset callback.
void Drag::OnDrag(const Ref<Engine::PointerEvent>& event) { HOOK(OnDrag, event); if (onDrag) onDrag(event->position); }
void Drag::OnDragEnd(const Ref<Engine::PointerEvent>& event) { HOOK(OnDragEnd, event); if (onEndDrag) onEndDrag(event->position); }
void Drag::OnDrop(const Ref<Engine::PointerEvent>& event) { HOOK(OnDrop, event); if (onDrop) onDrop(event->position); }
// clang-format on

void DragInforTransmit::DragEvent::AddListener(Callback<void(Ref<Engine::PointerEvent>)> listener) {
  HOOK(AddListener, listener);
  listeners_.Add(std::move(listener));
}

void DragInforTransmit::DragEvent::RemoveListener(Callback<void(Ref<Engine::PointerEvent>)> listener) {
  HOOK(RemoveListener, listener);
  listeners_.Remove(listener);
}

void DragInforTransmit::DragEvent::RemoveAllListeners() {
  HOOK(RemoveAllListeners);
  // Authored listeners are kept apart and survive this.
  listeners_.Clear();
}

int32_t DragInforTransmit::DragEvent::ListenerCount() const { return authored.Count() + listeners_.Count(); }

void DragInforTransmit::DragEvent::Invoke(Ref<Engine::PointerEvent> value) {
  HOOK(Invoke, value);
  // A listener may replace the event through a setter and so drop the last other reference; this
  // one keeps the object alive until both groups have been called.
  Ref<DragEvent> keep(this);
  RaiseAuthored({});
  listeners_.Raise(value);
}

DragInforTransmit::DragInforTransmit()
    : m_OnBeginDrag(New<DragEvent>()), m_OnDrag(New<DragEvent>()), m_OnEndDrag(New<DragEvent>()) {}

// clang-format off
Ref<DragInforTransmit::DragEvent> DragInforTransmit::GetonBeginDrag() { HOOK(GetonBeginDrag); return m_OnBeginDrag; }
// The setters must be given an event, not null: the relaying handlers call Invoke on it without a
// check.
void DragInforTransmit::SetonBeginDrag(Ref<DragEvent> value) { HOOK(SetonBeginDrag, value); m_OnBeginDrag = value; }
Ref<DragInforTransmit::DragEvent> DragInforTransmit::GetonDrag() { HOOK(GetonDrag); return m_OnDrag; }
void DragInforTransmit::SetonDrag(Ref<DragEvent> value) { HOOK(SetonDrag, value); m_OnDrag = value; }
Ref<DragInforTransmit::DragEvent> DragInforTransmit::GetonEndDrag() { HOOK(GetonEndDrag); return m_OnEndDrag; }
void DragInforTransmit::SetonEndDrag(Ref<DragEvent> value) { HOOK(SetonEndDrag, value); m_OnEndDrag = value; }
// No pointer is filtered out, so with several fingers down listeners have to tell them apart by
// the event's pointer id.
void DragInforTransmit::OnDragBegin(const Ref<Engine::PointerEvent>& event) { HOOK(OnDragBegin, event); m_OnBeginDrag->Invoke(event); }
void DragInforTransmit::OnDrag(const Ref<Engine::PointerEvent>& event) { HOOK(OnDrag, event); m_OnDrag->Invoke(event); }
void DragInforTransmit::OnDragEnd(const Ref<Engine::PointerEvent>& event) { HOOK(OnDragEnd, event); m_OnEndDrag->Invoke(event); }
void DragInforTransmit::OnPointerDown(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerDown, event); }
void DragInforTransmit::OnPointerUp(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerUp, event); }
// clang-format on

}  // namespace Orrin::UI

// ---- DragUIController -----------------------------------------------------------------------------------------

void DragUIController::OnStart() {
  HOOK(OnStart);
  if (!targetObject) targetObject = Orrin::Cast<Engine::RectTransform>(GetTransform());
  Orrin::Ref<Engine::SceneObject> parent = targetObject ? targetObject->Owner()->GetParent() : nullptr;
  parentRectTransform = parent ? Orrin::Cast<Engine::RectTransform>(parent->GetTransform()) : nullptr;
  // Fixed at start; a later change of `targetObject` does not redirect the movement by itself.
  targetRectTransform = targetObject;
}

void DragUIController::OnPointerDown(const Orrin::Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerDown, event);
  // A press on a child does not start a move, though it still brings the panel to the front of its
  // siblings below.
  if (event->pointerCurrentRaycast.sceneObject == Owner() && targetRectTransform) {
    Panel_Local_Position = targetRectTransform->LocalPosition();
    Engine::RectUtility::ScreenPointToLocal(parentRectTransform, event->position, event->PressEventCamera(),
                                            Local_Pointer_Position);
    isEnter = true;
  }
  if (targetRectTransform) {
    Orrin::Ref<Engine::SceneObject> target = targetRectTransform->Owner();
    Orrin::Ref<Engine::SceneObject> parent = target->GetParent();
    target->SetSiblingIndex(parent ? parent->ChildCount() - 1 : target->SiblingIndex());
  }
}

void DragUIController::OnDrag(const Orrin::Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrag, event);
  if (!isEnter || !targetRectTransform) return;
  Engine::Vector2 local;
  if (!Engine::RectUtility::ScreenPointToLocal(parentRectTransform, event->position, event->PressEventCamera(), local))
    return;
  // Measured from the press rather than from the previous event, so errors do not add up. Pressed
  // at (10, 10) with the panel at (100, 50), a pointer now at (30, 5) puts the panel at (120, 45);
  // z stays.
  const Engine::Vector2 moved = local - Local_Pointer_Position;
  targetRectTransform->SetLocalPosition(
      {Panel_Local_Position.x + moved.x, Panel_Local_Position.y + moved.y, Panel_Local_Position.z});
}

void DragUIController::OnPointerUp(const Orrin::Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerUp, event);
  isEnter = false;
}
