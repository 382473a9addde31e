/*
 * Turns touch, mouse, wheel and gyroscope input into callbacks, and draws two aiming aids, a
 * crosshair and a compass strip. The input components read the engine each frame or take drag
 * events, scale movement by the screen width so that it feels alike on different displays, and
 * raise their events. The crosshair's setters store targets that its per-frame update eases
 * towards before it places the arms; the compass rebuilds its mesh from an offset and a range. The
 * camera controller glides in a coroutine, of which one runs at a time.
 */
#include "ui/input/gestures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/input.h"
#include "engine/math/functions.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::UI {

namespace {

// Each crosshair created replaces the one before; the weak reference does not keep it alive, so
// GetInstance can return null.
Weak<Crosshair>& LatestCrosshair() {
  static Weak<Crosshair> latest;
  return latest;
}

// At least 1, since callers divide by it.
float ScreenWidth() { return static_cast<float>(std::max(Engine::Input::ScreenWidth(), 1)); }

/// The floating remainder with period 1, never negative.
float Wrap01(float value) {
  // 1.25 gives 0.25 and -0.25 gives 0.75. A tiny negative value can round up to exactly 1, which
  // the next line folds to 0.
  const float wrapped = value - std::floor(value);
  return wrapped >= 1.0f ? 0.0f : wrapped;
}

/// A sprite's full size in pixels, its trimmed edges included; zero without a sprite.
Engine::Vector2 SpriteSize(const Ref<Engine::Sprite>& sprite) {
  return sprite ? sprite->FullSize() : Engine::Vector2();
}

/// The sprite's rectangle in its texture's coordinates: (uMin, vMin, uMax, vMax).
Engine::Vector4 OuterUv(const Ref<Engine::Sprite>& sprite) {
  return sprite ? sprite->OuterUv() : Engine::Vector4{0, 0, 1, 1};
}

void SizeToSprite(const Ref<Engine::Image>& image) {
  if (image && image->GetSprite()) image->GetRectTransform()->SetSizeDelta(SpriteSize(image->GetSprite()));
}

// Corners are expected in the order bottom left, top left, top right, bottom right. Indices start
// at the current vertex count, so quads can be appended to one mesh, and both triangles wind the
// same way.
void AddQuadTo(Engine::MeshBuilder& mesh, const Engine::Vector3 (&positions)[4], const Engine::Vector3 (&uvs)[4]) {
  const int32_t first = mesh.VertexCount();
  for (int32_t k = 0; k < 4; ++k)
    mesh.AddVertex(positions[k], Engine::Color8(255, 255, 255, 255), {uvs[k].x, uvs[k].y});
  mesh.AddTriangle(first, first + 3, first + 2);
  mesh.AddTriangle(first + 2, first + 1, first);
}

}  // namespace

// ---- Crosshair ------------------------------------------------------------------------------------------------

Ref<Crosshair> Crosshair::GetInstance() {
  HOOK_STATIC(GetInstance);
  return LatestCrosshair().Lock();
}

void Crosshair::OnCreate() {
  HOOK(OnCreate);
  LatestCrosshair() = Weak<Crosshair>(Ref<Crosshair>(this));
  // CreateImgs adds to this list, so it has to run after OnCreate. The crosshair starts disabled
  // and transparent, until Show or OnWeaponAim.
  images = List<Ref<Engine::Image>>();
  if (m_CrosshairCount <= 1) m_AdditionalFireSpace = 0.0f;
  m_Alpha = 0.0f;
  m_bEnabled = false;
  targetCrosshairStartSpace = crosshairStartSpace;
  SetAlphaColor(0.0f);
}

void Crosshair::OnStart() { HOOK(OnStart); }

void Crosshair::Show() {
  HOOK(Show);
  // Sets only the goal; OnUpdate does the fading, from whatever `m_Alpha` was left at.
  m_bEnabled = true;
  m_AlphaTarget = 1.0f;
}

void Crosshair::Hide() {
  HOOK(Hide);
  // With the flag cleared, the next OnUpdate sets the images transparent at once and stops there,
  // leaving `m_Alpha` as it was.
  m_bEnabled = false;
  m_AdditionalFireSpace = 0.0f;
  m_AlphaTarget = 0.0f;
}

