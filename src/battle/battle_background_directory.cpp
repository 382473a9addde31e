#include "battle/battle_background_directory.h"

#include "core/errors.h"
#include "engine/math/random.h"

namespace Orrin::Battle {

std::string BattleBackgroundDirectory::SelectBackround() {
  HOOK(SelectBackround);
  if (names.Count() == 0) throw StateError("the background directory names no background");
  // The engine's general generator, not the battle's source: the background is no part of a replay.
  return names[Engine::Random::Between(0, names.Count())];
}

}  // namespace Orrin::Battle
