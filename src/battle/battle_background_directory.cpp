#include "battle/battle_background_directory.h"

#include <random>

#include "core/errors.h"

namespace Orrin::Battle {

namespace {
// The process's general random generator: background choices are not meant to repeat from run to run.
int32_t GeneralRandomIndex(int32_t count) {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(0, count - 1)(generator);
}
}  // namespace

std::string BattleBackgroundDirectory::SelectBackround() {
  HOOK(SelectBackround);
  if (names.Count() == 0) throw StateError("the background directory names no background");
  return names[GeneralRandomIndex(names.Count())];
}

}  // namespace Orrin::Battle
