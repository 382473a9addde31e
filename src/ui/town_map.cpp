/*
 * Animates the town's touchable objects, reports touches to callbacks and offers ray casts. Each
 * effect is a routine with a stored handle, and starting it again stops the run before, so two
 * runs do not write the same scale or colour. Building effects keep their parameters in fields
 * that the routine reads at each step, whereas the press animation gets its own as arguments.
 * Scales captured on creation are the rest size that both return to. The parallax layers work
 * apart from this, on the camera's movement per frame.
 */
#include "ui/town_map.h"

#include <cmath>
#include <string>

#include "base/scene_object_pool.h"
#include "core/log.h"
#include "engine/math/functions.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Game {

namespace {

/// Gives a selection marker back to its pool.
void ReleaseMarker(Ref<Engine::Transform>& marker) {
  if (!marker) return;
  const Ref<Engine::Transform> selected = marker;
  // Cleared before the pool is called, so a call back into the owner's OnDisable finds no marker
  // to release twice.
  marker = nullptr;
  Base::SceneObjectPool::Release(selected->Owner());
}

Ref<Engine::SpriteRenderer> RendererOf(const Ref<Engine::Transform>& transform) {
  return transform ? transform->Owner()->FindComponent<Engine::SpriteRenderer>() : nullptr;
}

}  // namespace

// ---- GameItem -------------------------------------------------------------------------------------------------

int32_t GameItem::GetiType() {
  HOOK(GetiType);
  return static_cast<int32_t>(mType);
}

void GameItem::SetiType(int32_t value) {
  HOOK(SetiType, value);
  mType = static_cast<ItemType>(value);
}

void GameItem::OnCreate() {
  HOOK(OnCreate);
  m_Selected = nullptr;
  if (!m_ScaleTransform) return;
  m_Renderer = RendererOf(m_ScaleTransform);
  m_LocalScale = m_ScaleTransform->LocalScale();
}

void GameItem::OnDisable() {
  HOOK(OnDisable);
  ReleaseMarker(m_Selected);
}

void GameItem::OnTouched() {
  HOOK(OnTouched);
  if (onTouchItem) onTouchItem(static_cast<int32_t>(mType));
}

void GameItem::SetColor(Engine::Color color) {
  HOOK(SetColor, color);
  if (m_Renderer) m_Renderer->color = color;
}

void GameItem::StartScaleEffect(float factor, float max, float delay) {
  HOOK(StartScaleEffect, factor, max, delay);
  if (!m_ScaleTransform) return;
  // ScaleEffect reads these fields as it steps, so they are set before it starts. A new pulse
  // begins at level 1 wherever the old one stood.
  m_ScaleFactor = factor;
  m_ScaleMax = max;
  m_ScaleDelay = delay;
  if (m_ScaleRoutine) m_ScaleRoutine->Stop();
  m_ScaleRoutine = StartRoutine(ScaleEffect());
}

void GameItem::SetSelected(bool sel, float factor, float min, float delay) {
  HOOK(SetSelected, sel, factor, min, delay);
  if (!m_Renderer) return;
  m_ColorFactor = factor;
  m_ColorMin = min;
  m_ColorDelay = delay;
  if (m_BlinkRoutine) m_BlinkRoutine->Stop();
  m_BlinkRoutine = nullptr;
  if (!sel) {
    // White also restores full alpha, which the blink may have left lowered.
    m_Renderer->color = Engine::Color::White();
    return;
  }
  m_BlinkRoutine = StartRoutine(ColorEffect());
}

Engine::Routine GameItem::ScaleEffect() {
  float level = 1.0f;
  bool rising = true;
  for (;;) {
    if (rising) {
      // With a factor of 0.1 and a max of 1.25 the levels are 1.1, 1.2, 1.25, 1.15 and 1.05; the
      // next falls below 1, so the saved scale is set exactly and the pulse ends. It takes a
      // factor above 0 to carry the level up and back.
      level += m_ScaleFactor;
      if (level > m_ScaleMax) {
        level = m_ScaleMax;
        rising = false;
      }
    } else {
      level -= m_ScaleFactor;
      if (level < 1.0f) {
        if (m_ScaleTransform) m_ScaleTransform->SetLocalScale(m_LocalScale);
        co_return;
      }
    }
    if (m_ScaleTransform) m_ScaleTransform->SetLocalScale(m_LocalScale * level);
    Engine::Seconds wait(m_ScaleDelay);
    co_await wait;
  }
}

