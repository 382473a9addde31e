/*
 * Checks composite formatting, where numbered items in braces are filled from arguments, and the
 * conversion of single values to text. Both accept the same format strings: a standard letter with
 * an optional precision, or a digit pattern. Types join in through a TextFormatter specialization,
 * names supplied by EnumNames, or a ToString member. Number output is compared character by
 * character, mostly through tables of format, value and expected text.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/any.h"
#include "core/errors.h"

namespace Orrin {

enum class Color { Red, Green, Blue };
enum class Unnamed { One = 1 };

// Specialized before the first use with Color; a specialization declared after the template was
// instantiated for that type would be ill-formed.
template <>
struct EnumNames<Color> {
  static std::string_view Of(Color color) {
    switch (color) {
      case Color::Red: return "Red";
      case Color::Green: return "Green";
      // An empty view means the value has no name, and the formatter prints its number instead.
      default: return {};
    }
  }
};

struct Point {
  int x, y;
};

template <>
struct TextFormatter<Point> {
  static void Append(std::string& out, const Point& point, std::string_view format) {
    out += Format("({0}, {1})", point.x, point.y);
  }
};

namespace {

// Has no specialization of its own, so its text can come just from the ToString member.
struct Named {
  std::string ToString() const { return "named"; }
};

TEST(Format, FillsItemsWithAlignmentAndEscapes) {
  EXPECT_EQ(Format("{0} of {1}", 3, 10), "3 of 10");
  EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
  // 42 is padded to five characters, on the left for 5 and on the right for -5. A width of 2 is
  // already filled, and a width never cuts text.
  EXPECT_EQ(Format("[{0,5}|{0,-5}|{0,2}]", 42), "[   42|42   |42]");
  // The character takes three bytes in UTF-8 but one UTF-16 unit, so a width of 3 adds two spaces.
  EXPECT_EQ(Format("[{0,3}]", "\u4e2d"), "[  \u4e2d]");  // padding counts UTF-16 units
  EXPECT_EQ(Format("{{0}} }}{{"), "{0} }{");
  EXPECT_EQ(Format("{0, -4 :D2}|", 7), "07  |");
  EXPECT_EQ(Format("no items"), "no items");
}

TEST(Format, RejectsMalformedFormats) {
  // One argument is passed, so {1} is well formed but points past the end. The last entry has an
  // index too large for a 32-bit integer and must fail without wrapping.
  for (const char* bad :
       {"{", "}", "{0", "{x}", "{0,}", "{0:F2", "{1}", "a } b", "{0,-}", "{-1}", "{0:{}}", "{99999999999}"}) {
    EXPECT_THROW(Format(bad, 1), FormatError) << bad;
  }
  // D and X apply to integers and R to floats, so a known letter on the wrong kind of number is
  // also an error.
  EXPECT_THROW(Format("{0:D}", 1.5), FormatError);
  EXPECT_THROW(Format("{0:X}", 1.5), FormatError);
  EXPECT_THROW(Format("{0:R}", 1), FormatError);
  EXPECT_THROW(Format("{0:Q}", 1), FormatError);
}

TEST(Format, PrintsValuesOfEveryKind) {
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(false), "False");
  EXPECT_EQ(ToText(Color::Green), "Green");
  EXPECT_EQ(ToText(Color::Blue), "2");  // a value without a name
  EXPECT_EQ(ToText(Unnamed::One), "1");
  // D asks for the number even though this value has a name.
  EXPECT_EQ(ToText(Color::Green, "D"), "1");
  EXPECT_EQ(ToText(nullptr), "");
  EXPECT_EQ(ToText(std::optional<std::string>()), "");
  EXPECT_EQ(ToText(std::optional<int>(5)), "5");
  EXPECT_EQ(ToText(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(ToText('x'), "x");
  EXPECT_EQ(ToText(Point{1, -2}), "(1, -2)");
  EXPECT_EQ(ToText(Named{}), "named");
  EXPECT_EQ(ToText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(ToText(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
}

TEST(Format, PrintsScriptValues) {
  const std::vector<Any> args{Any(), Any(true), Any(int64_t{-7}), Any(0.5), Any(std::string("text")), Any(Bytes{1})};
  std::vector<FormatArg> list;
  for (const Any& arg : args) list.push_back(MakeFormatArg(arg));
  // Null prints as nothing, the precision of D3 counts digits without the sign, and a byte buffer
  // prints its type name instead of its contents.
  EXPECT_EQ(FormatArgs("[{0}|{1}|{2:D3}|{3:F1}|{4,5}|{5}]", list), "[|True|-007|0.5| text|Orrin.Bytes]");
  EXPECT_EQ(Format("{0}", Any(2.0)), "2");
}

TEST(Format, PrintsIntegersInStandardFormats) {
  struct Case {
    const char* format;
    int value;
    const char* expected;
  };
  const Case cases[] = {
      {"D3", 7, "007"},
      {"D3", -7, "-007"},
      {"D", 12345, "12345"},
      {"X", 255, "FF"},
      {"x4", 255, "00ff"},
      {"X", -1, "FFFFFFFF"},
      {"F2", 5, "5.00"},
      {"F0", -5, "-5"},
      {"N0", 1234567, "1,234,567"},
      {"N1", -1234, "-1,234.0"},
      {"E2", 12345, "1.23E+004"},
      {"e0", 0, "0e+000"},
      {"G2", 12345, "1.2E+04"},
      {"G", 12, "12"},
      {"P0", 1, "100 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.value, c.format), c.expected) << c.format << " " << c.value;
  // The hex digits follow the width of the argument's own type, so -1 must not be widened to int
  // before it is printed.
  EXPECT_EQ(ToText(int8_t{-1}, "X"), "FF");
  EXPECT_EQ(ToText(int64_t{-1}, "X"), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(ToText(uint16_t{0xBEEF}, "X"), "BEEF");
}

TEST(Format, PrintsFloatsAsTheShortestRoundTrip) {
  EXPECT_EQ(ToText(0.1f), "0.1");
  EXPECT_EQ(ToText(0.1), "0.1");
  EXPECT_EQ(ToText(1.0f / 3.0f), "0.33333334");
  EXPECT_EQ(ToText(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(ToText(2.0), "2");
  EXPECT_EQ(ToText(-1.5), "-1.5");
  EXPECT_EQ(ToText(0.0001), "0.0001");
  EXPECT_EQ(ToText(0.00001), "1E-05");
  // A double changes to exponent form at 1E+15, a float already at 1E+07, as the cases below show.
  EXPECT_EQ(ToText(1e14), "100000000000000");
  EXPECT_EQ(ToText(1e15), "1E+15");
  EXPECT_EQ(ToText(1234567.0f), "1234567");
  EXPECT_EQ(ToText(1e7f), "1E+07");
  EXPECT_EQ(ToText(1.5e300), "1.5E+300");
  // Negative zero loses its sign, just as -0.0001 does in the next test when F3 rounds it to zero.
  EXPECT_EQ(ToText(-0.0), "0");
  EXPECT_EQ(ToText(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(ToText(-std::numeric_limits<float>::infinity()), "-Infinity");
  EXPECT_EQ(ToText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(ToText(std::numeric_limits<double>::denorm_min()), "5E-324");
}

TEST(Format, RoundsFloatsFromTheExactValueWithTiesAwayFromZero) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  // Rounding looks at the value as stored. 0.125 is exact in binary, so F2 meets a true tie and
  // gives 0.13; 0.05 is stored slightly above its decimal form, so F1 gives 0.1.
  const Case cases[] = {
      {"F2", 3.14159, "3.14"},
      {"F2", 0.125, "0.13"},
      {"F2", -0.125, "-0.13"},
      {"F0", 2.5, "3"},
      {"F2", 1.005, "1.00"},  // 1.005 is just below 1.005 in binary
      {"F1", 0.05, "0.1"},
      {"F3", -0.0001, "0.000"},
      {"F", 1.0, "1.00"},
      {"N2", 1234567.891, "1,234,567.89"},
      {"E3", 123456.0, "1.235E+005"},
      {"E2", 0.000125, "1.25E-004"},
      {"E1", 0.125, "1.3E-001"},
      {"G3", 2.34567e-7, "2.35E-07"},
      {"G3", 1234.5, "1.23E+03"},
      {"G4", 1234.5, "1235"},
      {"G2", 0.5, "0.5"},
      {"P1", 0.1234, "12.3 %"},
      {"P0", 0.125, "13 %"},
      {"R", 0.1, "0.1"},
      {"F2", 1e20, "100000000000000000000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.value, c.format), c.expected) << c.format << " " << c.value;
  EXPECT_EQ(ToText(0.1f, "F9"), "0.100000001");  // a float's own exact value
  // The stored value is slightly below 9.995, so this is no tie and rounds down.
  EXPECT_EQ(ToText(9.995, "F2"), "9.99");
  // The carry adds a digit in front: 9.5 becomes 10.
  EXPECT_EQ(ToText(9.5, "F0"), "10");
}

TEST(Format, FollowsDigitPatterns) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  // Digits fill the places from the right around literal characters, so 125 in 00:00 becomes
  // 01:25. A zero prints a digit even when there is none to show, a # does not, and surplus whole
  // digits are kept: 000 with 12345 stays 12345.
  const Case cases[] = {
      {"00", 5, "05"},
      {"00:00", 125, "01:25"},
      {"0.0", 2.25, "2.3"},
      {"#.##", 5, "5"},
      {"#.##", 0.5, ".5"},
      {"#,##0.00", 1234567.5, "1,234,567.50"},
      {"0.#", -0.04, "0"},
      {"0%", 0.25, "25%"},
      {"'n='0", 3, "n=3"},
      {"\\#0", 4, "#4"},
      {"#", 0, ""},
      {"000", 12345, "12345"},
      {"0.00x", 1.5, "1.50x"},
      {".00", 12.345, "12.35"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.value, c.format), c.expected) << c.format << " " << c.value;
  EXPECT_EQ(ToText(42, "0000"), "0042");
  // The second point is ignored, but the zero after it still counts as a decimal place.
  EXPECT_EQ(ToText(1.5, "0.0.0"), "1.50");
  // Sections for positive, negative and zero numbers.
  struct Section {
    const char* format;
    double value;
    const char* expected;
  };
  // Sections are chosen after rounding: -0.01 under 0.0 rounds to zero and takes the third. An
  // empty second section falls back to the first with a minus sign, so -5 gives -5.0, while a
  // filled one supplies its own sign, as in (5).
  const Section sections[] = {
      {"+0;-0;0", 5, "+5"},         {"+0;-0;0", -3, "-3"},     {"+0;-0;0", 0, "0"},        {"0;(0)", -5, "(5)"},
      {"0.0;;zero", -0.01, "zero"}, {"0.0;;zero", -5, "-5.0"}, {"#;-#;zero", 0.4, "zero"}, {"'a;b'0", 1, "a;b1"},
  };
  for (const Section& c : sections) EXPECT_EQ(ToText(c.value, c.format), c.expected) << c.format << " " << c.value;
  // With a single section the minus is added in front, and two digits need no group separator.
  EXPECT_EQ(ToText(-42, "#,##0"), "-42");
}

}  // namespace
}  // namespace Orrin
