#include "engine/math/random.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace Engine {

namespace {

/// splitmix64: a counter through a strong mixer, so that neighbouring seeds give unrelated sequences.
class Generator {
 public:
  Generator() : state_(std::random_device{}()) {}

  void Seed(uint32_t seed) {
    std::lock_guard lock(mutex_);
    state_ = seed;
  }

  uint64_t Next() {
    std::lock_guard lock(mutex_);  // held for a few instructions, never across a wait
    state_ += kIncrement;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  static constexpr uint64_t kIncrement = 0x9E3779B97F4A7C15ull;
  std::mutex mutex_;
  uint64_t state_;
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

/// 24 bits: every value is exact in a float, and the largest stays below 1.
constexpr int kFractionBits = 24;
constexpr float kFractionScale = 1.0f / static_cast<float>(1u << kFractionBits);

/// An unbiased draw in [0, span) for 0 < span <= 2^32: the multiply-and-shift method, redrawing the few values
/// that would favour the low end.
uint64_t Below(uint64_t span) {
  const uint64_t threshold = (uint64_t{1} << 32) % span;
  for (;;) {
    const uint64_t product = (TheGenerator().Next() >> 32) * span;
    if ((product & 0xFFFFFFFFull) >= threshold) return product >> 32;
  }
}

}  // namespace

void Random::Seed(uint32_t seed) { TheGenerator().Seed(seed); }

float Random::Fraction() { return static_cast<float>(TheGenerator().Next() >> (64 - kFractionBits)) * kFractionScale; }

int32_t Random::Between(int32_t min, int32_t max) {
  if (min == max) return min;
  const int64_t low = min < max ? min : int64_t{max} + 1;
  const int64_t high = min < max ? max : int64_t{min} + 1;  // excluded
  return static_cast<int32_t>(low + static_cast<int64_t>(Below(static_cast<uint64_t>(high - low))));
}

float Random::BetweenFloats(float min, float max) {
  // Fraction never reaches 1, so one in 2^24 draws stands for the top end.
  const uint64_t draw = Below((uint64_t{1} << kFractionBits) + 1);
  const float t = static_cast<float>(draw) * kFractionScale;
  // Rounding must not step outside the two ends.
  return std::clamp(min + (max - min) * t, std::min(min, max), std::max(min, max));
}

}  // namespace Engine
