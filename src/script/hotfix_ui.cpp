/*
 * Hit test and click both work through the transform's RectTransform; without one the graphic
 * accepts no hits and raises no click event.
 */
#include "script/hotfix_ui.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/scene/transform.h"

namespace Orrin::Hotfix {

void HotfixUI1::OnPointerClick(const Ref<Engine::PointerEvent>& event) {
  HOOK(OnPointerClick, event);
  Ref<Engine::RectTransform> rect = Cast<Engine::RectTransform>(GetTransform());
  Engine::Vector2 local;
  if (!rect || !Engine::RectUtility::ScreenPointToLocal(rect, event->position, event->PressEventCamera(), local))
    return;
  // The local reference holds the event for the whole call, so a listener that replaces
  // `onMouseClick` does not disturb it.
  if (Ref<UIEvent> click = onMouseClick) click->Invoke(local);
}

bool HotfixUI1::AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) {
  HOOK(AcceptsHit, screenPoint, eventCamera);
  Ref<Engine::RectTransform> rect = Cast<Engine::RectTransform>(GetTransform());
  Engine::Vector3 world;
  return rect && Engine::RectUtility::ScreenPointToWorld(rect, screenPoint, eventCamera, world);
}

void HotfixUI1::OnPopulateMesh(Engine::MeshBuilder& mesh) { mesh.Clear(); }

}  // namespace Orrin::Hotfix
