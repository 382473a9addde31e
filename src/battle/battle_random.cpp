/*
 * Passes each draw to one shared generator core, whose state can be saved and later put back so
 * that the same sequence is drawn again.
 */
#include "battle/battle_random.h"

namespace Orrin::Battle {

BattleRandom::BattleRandom(int32_t seed) : core(New<Common::RandomCore>(0u)) { Initialize(seed); }

void BattleRandom::Initialize(int32_t seed) {
  HOOK(Initialize, seed);
  // The conversion wraps modulo 2^32, so seed -1 becomes 4294967295.
  core->SetSeed(static_cast<uint32_t>(seed));
}

int32_t BattleRandom::Range(int32_t min, int32_t max) {
  HOOK(Range, min, max);
  return Common::Random::RangedRandom(core, min, max);
}

float BattleRandom::Range(float min, float max) {
  HOOK(Range, min, max);
  return Common::Random::RangedRandom(core, min, max);
}

void BattleRandom::SavePlayState() {
  HOOK(SavePlayState);
  state = core->GetState();
}

void BattleRandom::LoadPlayState() {
  HOOK(LoadPlayState);
  core->SetState(state);
}

void BattleRandom::Dispose() { HOOK(Dispose); }

}  // namespace Orrin::Battle
