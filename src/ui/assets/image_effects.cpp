/*
 * Drives four independent effects on a scene object: sprite stepping, a page-turning book, a gray
 * material swap and a pose tween. Component references are found through the owner, at start or on
 * first use, and a missing one turns the call into a no-op. The flip book is a small state
 * machine: Stop only changes the state, and the next OnFlipLast acts on it and schedules the end
 * report. The select animation keeps a phase and one routine handle, so that a new tween replaces
 * the one before.
 */
#include "ui/assets/image_effects.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::UI {

// ---- SpriteChange ---------------------------------------------------------------------------------------------

void SpriteChange::OnStart() {
  HOOK(OnStart);
  m_SpriteListLength = spriteList ? spriteList.Count() : 0;
  m_Image = Owner()->FindComponent<Engine::Image>();
  m_Current = 0;
  if (m_SpriteListLength > 0) Show(offset);
}

// The count itself is never wrapped and may run below zero or past the list; Show folds it into
// range, so offset can change between calls without disturbing it.
void SpriteChange::Change(int32_t i) {
  HOOK(Change, i);
  m_Current += i;
  Show(m_Current + offset);
}

// Reads the live list length instead of m_SpriteListLength, so a list changed after the start
// still wraps correctly. With 5 sprites, index -2 gives -2 % 5 = -2, then 3, so the fourth sprite
// shows.
void SpriteChange::Show(int32_t index) {
  const int32_t length = spriteList ? spriteList.Count() : 0;
  if (length <= 0 || !m_Image) return;
  // A count below zero wraps round from the end of the list.
  const int32_t wrapped = ((index % length) + length) % length;
  m_Image->SetSprite(spriteList[wrapped]);
}

// ---- FlipBookController ---------------------------------------------------------------------------------------

void FlipBookController::SetPage(const Ref<Engine::Renderer>& renderer, int32_t index) {
  // An index outside the list leaves the renderer's material as it was, which is what happens to
  // di_mesh in OnEnable when the book has a single page.
  if (renderer && index >= 0 && index < page_material.Count()) renderer->SetSharedMaterial(page_material[index]);
}

// Sets up the rule FlipToNext relies on: di_index is the page lying underneath, one ahead of the
// page on mesh. It also shows again the objects that OnFlipLast hid at the end of an earlier run.
void FlipBookController::OnEnable() {
  HOOK(OnEnable);
  state = FlippingState::Flipping;
  loopCount = 0;
  if (di_mesh && !di_mesh->Owner()->IsActiveSelf()) di_mesh->Owner()->SetActive(true);
  di_index = 1;
  SetPage(mesh, 0);
  SetPage(di_mesh, 1);
  if (image && !image->Owner()->IsActiveSelf()) image->Owner()->SetActive(true);
}

// Replaces a handler still waiting from an earlier call; the flipping goes on until OnFlipLast
// sees the new state.
void FlipBookController::Stop(FlipBookEventHandler handler) {
  HOOK(Stop, handler);
  onFlipEnd = std::move(handler);
  state = FlippingState::WaitForLast;
}

void FlipBookController::FlipToNext() {
  HOOK(FlipToNext);
  const int32_t pages = page_material.Count();
  if (pages <= 0) return;
  // The turning page takes over the page from underneath before di_index moves on. With 3 pages
  // the pair (mesh, di_mesh) goes from (0, 1) to (1, 2) to (2, 0).
  SetPage(mesh, di_index);
  di_index = (di_index + 1) % pages;
  SetPage(di_mesh, di_index);
}

// CallBack runs through a delayed call, not inside the flip event. Going back to Flipping keeps
// later flips from scheduling the report again.
void FlipBookController::EndSoon() {
  CallLater(kCallBack, 0.0f);
  state = FlippingState::Flipping;
}

void FlipBookController::OnFlip() {
  HOOK(OnFlip);
  FlipToNext();
  if (state == FlippingState::Lastpage) EndSoon();
}

void FlipBookController::OnFlipLast() {
  HOOK(OnFlipLast);
  switch (state) {
    case FlippingState::Flipping: FlipToNext(); break;
    case FlippingState::WaitForLast:
      // With minLoop 2 and loopCount 0, two calls turn a page and raise loopCount to 2; the third
      // ends the book. Only OnEnable sets loopCount back to 0.
      if (loopCount < minLoop) {
        ++loopCount;
        FlipToNext();
        break;
      }
      // The book rests on the page at di_index, the one that lay underneath, so mesh must take it
      // before di_mesh is hidden.
      if (mesh && di_index < page_material.Count()) SetPage(mesh, di_index);
      if (di_mesh) di_mesh->Owner()->SetActive(false);
      if (image) image->Owner()->SetActive(false);
      state = FlippingState::Lastpage;
      EndSoon();
      break;
    case FlippingState::Lastpage: EndSoon(); break;
  }
}

void FlipBookController::CallBack() {
  HOOK(CallBack);
  // The handler is moved out and the member cleared before the call, so it runs once, and a
  // handler that calls Stop again does not have its new callback wiped.
  FlipBookEventHandler handler = std::move(onFlipEnd);
  onFlipEnd = nullptr;
  if (handler) handler();
}

// ---- ImageGray ------------------------------------------------------------------------------------------------

