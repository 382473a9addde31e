/*
 * Checks the insertion-ordered map and set, both through their typed handles and through the
 * untyped views used by scripts. Replacing a value keeps an entry's place, while removing and
 * adding it again moves it to the end. Walks see the entries as they stood at the start. Look-ups
 * either throw an error that names the key or return null or nothing, depending on the call.
 */
#include "core/map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/set.h"

namespace Orrin {
namespace {

using Names = std::vector<std::string>;

Names KeysOf(const Map<std::string, int>& map) { return map.Keys().ToVector(); }

TEST(Map, KeepsInsertionOrder) {
  Map<std::string, int> map{{"b", 1}, {"a", 2}, {"c", 3}};
  map.Set("a", 20);  // keeps its place
  EXPECT_TRUE(map.Remove("b"));
  EXPECT_FALSE(map.Remove("b"));
  map["b"] = 10;  // back at the end
  map["d"];       // inserts a default value
  // The first b was removed, so the order is a, c, then b again, then d, which the bare indexer
  // created with 0.
  EXPECT_EQ(KeysOf(map), (Names{"a", "c", "b", "d"}));
  EXPECT_EQ(map.Values().ToVector(), (std::vector<int>{20, 3, 10, 0}));

  // Enough removals to close the holes: order and look-up survive it.
  for (int i = 0; i < 40; ++i) map.Set("k" + std::to_string(i), i);
  for (int i = 0; i < 40; i += 2) map.Remove("k" + std::to_string(i));
  map.Remove("a");
  std::vector<int> odd;
  for (const auto& [key, value] : map) {
    // Skips c, b and d, which are still in the map ahead of the k entries.
    if (key[0] == 'k') odd.push_back(value);
  }
  ASSERT_EQ(odd.size(), 20u);
  // The survivors are k1, k3, k5 and so on, so position i holds 2 * i + 1; for example, position 2
  // holds 5.
  for (size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(odd[i], 2 * static_cast<int>(i) + 1);
  EXPECT_EQ(map.Get("k39"), 39);
  // Twenty odd k entries plus c, b and d make 23.
  EXPECT_EQ(map.Count(), 23);
}

TEST(Map, LooksUpAndNamesMissingKeys) {
  Map<std::string, int> map{{"hp", 5}};
  EXPECT_EQ(map.Get("hp"), 5);
  ASSERT_NE(map.TryGet("hp"), nullptr);
  *map.TryGet("hp") = 6;
  // The const view has its own overload of TryGet, and it sees the 6 written through the pointer.
  EXPECT_EQ(std::as_const(map).TryGet("hp") ? *std::as_const(map).TryGet("hp") : 0, 6);
  EXPECT_EQ(map.TryGet("mp"), nullptr);
  EXPECT_TRUE(map.ContainsKey("hp"));

  // Returns the text of the RangeError, or a marker when nothing is thrown, so that a missing
  // throw shows up as a plain mismatch.
  auto message = [](auto call) {
    try {
      call();
    } catch (const RangeError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { map.Get("mp"); }), "key \"mp\" is not in the map");
  EXPECT_EQ(message([] { Map<int, int>().Get(-4); }), "key -4 is not in the map");
  std::string longKey = std::string(63, 'x') + "\xC3\xA9" + std::string(100, 'y');  // cut before the two-byte letter
  // The accented letter fills bytes 64 and 65; cutting between them would leave broken UTF-8 in
  // the message, so only 63 bytes are quoted.
  EXPECT_EQ(message([&] { map.Get(longKey); }), "key \"" + std::string(63, 'x') + "...\" is not in the map");
  // An object has no text to quote, so the message falls back to a general wording.
  EXPECT_EQ(message([] { Map<Ref<Object>, int>().Get(New<Object>()); }), "the key is not in the map");
  EXPECT_THROW((Map<int, int>(nullptr).Count()), NullReferenceError);
}

struct Actor : Object {
  void Destroy() { MarkDestroyed(); }
};

TEST(Map, KeysObjectsByIdentityEvenOnceDestroyed) {
  Ref<Actor> a = New<Actor>(), b = New<Actor>();
  Map<Ref<Actor>, int> slots;
  slots[a] = 1;
  slots[b] = 2;
  a->Destroy();
  // A reference to a destroyed object compares equal to null, yet hashing and comparing keys goes
  // by address, so the entry can still be found and removed.
  EXPECT_EQ(slots.Get(a), 1);
  EXPECT_EQ(slots.Get(b), 2);
  EXPECT_TRUE(slots.Remove(a));
  EXPECT_EQ(slots.Count(), 1);
}

TEST(Map, AWalkSeesTheEntriesAsTheyWereWhenItBegan) {
  Map<std::string, int> map{{"a", 1}, {"b", 2}, {"c", 3}};
  Names seen;
  for (const auto& [key, value] : map) {
    seen.push_back(key);
    // These edits repeat on each pass, and only the first changes anything: c is gone from the map
    // but is still walked, and z is added but is not.
    map.Remove("c");
    map.Set("a", 10);
    map.Set("z", 26);
  }
  EXPECT_EQ(seen, (Names{"a", "b", "c"}));
  EXPECT_EQ(KeysOf(map), (Names{"a", "b", "z"}));
  EXPECT_EQ(map.Get("a"), 10);
}

TEST(Map, ScriptsSeeALiveMap) {
  Map<std::string, double> map{{"speed", 1.5}};
  Ref<MapBase> view = Cast<MapBase>(Any(map).AsObject());
  ASSERT_TRUE(view);
  view->SetAny("scale", 2);  // an integer fits a double
  EXPECT_EQ(map.Get("scale"), 2.0);
  EXPECT_EQ(view->GetAny("speed"), Any(1.5));
  // A missing key gives nullopt here, while GetAny throws for it.
  EXPECT_EQ(view->TryGetAny("none"), std::nullopt);
  EXPECT_THROW(view->GetAny("none"), RangeError);
  // The key is checked as well as the value: an integer is not accepted where the map has text
  // keys.
  EXPECT_THROW(view->SetAny(1, 1.0), ArgumentError);
  EXPECT_TRUE(view->RemoveAny("speed"));
  EXPECT_EQ(view->KeyType().kind, AnyKind::Text);
  EXPECT_EQ(view->ItemType().kind, AnyKind::Float);
  Any key, value;
  auto walk = view->Walk();
  ASSERT_TRUE(walk->Next(key, value));
  EXPECT_EQ(key, Any("scale"));
  EXPECT_FALSE(walk->Next(key, value));
}

TEST(Set, HoldsDistinctItemsInOrder) {
  Set<int> set{3, 1, 3, 2};
  EXPECT_EQ(set.Count(), 3);
  EXPECT_FALSE(set.Add(1));
  // Taking 3 out and adding it again moves it behind 1 and 2, which is why the walk below starts
  // at 1.
  EXPECT_TRUE(set.Remove(3));
  EXPECT_TRUE(set.Add(3));
  std::vector<int> seen;
  for (int item : set) {
    seen.push_back(item);
    // Clearing on the first pass does not cut the walk short.
    set.Clear();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(set.Count(), 0);

  Ref<SetBase> view = Cast<SetBase>(Any(set).AsObject());
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->AddAny(4));
  EXPECT_TRUE(set.Contains(4));
  EXPECT_THROW(view->AddAny("4"), ArgumentError);
}

}  // namespace
}  // namespace Orrin
