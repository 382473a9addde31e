/*
 * Pins down the list as a shared handle: copies refer to the same items, a default list is new and
 * empty, and a null one throws on use. A walk runs over the items as they stood at its start, so
 * edits, clearing or the death of the list's owner do not disturb it. Callbacks for sorting and
 * removal may throw or edit the list, and the tests fix what is left afterwards. The last test
 * reaches the same items through an untyped view that converts and checks values.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orrin {
namespace {

using Ints = std::vector<int>;

// Collects the items through begin and end rather than ToVector, so it exercises a walk of its
// own, even inside another one.
Ints Walked(const List<int>& list) {
  Ints seen;
  for (int item : list) seen.push_back(item);
  return seen;
}

TEST(List, EditsLikeAListShouldBe) {
  List<int> list{3, 1, 4};
  list.Add(1);
  list.Insert(0, 9);
  // Insert accepts an index equal to the count and then appends; one more is out of range.
  list.Insert(list.Count(), 5);
  EXPECT_EQ(list.ToVector(), (Ints{9, 3, 1, 4, 1, 5}));
  EXPECT_TRUE(list.Remove(1));  // the first one only
  EXPECT_FALSE(list.Remove(7));
  list.RemoveAt(0);
  EXPECT_EQ(list.ToVector(), (Ints{3, 4, 1, 5}));
  EXPECT_EQ(list.IndexOf(1), 2);
  EXPECT_EQ(list.IndexOf(8), -1);
  EXPECT_TRUE(list.Contains(5));
  list.Reverse();
  // The reversed list is 5, 1, 4, 3, and the indexer gives a reference, so the first item becomes
  // 15 in place.
  list[0] += 10;
  EXPECT_EQ(list.ToVector(), (Ints{15, 1, 4, 3}));
  // Source and target are the same items here, so the append has to stop at the four present at
  // the start instead of chasing its own growth.
  list.AddRange(list);
  EXPECT_EQ(list.Count(), 8);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, IsASharedHandleWithAnExplicitNull) {
  List<std::string> a;
  List<std::string> b = a;
  b.Add("x");
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == List<std::string>());  // a default list is a fresh one

  List<std::string> none(nullptr);
  EXPECT_TRUE(none.IsNull());
  EXPECT_FALSE(none);
  EXPECT_THROW(none.Count(), NullReferenceError);
  EXPECT_THROW(none.Add("x"), NullReferenceError);
  EXPECT_THROW(none.begin(), NullReferenceError);
}

TEST(List, ChecksEveryIndex) {
  List<int> list{1, 2, 3};
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { list[3]; }, "index 3 is out of range for 3 items"},
      {[&] { std::as_const(list)[-1]; }, "index -1 is out of range for 3 items"},
      {[&] { list.RemoveAt(3); }, "index 3 is out of range for 3 items"},
      {[&] { list.Insert(4, 0); }, "index 4 is out of range for 3 items"},
      {[&] { List<int>()[0]; }, "index 0 is out of range for 0 items"},
  };
  for (const Case& test : cases) {
    try {
      test.call();
      ADD_FAILURE() << "no error for: " << test.message;
    } catch (const RangeError& error) {
      EXPECT_STREQ(error.what(), test.message);
    }
  }
  EXPECT_EQ(list.ToVector(), (Ints{1, 2, 3}));
}

TEST(List, AWalkSeesTheItemsAsTheyWereWhenItBegan) {
  List<int> list{1, 2, 3, 4};
  Ints seen;
  for (int item : list) {
    seen.push_back(item);
    // The list itself goes 2, 3, 4, then 2, 3, 4, 5, then 20, 3, 4, 5, while the outer walk still
    // yields 1, 2, 3, 4.
    if (item == 1) list.RemoveAt(0);  // removing the current item skips nothing
    if (item == 2) list.Add(5);       // added items are not walked
    if (item == 3) list[0] = 20;      // nor replaced ones
    if (item == 4) {
      EXPECT_EQ(Walked(list), (Ints{20, 3, 4, 5}));  // a new walk sees the changes
    }
  }
  EXPECT_EQ(seen, (Ints{1, 2, 3, 4}));
  EXPECT_EQ(list.ToVector(), (Ints{20, 3, 4, 5}));

  seen.clear();
  for (int item : list) {
    seen.push_back(item);
    list.Clear();
  }
  EXPECT_EQ(seen, (Ints{20, 3, 4, 5}));
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, AWalkOutlivesTheListsOwner) {
  struct Party : Object {
    List<std::string> names{"a", "b", "c"};
  };
  Ref<Party> party = New<Party>();
  std::string seen;
  // The loop holds only a reference to the names inside the party, so the walk has to keep the
  // items alive by itself.
  for (const std::string& name : party->names) {
    seen += name;
    party = nullptr;  // frees the list being walked
  }
  EXPECT_EQ(seen, "abc");
}

TEST(List, SortsStablyAndSafely) {
  struct Hero {
    int rank;
    char name;
  };
  List<Hero> heroes{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
  // The sign decides: 1 - 2 is negative and puts rank 1 first. Equal ranks give 0 and keep their
  // order, so b stays before d and a before c. Reading the number as a plain bool would turn -1
  // into true as well as 1.
  heroes.Sort([](const Hero& a, const Hero& b) { return a.rank - b.rank; });  // a number, as C# comparisons give
  std::string order;
  for (const Hero& hero : heroes) order += hero.name;
  EXPECT_EQ(order, "bdac");

  List<int> list{5, 3, 8, 1};
  list.Sort();
  EXPECT_EQ(list.ToVector(), (Ints{1, 3, 5, 8}));

  int calls = 0;
  EXPECT_THROW(list.Sort([&](int, int) -> bool {
    // Ordering four items takes at least three comparisons, so the throw is reached. The list must
    // not show a half-finished sort.
    if (++calls == 3) throw ArgumentError("bad comparison");
    return true;
  }),
               ArgumentError);
  EXPECT_EQ(list.ToVector(), (Ints{1, 3, 5, 8}));  // untouched

  List<int> many;
  for (int i = 0; i < 100; ++i) many.Add(i);
  unsigned noise = 12345;
  many.Sort([&](int, int) { return ((noise = noise * 1103515245u + 12345u) >> 16) & 1; });  // no consistent order
  // No particular order can be expected from such a comparison, only that no item is lost or
  // doubled; sorting a copy shows each of 0 to 99 once.
  Ints sorted = many.ToVector();
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);

  EXPECT_THROW(list.Sort([&](int a, int b) {
    list.Add(0);
    return a < b;
  }),
               StateError);
}

TEST(List, RemovesAllMatches) {
  List<int> list{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(list.RemoveAll([](int item) { return item % 2 == 0; }), 3);
  EXPECT_EQ(list.ToVector(), (Ints{1, 3, 5}));
  EXPECT_EQ(list.RemoveAll([](int) { return false; }), 0);
  // The predicate approves each item but also edits the list, so nothing is removed: three items
  // plus one addition for each of three calls make 6.
  EXPECT_THROW(list.RemoveAll([&](int item) {
    list.Add(item);
    return true;
  }),
               StateError);
  EXPECT_EQ(list.Count(), 6);  // the predicate's additions stay
}

TEST(List, HoldsBoolsAsRealReferences) {
  List<bool> flags{true, false};
  flags[1] = true;
  // Binding a bool& needs a real bool in storage; the packed std::vector<bool> hands out proxy
  // objects that could not bind here.
  bool& first = flags[0];
  first = false;
  EXPECT_EQ(flags.ToVector(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(flags.Contains(true));
}

TEST(List, ScriptsSeeALiveList) {
  List<int> list{10, 20};
  Any held = list;
  Ref<ListBase> view = Cast<ListBase>(held.AsObject());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->Count(), 2);
  EXPECT_EQ(view->GetAny(1), Any(20));
  view->AddAny(30.0);  // a float with an integral value fits
  view->SetAny(0, 11);
  view->InsertAny(0, 5);
  EXPECT_EQ(list.ToVector(), (Ints{5, 11, 20, 30}));
  // Text is refused even by a list of integers that would take a float such as 30.0, and the index
  // is checked apart from the type.
  EXPECT_THROW(view->AddAny("x"), ArgumentError);
  EXPECT_THROW(view->SetAny(9, 1), RangeError);
  EXPECT_EQ(view->ItemType().kind, AnyKind::Integer);
  EXPECT_EQ(view->ItemType().type, typeid(int));

  // The walk fixes its items when it is created, not at the first Next, so clearing the list
  // afterwards does not empty it. Its keys are positions counted from 0.
  std::unique_ptr<AnyWalk> walk = view->Walk();
  list.Clear();
  Any key, value;
  std::vector<std::pair<int64_t, int64_t>> seen;
  while (walk->Next(key, value)) seen.emplace_back(key.AsInteger(), value.AsInteger());
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{0, 5}, {1, 11}, {2, 20}, {3, 30}}));

  // Reading the list back yields the same handle, not a copy. A different item type throws, while
  // an empty Any turns into a null list.
  EXPECT_EQ(held.As<List<int>>(), list);
  EXPECT_THROW(held.As<List<std::string>>(), ArgumentError);
  EXPECT_TRUE(Any().As<List<int>>().IsNull());
}

}  // namespace
}  // namespace Orrin