void Crosshair::OnWeaponAim() {
  HOOK(OnWeaponAim);
  // Like Show, but the widening from earlier shots is dropped as well.
  m_AdditionalFireSpace = 0.0f;
  m_bEnabled = true;
  m_AlphaTarget = 1.0f;
}

void Crosshair::OnWeaponFire() {
  HOOK(OnWeaponFire);
  // A single image has no arms to push apart.
  if (m_CrosshairCount < 2) {
    m_AdditionalFireSpace = 0.0f;
    return;
  }
  // Shots add up: with a multiplier of 10, two quick shots widen the gap by 5 each, while OnUpdate
  // keeps drawing it back to 0.
  m_AdditionalFireSpace += spaceMultiplierPerShot * 0.5f;
}

void Crosshair::SpreadChange(float spread) {
  HOOK(SpreadChange, spread);
  // The spread to reach; OnUpdate eases `m_NowSpead` towards it.
  m_ImmutedSpread = spread;
}

void Crosshair::OnUpdate() {
  HOOK(OnUpdate);
  Ref<Engine::Camera> camera = Engine::Camera::Main();
  // Pixels of screen height per unit of field of view: 1080 over 60 gives 18, so a spread of 2
  // moves the arms out by 36. Without a camera, or with a zero field of view, the last factor
  // stays.
  if (camera && camera->fieldOfView != 0.0f)
    immutedSpaceMultiplier = static_cast<float>(Engine::Input::ScreenHeight()) / camera->fieldOfView;
  if (!m_CrosshairSprite || !m_bEnabled) {
    SetAlphaColor(0.0f);
    return;
  }
  // A finished fade-out switches the crosshair off; the next update then takes the branch above
  // and sets the alpha to exactly 0.
  if (m_Alpha < 0.01f && m_AlphaTarget == 0.0f) {
    m_bEnabled = false;
    return;
  }
  const float dt = Engine::Time::DeltaTime();
  // Each step covers a share of the remaining gap: a rate of 10 and a frame of 0.02 s close a
  // fifth of it.
  m_NowSpead = Engine::Lerp(m_NowSpead, m_ImmutedSpread, crossHairChangeRate * dt);
  m_Alpha = Engine::Lerp(m_Alpha, m_AlphaTarget, (m_AlphaTarget > 0.5f ? fadeInSpeed : fadeOutSpeed) * dt);
  // `maxSpace` caps the speed of recovery here, not the distance of the arms.
  m_AdditionalFireSpace = Engine::Lerp(m_AdditionalFireSpace, 0.0f,
                                       dt * std::min(maxSpace, m_GunRecoverSpeed * spaceDecreaseSpeedMultiplier));
  // Easing approaches 1 without quite reaching it, hence the snap above 0.99. The cap applies to
  // the shown value alone: with a cap of 0.8, an `m_Alpha` of 0.9 shows as 0.8.
  const float shown = m_Alpha > maxFadeInAlpha ? maxFadeInAlpha : (m_Alpha > 0.99f ? 1.0f : m_Alpha);
  SetAlphaColor(shown);
  SetPosOfAllImages();
}

void Crosshair::SetAlphaColor(float alpha) {
  HOOK(SetAlphaColor, alpha);
  auto fade = [alpha](const Ref<Engine::Image>& image) {
    if (!image) return;
    Engine::Color color = image->GetColor();
    color.a = alpha;
    image->SetColor(color);
  };
  // Colours keep their red, green and blue. The list, its entries and the middle image may each be
  // null.
  if (images)
    for (const Ref<Engine::Image>& image : images) fade(image);
  fade(middleImage);
}

void Crosshair::CreateImgs() {
  HOOK(CreateImgs);
  // Adds to the list without clearing it, so call DestroyImgs before building again:
  // SetPosOfAllImages places only the first `m_CrosshairCount` entries.
  if (!m_CrosshairSprite) return;
  for (int32_t i = 0; i < m_CrosshairCount; ++i) {
    auto arm = New<Engine::SceneObject>("Crosshair:" + std::to_string(i));
    arm->AddComponent<Engine::RectTransform>();
    arm->SetParent(Owner(), false);
    Ref<Engine::Image> image = arm->AddComponent<Engine::Image>();
    image->SetSprite(m_CrosshairSprite);
    // Keeps the arms out of UI raycasts, so that they do not count as UI under a finger.
    image->raycastTarget = false;
    images.Add(image);
    arm->GetTransform()->SetLocalPosition(Engine::Vector3::Zero());
    SetPivot(arm, i, isPistol);
    arm->GetTransform()->SetLocalScale(Engine::Vector3::One());
    SetPosOfImg(arm->GetTransform(), i);
    SizeToSprite(image);
  }
  if (middleImage) {
    SizeToSprite(middleImage);
    middleImage->Owner()->SetActive(true);
  }
}

