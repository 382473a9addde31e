/*
 * Runs patterns over short UTF-8 subjects and compares the matches, rewritten text or pieces with
 * exact results. A Regex is built from a pattern and options, then asked through Match, Matches,
 * IsMatch, Replace or Split; a RegexMatch gives its groups by number or name. Positions are UTF-16
 * units although the strings are UTF-8. A bad pattern throws from the constructor, an index or
 * group out of range throws RangeError, and a search that gives up throws StateError.
 */
#include "core/regex.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace Orrin {
namespace {

TEST(Regex, MatchesWithGroupsByIndexAndName) {
  const Regex pattern("(?<key>\\w+)=(\\d+)(x)?");
  const RegexMatch match = pattern.Match("\u4e2d\U0001F600 s\u00e9=42;");
  ASSERT_TRUE(match.Success());
  EXPECT_EQ(match.Value(), "s\u00e9=42");
  EXPECT_EQ(match.Index(), 4);  // UTF-16 units: 中, the two halves of 😀, a space
  EXPECT_EQ(match.Length(), 5);
  EXPECT_EQ(match.Group("key").Value(), "s\u00e9");
  EXPECT_EQ(match[2].Value(), "42");
  // Counting on from the match at 4: s is 4, é is 5, the equals sign is 6, so the digits begin at
  // 7.
  EXPECT_EQ(match[2].Index(), 7);
  EXPECT_FALSE(match[3].Success());
  // The whole match counts as group 0, so three groups in the pattern give 4, and 4 is the first
  // number out of range.
  EXPECT_EQ(match.GroupCount(), 4u);
  EXPECT_THROW(match[4], RangeError);
  EXPECT_THROW(match.Group("nope"), RangeError);
  EXPECT_FALSE(pattern.Match("nothing here").Success());
  EXPECT_TRUE(pattern.IsMatch("a=1"));
  EXPECT_EQ(pattern.Match("a=1 b=2", 1).Value(), "b=2");
  EXPECT_EQ(pattern.Match("a=1 b=2", 2).Value(), "b=2");  // "=1" does not start a match
  EXPECT_THROW(pattern.Match("a=1", 4), RangeError);
}

TEST(Regex, WalksAllMatchesIncludingEmptyOnes) {
  std::vector<std::string> found;
  for (const RegexMatch& match : Regex("a*").Matches("baaac")) found.emplace_back(match.Value());
  // The b at 0 allows only an empty match, the run of a covers 1 to 3, then come an empty match
  // before c at 4 and one at the end, 5. The search has to step forward after an empty match or it
  // would not finish.
  EXPECT_EQ(found, (std::vector<std::string>{"", "aaa", "", ""}));
  EXPECT_EQ(Regex("\\d+").Matches("1 22 333").size(), 3u);
  EXPECT_TRUE(Regex("x").Matches("").empty());
  const auto words = Regex("\\w+").Matches("\u00e9t\u00e9 \u0416\u0416");  // Unicode letters are word characters
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].Value(), "\u0416\u0416");
}

TEST(Regex, ReplacesWithGroupReferences) {
  const Regex pattern("(?<k>\\w+)=(\\d+)");
  EXPECT_EQ(pattern.Replace("a=1, b=22", "$2:${k}"), "1:a, 22:b");
  // A reference to a group that does not exist, or a dollar sign that begins no known form, stays
  // in the output as written instead of vanishing or throwing.
  EXPECT_EQ(pattern.Replace("a=1", "[$&|$0|$$|$9|${zz}|$x|$]"), "[a=1|a=1|$|$9|${zz}|$x|$]");
  EXPECT_EQ(pattern.Replace("<a=1>", "$`$'"), "<<>>");
  EXPECT_EQ(pattern.Replace("a=1 b=2 c=3", "_", 2), "_ _ c=3");
  EXPECT_EQ(Regex("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)").Replace("abcdefghijk", "$11$1"), "ka");
  EXPECT_EQ(Regex("(a)").Replace("a", "$10"), "a0");  // the longest group number that exists
  EXPECT_EQ(Regex("X", RegexOptions::IgnoreCase).Replace("x\u00e9X", "-"), "-\u00e9-");
}

TEST(Regex, SplitsKeepingCapturedSeparators) {
  EXPECT_EQ(Regex(",\\s*").Split("a, b,c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Regex("(-)").Split("1-2"), (std::vector<std::string>{"1", "-", "2"}));
  EXPECT_EQ(Regex(",").Split(""), (std::vector<std::string>{""}));
  EXPECT_EQ(Regex(",").Split(",x,"), (std::vector<std::string>{"", "x", ""}));
}

TEST(Regex, HonoursOptions) {
  EXPECT_TRUE(Regex("^b$", RegexOptions::Multiline).IsMatch("a\nb\nc"));
  EXPECT_FALSE(Regex("^b$").IsMatch("a\nb\nc"));
  EXPECT_TRUE(Regex("a.b", RegexOptions::DotAll).IsMatch("a\nb"));
  EXPECT_FALSE(Regex("a.b").IsMatch("a\nb"));
  EXPECT_TRUE(Regex("\u0416", RegexOptions::IgnoreCase).IsMatch("\u0436"));
  EXPECT_TRUE(Regex("a b # comment", RegexOptions::Extended).IsMatch("ab"));
}

TEST(Regex, MalformedTextIsMatchedAsItsValidForm) {
  // The literal is split because b is a hex digit and would be drawn into the \xFF escape. The bad
  // byte counts as one U+FFFD, a single unit, which puts b at 2.
  const RegexMatch match = Regex("b").Match(
      "a\xFF"
      "b");
  EXPECT_EQ(match.Index(), 2);
  EXPECT_EQ(Regex(".").Matches("\xC3").at(0).Value(), "\uFFFD");
}

TEST(Regex, RejectsBadPatternsAndGivesUpOnHostileOnes) {
  try {
    Regex("(unclosed");
    FAIL();
  } catch (const ArgumentError& error) {
    EXPECT_NE(std::string_view(error.what()).find("(unclosed"), std::string_view::npos) << error.what();
  }
  EXPECT_THROW(Regex("\xFF"), ArgumentError);
  // Exponential backtracking: bounded, so it raises instead of hanging.
  const Regex hostile("^(a+)+$");
  EXPECT_THROW(hostile.IsMatch(std::string(40, 'a') + "!"), StateError);
  EXPECT_TRUE(hostile.IsMatch(std::string(40, 'a')));
}

}  // namespace
}  // namespace Orrin
