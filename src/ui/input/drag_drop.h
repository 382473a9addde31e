#pragma once
// Dragging UI items about. An item dropped on another item that accepts it swaps places with it, one dropped on a
// drop zone that accepts it moves into the zone, and one dropped anywhere else goes back. The scripts decide what
// may be dragged and what a target accepts; these components move the objects. At most one item is dragged at a
// time in the whole program.
//
// The event system delivers the drop to the target before the drag end to the item, which the swap relies on.

#include "core/any.h"
#include "core/callback.h"
#include "core/reflect.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/ui_event.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {

class Draggable : public Engine::Component,
                  public Engine::IDragBeginHandler,
                  public Engine::IDragHandler,
                  public Engine::IDragEndHandler,
                  public Engine::IDropHandler {
  ORRIN_CLASS(Draggable, Engine::Component);

 public:
  using OnAcceptEventHandler = Callback<bool(Any)>;
  using OnBeginDragEventHandler = Callback<void()>;
  using OnEndDragEventHandler = Callback<void()>;
  using GetDragEnableEventHandler = Callback<bool()>;
  using GetUserDataEventHandler = Callback<Any()>;

  Draggable() = default;

  /// Where the item goes when its drag ends.
  Ref<Engine::Transform> parentToReturnTo;
  /// Set on an item that takes other items dropped on it.
  OnAcceptEventHandler onAccept;
  OnBeginDragEventHandler onBeginDrag;
  OnEndDragEventHandler onEndDrag;
  /// Asked at each drag begin; unset, the item may always be dragged.
  GetDragEnableEventHandler getDragEnable;
  /// What a target's accept callback is handed.
  GetUserDataEventHandler getUserData;
  /// Its place among its siblings when the drag began.
  int32_t siblingIndex = 0;
  bool m_bDragEnable = false;
  Ref<Engine::CanvasGroup> m_CanvasGroup;

  /// The item being dragged; a destroyed one counts as none.
  PROPERTY SCRIPT_NAME(curDraggable) static Ref<Draggable> GetcurDraggable();
  PROPERTY SCRIPT_NAME(curDraggable) static void SetcurDraggable(Ref<Draggable> value);

  bool IsDragEnable();
  /// Ends the current drag from outside: the item goes back at once.
  static void CancelDragging(Ref<Draggable> draggable);
  void _CancelDragging();

  virtual void AfterBeginDrag(Ref<Engine::PointerEvent> eventData);
  virtual void AfterDrag(Ref<Engine::PointerEvent> eventData);
  virtual void AfterEndDrag(Ref<Engine::PointerEvent> eventData);
  /// Swaps places with the dropped item.
  virtual void AfterDrop(Ref<Draggable> dropObj, Ref<Engine::PointerEvent> eventData);

  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;
  void OnDrop(const Ref<Engine::PointerEvent>& event) override;
  void OnCreate() override;
  void OnDestroy() override;

 protected:
  /// The item takes hits, or lets them through to what lies below.
  HOST_ONLY void SetTakesHits(bool takes);
  HOST_ONLY Ref<Engine::Canvas> ParentCanvas() const;

  /// The pointer that drags this item; another finger on it is ignored to the drag's end.
  int32_t dragPointer_ = 0;
  /// The local scale before the item was lifted onto the canvas.
  Engine::Vector3 scaleBefore_ = Engine::Vector3::One();
};

/// A draggable that drags a ghost image of itself and stays where it is.
class DraggableImage : public Draggable {
  ORRIN_CLASS(DraggableImage, Draggable);

 public:
  DraggableImage() = default;

  Ref<Engine::SceneObject> m_goReplace;

  void AfterBeginDrag(Ref<Engine::PointerEvent> eventData) override;
  void AfterDrag(Ref<Engine::PointerEvent> eventData) override;
  void AfterEndDrag(Ref<Engine::PointerEvent> eventData) override;
  void AfterDrop(Ref<Draggable> dropObj, Ref<Engine::PointerEvent> eventData) override;
};

