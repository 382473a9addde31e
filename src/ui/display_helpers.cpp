/*
 * Scene components driven by the engine's create, start, update and destroy callbacks, where one
 * callback records what a later one needs: scales taken on creation are multiplied at start, and a
 * child count is compared with the stored one in late update. The log receiver and the camera
 * checker subscribe to global sources through handlers that hold only a weak reference, and remove
 * them again on destroy. Log messages pass through a queue guarded by a mutex, so the writing
 * thread and the update that hands them out never touch it at once. ChildCountChecker raises a
 * bool event with the same argument that CanvasWithMeshChecker's handler takes.
 */
#include "ui/display_helpers.h"

#include "engine/canvas/layout.h"
#include "engine/input/input.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"

// ---- UIParticleScale ------------------------------------------------------------------------------------------

void UIParticleScale::OnCreate() {
  HOOK(OnCreate);
  scaleDatas = Orrin::List<ScaleData>();
  for (const Orrin::Ref<Engine::ParticleSystem>& system :
       Owner()->FindComponents<Engine::ParticleSystem>(Engine::ComponentSearch::SelfAndDescendants, true)) {
    ScaleData data;
    data.transform = system->GetTransform();
    // The scale is saved before OnStart changes it, so the factor multiplies the original scale.
    data.beginScale = data.transform->LocalScale();
    scaleDatas.Add(data);
  }
}

void UIParticleScale::OnStart() {
  HOOK(OnStart);
  const float height = static_cast<float>(Engine::Input::ScreenHeight());
  const float aspect = height > 0.0f ? static_cast<float>(Engine::Input::ScreenWidth()) / height : 1.0f;
  // A 1080 by 2400 screen has an aspect of 0.45, and 0.45 / 0.5625 gives a factor of 0.8. Wider
  // screens keep a factor of 1, and so does a height of zero, which counts as an aspect of 1.
  const float factor = aspect < kNarrowestAspect ? aspect / kNarrowestAspect : 1.0f;
  for (const ScaleData& data : scaleDatas)
    if (data.transform) data.transform->SetLocalScale(data.beginScale * factor);
}

// ---- LayoutRebuildImmediate -----------------------------------------------------------------------------------

namespace UI {

void LayoutRebuildImmediate::OnUpdate() {
  HOOK(OnUpdate);
  if (Orrin::Ref<Engine::RectTransform> rect = Orrin::Cast<Engine::RectTransform>(GetTransform()))
    Engine::Layout::RebuildImmediate(rect);
}

// The rectangle is taken by value, so the coroutine holds its own reference while suspended. It is
// tested again after each wait, because it may be gone by then; the loop then ends without reading
// its width.
Engine::Routine LayoutRebuildImmediate::UpdateLayout(Orrin::Ref<Engine::RectTransform> rect) {
  if (!rect) co_return;
  Engine::Layout::RebuildImmediate(rect);
  Engine::EndOfFrame first;
  co_await first;
  while (rect && rect->GetRect().width == 0.0f) {
    Engine::Layout::RebuildImmediate(rect);
    Engine::EndOfFrame next;
    co_await next;
  }
  bNeedsUpdate = true;
}

}  // namespace UI