Engine::Routine GameItem::ColorEffect() {
  constexpr int32_t kLevels = 15;
  float level = 1.0f;
  bool falling = true;
  for (;;) {
    if (falling) {
      // With a factor of 0.25 and a min of 0.5 the levels run 0.75, 0.5, 0.5, 0.75, 1, 1 and round
      // again: an end repeats because the step past it is clamped.
      level -= m_ColorFactor;
      if (level < m_ColorMin) {
        level = m_ColorMin;
        falling = false;
      }
    } else {
      level += m_ColorFactor;
      if (level > 1.0f) {
        level = 1.0f;
        falling = true;
      }
    }
    if (m_Renderer) {
      Engine::Color8 color(m_Renderer->color);
      // The level sets the high four bits of the alpha; the low ones stay.
      const int32_t high = std::clamp(static_cast<int32_t>(std::floor(level * kLevels)), 0, kLevels);
      // From opaque white, level 0.5 gives floor(7.5) = 7 and an alpha of 7 * 16 + 15 = 127; level
      // 1 gives 255 again.
      color.a = static_cast<uint8_t>((high << 4) | (color.a & 0x0F));
      m_Renderer->color = Engine::Color(color);
    }
    Engine::Seconds wait(m_ColorDelay);
    co_await wait;
  }
}

// ---- HookLevel ------------------------------------------------------------------------------------------------

int32_t HookLevel::Getlevel() {
  HOOK(Getlevel);
  return mLevel;
}

void HookLevel::Setlevel(int32_t value) {
  HOOK(Setlevel, value);
  mLevel = value;
}

void HookLevel::OnCreate() {
  HOOK(OnCreate);
  m_Selected = nullptr;
  if (m_ScaleTransform) m_Renderer = RendererOf(m_ScaleTransform);
}

void HookLevel::OnDisable() {
  HOOK(OnDisable);
  ReleaseMarker(m_Selected);
}

void HookLevel::OnTouched() {
  HOOK(OnTouched);
  if (onTouchLevel) onTouchLevel(mLevel);
}

void HookLevel::SetColor(Engine::Color color) {
  HOOK(SetColor, color);
  if (m_Renderer) m_Renderer->color = color;
}

// ---- PhysicsUtility -------------------------------------------------------------------------------------------

bool PhysicsUtility::Raycast(Engine::Vector3 origin, Engine::Vector3 direction, float maxDistance, int32_t layerMask,
                             Engine::RaycastHit& hitInfo) {
  HOOK_STATIC(Raycast, origin, direction, maxDistance, layerMask, hitInfo);
  return Engine::Physics::Raycast(Engine::Ray(origin, direction), hitInfo, maxDistance, layerMask);
}

double PhysicsUtility::RaycastDist(Engine::Vector3 origin, Engine::Vector3 direction, float maxDistance,
                                   int32_t layerMask) {
  HOOK_STATIC(RaycastDist, origin, direction, maxDistance, layerMask);
  Engine::RaycastHit hit;
  // A hit can have distance 0, so a miss needs a negative value.
  if (!Engine::Physics::Raycast(Engine::Ray(origin, direction), hit, maxDistance, layerMask)) return -1.0;
  return hit.distance;
}

bool PhysicsUtility::Linecast(Engine::Vector3 start, Engine::Vector3 end, int32_t layerMask) {
  HOOK_STATIC(Linecast, start, end, layerMask);
  Engine::RaycastHit hit;
  return Engine::Physics::Linecast(start, end, hit, layerMask);
}

Engine::Vector3 PhysicsUtility::ScreenPosToWorldPos(float screenPosX, float screenPosY, int32_t layer) {
  HOOK_STATIC(ScreenPosToWorldPos, screenPosX, screenPosY, layer);
  // The layer is an index, not a mask: 8 becomes 256 below. The -1 has to be replaced before that
  // shift.
  if (layer == -1) layer = Engine::LayerMask::NameToLayer("Terrain");
  Ref<Engine::Camera> camera = Engine::Camera::Main();
  if (!camera) return Engine::Vector3::Zero();
  // The shift is taken modulo 32, as a 32-bit mask has no other bits.
  const int32_t mask = static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
  Engine::RaycastHit hit;
  if (!Engine::Physics::Raycast(camera->ScreenPointToRay({screenPosX, screenPosY, 0.0f}), hit, kGroundDistance, mask))
    return Engine::Vector3::Zero();
  return hit.point;
}

}  // namespace Orrin::Game

