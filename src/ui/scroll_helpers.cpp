#include "ui/scroll_helpers.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/math/functions.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {

namespace {

float ContentX(const Engine::ScrollView& view) { return view.content ? view.content->AnchoredPosition().x : 0.0f; }

// The x a drag of `distance` that ended at `x` snaps to, on pages of `width`. The remainder keeps the sign of `x`,
// which is what sends negative positions to the neighbouring boundary in the drag's direction.
float SnappedX(float x, float distance, float width) {
  if (distance == 0.0f) return 0.0f;
  // A zero width has no boundaries: the content stays where it is rather than going to NaN.
  if (width == 0.0f) return x;
  if (distance > 0.0f) return x - std::fmod(x, width);
  return x - (width - std::fmod(std::fabs(x), width));
}

}  // namespace

void CScrollRect::SetContentAnchoredPosition(float xOffset) {
  HOOK(SetContentAnchoredPosition, xOffset);
  if (!content || !horizontal) return;
  Engine::Vector2 position = content->AnchoredPosition();
  if (position.x == xOffset) return;
  position.x = xOffset;
  content->SetAnchoredPosition(position);
  // As the view's own moves do, so that its scroll bars and listeners follow.
  onValueChanged->Invoke(GetNormalizedPosition());
}

void CScrollRect::OnDragBegin(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragBegin, event);
  ScrollView::OnDragBegin(event);
  m_nBeginXPos = ContentX(*this);
  if (onBeginDrag) onBeginDrag();
}

void CScrollRect::OnDrag(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrag, event);
  ScrollView::OnDrag(event);
  if (onDrag) onDrag();
}

void CScrollRect::OnDragEnd(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragEnd, event);
  ScrollView::OnDragEnd(event);
  const float x = ContentX(*this);
  const float distance = x - m_nBeginXPos;
  const float end = SnappedX(x, distance, static_cast<float>(m_itemWidth));
  if (onEndDrag) onEndDrag(Engine::SaturatingInt(distance), x, end);
}

void CScrollRect::OnScroll(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnScroll, event);
  ScrollView::OnScroll(event);
}

int32_t CScrollRect::GetItemWidth() {
  HOOK(GetItemWidth);
  return m_itemWidth;
}

void CScrollRect::SetItemWidth(int32_t width) {
  HOOK(SetItemWidth, width);
  m_itemWidth = width;
}

void VHScrollRect::OnDragBegin(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragBegin, event);
  // A mouse drag has no touch; its movement is the pointer's own.
  const Engine::Vector2 move =
      Engine::Input::TouchCount() > 0 ? Engine::Input::GetTouch(0).deltaPosition : event->delta;
  const float across = std::fabs(move.x);
  const float along = std::fabs(move.y);
  isSelf = isVertical ? across < along : across > along;
  if (isSelf)
    ScrollView::OnDragBegin(event);
  else if (parentScroll)
    parentScroll->OnDragBegin(event);
}

void VHScrollRect::OnDrag(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrag, event);
  if (isSelf)
    ScrollView::OnDrag(event);
  else if (parentScroll)
    parentScroll->OnDrag(event);
}

void VHScrollRect::OnDragEnd(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragEnd, event);
  if (isSelf)
    ScrollView::OnDragEnd(event);
  else if (parentScroll)
    parentScroll->OnDragEnd(event);
}

}  // namespace Orrin::UI
