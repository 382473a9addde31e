#pragma once
// Joystick: the on-screen stick of movement screens. A drag moves the thumb inside its ring; while it lasts the stick
// reports every frame a quantised unit direction, as a walk inside the walk area or a run beyond it. Pushed up
// beyond the walk area and held until the progress image fills, the stick locks into running when released, until
// the next tap. Scripts may also drive it without touch.

#include "core/reflect.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/ui_event.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {

class Joystick : public Engine::Component,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IDragBeginHandler,
                 public Engine::IDragHandler,
                 public Engine::IDragEndHandler {
  ORRIN_CLASS(Joystick, Engine::Component);

 public:
  class BeginMoveEvent : public Engine::UiEvent {
    ORRIN_CLASS(BeginMoveEvent, Engine::UiEvent);

   public:
    BeginMoveEvent() = default;
  };
  class EndMoveEvent : public Engine::UiEvent {
    ORRIN_CLASS(EndMoveEvent, Engine::UiEvent);

   public:
    EndMoveEvent() = default;
  };
  class FireEvent : public Engine::UiEvent {
    ORRIN_CLASS(FireEvent, Engine::UiEvent);

   public:
    FireEvent() = default;
  };
  class MoveEvent : public Engine::UiEventVector2 {
    ORRIN_CLASS(MoveEvent, Engine::UiEventVector2);

   public:
    MoveEvent() = default;
  };
  class WalkEvent : public Engine::UiEventVector2 {
    ORRIN_CLASS(WalkEvent, Engine::UiEventVector2);

   public:
    WalkEvent() = default;
  };
  class RunEvent : public Engine::UiEventVector2 {
    ORRIN_CLASS(RunEvent, Engine::UiEventVector2);

   public:
    RunEvent() = default;
  };

  /// A progress image fuller than this locks the stick when it is released.
  static constexpr float kLockFill = 0.99f;

  Joystick();

  /// The quantisation step of the reported direction's components.
  float sensitive = 0.15f;
  Ref<BeginMoveEvent> m_OnBeginMove;
  /// Raised on every drag movement with the movement over the screen's dots per inch.
  Ref<MoveEvent> m_OnMove;
  Ref<EndMoveEvent> m_OnEndMove;
  Ref<WalkEvent> m_OnWalk;
  Ref<RunEvent> m_OnRun;
  /// Kept for the scripts; the stick never raises it.
  Ref<FireEvent> m_onFire;
  Ref<Engine::Image> walkImage;
  Ref<Engine::Image> thumbImage;
  /// Fills while the thumb is held in the lock zone.
  Ref<Engine::Image> progressImage;
  /// Seconds in the lock zone that fill the progress image.
  float lockTime = 0.0f;
  bool lockSupport = true;
  float m_LockedTime = 0.0f;
  /// Half the angle of the lock zone about straight up, in degrees.
  float angleToShowLock = 60.0f;
  /// Simulated drags start at its world position at start.
  Ref<Engine::RectTransform> parentTransform;
  /// Scales simulated drags.
  float speed = 5.0f;
  /// The walk and run radii as fractions of the walk image's width.
  float walkRadiusBase = 0.0f;
  float runRadiusBase = 0.0f;
  float m_WalkRadius = 10.0f;
  float m_RunRadius = 20.0f;
  /// The radius the thumb is held within now.
  float m_Radius = 0.0f;
  Ref<Engine::RectTransform> m_WalkTransform;
  Ref<Engine::RectTransform> m_ThumbTransform;
  Engine::Vector3 m_OriginalPos;
  bool m_Lock = false;
  bool m_IsDrag = false;
  /// The direction reported to the walk and run events.
  Engine::Vector2 m_DrageOffset;
  Engine::Vector2 m_Delta;
  Engine::Vector2 m_TotalDelta;

  PROPERTY SCRIPT_NAME(onBeginMove) Ref<BeginMoveEvent> GetonBeginMove();
  PROPERTY SCRIPT_NAME(onBeginMove) void SetonBeginMove(Ref<BeginMoveEvent> value);
  PROPERTY SCRIPT_NAME(onDrag) Ref<MoveEvent> GetonDrag();
  PROPERTY SCRIPT_NAME(onDrag) void SetonDrag(Ref<MoveEvent> value);
  PROPERTY SCRIPT_NAME(onEndMove) Ref<EndMoveEvent> GetonEndMove();
  PROPERTY SCRIPT_NAME(onEndMove) void SetonEndMove(Ref<EndMoveEvent> value);
  PROPERTY SCRIPT_NAME(onWalk) Ref<WalkEvent> GetonWalk();
  PROPERTY SCRIPT_NAME(onWalk) void SetonWalk(Ref<WalkEvent> value);
  PROPERTY SCRIPT_NAME(onRun) Ref<RunEvent> GetonRun();
  PROPERTY SCRIPT_NAME(onRun) void SetonRun(Ref<RunEvent> value);
  PROPERTY SCRIPT_NAME(onFireEvent) Ref<FireEvent> GetonFireEvent();
  PROPERTY SCRIPT_NAME(onFireEvent) void SetonFireEvent(Ref<FireEvent> value);

  /// The world position lies inside the rectangle (minimum edges inside, maximum ones not).
  bool IsOverRectTransform(Engine::Vector3 pos, Ref<Engine::RectTransform> rectTransform);
  void OnBeginDragEvent();
  void OnDragEvent(Engine::Vector2 delta, Engine::Vector2 startPos, Engine::Vector2 nowPos);
  void OnEndDragEvent();
  /// Back to rest whatever the state, and `onEndMove`.
  void ForceEnd();
  /// Ends a locked stick; nothing otherwise.
  void ForceEndDragEvent();
  void SimulateDragBegin();
  void SimulateDragEnd();
  /// Places the thumb at (x, y) × delta × `speed` from the origin, as a drag there would.
  void SimulateDrag(float x, float y, float delta);

  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  /// The thumb back to its local origin.
  HOST_ONLY void CentreThumb();
  HOST_ONLY bool ThumbOverWalkArea();
};

}  // namespace Orrin::UI
