#pragma once
// The battle's seeded random source. The scripts seed it; the battle draws from it for the layout choice, the
// speech-bubble templates and the scripts' own draws. Its state is saved at the end of loading and restored by every
// replay, so that a replay draws the same numbers as the first play.

#include <cstdint>

#include "base/random_core.h"
#include "core/reflect.h"

namespace Orrin::Battle {

class BattleRandom : public Object {
  ORRIN_CLASS(BattleRandom, Object);

 public:
  explicit BattleRandom(int32_t seed);

  /// The generator.
  Ref<Common::RandomCore> core;
  /// The saved generator state; all 0 until the first save.
  Common::RandomCore::State state;

  /// Seeds the generator with the seed's 32 bits read as unsigned.
  void Initialize(int32_t seed);
  /// In [min, max) when min < max, in (max, min] when min > max; min itself, drawing nothing, when they are equal.
  int32_t Range(int32_t min, int32_t max);
  /// a * min + (1 - a) * max for one draw a in [0, 1]; always draws, also for equal bounds.
  float Range(float min, float max);
  void SavePlayState();
  void LoadPlayState();
  /// Nothing to release; kept for the battle's clearing order.
  void Dispose();
};

}  // namespace Orrin::Battle
