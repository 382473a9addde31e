/*
 * Pins down the free text functions, which take and return UTF-8 but count positions in UTF-16
 * units. Most cases share kMixed, whose characters begin at units 0, 1, 2, 3 and 5, so a function
 * that counted bytes or code points would give a different number. Malformed input is replaced by
 * U+FFFD rather than refused, whereas an index outside the text throws RangeError.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace Orrin {
namespace {

// "a", "é" (2 bytes), "中" (3 bytes), "😀" (4 bytes, two UTF-16 units), "b"
const std::string kMixed = "a\u00e9\u4e2d\U0001F600b";

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
  EXPECT_EQ(ToUtf16(kMixed), u"a\u00e9\u4e2d\U0001F600b");
  EXPECT_EQ(ToUtf8(u"a\u00e9\u4e2d\U0001F600b"), kMixed);
  // One unit each for a, é, 中 and b, and two for 😀, make 6; the same text has 11 bytes.
  EXPECT_EQ(Utf16Length(kMixed), 6);
  EXPECT_EQ(Utf16Length(""), 0);
  // Unpaired surrogates cannot be said in UTF-8.
  EXPECT_EQ(ToUtf8(std::u16string(u"x") + char16_t(0xD800)), "x\uFFFD");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"y"), "\uFFFDy");
}

TEST(Text, ReplacesEachMalformedSequenceOnce) {
  struct Case {
    std::string input, expected;
  };
  // A sequence that starts well but is cut short gives one U+FFFD in total, as E4 B8 does. Where
  // the second byte already rules the sequence out, as in ED A0 80, each byte gets its own.
  const Case cases[] = {
      {"\x80", "\uFFFD"},    // a lone continuation byte
      {"a\xC3", "a\uFFFD"},  // cut short at the end: nothing is read past it
      {"\xE4\xB8"
       "A",
       "\uFFFDA"},                                       // cut short before an ASCII byte, which survives
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98", "\uFFFD"},                        // three of four bytes
      {"\xEF\xBF\xBD", "\uFFFD"},                        // a real U+FFFD is valid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToValidUtf8(c.input), c.expected) << c.input;
    EXPECT_EQ(ToUtf8(ToUtf16(c.input)), c.expected);
    // Valid text is exactly the text that needs no replacement, so the two columns are equal only
    // in the last row.
    EXPECT_EQ(IsValidUtf8(c.input), c.input == c.expected);
  }
  EXPECT_FALSE(
      IsValidUtf8("\xF0\x9F\x98"
                  "A"));
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98"), 1);
}

TEST(Text, IndexesCountUtf16Units) {
  EXPECT_EQ(Substring(kMixed, 1, 2), "\u00e9\u4e2d");
  EXPECT_EQ(Substring(kMixed, 3, 2), "\U0001F600");
  EXPECT_EQ(Substring(kMixed, 5), "b");
  // A start equal to the length, 6, is allowed and leaves nothing; 7 is the first start that
  // throws.
  EXPECT_EQ(Substring(kMixed, 6), "");
  EXPECT_EQ(IndexOf(kMixed, "b"), 5);
  EXPECT_EQ(IndexOf(kMixed, "\U0001F600"), 3);
  EXPECT_EQ(IndexOf(kMixed, "a", 1), -1);
  EXPECT_EQ(IndexOf(kMixed, "", 4), 4);
  EXPECT_EQ(IndexOf("abcabc", "bc", 2), 4);
  EXPECT_EQ(LastIndexOf("abcabc", "bc"), 4);
  EXPECT_EQ(LastIndexOf(kMixed, "z"), -1);
  EXPECT_EQ(Insert(kMixed, 5, "!"), "a\u00e9\u4e2d\U0001F600!b");
  EXPECT_EQ(Remove(kMixed, 1, 4), "ab");
  EXPECT_EQ(Remove(kMixed, 2), "a\u00e9");
}

TEST(Text, CuttingASurrogatePairLeavesReplacementHalves) {
  // Unit 4 is the second half of 😀. Half a pair has no UTF-8 form, so it comes out as U+FFFD, and
  // the count of 2 still reaches b.
  EXPECT_EQ(Substring(kMixed, 4, 2), "\uFFFDb");
  EXPECT_EQ(Substring(kMixed, 3, 1), "\uFFFD");
  // Inserting between the halves parts them for good, so each one turns into its own U+FFFD.
  EXPECT_EQ(Insert(kMixed, 4, "|"), "a\u00e9\u4e2d\uFFFD|\uFFFDb");
  EXPECT_EQ(IndexOf(kMixed, "b", 4), 5);
}

TEST(Text, RejectsIndicesOutsideTheText) {
  EXPECT_THROW(Substring(kMixed, 7), RangeError);
  EXPECT_THROW(Substring(kMixed, -1), RangeError);
  EXPECT_THROW(Substring(kMixed, 2, 5), RangeError);
  EXPECT_THROW(Substring(kMixed, 2, -1), RangeError);
  EXPECT_THROW(Insert("abc", 4, "x"), RangeError);
  EXPECT_THROW(Remove("abc", 1, 3), RangeError);
  EXPECT_THROW(IndexOf("abc", "a", 4), RangeError);
  EXPECT_THROW(Substring("abc", 2, 0x7FFFFFFF), RangeError);  // start + count must not wrap
}

TEST(Text, TrimsSplitsJoinsAndReplaces) {
  EXPECT_EQ(Trim(" \t\u3000x y\u00a0\n"), "x y");
  EXPECT_EQ(TrimStart("  x  "), "x  ");
  EXPECT_EQ(TrimEnd("  x  "), "  x");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(TrimEnd(" \t "), "");
  // The second argument is a set of characters, not a prefix: the dashes and 中 are removed in
  // whatever order they occur. 中 must be compared as a whole character, not as three separate
  // bytes.
  EXPECT_EQ(Trim("--\u4e2dx\u4e2d-", "-\u4e2d"), "x");
  EXPECT_TRUE(IsWhiteSpace(""));
  EXPECT_TRUE(IsWhiteSpace(" \u2003 "));
  EXPECT_FALSE(IsWhiteSpace(" . "));

  EXPECT_EQ(Split("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(Split("a,,b,", ",", SplitOptions::SkipEmpty), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Split("a<>b", "<>"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Split("", ","), (std::vector<std::string>{""}));
  EXPECT_TRUE(Split("", ",", SplitOptions::SkipEmpty).empty());
  EXPECT_EQ(Join(", ", std::vector<std::string>{"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(Join(", ", std::vector<std::string>{}), "");

  // The search runs from the left and goes on behind each hit: the first two a become b, and the
  // third is left over.
  EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
  EXPECT_EQ(Replace("x.y.z", ".", ""), "xyz");
  EXPECT_THROW(Replace("x", "", "y"), ArgumentError);
  EXPECT_TRUE(StartsWith("prefix", "pre") && EndsWith("prefix", "fix") && Contains("prefix", "efi"));
  EXPECT_FALSE(EndsWith("xyz", "XYZ"));
}

TEST(Text, MapsCaseWithoutALocale) {
  // Case changes one character for one character, so ß stays as it is instead of growing to SS,
  // and İ becomes a plain i. Both ς and σ belong to Σ, but lowering Σ is not tried here.
  EXPECT_EQ(ToUpper("straße àÿ ĳ ǆ ως мир"), "STRAßE ÀŸ Ĳ ǆ ΩΣ МИР");
  EXPECT_EQ(ToLower("ÀŸ İ Ĳ ΩΆ МИРЁ Ӂ"), "àÿ i ĳ ωά мирё ӂ");
  EXPECT_EQ(ToUpper("ı"), "I");
  EXPECT_EQ(CompareIgnoreCase("Hello", "hELLO"), 0);
  EXPECT_LT(CompareIgnoreCase("apple", "Banana"), 0);
  EXPECT_GT(CompareIgnoreCase("abc", "AB"), 0);
  EXPECT_TRUE(EqualsIgnoreCase("Привет", "пРИВЕТ"));
  EXPECT_FALSE(EqualsIgnoreCase("a", "b"));
}

}  // namespace
}  // namespace Orrin