void Crosshair::DestroyImgs() {
  HOOK(DestroyImgs);
  for (const Ref<Engine::Image>& image : images)
    if (image) Engine::EngineObject::Destroy(image->Owner());
  images.Clear();
  if (middleImage) middleImage->Owner()->SetActive(false);
}

void Crosshair::SetPivot(Ref<Engine::SceneObject> go, int32_t i, bool isPistol) {
  HOOK(SetPivot, go, i, isPistol);
  Ref<Engine::RectTransform> rect = go ? Cast<Engine::RectTransform>(go->GetTransform()) : nullptr;
  if (!rect) return;
  // A pistol's arm 0 is hinged at the middle of its left edge and the others at the middle of
  // their bottom edge. Together with the extra quarter turn in SetPosOfImg, each then extends
  // outwards from the centre.
  rect->SetPivot(!isPistol ? pivot : (i == 0 ? Engine::Vector2{0.0f, 0.5f} : Engine::Vector2{0.5f, 0.0f}));
}

void Crosshair::SetPosOfImg(Ref<Engine::Transform> imgTransform, int32_t i) {
  HOOK(SetPosOfImg, imgTransform, i);
  if (!imgTransform) return;
  const Engine::Quaternion extra =
      isPistol && i == 0 ? Engine::Quaternion::FromAxisAngle({0, 0, 1}, 90.0f) : Engine::Quaternion::Identity();
  // At least 1, to keep the division below valid.
  const int32_t n = m_CrosshairCount > 1 ? m_CrosshairCount : 1;
  // Whole degrees, starting at 90: four arms get 90, 180, 270 and 360, three get 90, 210 and 330.
  const int32_t degrees = i * 360 / n + 90;
  const Engine::Quaternion r = Engine::Quaternion::FromAxisAngle({0, 0, 1}, static_cast<float>(degrees));
  imgTransform->SetLocalRotation(r * extra);
  const Ref<Engine::Transform> self = GetTransform();
  // The extra turn is left out here: it turns the picture, not the direction in which the arm
  // moves.
  const Engine::Vector3 along = self->TransformDirection(r * Engine::Vector3{0, 1, 0});
  // Recoil 5, start gap 10 and a spread of 2 at factor 18 give 51.
  const float space = m_AdditionalFireSpace + crosshairStartSpace + m_NowSpead * immutedSpaceMultiplier;
  imgTransform->SetPosition(self->Position() + along * space);
}

void Crosshair::SetPosOfAllImages() {
  HOOK(SetPosOfAllImages);
  if (!images || images.Count() == 0) return;
  // Both bounds are needed, as the count can be changed without rebuilding the images.
  for (int32_t i = 0; i < m_CrosshairCount && i < images.Count(); ++i)
    if (images[i]) SetPosOfImg(images[i]->GetTransform(), i);
}

// ---- CompassImage ---------------------------------------------------------------------------------------------

// clang-format off
float CompassImage::Getoffset() { HOOK(Getoffset); return m_Offset; }
// Offset and range act only through the mesh, so a change has to request a new one.
void CompassImage::Setoffset(float value) { HOOK(Setoffset, value); m_Offset = value; SetVerticesDirty(); }
float CompassImage::Getrange() { HOOK(Getrange); return m_Range; }
void CompassImage::Setrange(float value) { HOOK(Setrange, value); m_Range = value; SetVerticesDirty(); }
// clang-format on

void CompassImage::OnUpdate() { HOOK(OnUpdate); }

