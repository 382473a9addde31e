/*
 * Turns a drag into a thumb position held within a radius and a direction of length 1 or 0, which
 * OnUpdate reports each frame as walking or running by where the thumb lies. OnUpdate also picks
 * the radius that the next drag event clamps to and fills the lock image that the end of a drag
 * reads. A drag that ends with the lock filled stays active, so the last direction goes on being
 * reported until the lock is released.
 */
#include "ui/input/joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/math/functions.h"
#include "engine/scene/time.h"

namespace Orrin::UI {

Joystick::Joystick()
    : m_OnBeginMove(New<BeginMoveEvent>()),
      m_OnMove(New<MoveEvent>()),
      m_OnEndMove(New<EndMoveEvent>()),
      m_OnWalk(New<WalkEvent>()),
      m_OnRun(New<RunEvent>()),
      m_onFire(New<FireEvent>()) {}

// clang-format off
Ref<Joystick::BeginMoveEvent> Joystick::GetonBeginMove() { HOOK(GetonBeginMove); return m_OnBeginMove; }
void Joystick::SetonBeginMove(Ref<BeginMoveEvent> value) { HOOK(SetonBeginMove, value); m_OnBeginMove = value; }
Ref<Joystick::MoveEvent> Joystick::GetonDrag() { HOOK(GetonDrag); return m_OnMove; }
void Joystick::SetonDrag(Ref<MoveEvent> value) { HOOK(SetonDrag, value); m_OnMove = value; }
Ref<Joystick::EndMoveEvent> Joystick::GetonEndMove() { HOOK(GetonEndMove); return m_OnEndMove; }
void Joystick::SetonEndMove(Ref<EndMoveEvent> value) { HOOK(SetonEndMove, value); m_OnEndMove = value; }
Ref<Joystick::WalkEvent> Joystick::GetonWalk() { HOOK(GetonWalk); return m_OnWalk; }
void Joystick::SetonWalk(Ref<WalkEvent> value) { HOOK(SetonWalk, value); m_OnWalk = value; }
Ref<Joystick::RunEvent> Joystick::GetonRun() { HOOK(GetonRun); return m_OnRun; }
void Joystick::SetonRun(Ref<RunEvent> value) { HOOK(SetonRun, value); m_OnRun = value; }
Ref<Joystick::FireEvent> Joystick::GetonFireEvent() { HOOK(GetonFireEvent); return m_onFire; }
void Joystick::SetonFireEvent(Ref<FireEvent> value) { HOOK(SetonFireEvent, value); m_onFire = value; }
// clang-format on

bool Joystick::IsOverRectTransform(Engine::Vector3 pos, Ref<Engine::RectTransform> rectTransform) {
  HOOK(IsOverRectTransform, pos, rectTransform);
  if (!rectTransform) return false;
  // The test runs in the rectangle's own space, so its position, rotation and scale are already
  // taken out.
  const Engine::Vector3 local = rectTransform->InverseTransformPoint(pos);
  return rectTransform->GetRect().Contains({local.x, local.y});
}

void Joystick::CentreThumb() {
  if (m_ThumbTransform) m_ThumbTransform->SetLocalPosition(Engine::Vector3::Zero());
}

// False when the thumb or the walk area is missing, so without a walk image a drag counts as
// running.
bool Joystick::ThumbOverWalkArea() {
  return m_ThumbTransform && IsOverRectTransform(m_ThumbTransform->Position(), m_WalkTransform);
}

void Joystick::OnStart() {
  HOOK(OnStart);
  m_WalkTransform = walkImage ? walkImage->GetRectTransform() : nullptr;
  m_ThumbTransform = thumbImage ? thumbImage->GetRectTransform() : nullptr;
  const float width = m_WalkTransform ? m_WalkTransform->GetRect().width : 0.0f;
  // Both radii scale with the walk image: a base of 0.5 and a width of 200 give 100. Without the
  // image both are 0 and the thumb cannot leave the centre.
  m_WalkRadius = walkRadiusBase * width;
  m_RunRadius = runRadiusBase * width;
  if (parentTransform) m_OriginalPos = parentTransform->Position();
  m_LockedTime = 0.0f;
  m_Radius = m_WalkRadius;
  m_Lock = false;
}

void Joystick::OnUpdate() {
  HOOK(OnUpdate);
  if (!m_ThumbTransform) return;
  const Engine::Vector3 at = m_ThumbTransform->LocalPosition();
  const Engine::Vector2 p{at.x, at.y};
  const float angle = Engine::Angle(p, Engine::Vector2{0.0f, 1.0f});
  // A thumb at rest fails the p.y test, so the angle of a zero vector never decides anything.
  const bool lockZone = p.y > 0.0f && angle < angleToShowLock && lockSupport;
  m_Radius = lockZone ? m_RunRadius : m_WalkRadius;
  const bool overWalk = ThumbOverWalkArea();
  // Lock time grows only beyond the walk area and inside the lock zone; leaving either condition
  // for one frame starts it again from 0.
  m_LockedTime = lockZone && !overWalk ? m_LockedTime + Engine::Time::DeltaTime() : 0.0f;
  // A lock time of 0 fills the image at once rather than dividing by it.
  if (progressImage)
    progressImage->SetFillAmount(lockTime > 0.0f ? m_LockedTime / lockTime : (m_LockedTime > 0.0f ? 1.0f : 0.0f));
  // A locked stick still has m_IsDrag set and passes here with no finger down.
  if (!m_IsDrag) return;
  if (overWalk) {
    m_OnWalk->Invoke(m_DrageOffset);
  } else {
    m_OnRun->Invoke(m_DrageOffset);
  }
}

void Joystick::OnBeginDragEvent() {
  HOOK(OnBeginDragEvent);
  m_OnBeginMove->Invoke();
  m_IsDrag = true;
}

void Joystick::OnDragEvent(Engine::Vector2 delta, Engine::Vector2 startPos, Engine::Vector2 nowPos) {
  HOOK(OnDragEvent, delta, startPos, nowPos);
  const float dpi = Engine::Input::ScreenDpi();
  // Listeners get the movement in inches when the density is known: 80 pixels at 160 dpi become
  // 0.5.
  m_OnMove->Invoke(dpi > 0.0f ? delta * (1.0f / dpi) : delta);
  Engine::Vector2 v = nowPos - startPos;
  // With a radius of 100, a pull of (150, 200) has length 250 and is cut to (60, 80).
  if (v.Magnitude() > m_Radius) v = v.Normalized() * std::max(m_Radius, 0.0f);
  if (m_ThumbTransform) m_ThumbTransform->SetLocalPosition({v.x, v.y, 0.0f});
  const float f = m_WalkRadius > 0.0f ? Engine::Clamp01(v.Magnitude() / m_WalkRadius) : 0.0f;
  m_DrageOffset = v.Normalized() * f;
  if (sensitive > 0.0f) {
    // Truncating toward zero drops small components and snaps the direction. With a walk radius of
    // 100 and sensitive 0.25, a pull of (60, 20) gives (0.6, 0.2), then (0.5, 0), and finally (1,
    // 0) once normalized.
    m_DrageOffset.x = sensitive * std::trunc(m_DrageOffset.x / sensitive);
    m_DrageOffset.y = sensitive * std::trunc(m_DrageOffset.y / sensitive);
  }
  m_DrageOffset = m_DrageOffset.Normalized();
}

void Joystick::OnEndDragEvent() {
  HOOK(OnEndDragEvent);
  // Returning here keeps the drag flag, the offset and the thumb as they are and holds back the
  // end event.
  if (!ThumbOverWalkArea() && progressImage && progressImage->GetFillAmount() > kLockFill && lockSupport) {
    m_Lock = true;
    return;
  }
  m_LockedTime = 0.0f;
  m_IsDrag = false;
  m_DrageOffset = Engine::Vector2::Zero();
  CentreThumb();
  m_OnEndMove->Invoke();
}

// Raises the end event whether or not a drag or a lock was active, after the state has been
// cleared.
void Joystick::ForceEnd() {
  HOOK(ForceEnd);
  m_Lock = false;
  m_IsDrag = false;
  m_LockedTime = 0.0f;
  m_DrageOffset = Engine::Vector2::Zero();
  CentreThumb();
  m_OnEndMove->Invoke();
}

void Joystick::ForceEndDragEvent() {
  HOOK(ForceEndDragEvent);
  if (!m_Lock) return;
  m_LockedTime = 0.0f;
  // Listeners run before the state is cleared, so they still see the drag flag and the last
  // offset, unlike in ForceEnd.
  m_OnEndMove->Invoke();
  m_IsDrag = false;
  m_DrageOffset = Engine::Vector2::Zero();
  CentreThumb();
  m_Lock = false;
}

void Joystick::SimulateDragBegin() {
  HOOK(SimulateDragBegin);
  OnBeginDragEvent();
}

void Joystick::SimulateDragEnd() {
  HOOK(SimulateDragEnd);
  ForceEndDragEvent();
}

void Joystick::SimulateDrag(float x, float y, float delta) {
  HOOK(SimulateDrag, x, y, delta);
  m_Delta = {x * delta * speed, y * delta * speed};
  // Each call replaces the total instead of adding to it. The start position cancels out in
  // OnDragEvent, so x = 1, delta = 0.02 and speed = 1000 pull the thumb to 20, subject to the
  // radius.
  m_TotalDelta = m_Delta;
  const Engine::Vector2 start{m_OriginalPos.x, m_OriginalPos.y};
  OnDragEvent(m_Delta, start, start + m_TotalDelta);
}

void Joystick::OnPointerDown(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerDown, event); }

void Joystick::OnPointerUp(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerUp, event);
  if (!m_Lock) return;
  // Centring has to come before OnEndDragEvent: with the thumb back over the walk area the lock
  // test there fails, and the drag ends instead of locking again.
  CentreThumb();
  m_Lock = false;
  OnEndDragEvent();
}

void Joystick::OnDragBegin(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragBegin, event);
  OnBeginDragEvent();
}

void Joystick::OnDrag(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrag, event);
  // The press position stays fixed during a drag, so the thumb shows the whole pull and not just
  // the latest step.
  OnDragEvent(event->delta, event->pressPosition, event->position);
}

void Joystick::OnDragEnd(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragEnd, event);
  OnEndDragEvent();
}

}  // namespace Orrin::UI
