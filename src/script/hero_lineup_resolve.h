#pragma once
// HeroLineupResolve: picks a line-up of heroes that together meet conditions on faction, class and star rank.
//
//   local resolver = Host.Orrin.Script.HeroLineupResolve()
//   resolver:AddCondition(1, 2)                   -- faction 2
//   resolver:AddCondition(3, 5)                   -- star rank 5 or more
//   resolver:AddHero(id, faction, classes, star)  -- after the conditions; the order of heroes is the search order
//   local lineup = resolver:Resolve(3)            -- nil when no line-up of at most 3 heroes meets them
//   local open = resolver:GetFinalConditionResult()
//
// The search is depth first over the heroes in the order they were added, and takes the first line-up it finds,
// not the smallest. The chosen ids come in reverse order of choice, followed by further heroes in list order up to
// the asked size. A resolver holds at most 32 conditions, condition i being bit i of every mask.

#include <cstdint>

#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Script {

class HeroLineupResolve : public Object {
  ORRIN_CLASS(HeroLineupResolve, Object);

 public:
  /// A candidate: its id and the conditions it meets.
  struct Hero {
    ORRIN_VALUE(Hero);
    int32_t id = 0;
    uint32_t cflag = 0;
    bool operator==(const Hero&) const = default;
  };
  /// Type 1: the faction equals the number; 2: the class does; 3: the star rank is at least it.
  struct Condition {
    ORRIN_VALUE(Condition);
    int32_t qualifyType = 0;
    int32_t qualifyNumber = 0;
    bool operator==(const Condition&) const = default;
  };

  HeroLineupResolve() = default;

  List<Hero> heroList;
  List<Condition> condList;
  /// The bits of all conditions, set by `Resolve`.
  uint32_t FinalConditionMask = 0;
  /// The open conditions left by the last search step tried.
  uint32_t finalCon = 0;

  void AddCondition(int32_t type, int32_t num);
  /// Meets only the conditions added before it.
  void AddHero(int32_t id, int32_t faction, int32_t classes, int32_t star);
  List<int32_t> Resolve(int32_t lineupSize);
  /// The open conditions of `finalCon`, ascending.
  List<int32_t> GetFinalConditionResult();
  /// One search step: true once `condMask` is empty, choosing heroes into `heroState` and `result`.
  bool Recursive(List<bool> heroState, int32_t heroRemainNumber, uint32_t condMask, int32_t heroNeedSelect,
                 List<int32_t> result);
};

}  // namespace Orrin::Script