// Returns the left, bottom, right and top edges of the drawn area in the rectangle's own space.
Engine::Vector4 CompassImage::GetDrawingDimensions(bool shouldPreserveAspect) {
  HOOK(GetDrawingDimensions, shouldPreserveAspect);
  const Ref<Engine::Sprite> shown = ActiveSprite();
  const Engine::Vector4 padding = shown ? shown->padding : Engine::Vector4();
  const Engine::Vector2 size = SpriteSize(shown);
  const Engine::Rect whole = GetRectTransform()->GetRect();
  // Snapped to whole pixels.
  Engine::Rect r(std::round(whole.x), std::round(whole.y), std::round(whole.width), std::round(whole.height));
  const float w = std::round(size.x), h = std::round(size.y);
  // The trimmed edges of a packed sprite stay empty; without a size there is nothing to trim.
  const bool sized = w > 0.0f && h > 0.0f;
  // The edges as shares of the full size: a left padding of 10 on a width of 200 gives 0.05, which
  // in a rectangle 300 wide leaves 15 empty.
  const Engine::Vector4 f =
      sized ? Engine::Vector4{padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h}
            : Engine::Vector4{0.0f, 0.0f, 1.0f, 1.0f};
  if (shouldPreserveAspect && sized) {
    // The side that is too long shrinks and the pivot shares out the freed space. A 2:1 sprite in
    // a 300 by 300 rectangle becomes 150 high and, with the pivot at 0.5, moves up by 75.
    const float spriteRatio = w / h, rectRatio = r.width / r.height;
    const Engine::Vector2 pivotShare = GetRectTransform()->Pivot();
    if (spriteRatio > rectRatio) {
      const float old = r.height;
      r.height = r.width / spriteRatio;
      r.y += (old - r.height) * pivotShare.y;
    } else {
      const float old = r.width;
      r.width = r.height * spriteRatio;
      r.x += (old - r.width) * pivotShare.x;
    }
  }
  return {r.x + r.width * f.x, r.y + r.height * f.y, r.x + r.width * f.z, r.y + r.height * f.w};
}

void CompassImage::AddQuad(Ref<Engine::MeshBuilder> vertexHelper, List<Engine::Vector3> quadPositions,
                           Engine::Color8 color, List<Engine::Vector3> quadUVs) {
  HOOK(AddQuad, vertexHelper, quadPositions, color, quadUVs);
  // Four corners and four texture coordinates are the minimum; further entries are ignored.
  if (!vertexHelper || quadPositions.Count() < 4 || quadUVs.Count() < 4) return;
  Engine::Vector3 positions[4], uvs[4];
  for (int32_t k = 0; k < 4; ++k) {
    positions[k] = quadPositions[k];
    uvs[k] = quadUVs[k];
  }
  AddQuadTo(*vertexHelper, positions, uvs);
}

void CompassImage::GenerateFilledSprite(Ref<Engine::MeshBuilder> toFill, bool preserveAspect) {
  HOOK(GenerateFilledSprite, toFill, preserveAspect);
  if (toFill) Fill(*toFill, preserveAspect);
}

void CompassImage::Fill(Engine::MeshBuilder& mesh, bool preserveAspect) {
  mesh.Clear();
  const Engine::Vector4 v = GetDrawingDimensions(preserveAspect);
  const Engine::Vector4 outer = OuterUv(ActiveSprite());
  // A window `m_Range` wide around `m_Offset`, as shares of the sprite's width. Offset 0.5 with
  // range 0.25 shows 0.375 to 0.625; offset 0 gives 0.875 and 0.125, which is the wrapped case
  // below.
  const float s = Wrap01(m_Offset - m_Range * 0.5f), e = Wrap01(m_Range * 0.5f + m_Offset);
  const float u0 = Engine::Lerp(outer.x, outer.z, s), u1 = Engine::Lerp(outer.x, outer.z, e);
  const float left = v.x, bottom = v.y, right = v.z, top = v.w, vMin = outer.y, vMax = outer.w;
  if (s > e) {
    // The window crosses the sprite's right edge: its end is drawn again from the sprite's left.
    const float split = Engine::Lerp(left, right, m_Range != 0.0f ? (1.0f - s) / m_Range : 0.0f);
    AddQuadTo(mesh, {{left, bottom, 0}, {left, top, 0}, {split, top, 0}, {split, bottom, 0}},
              {{u0, vMin, 0}, {u0, vMax, 0}, {outer.z, vMax, 0}, {outer.z, vMin, 0}});
    AddQuadTo(mesh, {{split, bottom, 0}, {split, top, 0}, {right, top, 0}, {right, bottom, 0}},
              {{outer.x, vMin, 0}, {outer.x, vMax, 0}, {u1, vMax, 0}, {u1, vMin, 0}});
    return;
  }
  AddQuadTo(mesh, {{left, bottom, 0}, {left, top, 0}, {right, top, 0}, {right, bottom, 0}},
            {{u0, vMin, 0}, {u0, vMax, 0}, {u1, vMax, 0}, {u1, vMin, 0}});
}

