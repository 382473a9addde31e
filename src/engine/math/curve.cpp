/*
 * Builds curves from keys and samples them. `AddKey` keeps the times rising without repeats, and
 * `Evaluate` depends on that for its binary search and for a segment length above zero.
 */
#include "engine/math/curve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"

namespace Engine {

Curve::Curve(std::initializer_list<CurveKey> list) {
  for (const CurveKey& key : list) AddKey(key);
}

Curve Curve::Linear(float time0, float value0, float time1, float value1) {
  // Equal times would divide by zero. The second key then replaces the first, leaving one key with
  // `value1`.
  float slope = time1 != time0 ? (value1 - value0) / (time1 - time0) : 0.0f;
  return Curve{{time0, value0, slope, slope}, {time1, value1, slope, slope}};
}

Curve Curve::Constant(float value) { return Curve{{0.0f, value, 0.0f, 0.0f}}; }

int Curve::AddKey(CurveKey key) {
  auto at =
      std::lower_bound(keys.begin(), keys.end(), key.time, [](const CurveKey& k, float time) { return k.time < time; });
  if (at != keys.end() && at->time == key.time) {
    *at = key;
  } else {
    at = keys.insert(at, key);
  }
  return static_cast<int>(at - keys.begin());
}

float Curve::Evaluate(float time) const {
  if (keys.empty()) return 0.0f;
  if (std::isnan(time) || time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The end checks above guarantee a key on both sides of `time`.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& a = *(next - 1);
  const CurveKey& b = *next;
  float span = b.time - a.time;
  float t = (time - a.time) / span;
  // Infinite tangents make a step: the segment holds its start value.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  float t2 = t * t, t3 = t2 * t;
  float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
  float h10 = t3 - 2.0f * t2 + t;
  float h01 = -2.0f * t3 + 3.0f * t2;
  float h11 = t3 - t2;
  // Tangents are slopes per unit of time, so they are scaled by the segment length. Between keys
  // (0, 0) and (2, 4) with slopes of 2, time 1 gives 0.5 + 2 - 0.5 = 2.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

CurveKey Curve::GetKey(int32_t index) const {
  if (index < 0 || index >= KeyCount()) throw RangeError("Curve: no key " + std::to_string(index));
  return keys[static_cast<size_t>(index)];
}

float Curve::Duration() const { return keys.empty() ? 0.0f : keys.back().time - keys.front().time; }

}  // namespace Engine
