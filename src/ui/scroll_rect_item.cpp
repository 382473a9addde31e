/*
 * Finds a slot's object for the scripts by name or 1-based position, warning and returning null
 * when there is none, and passes events on through InvokeFunc.
 */
#include "ui/scroll_rect_item.h"

#include "base/scene_object_pool.h"
#include "engine/scene/scene_object.h"

namespace UI::CanvasExtend {

Ref<Engine::EngineObject> ScrollRectItem::Get(const std::string& name) {
  HOOK(Get, name);
  // The first of several equal names wins; the index overload then checks the position against
  // monos, so a name without an object slot also warns and gives null.
  for (int32_t i = 0; i < names.Count(); ++i)
    if (names[i] == name) return Get(i + 1);
  NotFound(name);
  return nullptr;
}

Ref<Engine::EngineObject> ScrollRectItem::Get(int32_t index) {
  HOOK(Get, index);
  if (index < 1 || index > GetLength()) {
    // The warning shows the 0-based position: Get(0) prints -1.
    NotFound(std::to_string(index - 1));
    return nullptr;
  }
  return monos[index - 1];
}

void ScrollRectItem::Deliver(const std::string& eName) {
  HOOK(Deliver, eName);
  if (InvokeFunc) InvokeFunc(eName, Ref<ScrollRectItem>(this));
}

int32_t ScrollRectItem::GetLength() {
  HOOK(GetLength);
  return monos ? monos.Count() : 0;
}

void ScrollRectItem::OnStart() {
  HOOK(OnStart);
  if (!rectTransform) rectTransform = Cast<Engine::RectTransform>(GetTransform());
}

void ScrollRectItem::OnDestroy() {
  HOOK(OnDestroy);
  InvokeFunc = nullptr;
}

void ScrollRectItem::NotFound(const std::string& key) {
  Ref<Engine::SceneObject> owner = Owner();
  Base::SceneObjectPool::PrintWarning((owner ? owner->Name() : std::string()) + "ScrollRectItem : not found the key [" +
                                      key + "]");
}

}  // namespace UI::CanvasExtend
