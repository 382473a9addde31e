#pragma once
// Whether a press lands on the UI or on the world behind it: a query class, a catcher of taps on empty screen, an
// invisible UI area that reports where it was clicked, an overlay that closes on any touch, and pointer callbacks
// for any UI object.

#include "core/callback.h"
#include "core/event.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/ui_event.h"
#include "engine/scene/component.h"

namespace Orrin::UI {

/// Asks the raycasters whether a pointer or a screen point is over the UI. One shared instance; its queries share
/// one result list.
class ClickIsOverUI : public Object {
  ORRIN_CLASS(ClickIsOverUI, Object);

 public:
  /// The start of the log line of `IsOverUI`.
  static constexpr const char* kLogTag = "ClickIsOverUI: ";

  ClickIsOverUI();

  PROPERTY SCRIPT_NAME(Instance) static Ref<ClickIsOverUI> GetInstance();
  List<Engine::RaycastResult> results;

  bool IsPointerOverUIObject(int32_t fingerID);
  bool IsPointerOverUIObject(Engine::Vector2 screenPosition);
  /// Asks only the raycaster on the canvas's own object.
  bool IsPointerOverUIObject(Ref<Engine::Canvas> canvas, Engine::Vector2 screenPosition);
  /// On the frame a touch begins, a fresh raycast at it (and a log line); otherwise the default pointer.
  static bool IsOverUI();
  static bool IsOverUICanvas(Ref<Engine::Canvas> canvas);
};

/// Raises `onClick` with the pointer's screen position for a press that lands on no UI.
class ClickedOnScreen : public Engine::Component {
  ORRIN_CLASS(ClickedOnScreen, Engine::Component);

 public:
  class OnClickHandler : public Engine::UiEventVector2 {
    ORRIN_CLASS(OnClickHandler, Engine::UiEventVector2);

   public:
    OnClickHandler() = default;
  };

  ClickedOnScreen();

  Ref<OnClickHandler> onClick;

  void OnUpdate() override;
};

/// An invisible graphic that takes hits in its rectangle and reports a click with its local point.
class ClickedOnUI : public Engine::MaskableGraphic, public Engine::IHitFilter, public Engine::IPointerClickHandler {
  ORRIN_CLASS(ClickedOnUI, MaskableGraphic);

 public:
  using OnMouseClickEventHandler = Callback<void(Engine::Vector2)>;

  ClickedOnUI() = default;

  OnMouseClickEventHandler onMouseClick;

  bool AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) override;
  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;

 protected:
  HOST_ONLY void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
};

/// Hides its object at the first touch or press.
class AnyTouch : public Engine::Component {
  ORRIN_CLASS(AnyTouch, Engine::Component);

 public:
  AnyTouch() = default;

  void OnUpdate() override;
};

/// Pointer callbacks for any UI object, each called with the object.
class EventTriggerListener : public Engine::Component,
                             public Engine::IPointerClickHandler,
                             public Engine::IPointerDownHandler,
                             public Engine::IPointerEnterHandler,
                             public Engine::IPointerExitHandler,
                             public Engine::IPointerUpHandler,
                             public Engine::ISelectHandler,
                             public Engine::IUpdateSelectedHandler {
  ORRIN_CLASS(EventTriggerListener, Engine::Component);

 public:
  using VoidDelegate = Callback<void(Ref<Engine::SceneObject>)>;

  EventTriggerListener() = default;

  Event<void(Ref<Engine::SceneObject>)> onClick;
  Event<void(Ref<Engine::SceneObject>)> onDown;
  Event<void(Ref<Engine::SceneObject>)> onEnter;
  Event<void(Ref<Engine::SceneObject>)> onExit;
  Event<void(Ref<Engine::SceneObject>)> onUp;
  Event<void(Ref<Engine::SceneObject>)> onSelect;
  Event<void(Ref<Engine::SceneObject>)> onUpdateSelect;

  /// The listener on `go`, added when missing.
  static Ref<EventTriggerListener> Get(Ref<Engine::SceneObject> go);

  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerEnter(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerExit(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
  void OnSelect(const Ref<Engine::PointerEvent>& event) override;
  void OnUpdateSelected(const Ref<Engine::PointerEvent>& event) override;
};

}  // namespace Orrin::UI
