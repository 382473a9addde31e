#pragma once
// 4x4 matrices of 32-bit floats, for transforms and projections. Column vectors: `a * b` applies b first.

#include <array>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Engine {

struct Matrix4 {
  ORRIN_VALUE(Matrix4);

  /// Column-major: m[column * 4 + row], the layout drawing code uploads as is.
  HOST_ONLY NOT_STORED std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4 Identity() { return {}; }
  /// Translation, then rotation, then scale, as a transform applies them to a point: T * R * S.
  static Matrix4 FromTrs(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4 Perspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar);

  float operator()(int row, int column) const { return m[column * 4 + row]; }
  /// The element at `row` and `column`, each 0 to 3; throws `RangeError` outside.
  float Get(int32_t row, int32_t column) const;
  void Set(int32_t row, int32_t column, float value);
  float& operator()(int row, int column) { return m[column * 4 + row]; }

  Matrix4 operator*(const Matrix4& o) const;
  Vector4 operator*(Vector4 v) const;
  /// The point with w = 1, divided by the resulting w.
  Vector3 MultiplyPoint(Vector3 point) const;
  /// The point with w = 1, ignoring the projective row (for affine matrices).
  Vector3 MultiplyPoint3x4(Vector3 point) const;
  /// The direction with w = 0.
  Vector3 MultiplyVector(Vector3 direction) const;

  Matrix4 Transposed() const;
  /// The inverse; a singular matrix gives the zero matrix.
  Matrix4 Inverse() const;
  float Determinant() const;
  bool operator==(const Matrix4&) const = default;
};

}  // namespace Engine
