/*
 * The vector operations that need a square root, trigonometry or clamping. Templates in the
 * unnamed namespace hold one copy of the arithmetic for normalising, angles, stepping and damping,
 * and the public overloads pass their vector type to them. Nothing is kept between calls: the
 * velocity of a damped move belongs to the caller, who passes the same variable each time.
 */
#include "engine/math/vector.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

template <class V>
V NormalizedOf(V v) {
  float length = v.Magnitude();
  return length > kNormalizeEpsilon ? v / length : V{};
}

template <class V>
float AngleOf(V from, V to) {
  float lengths = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
  // The value compared is a product of two lengths, hence the squared epsilon.
  if (lengths < kNormalizeEpsilon * kNormalizeEpsilon) return 0.0f;
  // Rounding can carry the quotient just past 1 or -1, where acos gives NaN.
  return std::acos(Clamp(Dot(from, to) / lengths, -1.0f, 1.0f)) * kRadiansToDegrees;
}

template <class V>
V MoveTowardsOf(V current, V target, float maxDistance) {
  V delta = target - current;
  float distance = delta.Magnitude();
  // The test for zero distance guards the division below when maxDistance is negative, which
  // otherwise steps away from the target.
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + delta / distance * maxDistance;
}

// The per-component springs run unclamped, then the whole step is limited to maxSpeed * smoothTime, so a diagonal
// move is no faster than a straight one.
template <class V>
V SmoothDampOf(V current, V target, V& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  smoothTime = std::max(1e-4f, smoothTime);
  if (deltaTime <= 0.0f) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  V change = current - target;
  float maxChange = maxSpeed * smoothTime;
  float length = change.Magnitude();
  if (length > maxChange) change = change / length * maxChange;
  V shifted = current - change;
  // Uses the velocity from before this step, so it must come before the update below. With the
  // numbers above, going from 0 to 10 at rest, change and temp are both -10, the new velocity is
  // about 14.7 and the output about 2.63.
  V temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  V output = shifted + (change + temp) * decay;
  if (Dot(target - current, output - target) > 0.0f) {  // went past the goal: stop on it
    output = target;
    velocity = V{};
  }
  return output;
}

}  // namespace

Vector2 Vector2::Normalized() const { return NormalizedOf(*this); }
Vector3 Vector3::Normalized() const { return NormalizedOf(*this); }
Vector4 Vector4::Normalized() const { return NormalizedOf(*this); }

float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
float Angle(Vector2 from, Vector2 to) { return AngleOf(from, to); }
float Angle(Vector3 from, Vector3 to) { return AngleOf(from, to); }

Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Clamp01(t); }
Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Clamp01(t); }
Vector4 Lerp(Vector4 a, Vector4 b, float t) { return a + (b - a) * Clamp01(t); }

Vector3 Slerp(Vector3 a, Vector3 b, float t) {
  constexpr float kTiny = 1e-6f;
  t = Clamp01(t);
  const float lengthA = a.Magnitude(), lengthB = b.Magnitude();
  if (lengthA < kTiny || lengthB < kTiny) return Lerp(a, b, t);
  const Vector3 from = a * (1.0f / lengthA), to = b * (1.0f / lengthB);
  const float cosine = Clamp(Dot(from, to), -1.0f, 1.0f);
  const float angle = std::acos(cosine);
  const float length = lengthA + (lengthB - lengthA) * t;
  // Must come before the sine test: a tiny angle has a tiny sine too and would be taken for
  // opposite directions.
  if (angle < kTiny) return Lerp(a, b, t);
  Vector3 direction;
  if (std::sin(angle) < kTiny) {
    // Opposite directions: turn about any axis square to them.
    Vector3 axis = Cross(from, Vector3{1.0f, 0.0f, 0.0f});
    // The cross product vanishes when the direction lies along x, so y serves instead.
    if (axis.SqrMagnitude() < kTiny) axis = Cross(from, Vector3{0.0f, 1.0f, 0.0f});
    axis = axis.Normalized();
    const float turned = angle * t;
    direction = from * std::cos(turned) + Cross(axis, from) * std::sin(turned);
  } else {
    const float sine = std::sin(angle);
    // The weights keep the turning speed even. At 90 degrees and t = 0.5 both are about 0.707,
    // which gives a unit vector halfway.
    direction = from * (std::sin((1.0f - t) * angle) / sine) + to * (std::sin(t * angle) / sine);
  }
  return direction * length;
}

Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
  return MoveTowardsOf(current, target, maxDistance);
}
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  return MoveTowardsOf(current, target, maxDistance);
}

Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                   float deltaTime) {
  return SmoothDampOf(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime) {
  return SmoothDampOf(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace Engine
