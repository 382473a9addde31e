#pragma once
// BattleBackgroundDirectory: the background templates a battle may be shown on. The pick does not draw from the
// battle's random source, so it is no part of a replay's saved state.

#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"

namespace Orrin::Battle {

class BattleBackgroundDirectory : public Engine::DataAsset {
  ORRIN_CLASS(BattleBackgroundDirectory, Engine::DataAsset);

 public:
  BattleBackgroundDirectory() = default;

  /// Background template paths, each a bundle name; at least one.
  List<std::string> names;

  /// One of `names`, each as likely; a `StateError` when there are none.
  std::string SelectBackround();
};

}  // namespace Orrin::Battle
