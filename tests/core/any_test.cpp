/*
 * Checks how an Any stores, converts, compares and copies what is put in it. The small types at
 * the top each stand for a storage or comparison case, and the tests wrap them, read them back and
 * compare. Failed conversions go through one helper that demands an ArgumentError with an exact
 * text, so rewording a message or moving a type to another namespace breaks tests here. The tests
 * share no objects and can run in any order.
 */
#include "core/any.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/reflect.h"

namespace Orrin {
namespace {

struct Vector3 {
  float x, y, z;
  bool operator==(const Vector3&) const = default;
};
struct Matrix {  // too big for the inline buffer
  std::array<float, 16> cells;
  bool operator==(const Matrix&) const = default;
};

// Declared values need no registration, however they are built.
struct Label {
  ORRIN_VALUE(Label);
  std::string text;  // not trivially copyable: kept on the heap
  bool operator==(const Label&) const = default;
};
struct Handle {
  ORRIN_VALUE(Handle);
  int id = 0;  // no ==
};

// Siblings with no relation beyond Object, so a reference to one must convert to Object but never
// to the other.
struct Card : Object {};
struct Deck : Object {};

}  // namespace

// A specialization has to stand in a namespace enclosing its template, so the unnamed namespace is
// closed around these two. They must also precede the first use that would instantiate the trait
// for these types.
template <>
inline constexpr bool kIsValueType<Vector3> = true;
template <>
inline constexpr bool kIsValueType<Matrix> = true;

namespace {

// The negative enumerator shows that the sign survives widening: Left must read back as -1, not
// 255.
enum class Side : int8_t { Left = -1, Right = 1 };

// Passes only if `convert` throws ArgumentError with this very message. A normal return reaches
// ADD_FAILURE, and an exception of another type leaves the helper and fails the test.
void ExpectMismatch(const Any& value, auto convert, const std::string& message) {
  try {
    convert(value);
    ADD_FAILURE() << "no error for " << message;
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.what(), message);
  }
}

TEST(Any, HoldsEveryKindAndNormalisesNulls) {
  Ref<Card> card = New<Card>();
  EXPECT_EQ(Any().Kind(), AnyKind::Null);
  EXPECT_EQ(Any(true).Kind(), AnyKind::Bool);
  EXPECT_EQ(Any(uint8_t{7}).Kind(), AnyKind::Integer);
  EXPECT_EQ(Any(Side::Left).AsInteger(), -1);
  EXPECT_EQ(Any(1.5f).AsFloat(), 1.5);
  EXPECT_EQ(Any("text").AsText(), "text");
  EXPECT_EQ(Any(card).AsObject(), card);
  EXPECT_EQ(Any(Bytes{1, 2}).AsBytes(), (Bytes{1, 2}));
  EXPECT_EQ(Any(Vector3{1, 2, 3}).AsValue<Vector3>(), (Vector3{1, 2, 3}));

  // A typed null becomes the Null kind and does not keep the kind of its source, so one IsNull
  // check covers them all.
  EXPECT_TRUE(Any(Ref<Card>()).IsNull());
  EXPECT_TRUE(Any(Bytes(nullptr)).IsNull());
  EXPECT_TRUE(Any(static_cast<const char*>(nullptr)).IsNull());
  EXPECT_EQ(Any().As<std::optional<std::string>>(), std::nullopt);
  EXPECT_EQ(Any().As<Ref<Card>>(), nullptr);
}

TEST(Any, ConvertsNumbersByTheScriptRules) {
  EXPECT_EQ(Any(3.0).As<int>(), 3);
  EXPECT_EQ(Any(3).As<double>(), 3.0);
  EXPECT_EQ(Any(-1).As<Side>(), Side::Left);
  EXPECT_EQ(Any(uint64_t{0xFFFFFFFFFFFFFFFF}).As<uint64_t>(), 0xFFFFFFFFFFFFFFFF);  // the bit pattern travels
  // Beyond the float range, about 3.4e38, the result is infinity and not an error, unlike the
  // integer narrowings below.
  EXPECT_EQ(Any(1e300).As<float>(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(Any("ab").As<Bytes>(), Bytes::FromString("ab"));

  ExpectMismatch(
      Any(2.5), [](const Any& v) { return v.As<int64_t>(); }, "wanted an integer, got float 2.5");
  // A whole number, but above the 64-bit maximum of about 9.22e18, so the range is checked as well
  // as the fraction.
  ExpectMismatch(
      Any(9.3e18), [](const Any& v) { return v.As<int64_t>(); }, "wanted an integer, got float 9.3e+18");
  // Plain truncation to 32 bits would give 705032704 without notice.
  ExpectMismatch(
      Any(int64_t{5000000000}), [](const Any& v) { return v.As<int32_t>(); },
      "wanted a 32-bit integer, got integer 5000000000");
  ExpectMismatch(
      Any(-1), [](const Any& v) { return v.As<uint16_t>(); }, "wanted an unsigned 16-bit integer, got integer -1");
  ExpectMismatch(
      Any(5), [](const Any& v) { return v.As<std::string>(); }, "wanted a text, got integer 5");
  ExpectMismatch(
      Any(), [](const Any& v) { return v.AsBool(); }, "wanted a bool, got null");
  ExpectMismatch(
      Any(1), [](const Any& v) { return v.AsValue<Vector3>(); },
      "wanted Orrin.(anonymous namespace).Vector3, got integer 1");
}

TEST(Any, ConvertsObjectsByClass) {
  Ref<Card> card = New<Card>();
  Any held = card;
  EXPECT_EQ(held.As<Ref<Object>>(), card);
  EXPECT_EQ(held.As<Ref<Card>>(), card);
  ExpectMismatch(
      held, [](const Any& v) { return v.As<Ref<Deck>>(); },
      "wanted Orrin.(anonymous namespace).Deck, got Orrin.(anonymous namespace).Card");
  ExpectMismatch(
      Any("x"), [](const Any& v) { return v.As<Ref<Card>>(); }, "wanted Orrin.(anonymous namespace).Card, got text");
  ExpectMismatch(
      Any(5), [](const Any& v) { return v.As<Ref<Object>>(); }, "wanted an object, got integer 5");
}

TEST(Any, ComparesByValue) {
  Ref<Card> card = New<Card>();
  EXPECT_EQ(Any(1), Any(1.0));
  EXPECT_EQ(Any(1.0), Any(1));
  // 2^53 + 1 is no double: a comparison through double would call these equal.
  EXPECT_NE(Any(int64_t{9007199254740993}), Any(9007199254740992.0));
  EXPECT_NE(Any(1), Any(true));
  EXPECT_NE(Any(1), Any("1"));
  // Objects compare by identity, whatever reference type they came through; two separate cards
  // differ.
  EXPECT_EQ(Any(card), Any(Ref<Object>(card)));
  EXPECT_NE(Any(card), Any(New<Card>()));
  EXPECT_EQ(Any(Bytes{1}), Any(Bytes{1}));
  EXPECT_EQ(Any(Vector3{1, 2, 3}), Any(Vector3{1, 2, 3}));
  EXPECT_NE(Any(Vector3{1, 2, 3}), Any(Vector3{1, 2, 4}));
  EXPECT_EQ(Any(), Any(nullptr));
}

TEST(Any, CopiesLargeValuesSafely) {
  Matrix identity{};
  identity.cells[0] = identity.cells[5] = identity.cells[10] = identity.cells[15] = 1;
  Any a = identity;
  Any b = a;
  Any c = Vector3{1, 2, 3};
  c = b;  // a small value replaced by a heap one
  // Overwriting the source after the copy shows that neither `a` nor `c` depends on what `b`
  // holds.
  b = Any(Vector3{0, 0, 0});
  EXPECT_EQ(c.AsValue<Matrix>(), identity);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b.AsValue<Vector3>(), (Vector3{0, 0, 0}));
}

TEST(Any, CarriesDeclaredValuesOfEveryShape) {
  // A hundred characters outgrow the usual in-place buffer of std::string, so the copy must
  // duplicate the text through Label's copy constructor to outlive the reassignment of `label`.
  Any label = Label{std::string(100, 'x')};
  Any copy = label;
  label = Any(Label{"short"});
  EXPECT_EQ(copy.AsValue<Label>().text, std::string(100, 'x'));
  EXPECT_EQ(label.As<Label>().text, "short");
  EXPECT_EQ(label, Any(Label{"short"}));
  // Both calls reach the same stored Label, not a copy of it.
  EXPECT_EQ(copy.ValueOrNull()->Address(), &copy.AsValue<Label>());
  EXPECT_EQ(Any(5).ValueOrNull(), nullptr);

  Any handle = Handle{3};
  EXPECT_EQ(handle.As<Handle>().id, 3);
  EXPECT_NE(handle, handle);  // a type without == is never equal, not compared by its bytes
  ExpectMismatch(
      handle, [](const Any& value) { return value.As<Label>(); },
      "wanted Orrin.(anonymous namespace).Label, got Orrin.(anonymous namespace).Handle");
}

}  // namespace
}  // namespace Orrin