// The layout path keeps the sprite's aspect ratio; GenerateFilledSprite leaves that to its caller.
void CompassImage::OnPopulateMesh(Engine::MeshBuilder& mesh) { Fill(mesh, true); }

// ---- SwipeOnScreen --------------------------------------------------------------------------------------------

SwipeOnScreen::SwipeOnScreen() : onMove(New<OnMoveHandler>()), onMoveEnd(New<OnMoveEndHandler>()) {}

void SwipeOnScreen::OnUpdate() {
  HOOK(OnUpdate);
  MobileInput();
}

bool SwipeOnScreen::OverUi(Engine::Vector2 position) const {
  // Asked of the raycasters directly: a finger that only just went down has not been through the event system yet.
  Ref<Engine::EventSystem> events = Engine::EventSystem::Current();
  // Without an event system no position counts as being over the UI.
  if (!events) return false;
  auto probe = New<Engine::PointerEvent>();
  probe->position = position;
  List<Engine::RaycastResult> hits;
  events->RaycastAll(probe, hits);
  return hits.Count() > 0;
}

// Returns whether the tracked finger was seen or a new one taken up this frame, which MobileInput
// uses to notice a lost finger.
bool SwipeOnScreen::ProcessFingers() {
  HOOK(ProcessFingers);
  bool handled = false;
  const float width = ScreenWidth();
  for (const Engine::Touch& touch : Engine::Input::Touches()) {
    const bool tracked = touch.fingerId == m_FingerId;
    switch (touch.phase) {
      case Engine::TouchPhase::Began:
        // One finger at a time, and not from the left strip: with `rangeForbidden` at 0.5 and a
        // screen 1000 wide, a swipe must start beyond x = 500. Where it goes afterwards is not
        // restricted.
        if (m_FingerId == DefaultFingerId && !OverUi(touch.position) && touch.position.x > rangeForbidden * width) {
          m_FingerId = touch.fingerId;
          handled = true;
        }
        break;
      case Engine::TouchPhase::Moved:
        if (tracked) {
          // 20 pixels on a screen 1000 wide with `sensitive` at 100 report 2.
          onMove->Invoke(touch.deltaPosition * (sensitive / width));
          handled = true;
        }
        break;
      // A resting finger reports no movement but has to count as present, or it would be released.
      case Engine::TouchPhase::Stationary: handled = handled || tracked; break;
      case Engine::TouchPhase::Ended:
      case Engine::TouchPhase::Canceled:
        if (tracked) {
          onMoveEnd->Invoke(Engine::Vector2::Zero());
          m_FingerId = DefaultFingerId;
          handled = true;
        }
        break;
    }
  }
  return handled;
}

void SwipeOnScreen::MobileInput() {
  HOOK(MobileInput);
  if (ProcessFingers()) return;
  // A tracked finger that went without an end frees the swipe for a new one.
  m_FingerId = DefaultFingerId;
  // The first pass turned down a touch that began while the lost finger still held the slot. It
  // gets its chance now, as its began phase will not come again.
  ProcessFingers();
}

void SwipeOnScreen::DeskopInput() {
  HOOK(DeskopInput);
  const float width = ScreenWidth();
  if (Engine::Input::MouseButtonWentDown(Engine::MouseButton::Left)) {
    if (OverUi(Engine::Input::MousePosition())) return;
    // Settled at the press, so moving across the UI or into the left strip later does not
    // interrupt the swipe.
    m_CanMove = Engine::Input::MousePosition().x > rangeForbidden * width;
  }
  if (Engine::Input::MouseButtonWentUp(Engine::MouseButton::Left)) {
    m_CanMove = false;
    // Raised at every left release, also when the press did not start a swipe.
    onMoveEnd->Invoke(Engine::Vector2::Zero());
  }
  const Engine::Vector2 axes = Engine::Input::MouseDelta();
  if ((axes.x != 0.0f || axes.y != 0.0f) && Engine::Input::IsMouseButtonHeld(Engine::MouseButton::Left) && m_CanMove)
    onMove->Invoke(axes * (sensitive / width));
}