// ---- SelectableObjectBase -------------------------------------------------------------------------------------

namespace Orrin::Common {

int32_t SelectableObjectBase::GetObjectId() {
  HOOK(GetObjectId);
  return _objectId;
}

void SelectableObjectBase::SetObjectId(int32_t value) {
  HOOK(SetObjectId, value);
  _objectId = value;
}

void SelectableObjectBase::OnCreate() {
  HOOK(OnCreate);
  _originScale = GetTransform()->LocalScale();
}

void SelectableObjectBase::OnDisable() {
  HOOK(OnDisable);
  _currentRoutine = nullptr;
}

void SelectableObjectBase::OnTouched() {
  HOOK(OnTouched);
  if (onTouchedDown) onTouchedDown(_objectId);
  // onTouchedDown is told at once, onTouch after the animation, which is not played when nothing
  // listens for its end.
  if (!onTouch) return;
  // A second touch during the press cuts the first short, so onTouch is called once, for the later
  // one.
  if (_currentRoutine) _currentRoutine->Stop();
  _currentRoutine = StartRoutine(ObjectTouched(kPressSeconds, _originScale.x * kPressScale));
}

Engine::Routine SelectableObjectBase::ObjectTouched(float fTime, float scale) {
  LogInfo("0SelectableObject ObjectTouched:" + std::to_string(_objectId));
  const Engine::Vector3 grown{scale, scale, scale};
  float t = 0.0f;
  for (;;) {
    t += Engine::Time::DeltaTime();
    // For a press of 0.2 seconds, t = 0.05 is halfway up, 0.1 the peak and 0.15 halfway down. A
    // frame longer than the whole press goes straight to the last branch.
    if (t <= fTime / 2) {
      GetTransform()->SetLocalScale(Engine::Lerp(_originScale, grown, 2 * t / fTime));
    } else if (t <= fTime) {
      GetTransform()->SetLocalScale(Engine::Lerp(grown, _originScale, (t - fTime / 2) * 2 / fTime));
    } else {
      GetTransform()->SetLocalScale(_originScale);
      LogInfo("SelectableObject ObjectTouched:" + std::to_string(_objectId));
      // Checked again, as the callback may have been cleared while the animation ran. It is called
      // last, with the scale already restored.
      if (onTouch) onTouch(_objectId);
      co_return;
    }
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::Common

// ---- BackgroundParallax ---------------------------------------------------------------------------------------

void BackgroundParallax::OnStart() {
  HOOK(OnStart);
  if (!cam) {
    if (Orrin::Ref<Engine::Camera> main = Engine::Camera::Main()) cam = main->GetTransform();
  }
  // Gives the first update a position to compare with, so the layers do not jump at the start.
  if (cam) previousCamPos = cam->Position();
}

void BackgroundParallax::OnUpdate() {
  HOOK(OnUpdate);
  if (!cam) return;
  const Engine::Vector3 now = cam->Position();
  const float p = (previousCamPos.x - now.x) * parallaxScale;
  const float blend = smoothing * Engine::Time::DeltaTime();
  for (int32_t i = 0; i < backgrounds.Count(); ++i) {
    const Orrin::Ref<Engine::Transform>& layer = backgrounds[i];
    if (!layer) continue;
    const Engine::Vector3 at = layer->Position();
    // If the camera moves 2 to the right with a scale of 0.5, p is -1. At a reduction factor of
    // 0.5, layer 0 aims 1 to the left and layer 2 aims 2; a blend of 0.1 moves them 0.1 and 0.2.
    const Engine::Vector3 target{at.x + p * (static_cast<float>(i) * parallaxReductionFactor + 1.0f), at.y, at.z};
    layer->SetPosition(Engine::Lerp(at, target, blend));
  }
  previousCamPos = now;
}
