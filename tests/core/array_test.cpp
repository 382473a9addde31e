/*
 * Checks a fixed two-dimensional grid and a one-dimensional array whose element type is picked at
 * run time. Values go in through typed or untyped setters and are read back through the other
 * route, so each conversion is tested in both directions. Range failures are compared by their
 * exact text, while other misuse is matched by exception type.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/array2d.h"
#include "core/dynamic_array.h"

namespace Orrin {
namespace {

// Runs the call and hands back the text of a RangeError, or "no error" when nothing is thrown, so
// a missing throw shows up as a readable mismatch. Another exception type passes through and fails
// the test.
std::string RangeMessage(auto call) {
  try {
    call();
  } catch (const RangeError& error) {
    return error.what();
  }
  return "no error";
}

TEST(Array2D, IsIndexedXThenYAndChecked) {
  Array2D<int> maze(4, 3);
  EXPECT_EQ(maze.GetLength(0), 4);
  EXPECT_EQ(maze.GetLength(1), 3);
  EXPECT_EQ(maze.Count(), 12);
  maze(3, 2) = 1;
  maze.Set(0, 1, 2);
  Array2D<int> same = maze;  // a handle: the caller's own array, not a copy
  EXPECT_EQ(same.Get(3, 2), 1);
  EXPECT_EQ(same(0, 1), 2);
  EXPECT_EQ(same(1, 0), 0);

  EXPECT_EQ(RangeMessage([&] { maze(4, 0); }), "index [4, 0] is out of range for an array of 4 by 3");
  EXPECT_EQ(RangeMessage([&] { maze.Get(0, -1); }), "index [0, -1] is out of range for an array of 4 by 3");
  EXPECT_EQ(RangeMessage([&] { maze.GetLength(2); }), "dimension 2 is out of range for a two-dimensional array");
  // A negative side is refused by the constructor. In the next case each side fits an int, but
  // 70000 times 70000 is 4,900,000,000, past the 2,147,483,647 of a signed 32-bit integer.
  EXPECT_THROW(Array2D<int>(-1, 2), ArgumentError);
  EXPECT_THROW(Array2D<int>(70000, 70000), ArgumentError);  // more cells than a count can say
  EXPECT_THROW(Array2D<int>(nullptr).Width(), NullReferenceError);

  Any held = maze;
  EXPECT_EQ(held.As<Array2D<int>>(), maze);
  auto walk = Cast<ContainerBase>(held.AsObject())->Walk();
  Any key, value;
  int cells = 0, sum = 0;
  // The walk has to visit untouched cells too: 12 steps for 4 by 3, while the sum 3 comes from the
  // two cells set to 1 and 2.
  while (walk->Next(key, value)) {
    ++cells;
    sum += static_cast<int>(value.AsInteger());
  }
  EXPECT_EQ(cells, 12);
  EXPECT_EQ(sum, 3);
  // Clearing zeroes the cells and keeps the dimensions, so the same index is still valid
  // afterwards.
  maze.Clear();
  EXPECT_EQ(maze(3, 2), 0);
}

TEST(DynamicArray, StoresItsChosenTypeAndConverts) {
  auto bytes = New<DynamicArray>(ElementKind::UInt8, 3);
  EXPECT_EQ(bytes->Kind(), ElementKind::UInt8);
  EXPECT_EQ(bytes->Count(), 3);
  EXPECT_EQ(bytes->GetAny(0), Any(0));
  bytes->SetAny(1, 255);
  bytes->Set(2, 7.0);  // an integral float fits
  EXPECT_EQ(bytes->Get<uint8_t>(1), 255);
  EXPECT_EQ(bytes->Get<double>(2), 7.0);
  // 300 does not fit 0 to 255 and must be refused, not wrapped to 44. Text is not parsed as a
  // number either.
  EXPECT_THROW(bytes->SetAny(0, 300), ArgumentError);
  EXPECT_THROW(bytes->SetAny(0, "1"), ArgumentError);
  EXPECT_EQ(RangeMessage([&] { bytes->GetAny(3); }), "index 3 is out of range for 3 items");
  EXPECT_EQ(bytes->ItemType().type, typeid(uint8_t));

  auto texts = New<DynamicArray>(ElementKind::Text, 2);
  EXPECT_EQ(texts->Get<std::string>(0), "");
  texts->Set(1, std::string("b"));
  EXPECT_EQ(texts->GetAny(1), Any("b"));

  auto objects = New<DynamicArray>(ElementKind::Object, 1);
  EXPECT_TRUE(objects->GetAny(0).IsNull());
  objects->SetAny(0, Any(objects));
  EXPECT_EQ(objects->Get<Ref<DynamicArray>>(0), objects);
  objects->SetAny(0, Any());  // no cycle left behind

  auto flags = New<DynamicArray>(ElementKind::Bool, 2);
  flags->Set(1, true);
  EXPECT_EQ(flags->GetAny(1), Any(true));
  EXPECT_EQ(ElementKindName(flags->Kind()), "Bool");
}

TEST(DynamicArray, HasAFixedLength) {
  auto array = New<DynamicArray>(ElementKind::Int32, 2);
  // Through the general list interface the resizing calls exist, so the fixed length has to be
  // enforced at run time.
  ListBase& view = *array;
  EXPECT_TRUE(view.IsFixedSize());
  EXPECT_THROW(view.AddAny(1), StateError);
  EXPECT_THROW(view.InsertAny(0, 1), StateError);
  EXPECT_THROW(view.RemoveAt(0), StateError);
  EXPECT_THROW(view.Clear(), StateError);
  EXPECT_THROW(New<DynamicArray>(ElementKind::Int32, -1), ArgumentError);
  // The cast gets a number past the compiler that the constructor must reject itself.
  EXPECT_THROW(New<DynamicArray>(static_cast<ElementKind>(99), 1), ArgumentError);
  EXPECT_EQ(New<DynamicArray>(ElementKind::Float64, 0)->Count(), 0);
}

}  // namespace
}  // namespace Orrin