namespace Orrin::UI {

// ---- ParticalOrder --------------------------------------------------------------------------------------------

void ParticalOrder::ApplyOrder() {
  HOOK(ApplyOrder);
  const List<Ref<Engine::Renderer>> renderers =
      Owner()->FindComponents<Engine::Renderer>(Engine::ComponentSearch::SelfAndDescendants, false);
  // The own orders are taken once, before the loop below overwrites them. Taking them again later
  // would read orders already raised and add `order` a second time. With no renderers found
  // nothing is stored, so a later call can still take them.
  if ((!m_originalOrder || m_originalOrder.Count() == 0) && renderers.Count() > 0) {
    m_originalOrder = List<int32_t>();
    for (const Ref<Engine::Renderer>& renderer : renderers) m_originalOrder.Add(renderer->sortingOrder);
  }
  for (int32_t i = 0; i < renderers.Count(); ++i) {
    const bool raise = useIncrement && m_originalOrder && m_originalOrder.Count() > 0;
    // Saved orders are matched by position in the search result. With own orders 2 and 5 and an
    // order of 10, the renderers get 12 and 15; without the increment both get 10. A renderer past
    // the end of the saved list counts as 0 and gets 10.
    const int32_t own = raise && i < m_originalOrder.Count() ? m_originalOrder[i] : 0;
    renderers[i]->sortingOrder = raise ? order + own : order;
  }
}

void ParticalOrder::SetOrder(int32_t nOrder) {
  HOOK(SetOrder, nOrder);
  order = nOrder;
  ApplyOrder();
}

void ParticalOrder::SetUseIncrement(bool bValue) {
  HOOK(SetUseIncrement, bValue);
  // Only the flag changes here; the renderers follow at the next ApplyOrder, for example through
  // SetOrder.
  useIncrement = bValue;
}

// ---- LogMessageReceiver ---------------------------------------------------------------------------------------

void LogMessageReceiver::OnStart() {
  HOOK(OnStart);
  // The weak reference keeps the log from holding the component alive. The listener is stored so
  // that OnDestroy can remove the same one.
  Weak<LogMessageReceiver> weak{Ref<LogMessageReceiver>(this)};
  listener_ = LogListener([weak](const std::string& condition, const std::string& stackTrace, LogType type) {
    if (Ref<LogMessageReceiver> receiver = weak.Lock()) receiver->OnLogCallback(condition, stackTrace, type);
  });
  AddLogListener(listener_);
}

void LogMessageReceiver::OnLogCallback(const std::string& condition, const std::string& stackTrace, LogType type) {
  HOOK(OnLogCallback, condition, stackTrace, type);
  // Messages come from any thread, and a message logged while another is being delivered is delivered after it;
  // so they all wait for the next update, and what the handler logs while it runs is dropped.
  Mutex::Guard guard(queueMutex_);
  // The flag is set while OnUpdate runs the handler, so a main thread message at that time comes
  // from within the handler. Other threads' messages are still queued.
  if (delivering_ && Engine::Runtime::IsMainThread()) return;
  queue_.push_back({condition, stackTrace, type});
}

void LogMessageReceiver::OnUpdate() {
  HOOK(OnUpdate);
  std::vector<Message> queued;
  {
    // The lock covers only the swap. It must be free before the handler runs, since a handler that
    // logs enters OnLogCallback, which takes the same mutex.
    Mutex::Guard guard(queueMutex_);
    queued.swap(queue_);
    delivering_ = true;
  }
  // A destructor clears the flag, so it is reset even when a handler throws.
  struct Done {
    LogMessageReceiver* self;
    ~Done() {
      Mutex::Guard guard(self->queueMutex_);
      self->delivering_ = false;
    }
  } done{this};
  for (const Message& message : queued)
    if (onRecive) onRecive(message.condition, message.stackTrace, message.type);
}

void LogMessageReceiver::OnDestroy() {
  HOOK(OnDestroy);
  if (listener_) RemoveLogListener(listener_);
  listener_ = nullptr;
}

// ---- BackGroundCameraChecker ----------------------------------------------------------------------------------

void BackGroundCameraChecker::OnStart() {
  HOOK(OnStart);
  // The background camera is taken as shown, so the first update that finds an active main camera
  // hides it.
  m_SolidCameraAcitve = true;
  if (m_activeChanged) return;
  Weak<BackGroundCameraChecker> weak{Ref<BackGroundCameraChecker>(this)};
  m_activeChanged = Engine::SceneLoader::ActiveSceneChanged([weak](Ref<Engine::Scene>, Ref<Engine::Scene>) {
    Ref<BackGroundCameraChecker> checker = weak.Lock();
    if (!checker) return;
    checker->m_bStart = true;
    // A copy: removing the handler lets go of the one being run.
    const Engine::SceneLoader::ActiveSceneChanged handler = checker->m_activeChanged;
    Engine::SceneLoader::RemoveActiveSceneChangedListener(handler);
    checker->m_activeChanged = nullptr;
  });
  Engine::SceneLoader::AddActiveSceneChangedListener(m_activeChanged);
}

void BackGroundCameraChecker::OnUpdate() {
  HOOK(OnUpdate);
  if (!m_bStart) return;
  // The lookup repeats each frame until it finds a camera; one that is found but inactive is kept
  // and counts as not showing.
  if (!m_MainCamera) m_MainCamera = Engine::Camera::Main();
  const bool mainShows = m_MainCamera && m_MainCamera->Owner()->IsActiveInHierarchy();
  if (mainShows) {
    // The flag holds the last state set, so SetActive is called only when the state changes.
    if (m_SolidCameraAcitve && m_SolidCamera) m_SolidCamera->Owner()->SetActive(false);
    m_SolidCameraAcitve = false;
  } else {
    if (!m_SolidCameraAcitve && m_SolidCamera) m_SolidCamera->Owner()->SetActive(true);
    m_SolidCameraAcitve = true;
  }
}

void BackGroundCameraChecker::OnDestroy() {
  HOOK(OnDestroy);
  if (m_activeChanged) Engine::SceneLoader::RemoveActiveSceneChangedListener(m_activeChanged);
  m_activeChanged = nullptr;
}

// ---- CanvasWithMeshChecker and ChildCountChecker --------------------------------------------------------------

void CanvasWithMeshChecker::OnHasExtraChild(bool hasChild) {
  HOOK(OnHasExtraChild, hasChild);
  if (m_UICameraObject) m_UICameraObject->SetActive(hasChild);
}

ChildCountChecker::ChildCountChecker() : m_OnHasExtraChild(New<HasExtraChild>()) {}

int32_t ChildCountChecker::GetActiveChildCount() {
  HOOK(GetActiveChildCount);
  Ref<Engine::SceneObject> self = Owner();
  int32_t count = 0;
  // Counting stops once the threshold is passed: with a threshold of 1 and five active children
  // the result is 2.
  for (int32_t k = 0; k < self->ChildCount() && count <= m_ChildCheckCount; ++k)
    if (self->GetChild(k)->IsActiveSelf()) ++count;
  return count;
}

void ChildCountChecker::OnStart() {
  HOOK(OnStart);
  m_PreChildCount = Owner()->ChildCount();
}

void ChildCountChecker::OnLateUpdate() {
  HOOK(OnLateUpdate);
  // Only a crossing raises the event. With a threshold of 1, going from 1 to 2 raises true, from 2
  // to 1 raises false, and from 0 to 1 raises nothing. The stored count may lag behind on the same
  // side, which does no harm because only its side of the threshold matters.
  const int32_t n = GetActiveChildCount(), p = m_PreChildCount, k = m_ChildCheckCount;
  if (p <= k && n > k) {
    m_OnHasExtraChild->Invoke(true);
    m_PreChildCount = n;
  } else if (p > k && n <= k) {
    m_OnHasExtraChild->Invoke(false);
    m_PreChildCount = n;
  }
}

}  // namespace Orrin::UI
