#pragma once
// The engine's general random numbers, for choices that need not replay: a battle draws its own numbers from a
// source whose state it saves.

#include <cstdint>

#include "core/object.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// One generator for the whole process. It starts from the system's entropy, so runs differ until someone seeds
/// it; after `Seed` the numbers that follow are the same on every run and every machine. Safe on any thread.
class Random : public Object {
  ORRIN_CLASS(Random, Object);
  Random() = delete;

 public:
  /// Restarts the sequence from `seed`.
  static void Seed(uint32_t seed);
  /// A number in [0, 1).
  static float Fraction();
  /// An integer from `min` up to but not including `max`, every one as likely; `min` when the two are equal. With
  /// `min` above `max` the range runs the other way: above `max`, up to and including `min`.
  static int32_t Between(int32_t min, int32_t max);
  /// A number from `min` to `max`, both included, in either order.
  static float BetweenFloats(float min, float max);
};

}  // namespace Engine
