/*
 * Checks the conversion of text to integers and floating-point numbers of a given width. The
 * strict grammar ignores blanks at the ends but needs the rest of the text to be one number.
 * TryParse reports failure as an empty result, and Parse throws an error that quotes the text.
 * Integers beyond their width are refused, whereas floats overflow to infinity and underflow to
 * zero.
 */
#include "core/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.h"

namespace Orrin {
namespace {

TEST(Number, ParsesDecimalIntegersWithinEachWidth) {
  EXPECT_EQ(Parse<int32_t>(" 7"), 7);
  EXPECT_EQ(Parse<int32_t>("\t-12 \n"), -12);
  EXPECT_EQ(Parse<int32_t>("+5"), 5);
  EXPECT_EQ(Parse<int32_t>("007"), 7);
  EXPECT_EQ(Parse<int32_t>("-2147483648"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(Parse<int64_t>("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Parse<uint8_t>("255"), 255);
  EXPECT_EQ(Parse<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
  // The last entry is a digit one from the Arabic script: only ASCII digits count.
  for (const char* bad : {"", " ", "12x", "1.0", "1 2", "+-1", "--1", "+", "-", "1e3", "0x10", "١"}) {
    EXPECT_FALSE(TryParse<int32_t>(bad).has_value()) << bad;
  }
  EXPECT_FALSE(TryParse<int32_t>("2147483648"));
  EXPECT_FALSE(TryParse<int8_t>("-129"));
  EXPECT_FALSE(TryParse<uint8_t>("256"));
  // A negative number is refused for an unsigned type instead of wrapping to 4294967295.
  EXPECT_FALSE(TryParse<uint32_t>("-1"));
  EXPECT_FALSE(TryParse<int64_t>("9223372036854775808"));
  EXPECT_FALSE(TryParse<uint64_t>("18446744073709551616"));
}

TEST(Number, ParsesHexadecimalAsTheWidthsBitPattern) {
  EXPECT_EQ(Parse<int32_t>("ff", NumberBase::Hex), 255);
  // Hex digits fill the bits of the type, so 32 one bits read as -1, while decimal text above the
  // signed maximum fails.
  EXPECT_EQ(Parse<int32_t>(" FFFFFFFF ", NumberBase::Hex), -1);
  EXPECT_EQ(Parse<int8_t>("80", NumberBase::Hex), -128);
  EXPECT_EQ(Parse<uint8_t>("FF", NumberBase::Hex), 255);
  EXPECT_EQ(Parse<int64_t>("8000000000000000", NumberBase::Hex), std::numeric_limits<int64_t>::min());
  // This needs nine bits, one more than the type has.
  EXPECT_FALSE(TryParse<int8_t>("100", NumberBase::Hex));
  EXPECT_FALSE(TryParse<int32_t>("0x10", NumberBase::Hex));
  // The digits already spell out the sign bit, so a separate minus is not accepted.
  EXPECT_FALSE(TryParse<int32_t>("-1", NumberBase::Hex));
  EXPECT_FALSE(TryParse<int32_t>("g", NumberBase::Hex));
}

TEST(Number, ParsesFloatsToTheNearestValueOfTheirWidth) {
  EXPECT_EQ(Parse<double>(" 0.1 "), 0.1);
  EXPECT_EQ(Parse<float>("0.1"), 0.1f);
  EXPECT_EQ(Parse<double>("+1.5e3"), 1500.0);
  EXPECT_EQ(Parse<double>("-.5"), -0.5);
  EXPECT_EQ(Parse<double>("5."), 5.0);
  EXPECT_EQ(Parse<double>("7"), 7.0);
  // The float nearest to this decimal is not the float nearest to the double nearest to it.
  EXPECT_EQ(Parse<float>("1.00000005960464477539062500001"), 1.00000012f);
  EXPECT_EQ(Parse<double>("Infinity"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Parse<double>("-inf"), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Parse<double>("NaN")));
  EXPECT_EQ(Parse<double>("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Parse<float>("-1e39"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Parse<double>("1e-400"), 0.0);
  // Negative zero equals zero in a comparison, so only the sign bit shows that the minus survived
  // the underflow.
  EXPECT_TRUE(std::signbit(Parse<double>("-1e-400")));
  EXPECT_EQ(Parse<float>("1e-46"), 0.0f);
  // The smallest float is about 1.4e-45. This value is more than half of it and rounds up, while
  // 1e-46 is less than half and rounds to zero.
  EXPECT_EQ(Parse<float>("1e-45"), std::numeric_limits<float>::denorm_min());
  // A lone point or an exponent without digits is not a number, and neither hex floats nor the C
  // suffix f is accepted.
  for (const char* bad : {"", ".", "e5", "1e", "1,5", "0x1p3", "1.5f", "++1", "+-1", "1 .5"}) {
    EXPECT_FALSE(TryParse<double>(bad).has_value()) << bad;
  }
}

TEST(Number, ParseRaisesAFormatErrorNamingTheText) {
  try {
    Parse<int16_t>("40000");
    FAIL();
  } catch (const FormatError& error) {
    // The largest 16-bit value is 32767; the message names the width, so it depends on the type
    // asked for.
    EXPECT_STREQ(error.what(), "\"40000\" is not a 16-bit integer");
  }
  EXPECT_THROW(Parse<double>("abc"), FormatError);
}

}  // namespace
}  // namespace Orrin
