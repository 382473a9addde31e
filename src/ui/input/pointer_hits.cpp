/*
 * Answers whether a press hits UI, and builds small components around that question. On the frame
 * a touch begins, the static queries raycast at the touch point through the shared instance; on
 * other frames they take the event system's own answer. ClickedOnScreen polls the input each
 * update and asks the same instance, while the invisible graphic and the listener wait for events
 * to be delivered to them. Each point query empties the shared result list first, so its contents
 * last until the next one.
 */
#include "ui/input/pointer_hits.h"

#include "core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

namespace {

// Looks at the first touch alone, so a second finger landing later does not count. The count is
// tested first because there may be no touch 0 to read.
bool TouchJustBegan() {
  return Engine::Input::TouchCount() > 0 && Engine::Input::GetTouch(0).phase == Engine::TouchPhase::Began;
}

bool DefaultPointerOverUi() {
  Ref<Engine::EventSystem> events = Engine::EventSystem::Current();
  return events && events->IsPointerOverObject(-1);
}

}  // namespace

// ---- ClickIsOverUI --------------------------------------------------------------------------------------------

ClickIsOverUI::ClickIsOverUI() : results(List<Engine::RaycastResult>()) {}

Ref<ClickIsOverUI> ClickIsOverUI::GetInstance() {
  HOOK_STATIC(GetInstance);
  // Built on the first call and kept until the program ends.
  static const Ref<ClickIsOverUI> instance = New<ClickIsOverUI>();
  return instance;
}

bool ClickIsOverUI::IsPointerOverUIObject(int32_t fingerID) {
  HOOK(IsPointerOverUIObject, fingerID);
  Ref<Engine::EventSystem> events = Engine::EventSystem::Current();
  return events && events->IsPointerOverObject(fingerID);
}

bool ClickIsOverUI::IsPointerOverUIObject(Engine::Vector2 screenPosition) {
  HOOK(IsPointerOverUIObject, screenPosition);
  Ref<Engine::EventSystem> events = Engine::EventSystem::Current();
  // Emptied before the event system is checked, so a query that fails leaves no hits of an earlier
  // one behind.
  results.Clear();
  if (!events) return false;
  auto pointer = New<Engine::PointerEvent>();
  pointer->position = screenPosition;
  events->RaycastAll(pointer, results);
  return results.Count() > 0;
}

bool ClickIsOverUI::IsPointerOverUIObject(Ref<Engine::Canvas> canvas, Engine::Vector2 screenPosition) {
  HOOK(IsPointerOverUIObject, canvas, screenPosition);
  results.Clear();
  // A missing canvas, or one whose object carries no raycaster, counts as not being over the UI.
  if (!canvas) return false;
  Ref<Engine::Raycaster> raycaster = canvas->Owner()->FindComponent<Engine::Raycaster>();
  if (!raycaster) return false;
  auto pointer = New<Engine::PointerEvent>();
  pointer->position = screenPosition;
  raycaster->Raycast(pointer, results);
  return results.Count() > 0;
}

bool ClickIsOverUI::IsOverUI() {
  HOOK_STATIC(IsOverUI);
  if (!TouchJustBegan()) return DefaultPointerOverUi();
  const bool over = GetInstance()->IsPointerOverUIObject(Engine::Input::GetTouch(0).position);
  LogError(std::string(kLogTag) + (over ? "True" : "False"));
  return over;
}

bool ClickIsOverUI::IsOverUICanvas(Ref<Engine::Canvas> canvas) {
  HOOK_STATIC(IsOverUICanvas, canvas);
  if (!TouchJustBegan()) return DefaultPointerOverUi();
  const bool over = GetInstance()->IsPointerOverUIObject(canvas, Engine::Input::GetTouch(0).position);
  LogError(std::string(kLogTag) + (over ? "True" : "False"));
  return over;
}

// ---- ClickedOnScreen, ClickedOnUI, AnyTouch -------------------------------------------------------------------

ClickedOnScreen::ClickedOnScreen() : onClick(New<OnClickHandler>()) {}

void ClickedOnScreen::OnUpdate() {
  HOOK(OnUpdate);
  // Mouse press and touch start collapse into one flag, so a frame with both still raises one
  // click.
  const bool pressed = Engine::Input::MouseButtonWentDown(Engine::MouseButton::Left) || TouchJustBegan();
  if (!pressed) return;
  // The event system has not seen this frame's press yet, so the press is tested where it is.
  const Engine::Vector2 at =
      Engine::Input::TouchCount() > 0 ? Engine::Input::GetTouch(0).position : Engine::Input::MousePosition();
  if (ClickIsOverUI::GetInstance()->IsPointerOverUIObject(at)) return;
  onClick->Invoke(Engine::Input::MousePosition());
}

// The empty mesh leaves nothing to draw, while the object remains a graphic.
void ClickedOnUI::OnPopulateMesh(Engine::MeshBuilder& mesh) { mesh.Clear(); }

// The local point is thrown away here. What counts is that the conversion works, because
// OnPointerClick needs the same conversion to report a point.
bool ClickedOnUI::AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) {
  HOOK(AcceptsHit, screenPoint, eventCamera);
  Engine::Vector2 local;
  return Engine::RectUtility::ScreenPointToLocal(GetRectTransform(), screenPoint, eventCamera, local);
}

void ClickedOnUI::OnPointerClick(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerClick, event);
  Engine::Vector2 local;
  if (!Engine::RectUtility::ScreenPointToLocal(GetRectTransform(), event->position, event->PressEventCamera(), local))
    return;
  // With no callback set, the click ends here without effect.
  if (onMouseClick) onMouseClick(local);
}

void AnyTouch::OnUpdate() {
  HOOK(OnUpdate);
  // A touch in any phase counts, so a finger still down when the object is shown hides it on the
  // next update.
  if (Engine::Input::MouseButtonWentDown(Engine::MouseButton::Left) || Engine::Input::TouchCount() > 0)
    Owner()->SetActive(false);
}

// ---- EventTriggerListener -------------------------------------------------------------------------------------

Ref<EventTriggerListener> EventTriggerListener::Get(Ref<Engine::SceneObject> go) {
  // Repeated calls for one object give the same listener, so callers share its events. A null
  // object gives null.
  HOOK_STATIC(Get, go);
  if (!go) return nullptr;
  Ref<EventTriggerListener> listener = go->FindComponent<EventTriggerListener>();
  return listener ? listener : go->AddComponent<EventTriggerListener>();
}

// clang-format off
void EventTriggerListener::OnPointerClick(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerClick, event); onClick.Raise(Owner()); }
// Like the other handlers here, it drops the event data and passes the owning object, so one
// callback can serve many objects and tell them apart.
void EventTriggerListener::OnPointerDown(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerDown, event); onDown.Raise(Owner()); }
void EventTriggerListener::OnPointerEnter(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerEnter, event); onEnter.Raise(Owner()); }
void EventTriggerListener::OnPointerExit(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerExit, event); onExit.Raise(Owner()); }
void EventTriggerListener::OnPointerUp(const Ref<Engine::PointerEvent>& event) { HOOK(OnPointerUp, event); onUp.Raise(Owner()); }
void EventTriggerListener::OnSelect(const Ref<Engine::PointerEvent>& event) { HOOK(OnSelect, event); onSelect.Raise(Owner()); }
void EventTriggerListener::OnUpdateSelected(const Ref<Engine::PointerEvent>& event) { HOOK(OnUpdateSelected, event); onUpdateSelect.Raise(Owner()); }
// clang-format on

}  // namespace Orrin::UI
