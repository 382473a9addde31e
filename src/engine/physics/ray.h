#pragma once
// Rays: a start and a unit direction, as cameras cast them through the screen and physics traces them.

#include "core/reflect.h"
#include "engine/math/vector.h"

namespace Engine {

struct Ray {
  ORRIN_VALUE(Ray);

  Vector3 origin;
  /// Unit length; the constructor normalises it.
  Vector3 direction{0.0f, 0.0f, 1.0f};

  constexpr Ray() = default;
  Ray(Vector3 origin, Vector3 direction) : origin(origin), direction(direction.Normalized()) {}
  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
