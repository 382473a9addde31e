#pragma once
// The seeded random source: xorshift128 on four words, with a state that can be saved and written back so that a
// battle replays with exactly the same draws, and the ranged numbers, directions and points drawn from it.
//
// The words, the integer results and the ranged floats are bit-exact: replays and the server depend on them.

#include <cstdint>

#include "core/reflect.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Orrin::Common {

/// Xorshift128 (shifts 11, 8, 19), seeded from one word. One generator belongs to one thread.
class RandomCore : public Object {
  ORRIN_CLASS(RandomCore, Object);

 public:
  /// A copy of the four words.
  struct State {
    ORRIN_VALUE(State);
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t w = 0;
  };

  explicit RandomCore(uint32_t seed);

  /// Restarts the generator: x = seed, and each further word is the previous times 0x6C078965 plus 1.
  void SetSeed(uint32_t seed);
  /// One step; the new `w`.
  uint32_t Get();
  /// In [0, 1]; only a masked value of 0x7FFFFF gives exactly 1.
  float GetFloat();
  /// In [-1, 1].
  float GetSignedFloat();
  /// The low 23 bits of `value` times the float just above 2^-23.
  static float GetFloatFromInt(uint32_t value);
  /// Bits 15 to 22 of `value`.
  static uint8_t GetByteFromInt(uint32_t value);
  /// The current `x`: the seed only until the first draw.
  uint32_t GetSeed();

  PROPERTY SCRIPT_NAME(state) State GetState();
  PROPERTY SCRIPT_NAME(state) void SetState(State value);

  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
  uint32_t w = 0;
};

/// Ranged numbers, directions, rotations and points drawn from a `RandomCore`.
class Random : public Object {
  ORRIN_CLASS(Random, Object);

 public:
  /// The 32-bit float nearest to 2 pi.
  static constexpr float kTwoPi = 6.2831855f;
  /// The 32-bit float nearest to 1/3.
  static constexpr float kOneThird = 0.33333334f;

  Random() = default;

  /// a * min + (1 - a) * max for one draw a: runs from `max` to `min`, and both can occur.
  static float RangedRandom(const Ref<RandomCore>& core, float min, float max);
  /// From `min` included to `max` excluded, in either order of the bounds; equal bounds draw nothing.
  static int32_t RangedRandom(const Ref<RandomCore>& core, int32_t min, int32_t max);
  static float Random01(const Ref<RandomCore>& core);
  static Engine::Vector3 RandomUnitVector(const Ref<RandomCore>& core);
  static Engine::Vector3 RandomUnitVector2(const Ref<RandomCore>& core);
  static Engine::Quaternion RandomQuaternion(const Ref<RandomCore>& core);
  static Engine::Quaternion RandomQuaternionUniformDistribution(const Ref<RandomCore>& core);
  static Engine::Vector3 RandomPointInsideCube(const Ref<RandomCore>& core, Engine::Vector3 extents);
  static Engine::Vector3 RandomPointBetweenCubes(const Ref<RandomCore>& core, Engine::Vector3 min, Engine::Vector3 max);
  static Engine::Vector3 RandomPointInsideUnitSphere(const Ref<RandomCore>& core);
  static Engine::Vector3 RanomPointInsideEllipsoid(const Ref<RandomCore>& core, Engine::Vector3 extents);
  static Engine::Vector3 RandomPointBetweenSphere(const Ref<RandomCore>& core, float minRadius, float maxRadius);
  static Engine::Vector3 RandomPointBetweenEllipsoid(const Ref<RandomCore>& core, Engine::Vector3 maxExtents,
                                                     float minRange);
  static Engine::Vector2 RandomPointInsideUnitCircle(const Ref<RandomCore>& core);
  static Engine::Vector3 RandomBarycentricCoord(const Ref<RandomCore>& core);
};

}  // namespace Orrin::Common
