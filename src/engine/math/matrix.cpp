/*
 * Builds, multiplies and inverts 4x4 matrices that act on column vectors, so translation sits in
 * the last column. In a product the right-hand matrix acts first. Points enter with w = 1 and
 * directions with w = 0, and both go through the `Vector4` product. `Determinant` and `Inverse`
 * share one set of 2x2 sub-determinants.
 */
#include "engine/math/matrix.h"

#include <cmath>
#include <string>

#include "core/errors.h"

namespace Engine {

// Scale is applied first, then rotation, then translation, because each scale factor multiplies a
// whole rotation column. The quaternion is used as given and must have unit length for the result
// to be a pure rotation.
Matrix4 Matrix4::FromTrs(Vector3 position, Quaternion rotation, Vector3 scale) {
  Quaternion q = rotation;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4 r;
  // The values are listed column by column. A quarter turn about z has zz = wz = 0.5, so the first
  // column is (0, 1, 0) and x turns into y.
  r.m = {(1 - 2 * (yy + zz)) * scale.x,
         2 * (xy + wz) * scale.x,
         2 * (xz - wy) * scale.x,
         0,
         2 * (xy - wz) * scale.y,
         (1 - 2 * (xx + zz)) * scale.y,
         2 * (yz + wx) * scale.y,
         0,
         2 * (xz + wy) * scale.z,
         2 * (yz - wx) * scale.z,
         (1 - 2 * (xx + yy)) * scale.z,
         0,
         position.x,
         position.y,
         position.z,
         1};
  return r;
}

// Maps the box to [-1, 1] on each axis, with z = -zNear going to -1 and z = -zFar to 1. Opposite
// bounds must differ, or the divisions fail. Elements not set here keep their defaults, and the
// bottom-right one has to be 1.
Matrix4 Matrix4::Orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4 r;
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = -2.0f / (zFar - zNear);
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Matrix4 Matrix4::Perspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar) {
  float f = 1.0f / std::tan(fieldOfViewDegrees * kDegreesToRadians * 0.5f);
  Matrix4 r;
  // Clears the default values too, since the bottom-right element must be 0 for w to depend on z
  // alone.
  r.m.fill(0.0f);
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  r(2, 2) = (zFar + zNear) / (zNear - zFar);
  r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
  // Makes w equal to -z, the divisor that `MultiplyPoint` applies. With planes at 1 and 3, z = -3
  // gives 3 / 3 = 1 and z = -1 gives -1 / 1 = -1.
  r(3, 2) = -1.0f;
  return r;
}

namespace {
void CheckIndex(int32_t row, int32_t column) {
  if (row < 0 || row > 3 || column < 0 || column > 3)
    throw RangeError("Matrix4: no element at row " + std::to_string(row) + ", column " + std::to_string(column));
}
}  // namespace

float Matrix4::Get(int32_t row, int32_t column) const {
  CheckIndex(row, column);
  return (*this)(row, column);
}

// The check comes first, so a bad index throws with the matrix unchanged.
void Matrix4::Set(int32_t row, int32_t column, float value) {
  CheckIndex(row, column);
  (*this)(row, column) = value;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, column);
      r(row, column) = sum;
    }
  }
  return r;
}

Vector4 Matrix4::operator*(Vector4 v) const {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int row = 0; row < 4; ++row) {
    out[row] = 0.0f;
    for (int k = 0; k < 4; ++k) out[row] += (*this)(row, k) * in[k];
  }
  return {out[0], out[1], out[2], out[3]};
}

Vector3 Matrix4::MultiplyPoint(Vector3 point) const {
  Vector4 r = *this * Vector4(point, 1.0f);
  // A w of 0 has no finite point, so the coordinates are returned undivided instead.
  float w = r.w != 0.0f ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

// Drops w without dividing, which matches `MultiplyPoint` only while the bottom row is (0, 0, 0,
// 1), as `FromTrs` makes it.
Vector3 Matrix4::MultiplyPoint3x4(Vector3 point) const { return Vector3(*this * Vector4(point, 1.0f)); }
// With w = 0 the translation column cancels out. Scale still applies, so the length may change.
Vector3 Matrix4::MultiplyVector(Vector3 direction) const { return Vector3(*this * Vector4(direction, 0.0f)); }

Matrix4 Matrix4::Transposed() const {
  Matrix4 r;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) r(row, column) = (*this)(column, row);
  return r;
}

namespace {
// The cofactors by 2x2 sub-determinants of the upper and lower halves (Laplace expansion).
struct Expansion {
  // From rows 0 and 1, for the column pairs 01, 02, 03, 12, 13 and 23 in that order.
  float s[6];
  // The same column pairs in the same order, from rows 2 and 3.
  float c[6];
};
Expansion Expand(const Matrix4& a) {
  Expansion e;
  e.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  e.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  e.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  e.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  e.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  e.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  e.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  e.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  e.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  e.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  e.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  e.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return e;
}
float DeterminantOf(const Expansion& e) {
  // Each `s[i]` meets `c[5 - i]`, which covers the two other columns. For a diagonal of 2, 3, 4, 1
  // only s[0] = 6 and c[5] = 4 are non-zero, giving 24.
  return e.s[0] * e.c[5] - e.s[1] * e.c[4] + e.s[2] * e.c[3] + e.s[3] * e.c[2] - e.s[4] * e.c[1] + e.s[5] * e.c[0];
}
}  // namespace

float Matrix4::Determinant() const { return DeterminantOf(Expand(*this)); }

Matrix4 Matrix4::Inverse() const {
  const Matrix4& a = *this;
  Expansion e = Expand(a);
  float det = DeterminantOf(e);
  Matrix4 r;
  // A matrix without a usable determinant yields all zeros instead of infinities or NaN. Only an
  // exact 0 counts as singular, so nearly singular input still gets inverted, with large elements.
  if (det == 0.0f || !std::isfinite(det)) {
    r.m.fill(0.0f);
    return r;
  }
  float inv = 1.0f / det;
  const float* s = e.s;
  const float* c = e.c;
  // The transposed cofactors over the determinant: the first two columns of the result draw on
  // `c`, the last two on `s`. For the diagonal 2, 3, 4, 1 this element is 3 * 4 / 24 = 0.5, the
  // inverse of 2.
  r(0, 0) = (a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * inv;
  r(0, 1) = (-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * inv;
  r(0, 2) = (a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * inv;
  r(0, 3) = (-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * inv;
  r(1, 0) = (-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * inv;
  r(1, 1) = (a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * inv;
  r(1, 2) = (-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * inv;
  r(1, 3) = (a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * inv;
  r(2, 0) = (a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * inv;
  r(2, 1) = (-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * inv;
  r(2, 2) = (a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * inv;
  r(2, 3) = (-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * inv;
  r(3, 0) = (-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * inv;
  r(3, 1) = (a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * inv;
  r(3, 2) = (-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * inv;
  r(3, 3) = (a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * inv;
  return r;
}

}  // namespace Engine
