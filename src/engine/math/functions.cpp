/*
 * Eases, wraps, compares and rounds scalars. The angle functions reduce to their plain
 * counterparts by way of `DeltaAngle`, which itself rests on `Repeat`, and the integer conversions
 * all end in `SaturatingInt`.
 */
#include "engine/math/functions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {
// Lower bound of the smoothing time: below it the spring's frequency overflows.
constexpr float kMinSmoothTime = 1e-4f;
}  // namespace

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float DeltaAngle(float current, float target) {
  // From 350 to 10 the difference of -340 wraps to 20; from 10 to 350 it is 340 and becomes -20.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Aims at the target's nearest equivalent, so the result is not wrapped: from 350 toward 10 the
  // goal is 370.
  return MoveTowards(current, current + delta, maxDelta);
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  // The critically damped spring, integrated with a cubic approximation of exp(-omega * dt).
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  // Returns before the division-free step below and leaves `velocity` untouched, so a paused frame
  // does not disturb the motion.
  if (deltaTime <= 0.0f) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance to the goal is what limits the speed. `goal` keeps the real target for
  // the check at the end.
  float change = Clamp(current - target, -maxChange, maxChange);
  float goal = target;
  float shifted = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = shifted + (change + temp) * decay;
  if ((goal - current > 0.0f) == (output > goal)) {  // went past the goal: stop on it
    output = goal;
    velocity = 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
}

float Repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  // `floor` rounds down, so negative input wraps upward: -30 with length 360 gives 330.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  // With length 3, an input of 5 stays 5 within the doubled range and gives 3 - 2 = 1, on the way
  // back down.
  return length - std::fabs(t - length);
}

bool Approximately(float a, float b) {
  constexpr float kRelative = 1e-6f;
  float scale = std::max(std::fabs(a), std::fabs(b));
  // The fixed floor takes over near zero, where a relative tolerance would shrink to almost
  // nothing.
  return std::fabs(b - a) < std::max(kRelative * scale, std::numeric_limits<float>::epsilon() * 8.0f);
}

int32_t SaturatingInt(double value) {
  if (std::isnan(value)) return 0;
  // The range is tested before the cast, because casting a double that does not fit is undefined.
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t RoundToInt(float value) { return SaturatingInt(std::nearbyint(static_cast<double>(value))); }
int32_t FloorToInt(float value) { return SaturatingInt(std::floor(static_cast<double>(value))); }
int32_t CeilToInt(float value) { return SaturatingInt(std::ceil(static_cast<double>(value))); }

}  // namespace Engine
