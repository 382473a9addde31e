#pragma once
// Scalar helpers shared by the vector types, curves and everything that eases a value toward another.

#include <cstdint>

#include "engine/engine.h"

namespace Engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegreesToRadians = kPi / 180.0f;
inline constexpr float kRadiansToDegrees = 180.0f / kPi;
/// Below this length a vector counts as zero: it normalises to zero rather than to noise.
inline constexpr float kNormalizeEpsilon = 1e-5f;

constexpr float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
constexpr int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

/// a + (b - a) * t with t clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// Where `value` lies between a and b, clamped to [0, 1]; 0 when a equals b.
float InverseLerp(float a, float b, float value);
/// Moves `current` toward `target` by at most `maxDelta`, never past it. A negative step moves away.
float MoveTowards(float current, float target, float maxDelta);
/// Like MoveTowards for angles in degrees, going the short way round.
float MoveTowardsAngle(float current, float target, float maxDelta);
/// Lerp for angles in degrees, going the short way round.
float LerpAngle(float a, float b, float t);
/// The shortest signed difference from `current` to `target`, in degrees, within [-180, 180].
float DeltaAngle(float current, float target);
/// Hermite ease between `from` and `to`, with t clamped to [0, 1].
float SmoothStep(float from, float to, float t);

/// Eases `current` toward `target` like a critically damped spring that takes about `smoothTime` seconds.
/// `velocity` is the caller's state between calls. It never overshoots the target, and `maxSpeed` caps the speed.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);

/// t wrapped into [0, length).
float Repeat(float t, float length);
/// t bouncing between 0 and length.
float PingPong(float t, float length);
/// True when a and b differ by no more than rounding noise of their magnitude.
bool Approximately(float a, float b);
constexpr float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

/// Float-to-integer conversions saturate: NaN gives 0, values beyond the range give its ends.
int32_t SaturatingInt(double value);
int32_t RoundToInt(float value);  // halves go to the even neighbour
int32_t FloorToInt(float value);
int32_t CeilToInt(float value);

}  // namespace Engine
