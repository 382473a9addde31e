#pragma once
// ScrollView: a content rectangle dragged inside a viewport (usually masked). Released, it glides on with the
// drag's speed and slows down; past an edge it springs back (elastic) or stops there (clamped).

#include "engine/canvas/event_system.h"
#include "engine/canvas/ui_event.h"
#include "engine/math/rect.h"

namespace Engine {

enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollView : public Component,
                   public IDragPrepareHandler,
                   public IDragBeginHandler,
                   public IDragHandler,
                   public IDragEndHandler,
                   public IScrollHandler {
  ORRIN_CLASS(ScrollView, Component);

 public:
  ScrollView();

  Ref<RectTransform> content;
  /// The visible area; the scroll view's own rectangle when null.
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  /// Seconds an elastic content takes, roughly, to spring back.
  float elasticity = 0.1f;
  bool inertia = true;
  /// The fraction of the speed left after a second of gliding.
  float decelerationRate = 0.135f;
  /// Content units per wheel step.
  float scrollSensitivity = 1.0f;
  /// Raised with the normalised position whenever the content moves.
  Ref<UiEventVector2> onValueChanged;

  /// Content units per second.
  Vector2 GetVelocity() const { return velocity_; }
  void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
  bool IsDragging() const { return dragging_; }
  /// 0 to 1 along each axis: (0, 0) shows the lower left end of the content, (1, 1) the upper right.
  Vector2 GetNormalizedPosition();
  void SetNormalizedPosition(Vector2 position);
  /// Stops the glide.
  void StopMovement() { velocity_ = {}; }

  void OnDragPrepare(const Ref<PointerEvent>& event) override;
  void OnDragBegin(const Ref<PointerEvent>& event) override;
  void OnDrag(const Ref<PointerEvent>& event) override;
  void OnDragEnd(const Ref<PointerEvent>& event) override;
  void OnScroll(const Ref<PointerEvent>& event) override;
  void OnLateUpdate() override;

 private:
  Ref<RectTransform> Viewport() const;
  /// The content's rectangle in the viewport's space.
  Rect ContentBounds() const;
  /// How far the content must move to be back inside (zero when it is).
  Vector2 Overshoot(Vector2 extraMove = {}) const;
  void MoveContent(Vector2 anchoredPosition);
  bool PointerInViewport(const Ref<PointerEvent>& event, Vector2& local) const;

  Vector2 pointerStart_;
  Vector2 contentStart_;
  Vector2 velocity_;
  Vector2 lastPosition_;
  bool dragging_ = false;
};

}  // namespace Engine
