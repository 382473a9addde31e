/*
 * Moves `content` under a viewport in answer to drags, the wheel and a normalised position, and
 * lets it glide or spring back in the late update. Each of these works out an anchored position
 * and hands it to MoveContent, which alone writes it and raises `onValueChanged`. Overshoot
 * measures, in viewport space, how far a proposed move would leave the content off its edges.
 * OnDrag does nothing until a drag has begun, and the speed gathered while dragging is what the
 * glide uses after release.
 */
#include "engine/canvas/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

/// Below this speed a glide stops.
constexpr float kStopSpeed = 1.0f;

/// How far a drag goes past an edge: less and less the further it is, a rubber band of the viewport's size.
float RubberDelta(float overStretching, float viewSize) {
  // The result grows towards `viewSize` without reaching it: with a view of 100, an overstretch of
  // 100 gives (1 - 1 / 1.55) * 100, about 35.5. A size of zero leaves early because it is a
  // divisor below.
  if (viewSize == 0.0f) return 0.0f;
  float sign = overStretching < 0.0f ? -1.0f : 1.0f;
  return (1.0f - 1.0f / (std::abs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

}  // namespace

ScrollView::ScrollView() : onValueChanged(New<UiEventVector2>()) {}

Ref<RectTransform> ScrollView::Viewport() const { return viewport ? viewport : Cast<RectTransform>(GetTransform()); }

// Needs a non-null `content`; the callers check it. Taking the extremes of the corners gives an
// enclosing box even when the content is rotated against the viewport.
Rect ScrollView::ContentBounds() const {
  Ref<RectTransform> view = Viewport();
  Vector2 low{INFINITY, INFINITY};
  Vector2 high{-INFINITY, -INFINITY};
  for (const Vector3& corner : RectUtility::WorldCorners(content)) {
    Vector2 local(view->InverseTransformPoint(corner));
    low = {std::min(low.x, local.x), std::min(low.y, local.y)};
    high = {std::max(high.x, local.x), std::max(high.y, local.y)};
  }
  return Rect::FromMinMax(low, high);
}

// `extraMove` tries out a move without making it: the bounds are shifted first, then measured.
// With a view from 0 to 100 and content 300 wide, a left edge at 20 gives -20, while one at -250
// puts the right edge at 50 and gives 50.
Vector2 ScrollView::Overshoot(Vector2 extraMove) const {
  Rect view = Viewport()->GetRect();
  Rect bounds = ContentBounds();
  bounds.x += extraMove.x;
  bounds.y += extraMove.y;
  // Content smaller than the view keeps to its left (`toLow`) or top edge.
  auto axis = [](float viewMin, float viewSize, float boundsMin, float boundsSize, bool toLow) {
    float viewMax = viewMin + viewSize;
    float boundsMax = boundsMin + boundsSize;
    // Comes before the edge tests, which assume content long enough to cover both edges.
    if (boundsSize <= viewSize) return toLow ? viewMin - boundsMin : viewMax - boundsMax;
    if (boundsMin > viewMin) return viewMin - boundsMin;
    if (boundsMax < viewMax) return viewMax - boundsMax;
    return 0.0f;
  };
  Vector2 offset{axis(view.x, view.width, bounds.x, bounds.width, true),
                 axis(view.y, view.height, bounds.y, bounds.height, false)};
  // A locked axis reports no overshoot, so neither the spring nor the clamp acts on it.
  return {horizontal ? offset.x : 0.0f, vertical ? offset.y : 0.0f};
}

// A locked axis keeps its present coordinate whatever the caller asks. An unchanged position
// returns early, so the calls from OnLateUpdate raise no event while the content rests.
void ScrollView::MoveContent(Vector2 anchoredPosition) {
  if (!horizontal) anchoredPosition.x = content->AnchoredPosition().x;
  if (!vertical) anchoredPosition.y = content->AnchoredPosition().y;
  if (anchoredPosition == content->AnchoredPosition()) return;
  content->SetAnchoredPosition(anchoredPosition);
  onValueChanged->Invoke(GetNormalizedPosition());
}

bool ScrollView::PointerInViewport(const Ref<PointerEvent>& event, Vector2& local) const {
  return RectUtility::ScreenPointToLocal(Viewport(), event->position, event->PressEventCamera(), local);
}

// `dragging_` is not set yet, so an elastic spring-back can still go on until OnDragBegin.
void ScrollView::OnDragPrepare(const Ref<PointerEvent>&) { velocity_ = {}; }

// Records where the pointer and the content start; OnDrag measures from both. `lastPosition_` is
// reset too, so that the first speed sample starts from here.
void ScrollView::OnDragBegin(const Ref<PointerEvent>& event) {
  if (event->button != PointerButton::Left || !content || !IsActiveAndEnabled()) return;
  if (!PointerInViewport(event, pointerStart_)) return;
  contentStart_ = content->AnchoredPosition();
  lastPosition_ = contentStart_;
  dragging_ = true;
}

void ScrollView::OnDrag(const Ref<PointerEvent>& event) {
  if (!dragging_ || !content) return;
  Vector2 local;
  if (!PointerInViewport(event, local)) return;
  // Measured from the start of the drag, not from the last event, so corrections to earlier
  // positions do not add up. Content that began at 40 with the pointer gone from 10 to 25 is asked
  // to 55.
  Vector2 position = contentStart_ + (local - pointerStart_);
  if (movementType == MovementType::Elastic || movementType == MovementType::Clamped) {
    // Overshoot expects a move relative to where the content is now, hence the subtraction.
    Vector2 over = Overshoot(position - content->AnchoredPosition());
    Rect view = Viewport()->GetRect();
    if (movementType == MovementType::Clamped) {
      position += over;
    } else {
      if (over.x != 0.0f) position.x -= RubberDelta(-over.x, view.width) + over.x;
      if (over.y != 0.0f) position.y -= RubberDelta(-over.y, view.height) + over.y;
    }
  }
  MoveContent(position);
}

// `velocity_` is kept, so that OnLateUpdate can carry the drag's speed into the glide.
void ScrollView::OnDragEnd(const Ref<PointerEvent>& event) {
  if (event->button != PointerButton::Left) return;
  dragging_ = false;
}

void ScrollView::OnScroll(const Ref<PointerEvent>& event) {
  if (!content || !IsActiveAndEnabled()) return;
  Vector2 delta = event->scrollDelta;
  delta.y = -delta.y;  // the wheel away from the user shows what is above
  // With one free axis the larger delta drives it, so a sideways wheel also scrolls a vertical
  // view: (3, 1) becomes (0, 3).
  if (vertical && !horizontal) {
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0.0f;
  }
  Vector2 position = content->AnchoredPosition() + delta * scrollSensitivity;
  // Only Clamped is held at the edge here; Elastic may pass it and is pulled back by OnLateUpdate.
  if (movementType == MovementType::Clamped) position += Overshoot(position - content->AnchoredPosition());
  MoveContent(position);
}

Vector2 ScrollView::GetNormalizedPosition() {
  if (!content) return {};
  Rect view = Viewport()->GetRect();
  Rect bounds = ContentBounds();
  // The share of the hidden length lying before the view's low edge: a view from 0 to 100 over
  // content from -50 to 250 gives 50 / 200 = 0.25. Content that fits gives 0, which also avoids a
  // zero divisor. Past an edge the value leaves the range 0 to 1.
  auto axis = [](float viewMin, float viewSize, float boundsMin, float boundsSize) {
    float range = boundsSize - viewSize;
    if (range <= 0.0f) return 0.0f;
    return (viewMin - boundsMin) / range;
  };
  return {axis(view.x, view.width, bounds.x, bounds.width), axis(view.y, view.height, bounds.y, bounds.height)};
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
  if (!content) return;
  Rect view = Viewport()->GetRect();
  Rect bounds = ContentBounds();
  Vector2 move;
  float rangeX = bounds.width - view.width;
  float rangeY = bounds.height - view.height;
  // The inverse of GetNormalizedPosition: for a view starting at 0, a range of 200 and a position
  // of 0.25, the content's low edge goes to -50, and the move is the difference from where it is.
  // An axis whose content fits is skipped.
  if (rangeX > 0.0f) move.x = (view.x - position.x * rangeX) - bounds.x;
  if (rangeY > 0.0f) move.y = (view.y - position.y * rangeY) - bounds.y;
  MoveContent(content->AnchoredPosition() + move);
  // Cleared last, so no glide carries the content away from the position just set; a speed set by
  // an `onValueChanged` listener during the move is dropped too.
  velocity_ = {};
}

void ScrollView::OnLateUpdate() {
  if (!content) return;
  float deltaTime = Time::UnscaledDeltaTime();
  // Also guards the division by `deltaTime` in the dragging branch.
  if (deltaTime <= 0.0f) return;
  Vector2 position = content->AnchoredPosition();
  if (!dragging_) {
    Vector2 over = Overshoot();
    Vector2 next = position;
    for (int axis = 0; axis < 2; ++axis) {
      float& at = axis == 0 ? next.x : next.y;
      float& speed = axis == 0 ? velocity_.x : velocity_.y;
      float overshoot = axis == 0 ? over.x : over.y;
      // The spring goes before inertia and works with inertia off; a glide's speed feeds into it
      // through `speed`.
      if (movementType == MovementType::Elastic && overshoot != 0.0f) {
        // Springs back to the edge it passed.
        at = SmoothDamp(at, at + overshoot, speed, elasticity, INFINITY, deltaTime);
        if (std::abs(speed) < kStopSpeed) speed = 0.0f;
      } else if (inertia) {
        // The power makes the decay independent of the frame rate: at 0.135, a speed of 1000 falls
        // to 135 after one second, in however many frames.
        speed *= std::pow(decelerationRate, deltaTime);
        if (std::abs(speed) < kStopSpeed) speed = 0.0f;
        at += speed * deltaTime;
      } else {
        speed = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) next += Overshoot(next - position);
    MoveContent(next);
  } else if (inertia) {
    // While dragging, the speed follows the content's recent movement.
    Vector2 speed = (position - lastPosition_) / deltaTime;
    // Blending keeps one uneven frame from deciding the release speed: at 0.02 seconds a frame, a
    // fifth of the gap to the new sample is closed.
    velocity_ = Lerp(velocity_, speed, deltaTime * 10.0f);
  }
  lastPosition_ = content->AnchoredPosition();
}

}  // namespace Engine