/// A container that dragged items move into when it accepts them.
class DropZone : public Engine::Component,
                 public Engine::IDropHandler,
                 public Engine::IPointerEnterHandler,
                 public Engine::IPointerExitHandler {
  ORRIN_CLASS(DropZone, Engine::Component);

 public:
  using OnAcceptEventHandler = Callback<bool(Any)>;

  DropZone() = default;

  OnAcceptEventHandler onAccept;

  void OnDrop(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerEnter(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerExit(const Ref<Engine::PointerEvent>& event) override;
  void OnDestroy() override;
};

/// Reports drag positions, in screen pixels, to script callbacks.
class Drag : public Engine::Component,
             public Engine::IDragBeginHandler,
             public Engine::IDragHandler,
             public Engine::IDragEndHandler,
             public Engine::IDropHandler {
  ORRIN_CLASS(Drag, Engine::Component);

 public:
  using OnBeginDragCall = Callback<void(Engine::Vector2)>;
  using OnDragCall = Callback<void(Engine::Vector2)>;
  using OnEndDragCall = Callback<void(Engine::Vector2)>;
  using OnDropCall = Callback<void(Engine::Vector2)>;

  Drag() = default;

  OnBeginDragCall onBeginDrag;
  OnDragCall onDrag;
  OnEndDragCall onEndDrag;
  OnDropCall onDrop;

  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;
  void OnDrop(const Ref<Engine::PointerEvent>& event) override;
};

/// Relays the whole pointer event of a drag to listeners.
class DragInforTransmit : public Engine::Component,
                          public Engine::IDragBeginHandler,
                          public Engine::IDragHandler,
                          public Engine::IDragEndHandler,
                          public Engine::IPointerDownHandler,
                          public Engine::IPointerUpHandler {
  ORRIN_CLASS(DragInforTransmit, Engine::Component);

 public:
  /// A UI event whose argument is the pointer event; authored listeners get no argument.
  class DragEvent : public Engine::UiEventBase {
    ORRIN_CLASS(DragEvent, Engine::UiEventBase);

   public:
    DragEvent() = default;
    void AddListener(Callback<void(Ref<Engine::PointerEvent>)> listener);
    void RemoveListener(Callback<void(Ref<Engine::PointerEvent>)> listener);
    void RemoveAllListeners();
    NO_HOOK int32_t ListenerCount() const override;
    void Invoke(Ref<Engine::PointerEvent> value);

   private:
    Event<void(Ref<Engine::PointerEvent>)> listeners_;
  };

  DragInforTransmit();

  Ref<DragEvent> m_OnBeginDrag;
  Ref<DragEvent> m_OnDrag;
  Ref<DragEvent> m_OnEndDrag;

  PROPERTY SCRIPT_NAME(onBeginDrag) Ref<DragEvent> GetonBeginDrag();
  PROPERTY SCRIPT_NAME(onBeginDrag) void SetonBeginDrag(Ref<DragEvent> value);
  PROPERTY SCRIPT_NAME(onDrag) Ref<DragEvent> GetonDrag();
  PROPERTY SCRIPT_NAME(onDrag) void SetonDrag(Ref<DragEvent> value);
  PROPERTY SCRIPT_NAME(onEndDrag) Ref<DragEvent> GetonEndDrag();
  PROPERTY SCRIPT_NAME(onEndDrag) void SetonEndDrag(Ref<DragEvent> value);

  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
};

}  // namespace Orrin::UI

/// Moves a panel with the pointer that pressed on it.
class DragUIController : public Engine::Component,
                         public Engine::IPointerDownHandler,
                         public Engine::IPointerUpHandler,
                         public Engine::IDragHandler {
  ORRIN_CLASS(DragUIController, Engine::Component);

 public:
  DragUIController() = default;

  Orrin::Ref<Engine::RectTransform> targetObject;
  /// The pointer in the parent's space, and the target's local position, at the press.
  Engine::Vector2 Local_Pointer_Position;
  Engine::Vector3 Panel_Local_Position;
  Orrin::Ref<Engine::RectTransform> parentRectTransform;
  Orrin::Ref<Engine::RectTransform> targetRectTransform;
  /// The press began on this very object.
  bool isEnter = false;

  void OnPointerDown(const Orrin::Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Orrin::Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Orrin::Ref<Engine::PointerEvent>& event) override;
  void OnStart() override;
};
