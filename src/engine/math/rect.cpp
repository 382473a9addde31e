/*
 * Point tests, overlap tests and growth for rectangles and boxes, all worked out from the two
 * extreme corners. A rectangle may carry a negative size, so its tests sort the corners first. A
 * box has its size made positive when built, so its tests compare corners directly, and growing it
 * rebuilds it from a new pair of corners.
 */
#include "engine/math/rect.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
}  // namespace

bool Rect::Contains(Vector2 point) const {
  // With x = 5 and width = -3 the sides sort to 2 and 5, so 2 is inside and 5 is not.
  float left = std::min(x, x + width), right = std::max(x, x + width);
  float bottom = std::min(y, y + height), top = std::max(y, y + height);
  return point.x >= left && point.x < right && point.y >= bottom && point.y < top;
}

bool Rect::Overlaps(const Rect& other) const {
  Rect a =
      FromMinMax({std::min(x, x + width), std::min(y, y + height)}, {std::max(x, x + width), std::max(y, y + height)});
  Rect b = FromMinMax({std::min(other.x, other.x + other.width), std::min(other.y, other.y + other.height)},
                      {std::max(other.x, other.x + other.width), std::max(other.y, other.y + other.height)});
  return a.x < b.Max().x && b.x < a.Max().x && a.y < b.Max().y && b.y < a.Max().y;
}

Box::Box(Vector3 center, Vector3 size) : center(center), extents(Abs(size) * 0.5f) {}

Box Box::FromMinMax(Vector3 min, Vector3 max) {
  // The Engine:: prefix is needed because the members Min and Max hide the free functions here.
  // Corners (4, 0, 0) and (0, 2, 6) give centre (2, 1, 3) and extents (2, 1, 3).
  Vector3 low = Engine::Min(min, max), high = Engine::Max(min, max);
  return Box((low + high) * 0.5f, high - low);
}

bool Box::Contains(Vector3 point) const {
  Vector3 low = Min(), high = Max();
  return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y && point.z >= low.z &&
         point.z <= high.z;
}

bool Box::Intersects(const Box& other) const {
  Vector3 a0 = Min(), a1 = Max(), b0 = other.Min(), b1 = other.Max();
  return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
}

// A default box already holds the origin and keeps it while growing, so start from a box at the
// first point instead.
void Box::Encapsulate(Vector3 point) { *this = FromMinMax(Engine::Min(Min(), point), Engine::Max(Max(), point)); }

void Box::Encapsulate(const Box& other) {
  *this = FromMinMax(Engine::Min(Min(), other.Min()), Engine::Max(Max(), other.Max()));
}

Vector3 Box::ClosestPoint(Vector3 point) const { return Engine::Max(Min(), Engine::Min(Max(), point)); }

}  // namespace Engine