// ---- DragOnScreen ---------------------------------------------------------------------------------------------

DragOnScreen::DragOnScreen()
    : m_OnDrag(New<DragEvent>()), m_OnBeginDrag(New<BeginDragEvent>()), m_OnEndDrag(New<EndDragEvent>()) {}

// clang-format off
Ref<DragOnScreen::DragEvent> DragOnScreen::GetonDrag() { HOOK(GetonDrag); return m_OnDrag; }
void DragOnScreen::SetonDrag(Ref<DragEvent> value) { HOOK(SetonDrag, value); m_OnDrag = value; }
Ref<DragOnScreen::BeginDragEvent> DragOnScreen::GetonBeginDrag() { HOOK(GetonBeginDrag); return m_OnBeginDrag; }
void DragOnScreen::SetonBeginDrag(Ref<BeginDragEvent> value) { HOOK(SetonBeginDrag, value); m_OnBeginDrag = value; }
Ref<DragOnScreen::EndDragEvent> DragOnScreen::GetonEndDrag() { HOOK(GetonEndDrag); return m_OnEndDrag; }
void DragOnScreen::SetonEndDrag(Ref<EndDragEvent> value) { HOOK(SetonEndDrag, value); m_OnEndDrag = value; }
// clang-format on

void DragOnScreen::OnCreate() {
  HOOK(OnCreate);
  Ref<Engine::SceneObject> self = Owner();
  m_CanvasGroup = self->FindComponent<Engine::CanvasGroup>();
  Ref<Engine::SceneObject> parent = self->GetParent();
  // OnDrag does nothing without a parent, since it places the control relative to it.
  parentToReturnTo = parent ? parent->GetTransform() : nullptr;
  rectTransform = Cast<Engine::RectTransform>(GetTransform());
  const Engine::Vector3 at = GetTransform()->Position();
  originalPos = {at.x, at.y};
  parentImage = parent ? parent->FindComponent<Engine::Image>() : nullptr;
  if (parentImage && hideParentImage) parentImage->SetEnabled(false);
  m_PointerID = -1;
}

void DragOnScreen::OnDragBegin(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragBegin, event);
  if (parentImage) parentImage->SetEnabled(true);
  m_PointerID = event->pointerId;
  const Engine::Vector3 at = GetTransform()->Position();
  // Read again at each begin, because the control may have moved since it was created; OnDrag
  // measures from here.
  originalPos = {at.x, at.y};
  m_OnBeginDrag->Invoke();
}

void DragOnScreen::OnDrag(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDrag, event);
  if (!parentToReturnTo || event->pointerId != m_PointerID) return;
  const float width = ScreenWidth();
  // Worked in shares of the screen width. With `radius` 0.1 and a width of 1000, a pointer 300 to
  // the right gives 0.3, is cut to 0.1 and puts the control at local x = 100.
  Engine::Vector2 d = (event->position - originalPos) * (1.0f / width);
  if (d.Magnitude() > radius) d = d.Normalized() * radius;
  GetTransform()->SetLocalPosition({d.x * width, d.y * width, 0.0f});
  // Reports the pointer's latest movement, not the control's offset, so it goes on after the
  // control has reached its radius.
  m_OnDrag->Invoke(event->delta * (sensitive / width));
}

void DragOnScreen::OnDragEnd(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnDragEnd, event);
  ReturnOrignalPos();
  m_OnEndDrag->Invoke();
}

void DragOnScreen::OnPointerUp(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerUp, event); }

// Leaving the control does not end the drag; OnDragEnd and OnDisable do.
void DragOnScreen::OnPointerExit(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerExit, event); }

void DragOnScreen::OnDisable() {
  HOOK(OnDisable);
  ReturnOrignalPos();
  // Raised whether or not a drag was running, so listeners must accept an end without a begin.
  m_OnEndDrag->Invoke();
}

