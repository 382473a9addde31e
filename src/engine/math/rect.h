#pragma once
// Axis-aligned rectangles (`Rect`, 2D, y up) and boxes (`Box`, 3D, by centre and half size).

#include "engine/math/vector.h"

namespace Engine {

struct Rect {
  ORRIN_VALUE(Rect);

  float x = 0.0f;  // left
  float y = 0.0f;  // bottom
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}
  static constexpr Rect FromMinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  constexpr Vector2 Min() const { return {x, y}; }
  constexpr Vector2 Max() const { return {x + width, y + height}; }
  constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 Size() const { return {width, height}; }

  /// Min inclusive, max exclusive, so that tiled rectangles claim each point once. A rectangle of negative size
  /// counts from its other corner.
  bool Contains(Vector2 point) const;
  /// True when the interiors intersect; touching edges do not overlap.
  bool Overlaps(const Rect& other) const;
  constexpr bool operator==(const Rect&) const = default;
};

struct Box {
  ORRIN_VALUE(Box);

  Vector3 center;
  Vector3 extents;  // half the size; never negative

  constexpr Box() = default;
  /// A box of `size` about `center`; a negative size counts as its magnitude.
  Box(Vector3 center, Vector3 size);
  static Box FromMinMax(Vector3 min, Vector3 max);

  constexpr Vector3 Min() const { return center - extents; }
  constexpr Vector3 Max() const { return center + extents; }
  constexpr Vector3 Size() const { return extents * 2.0f; }

  /// Inclusive on every face.
  bool Contains(Vector3 point) const;
  /// Inclusive: boxes that share a face intersect.
  bool Intersects(const Box& other) const;
  /// Grows the box to take in the point.
  void Encapsulate(Vector3 point);
  void Encapsulate(const Box& other);
  /// The point of the box nearest to `point` (the point itself when inside).
  Vector3 ClosestPoint(Vector3 point) const;
  constexpr bool operator==(const Box&) const = default;
};

}  // namespace Engine
