/*
 * Finds heroes who together meet all conditions, using one bit per condition. `AddHero` tests a
 * hero against the conditions known so far and stores a mask; `Resolve` builds the full mask, and
 * `Recursive` clears bits from it hero by hero, backtracking on dead ends. Conditions must
 * therefore be added before heroes.
 */
#include "script/hero_lineup_resolve.h"

#include <algorithm>

namespace Orrin::Script {

namespace {

constexpr int32_t kMaskBits = 32;
constexpr int32_t kFaction = 1;
constexpr int32_t kClass = 2;
constexpr int32_t kStar = 3;

// Masking keeps the shift count within 0 to 31, where the shift is defined; index 32 wraps to bit
// 0.
uint32_t Bit(int32_t index) { return 1u << (static_cast<uint32_t>(index) & (kMaskBits - 1)); }

}  // namespace

void HeroLineupResolve::AddCondition(int32_t type, int32_t num) {
  HOOK(AddCondition, type, num);
  condList.Add(Condition{type, num});
}

void HeroLineupResolve::AddHero(int32_t id, int32_t faction, int32_t classes, int32_t star) {
  HOOK(AddHero, id, faction, classes, star);
  Hero hero{id, 0};
  for (int32_t i = 0; i < condList.Count(); ++i) {
    const Condition& condition = condList[i];
    // With conditions (1, 2) and (3, 5), a hero of faction 2 and star 6 gets mask 3. No hero meets
    // an unknown type.
    const bool meets = (condition.qualifyType == kFaction && faction == condition.qualifyNumber) ||
                       (condition.qualifyType == kClass && classes == condition.qualifyNumber) ||
                       (condition.qualifyType == kStar && star >= condition.qualifyNumber);
    if (meets) hero.cflag |= Bit(i);
  }
  heroList.Add(hero);
}

List<int32_t> HeroLineupResolve::Resolve(int32_t lineupSize) {
  HOOK(Resolve, lineupSize);
  List<bool> heroState;
  for (int32_t i = 0; i < heroList.Count(); ++i) heroState.Add(false);
  FinalConditionMask = 0;
  for (int32_t i = 0; i < condList.Count(); ++i) FinalConditionMask |= Bit(i);
  finalCon = FinalConditionMask;
  List<int32_t> result;
  // `Recursive` changes both lists through shared handles, so its choices are visible here.
  if (!Recursive(heroState, heroList.Count(), FinalConditionMask, lineupSize, result)) return nullptr;
  for (int32_t i = 0; i < heroList.Count() && result.Count() < lineupSize; ++i)
    if (!heroState[i]) result.Add(heroList[i].id);
  return result;
}

List<int32_t> HeroLineupResolve::GetFinalConditionResult() {
  HOOK(GetFinalConditionResult);
  List<int32_t> open;
  for (int32_t i = 0; i < kMaskBits; ++i)
    if (finalCon & Bit(i)) open.Add(i);
  return open;
}

bool HeroLineupResolve::Recursive(List<bool> heroState, int32_t heroRemainNumber, uint32_t condMask,
                                  int32_t heroNeedSelect, List<int32_t> result) {
  HOOK(Recursive, heroState, heroRemainNumber, condMask, heroNeedSelect, result);
  // Tested before the limits, so a last permitted pick can still succeed.
  if (condMask == 0) return true;
  if (heroRemainNumber <= 0 || heroNeedSelect <= 0) return false;
  const int32_t count = std::min(heroList.Count(), heroState.Count());
  for (int32_t i = 0; i < count; ++i) {
    const Hero& hero = heroList[i];
    // Each pick must clear at least one open bit.
    if (heroState[i] || (condMask & hero.cflag) == 0) continue;
    const uint32_t rest = condMask & ~hero.cflag;
    // Not restored on backtracking.
    finalCon = rest;
    heroState[i] = true;
    if (Recursive(heroState, heroRemainNumber - 1, rest, heroNeedSelect - 1, result)) {
      // Added while unwinding, so the deepest choice comes first.
      result.Add(hero.id);
      return true;
    }
    heroState[i] = false;
  }
  return false;
}

}  // namespace Orrin::Script