void ImageGray::SetEnable(bool enable) {
  HOOK(SetEnable, enable);
  // The component is looked up on first use and cached; while none is found, later calls try
  // again.
  if (!m_Image) m_Image = Owner()->FindComponent<Engine::Image>();
  // Switching off passes a null material here; normalMaterial serves only the renderer methods
  // below.
  if (m_Image) m_Image->SetMaterial(enable ? grayMaterial : nullptr);
}

bool ImageGray::SetMeshGrayEnable(bool enable) {
  HOOK(SetMeshGrayEnable, enable);
  if (!m_MeshRenderer) m_MeshRenderer = Owner()->FindComponent<Engine::MeshRenderer>();
  // False means that no such renderer was found and nothing was changed.
  if (!m_MeshRenderer) return false;
  m_MeshRenderer->SetSharedMaterial(enable ? grayMaterial : normalMaterial);
  return true;
}

bool ImageGray::SetSkinnedMeshGrayEnable(bool enable) {
  HOOK(SetSkinnedMeshGrayEnable, enable);
  if (!m_SkinnedMeshRenderer) m_SkinnedMeshRenderer = Owner()->FindComponent<Engine::SkinnedMeshRenderer>();
  if (!m_SkinnedMeshRenderer) return false;
  m_SkinnedMeshRenderer->SetSharedMaterial(enable ? grayMaterial : normalMaterial);
  return true;
}

bool ImageGray::SetRendererGrayEnable(bool enable) {
  HOOK(SetRendererGrayEnable, enable);
  if (!m_Renderer) m_Renderer = Owner()->FindComponent<Engine::Renderer>();
  if (!m_Renderer) return false;
  m_Renderer->SetSharedMaterial(enable ? grayMaterial : normalMaterial);
  return true;
}

// Goes through the general Renderer look-up and drops its result, so the caller does not learn
// whether a renderer was found.
void ImageGray::SetSpriteGrayEnable(bool enable) {
  HOOK(SetSpriteGrayEnable, enable);
  SetRendererGrayEnable(enable);
}

// ---- ImageSelectAnimation -------------------------------------------------------------------------------------

void ImageSelectAnimation::OnStart() {
  HOOK(OnStart);
  // The rest pose is fixed at the local origin and unit scale, whatever the object was placed
  // with.
  GetTransform()->SetLocalPosition(Engine::Vector3::Zero());
  GetTransform()->SetLocalScale(Engine::Vector3::One());
  m_OriginalPos = Engine::Vector3::Zero();
  m_OriginalScale = Engine::Vector3::One();
}

Engine::Vector3 ImageSelectAnimation::SelectedPosition() const { return m_OriginalPos + m_PosOffset; }

Engine::Vector3 ImageSelectAnimation::SelectedScale() const {
  return {m_OriginalScale.x * m_ScaleFactor.x, m_OriginalScale.y * m_ScaleFactor.y,
          m_OriginalScale.z * m_ScaleFactor.z};
}

void ImageSelectAnimation::Select() {
  HOOK(Select);
  // The tween starts from the rest pose, not from the current one, so an unselect still under way
  // is first snapped to its end. UnSelect mirrors this.
  if (m_Phase == Phase::UNSELECT) UnSelectImmediately();
  m_Phase = Phase::SELECT;
  if (m_Tween) m_Tween->Stop();
  m_Tween = StartRoutine(DoStateTransition(m_OriginalPos, SelectedPosition(), m_OriginalScale, SelectedScale()));
}

void ImageSelectAnimation::UnSelect() {
  HOOK(UnSelect);
  if (m_Phase == Phase::SELECT) SelectImmediately();
  m_Phase = Phase::UNSELECT;
  if (m_Tween) m_Tween->Stop();
  m_Tween = StartRoutine(DoStateTransition(SelectedPosition(), m_OriginalPos, SelectedScale(), m_OriginalScale));
}

void ImageSelectAnimation::SelectImmediately() {
  HOOK(SelectImmediately);
  m_Phase = Phase::SELECT;
  GetTransform()->SetLocalPosition(SelectedPosition());
  GetTransform()->SetLocalScale(SelectedScale());
}

void ImageSelectAnimation::UnSelectImmediately() {
  HOOK(UnSelectImmediately);
  m_Phase = Phase::UNSELECT;
  GetTransform()->SetLocalPosition(m_OriginalPos);
  GetTransform()->SetLocalScale(m_OriginalScale);
}

Engine::Routine ImageSelectAnimation::DoStateTransition(Engine::Vector3 fromPos, Engine::Vector3 toPos,
                                                        Engine::Vector3 fromScale, Engine::Vector3 toScale) {
  float f = m_FadeDuration;
  // Guards the division below against a zero duration; the negated test also catches NaN.
  if (!(f > 0.0f)) co_return;
  const float speed = 1.0f / f;
  const float start = Engine::Time::Scaled();
  while (f > 0.0f) {
    const float t = speed * (Engine::Time::Scaled() - start);
    GetTransform()->SetLocalPosition(Engine::Slerp(fromPos, toPos, t));
    GetTransform()->SetLocalScale(Engine::Slerp(fromScale, toScale, t));
    // f counts down the seconds left while t grows from the start time. At 0.1 s and steady 0.04 s
    // frames, t is 0, 0.4, then 0.8, where f drops below 0 and the exact targets are written.
    f -= Engine::Time::DeltaTime();
    // Landing exactly on 0 ends the transition too, on its targets.
    if (f <= 0.0f) {
      f = 0.0f;
      GetTransform()->SetLocalPosition(toPos);
      GetTransform()->SetLocalScale(toScale);
    }
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::UI
