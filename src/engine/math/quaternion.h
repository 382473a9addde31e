#pragma once
// Rotations as unit quaternions. Euler angles are in degrees and apply about z, then x, then y, so authored
// content turns the same way everywhere.

#include "engine/math/vector.h"

namespace Engine {

struct Quaternion {
  ORRIN_VALUE(Quaternion);

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  static constexpr Quaternion Identity() { return {}; }
  /// The rotation by Euler angles in degrees (z first, then x, then y).
  static Quaternion FromEuler(Vector3 degrees);
  /// The rotation by `degrees` about `axis`; a zero axis gives the identity.
  static Quaternion FromAxisAngle(Vector3 axis, float degrees);
  /// The rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be.
  static Quaternion LookAt(Vector3 forward, Vector3 up = Vector3::Up());

  /// Euler angles in degrees, each in [0, 360).
  Vector3 ToEuler() const;
  Quaternion Inverse() const { return {-x, -y, -z, w}; }  // of a unit quaternion
  /// Unit length; a zero quaternion gives the identity.
  Quaternion Normalized() const;

  constexpr Quaternion operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  /// Rotates a vector.
  Vector3 operator*(Vector3 v) const;
  constexpr bool operator==(const Quaternion&) const = default;
};

constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// The angle in degrees between two rotations.
float Angle(Quaternion a, Quaternion b);
/// Spherical interpolation along the short arc, t clamped to [0, 1].
Quaternion Slerp(Quaternion a, Quaternion b, float t);
/// Normalised linear interpolation along the short arc, t clamped to [0, 1].
Quaternion Lerp(Quaternion a, Quaternion b, float t);

}  // namespace Engine
