#pragma once
// Resizing a rectangle whose graphics must show the new size.

#include "core/ref.h"
#include "engine/canvas/graphic.h"
#include "engine/math/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

/// A rectangle's size does not reach its graphics' meshes by itself, so they are marked for the next canvas update.
inline void MarkResized(const Ref<Engine::RectTransform>& rect) {
  for (const Ref<Engine::Graphic>& graphic : rect->Owner()->FindComponents<Engine::Graphic>())
    graphic->SetVerticesDirty();
}

inline void SetRectSize(const Ref<Engine::RectTransform>& rect, Engine::Vector2 size) {
  rect->SetSize(size);
  MarkResized(rect);
}

inline void SetRectSizeDelta(const Ref<Engine::RectTransform>& rect, Engine::Vector2 size) {
  rect->SetSizeDelta(size);
  MarkResized(rect);
}

}  // namespace Orrin::Battle
