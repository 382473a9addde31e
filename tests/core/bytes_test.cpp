/*
 * Checks a byte buffer whose copies are handles to one shared store, with Clone as the way to get
 * a separate one. A null handle differs from an empty buffer and throws when its size is asked
 * for.
 */
#include "core/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace Orrin {
namespace {

TEST(Bytes, CopiesShareAndNullThrows) {
  Bytes a;
  Bytes b = a;
  b.Append(7);
  EXPECT_EQ(a.Size(), 1u);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(Bytes::Zeroed(3), (Bytes{0, 0, 0}));

  Bytes none(nullptr);
  EXPECT_TRUE(none.IsNull());
  EXPECT_FALSE(none);
  EXPECT_THROW(none.Size(), NullReferenceError);
  EXPECT_EQ(none, Bytes(nullptr));
  EXPECT_NE(none, Bytes());  // null is not empty
  EXPECT_TRUE(none.Clone().IsNull());
}

TEST(Bytes, IndexIsRangeChecked) {
  Bytes bytes{1, 2, 3};
  bytes[2] = 9;
  EXPECT_EQ(bytes[2], 9);
  try {
    bytes[3] = 0;
    FAIL();
  } catch (const RangeError& error) {
    EXPECT_STREQ(error.what(), "index 3 is out of range for 3 bytes");
  }
}

TEST(Bytes, AppendsItselfAndKeepsTextUnchanged) {
  Bytes bytes = Bytes::FromString(std::string("a\0b", 3));
  bytes.Append(bytes.Span());  // the source moves while the buffer grows
  // The buffer now holds six bytes, a\0ba\0b. Two bytes from offset 1 are \0b, which makes eight.
  bytes.Append(bytes.Span().subspan(1, 2));
  EXPECT_EQ(bytes.ToString(), std::string("a\0ba\0b\0b", 8));

  Bytes copy = bytes.Clone();
  EXPECT_EQ(copy, bytes);
  copy.Resize(2);
  EXPECT_NE(copy, bytes);
  EXPECT_EQ(bytes.Size(), 8u);
}

}  // namespace
}  // namespace Orrin
