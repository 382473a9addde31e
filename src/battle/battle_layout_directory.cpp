/*
 * Scores layout names against the occupied slots and draws one from those that score best. The two
 * Select methods count occupancy by row, rate each candidate through Lowest with an Evaluate
 * overload, and pass the survivors to Choose. The overloads that take a name split it and send its
 * descriptor parts to the descriptor overload, which looks in a cache before it reads the text.
 * The caches are made anew for each selection, because their entries hold for one line-up.
 */
#include "battle/battle_layout_directory.h"

// The reading of descriptor texts serves both the directory's scores and the descriptor's slot count, so both live
// here. Lengths and characters are UTF-16 units, as the layout content counts them.

#include <string_view>

#include "battle/battle_layout_descriptor.h"
#include "battle/battle_random.h"
#include "core/format.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/assets/content_loader.h"

namespace Orrin::Battle {

namespace {

constexpr int32_t kNameParts = 4;
constexpr int32_t kOwnPart = 1;
constexpr int32_t kEnemyPart = 2;
constexpr int32_t kRowSlots = 3;
// The twelve flags run in blocks of three: 0 to 2 own front, 3 to 5 own back, 6 to 8 enemy front,
// 9 to 11 enemy back.
constexpr int32_t kOwnFront = 0, kOwnBack = 3, kEnemyFront = 6, kEnemyBack = 9;

// The value of a descriptor's digit; anything else reads as -1.
int32_t DigitValue(char16_t unit) { return unit >= u'0' && unit <= u'9' ? unit - u'0' : -1; }

enum class Row { Front, Back, Single, Other };

Row RowOf(char16_t letter) {
  switch (letter) {
    case u'F':
    case u'f': return Row::Front;
    case u'B':
    case u'b': return Row::Back;
    case u'S':
    case u's': return Row::Single;
    default: return Row::Other;
  }
}

}  // namespace

int32_t BattleLayoutDescriptor::GetMaxSlot() {
  HOOK(GetMaxSlot);
  const std::u16string units = ToUtf16(descriptor);
  if (units.size() % 2 != 0) return 1;
  int32_t total = 0;
  // The even length checked above guarantees a digit position for each letter. "F3B2" gives 3 + 2
  // = 5, and "S3X9" gives 3.
  for (size_t i = 0; i < units.size(); i += 2)
    if (RowOf(units[i]) != Row::Other) total += DigitValue(units[i + 1]);
  return total;
}

int32_t BattleLayoutDirectory::Evaluate(const std::string& descriptor, int32_t front, int32_t back,
                                        Map<std::string, int32_t> cache) {
  HOOK(Evaluate, descriptor, front, back, cache);
  // The key is the descriptor text alone, so one cache must serve a single pair of front and back
  // counts.
  if (const int32_t* known = cache.TryGet(descriptor)) return *known;
  const std::u16string units = ToUtf16(descriptor);
  // Stores the verdict as well, so a descriptor shared by many names is rejected without being
  // read again. Unreadable ones are returned without an entry.
  const auto unfit = [&] {
    cache.Set(descriptor, kUnfit);
    return kUnfit;
  };
  // For two in front and two in back, "F3B2" scores (3 - 2) + (2 - 2) = 1. With three in back the
  // second pair fails, 2 being less than 3, and the whole descriptor is unfit.
  int64_t total = 0;
  for (size_t i = 0; i < units.size(); i += 2) {
    // The pair's digit is read before its letter is looked at, so an odd length fails at its last letter.
    if (i + 1 >= units.size()) return kUnreadable;
    // Counts from Count are never negative, so the -1 of a non-digit makes a front, back or single
    // row unfit; after any other letter it has no effect.
    const int32_t value = DigitValue(units[i + 1]);
    switch (RowOf(units[i])) {
      case Row::Back:
        if (value < back) return unfit();
        total += value - back;
        break;
      case Row::Front:
        if (value < front) return unfit();
        total += value - front;
        break;
      case Row::Single:
        // A single row takes whichever row is occupied. "S3" scores 1 for two in front and none in
        // back, but is unfit for one in each.
        if ((front > 0 && back > 0) || value < front + back) return unfit();
        total += value - (front + back);
        break;
      case Row::Other: break;
    }
  }
  const int32_t score = static_cast<int32_t>(total);
  cache.Set(descriptor, score);
  return score;
}

int32_t BattleLayoutDirectory::Evaluate(const std::string& name, int32_t downFront, int32_t downBack, int32_t upFront,
                                        int32_t upBack, Map<std::string, int32_t> downCache,
                                        Map<std::string, int32_t> upCache) {
  HOOK(Evaluate, name, downFront, downBack, upFront, upBack, downCache, upCache);
  const std::vector<std::string> parts = Split(name, "_");
  if (parts.size() != kNameParts) return kUnreadable;
  const int32_t own = Evaluate(parts[kOwnPart], downFront, downBack, downCache);
  const int32_t enemy = Evaluate(parts[kEnemyPart], upFront, upBack, upCache);
  // Tested before the sum, because adding anything positive to the largest integer would overflow.
  // Two unfit sides add up to 20000 and so rank behind a name with one.
  if (own == kUnreadable || enemy == kUnreadable) return kUnreadable;
  return own + enemy;
}

int32_t BattleLayoutDirectory::Evaluate(const std::string& name, int32_t id, int32_t front, int32_t back,
                                        Map<std::string, int32_t> cache) {
  HOOK(Evaluate, name, id, front, back, cache);
  const std::vector<std::string> parts = Split(name, "_");
  if (parts.size() != kNameParts) return kUnreadable;
  const std::optional<int32_t> bossId = TryParse<int32_t>(parts[kEnemyPart]);
  // Another boss's layout gets the same score as a malformed name, which places it behind each
  // layout of this boss that can be read.
  if (!bossId || *bossId != id) return kUnreadable;
  return Evaluate(parts[kOwnPart], front, back, cache);
}

int32_t BattleLayoutDirectory::Count(List<bool> layout, int32_t startIndex, int32_t length) {
  HOOK(Count, layout, startIndex, length);
  int32_t count = 0;
  // The flags must reach to startIndex + length; the enemy back row reads up to index 11.
  for (int32_t i = startIndex; i < startIndex + length; ++i)
    if (layout[i]) ++count;
  return count;
}

template <class Score>
List<std::string> BattleLayoutDirectory::Lowest(const List<std::string>& candidates, Score&& score) {
  int32_t best = kUnreadable;
  List<std::string> lowest;
  for (int32_t i = 0; i < candidates.Count(); ++i) {
    const std::string name = candidates[i];
    const int32_t value = score(name);
    // Scores 4, 2, 2, 7 leave the second and third names: the first 2 clears the list, the next
    // one joins it. Unfit names can still win when nothing fits.
    if (value < best) {
      best = value;
      lowest.Clear();
      lowest.Add(name);
    } else if (value == best) {
      lowest.Add(name);
    }
  }
  return lowest;
}

List<std::string> BattleLayoutDirectory::GetValidBattleLayout(List<bool> layout) {
  HOOK(GetValidBattleLayout, layout);
  const int32_t ownFront = Count(layout, kOwnFront, kRowSlots), ownBack = Count(layout, kOwnBack, kRowSlots);
  const int32_t enemyFront = Count(layout, kEnemyFront, kRowSlots);
  const int32_t enemyBack = Count(layout, kEnemyBack, kRowSlots);
  // Two caches, since the same text scores differently per side: "F3" gives 1 for a side with two
  // in front and 0 for a side with three.
  const Map<std::string, int32_t> ownCache, enemyCache;
  return Lowest(names, [&](const std::string& name) {
    return Evaluate(name, ownFront, ownBack, enemyFront, enemyBack, ownCache, enemyCache);
  });
}

std::string BattleLayoutDirectory::Choose(const List<std::string>& candidates, const Ref<BattleRandom>& random) {
  // Returns before the draw, so an empty list leaves the random sequence where it was.
  if (candidates.Count() == 0) return defaultName;
  // A single candidate still draws, so that the random sequence does not depend on how many layouts tie.
  const int32_t index = random->Range(0, candidates.Count());
  return Format("{0}/{1}", directory, candidates[index]) + std::string(Engine::kTemplateExtension);
}

std::string BattleLayoutDirectory::SelectBattleLayout(List<bool> layout, const Ref<BattleRandom>& random) {
  HOOK(SelectBattleLayout, layout, random);
  if (!names || names.Count() == 0) return defaultName;
  return Choose(GetValidBattleLayout(layout), random);
}

std::string BattleLayoutDirectory::SelectBattleBossLayout(List<bool> layout, int32_t bossLayoutID,
                                                          const Ref<BattleRandom>& random) {
  HOOK(SelectBattleBossLayout, layout, bossLayoutID, random);
  if (!bossNames || bossNames.Count() == 0) return defaultName;
  // The enemy flags are not counted here; the id in the name stands in for that side.
  const int32_t front = Count(layout, kOwnFront, kRowSlots), back = Count(layout, kOwnBack, kRowSlots);
  const Map<std::string, int32_t> cache;
  return Choose(
      Lowest(bossNames, [&](const std::string& name) { return Evaluate(name, bossLayoutID, front, back, cache); }),
      random);
}

}  // namespace Orrin::Battle
