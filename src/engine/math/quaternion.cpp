#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
// Beyond this dot product two rotations are so close that slerp's division loses precision; lerp instead.
constexpr float kSlerpLinearThreshold = 0.9995f;
// Below this cosine of the pitch, yaw and roll turn about one axis and cannot be told apart.
constexpr float kGimbalLockCosine = 1e-4f;

float Wrap360(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  return wrapped >= 360.0f ? 0.0f : wrapped;
}
}  // namespace

Quaternion Quaternion::FromAxisAngle(Vector3 axis, float degrees) {
  Vector3 unit = axis.Normalized();
  if (unit == Vector3::Zero()) return Identity();
  float half = degrees * kDegreesToRadians * 0.5f;
  float s = std::sin(half);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quaternion Quaternion::FromEuler(Vector3 degrees) {
  return FromAxisAngle(Vector3::Up(), degrees.y) * FromAxisAngle(Vector3::Right(), degrees.x) *
         FromAxisAngle(Vector3::Forward(), degrees.z);
}

Vector3 Quaternion::ToEuler() const {
  // Inverse of y * x * z, read off the rotation matrix. Pitch comes from atan2 of its sine and cosine, which stays
  // precise next to straight up and down, where asin does not.
  float m02 = 2.0f * (x * z + w * y), m22 = 1.0f - 2.0f * (x * x + y * y);
  float m12 = 2.0f * (y * z - w * x);
  float cosX = std::sqrt(m02 * m02 + m22 * m22);
  float ex = std::atan2(-m12, cosX);
  float ey, ez;
  if (cosX > kGimbalLockCosine) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {  // gimbal lock: put the whole turn into y
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0.0f;
  }
  return {Wrap360(ex * kRadiansToDegrees), Wrap360(ey * kRadiansToDegrees), Wrap360(ez * kRadiansToDegrees)};
}

Quaternion Quaternion::Normalized() const {
  float length = std::sqrt(Dot(*this, *this));
  if (length < kNormalizeEpsilon) return Identity();
  return {x / length, y / length, z / length, w / length};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Cross(u, v) * 2.0f;
  return v + t * w + Cross(u, t);
}

Quaternion Quaternion::LookAt(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f == Vector3::Zero()) return Identity();
  Vector3 r = Cross(up, f).Normalized();
  if (r == Vector3::Zero()) r = Cross(Vector3::Right(), f).Normalized();  // up parallel to forward
  if (r == Vector3::Zero()) r = Vector3::Right();
  Vector3 u = Cross(f, r);
  // Columns r, u, f of the rotation matrix to a quaternion.
  float trace = r.x + u.y + f.z;
  Quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (r.x > u.y && r.x > f.z) {
    float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.Normalized();
}

float Angle(Quaternion a, Quaternion b) {
  // From the rotation between them, by atan2 rather than acos of the dot product, which cannot tell small angles
  // apart in single precision.
  Quaternion r = a.Inverse() * b;
  float sine = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0f * std::atan2(sine, std::fabs(r.w)) * kRadiansToDegrees;
}

Quaternion Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .Normalized();
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > kSlerpLinearThreshold) return Lerp(a, b, t);
  float theta = std::acos(d);
  float sa = std::sin((1.0f - t) * theta) / std::sin(theta);
  float sb = std::sin(t * theta) / std::sin(theta);
  return Quaternion{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}.Normalized();
}

}  // namespace Engine
