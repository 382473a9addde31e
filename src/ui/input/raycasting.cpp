/*
 * Filters and redirects pointer hits. A raycast passes a class-wide switch before the stock
 * raycaster adds its hits, and a click on a UIEventPass is raycast again and delivered to the
 * other objects found there. Two flags, one per component and one shared, stop such a delivery
 * from starting another.
 */
#include "ui/input/raycasting.h"

#include "engine/canvas/canvas.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

bool GRaycaster::BlockAll = false;

Ref<Engine::Canvas> GRaycaster::Getcanvas() {
  HOOK(Getcanvas);
  // A canvas once found is kept; a failed lookup is repeated on the next call.
  if (!m_Canvas) m_Canvas = Owner()->FindComponent<Engine::Canvas>();
  return m_Canvas;
}

bool GRaycaster::GetignoreReversedGraphics() {
  HOOK(GetignoreReversedGraphics);
  return ignoreReversedGraphics;
}

void GRaycaster::SetignoreReversedGraphics(bool value) {
  HOOK(SetignoreReversedGraphics, value);
  ignoreReversedGraphics = value;
}

GRaycaster::BlockingObjects GRaycaster::GetblockingObjects() {
  HOOK(GetblockingObjects);
  return m_BlockingObjects;
}

void GRaycaster::SetblockingObjects(BlockingObjects value) {
  HOOK(SetblockingObjects, value);
  m_BlockingObjects = value;
}

void GRaycaster::Raycast(const Ref<Engine::PointerEvent>& event, List<Engine::RaycastResult> results) {
  HOOK(Raycast, event, results);
  // Returning before the base call leaves the list untouched, so hits already in it stay.
  if (BlockAll) return;
  GraphicRaycaster::Raycast(event, results);
}

void Empty4Raycast::OnPopulateMesh(Engine::MeshBuilder& mesh) { mesh.Clear(); }

namespace {

// Set while any UIEventPass hands a click on.
bool passing = false;

}  // namespace

void UIEventPass::OnPointerClick(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerClick, event);
  PassEvent(event);
}

void UIEventPass::PassEvent(const Ref<Engine::PointerEvent>& event) {
  HOOK(PassEvent, event);
  // An object below may carry a UIEventPass too; without the shared flag, two of them would click
  // each other without end.
  if (hasPassedEvent || passing) return;
  const Ref<Engine::EventSystem> system = Engine::EventSystem::Current();
  if (!system) return;
  hasPassedEvent = true;
  passing = true;
  // The destructor clears both flags even when a click handler throws. Left set, they would block
  // later clicks from being handed on.
  struct Reset {
    UIEventPass& self;
    ~Reset() {
      self.hasPassedEvent = false;
      passing = false;
    }
  } reset{*this};
  List<Engine::RaycastResult> hits;
  system->RaycastAll(event, hits);
  const Ref<Engine::SceneObject> clicked = event->pointerCurrentRaycast.sceneObject;
  for (const Engine::RaycastResult& hit : hits) {
    // Sending the click back to the object it landed on would handle it twice.
    if (!hit.sceneObject || hit.sceneObject == clicked) continue;
    Engine::EventRouting::Execute<Engine::IPointerClickHandler>(
        hit.sceneObject, [&](Engine::IPointerClickHandler& handler) { handler.OnPointerClick(event); });
  }
}

}  // namespace Orrin::UI