void DragOnScreen::ReturnOrignalPos() {
  HOOK(ReturnOrignalPos);
  GetTransform()->SetLocalPosition(Engine::Vector3::Zero());
  // No pointer is followed until the next OnDragBegin.
  m_PointerID = -1;
  if (parentImage && hideParentImage) parentImage->SetEnabled(false);
}

// ---- GyroscopeInput and Zoomer --------------------------------------------------------------------------------

void GyroscopeInput::OnEnable() {
  HOOK(OnEnable);
  Engine::Input::SetGyroEnabled(true);
  m_IsEnable = true;
}

void GyroscopeInput::OnDisable() {
  HOOK(OnDisable);
  Engine::Input::SetGyroEnabled(false);
  m_IsEnable = false;
}

void GyroscopeInput::OnUpdate() {
  HOOK(OnUpdate);
  if (!m_IsEnable || !onGetGyroscopeInput) return;
  // Rate times frame time is the turn made in this frame: 2 per second over 0.02 s gives 0.04.
  const Engine::Vector3 rate = Engine::Input::GyroRotationRate() * Engine::Time::DeltaTime();
  onGetGyroscopeInput(rate.x, rate.y, rate.z);
}

Engine::Quaternion GyroscopeInput::GyroToEngine(Engine::Quaternion q) {
  HOOK(GyroToEngine, q);
  // A quaternion and its full negation are the same rotation, so this equals (-x, -y, z, w): the
  // turn about z is kept and those about x and y are reversed.
  return {q.x, q.y, -q.z, -q.w};
}

void Zoomer::OnUpdate() {
  HOOK(OnUpdate);
  const float scroll = Engine::Input::MouseWheel().y;
  if (scroll == 0.0f || !onZoom) return;
  Engine::Vector2 local;
  // The pointer in this rectangle's own space, which lets the callback zoom about the spot under
  // it.
  Engine::RectUtility::ScreenPointToLocal(Cast<Engine::RectTransform>(GetTransform()), Engine::Input::MousePosition(),
                                          nullptr, local);
  onZoom(local, static_cast<double>(scroll));
}

}  // namespace Orrin::UI

// ---- CameraController -----------------------------------------------------------------------------------------

namespace Controller {

void CameraController::OnCreate() {
  HOOK(OnCreate);
  m_Camera = Owner()->FindComponent<Engine::Camera>();
}

void CameraController::SetPosition(float x, float y, float z) {
  HOOK(SetPosition, x, y, z);
  const Ref<Engine::Transform> transform = GetTransform();
  // A z of 0 means "keep the present depth", so this method cannot move the camera to z = 0.
  transform->SetPosition({x, y, z == 0.0f ? transform->Position().z : z});
}

Engine::Vector2 CameraController::GetPosition() {
  HOOK(GetPosition);
  const Engine::Vector3 at = GetTransform()->Position();
  return {at.x, at.y};
}

void CameraController::SetRotate(float x, float y, float z) {
  HOOK(SetRotate, x, y, z);
  GetTransform()->SetRotation(Engine::Quaternion::FromEuler({x, y, z}));
}

void CameraController::MoveTo(float x, float y, float fTime, Callback<void()> callBack) {
  HOOK(MoveTo, x, y, fTime, callBack);
  // Two glides would write the position in turn, so the earlier one is stopped first.
  if (m_MoveRoutine) m_MoveRoutine->Stop();
  const Engine::Vector3 target{x, y, GetTransform()->Position().z};
  m_MoveRoutine = StartRoutine(Move(target, fTime, std::move(callBack)));
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first wait.
Engine::Routine CameraController::Move(Engine::Vector3 target, float fTime, Callback<void()> callBack) {
  const float start = Engine::Time::Real();
  const Engine::Vector3 from = GetTransform()->Position();
  for (;;) {
    const float elapsed = Engine::Time::Real() - start;
    // A glide of no time (or less, or not a number) lands at once and ends, without dividing by it.
    const bool landed = !(elapsed < fTime);
    // Computed from the start point each frame, so steps do not accumulate error: 0.5 s into a
    // glide of 2 s is a quarter of the way. Landing sets the target itself, before the callback
    // runs.
    GetTransform()->SetPosition(landed ? target : Engine::Lerp(from, target, elapsed / fTime));
    if (landed) {
      if (callBack) callBack();
      co_return;
    }
    co_await Engine::NextFrame();
  }
}

}  // namespace Controller
