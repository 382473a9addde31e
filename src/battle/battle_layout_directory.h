#pragma once
// BattleLayoutDirectory: the layout templates a battle may choose from, and the choice. A layout's name has four
// parts split by "_": any text, the own side's descriptor, the enemy side's descriptor (a boss layout's id in boss
// names), any text. A descriptor scores the slots the line-up leaves empty, 10000 for a side that does not fit, and
// the largest integer for one that cannot be read. The lowest total wins; ties are broken with the battle's random
// source, so a replay chooses alike.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"

namespace Orrin::Battle {

class BattleRandom;

class BattleLayoutDirectory : public Engine::DataAsset {
  ORRIN_CLASS(BattleLayoutDirectory, Engine::DataAsset);

 public:
  /// A side that does not fit the line-up.
  static constexpr int32_t kUnfit = 10000;
  /// A name or descriptor that cannot be read.
  static constexpr int32_t kUnreadable = 2147483647;

  BattleLayoutDirectory() = default;

  /// Folder of the layout templates in the bundles.
  std::string directory;
  List<std::string> names;
  List<std::string> bossNames;
  /// Used as it stands when nothing can be chosen.
  std::string defaultName;

  /// The path of the best ordinary layout for the twelve occupancy flags.
  std::string SelectBattleLayout(List<bool> layout, const Ref<BattleRandom>& random);
  /// The path of the best boss layout of `bossLayoutID` for the own side's occupancy.
  std::string SelectBattleBossLayout(List<bool> layout, int32_t bossLayoutID, const Ref<BattleRandom>& random);
  /// The ordinary names with the lowest score.
  List<std::string> GetValidBattleLayout(List<bool> layout);
  /// A name against both sides.
  int32_t Evaluate(const std::string& name, int32_t downFront, int32_t downBack, int32_t upFront, int32_t upBack,
                   Map<std::string, int32_t> downCache, Map<std::string, int32_t> upCache);
  /// A boss name against the own side; unreadable unless its third part is `id`.
  int32_t Evaluate(const std::string& name, int32_t id, int32_t front, int32_t back, Map<std::string, int32_t> cache);
  /// One descriptor against one side's occupied front and back counts.
  int32_t Evaluate(const std::string& descriptor, int32_t front, int32_t back, Map<std::string, int32_t> cache);
  /// The true flags among `length` from `startIndex`.
  int32_t Count(List<bool> layout, int32_t startIndex, int32_t length);

 private:
  /// The lowest-scoring names of `candidates` under `score`.
  template <class Score>
  static List<std::string> Lowest(const List<std::string>& candidates, Score&& score);
  /// One draw among the candidates, as a template path; `defaultName` when there are none.
  HOST_ONLY std::string Choose(const List<std::string>& candidates, const Ref<BattleRandom>& random);
};

}  // namespace Orrin::Battle
