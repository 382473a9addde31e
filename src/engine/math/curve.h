#pragma once
// Curves of keys joined by cubic Hermite segments: what animations, tweens and particle settings sample.

#include <vector>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// One key of a curve: the value at a time and the slopes arriving at it and leaving it.
struct CurveKey {
  ORRIN_VALUE(CurveKey);

  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;

  bool operator==(const CurveKey&) const = default;
};

/// A curve over time. Before the first key it holds the first value and after the last key the last value (clamped
/// ends). A curve without keys is 0 everywhere.
struct Curve {
  ORRIN_VALUE(Curve);

  /// In time order; `AddKey` keeps them so. Scripts reach them through `KeyCount` and `GetKey`.
  HOST_ONLY NOT_STORED std::vector<CurveKey> keys;

  Curve() = default;
  HOST_ONLY Curve(std::initializer_list<CurveKey> keys);
  /// A straight line from (time0, value0) to (time1, value1).
  static Curve Linear(float time0, float value0, float time1, float value1);
  /// A flat curve at `value` over one instant.
  static Curve Constant(float value);

  /// Adds a key in time order and returns its index; a key at a time already present replaces it.
  int AddKey(CurveKey key);
  /// The value at `time`.
  float Evaluate(float time) const;
  int32_t KeyCount() const { return static_cast<int32_t>(keys.size()); }
  /// Throws `RangeError` outside [0, KeyCount()).
  CurveKey GetKey(int32_t index) const;
  /// Time of the last key minus that of the first; 0 without keys.
  float Duration() const;
  bool operator==(const Curve&) const = default;
};

}  // namespace Engine
