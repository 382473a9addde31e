#pragma once
// Patterns: Perl-style regular expressions over UTF-8 texts, in Unicode mode (`\d`, `\w` and case folding know
// Unicode). Indices and lengths count UTF-16 units, as everywhere texts are observable; a malformed text is matched
// as its valid form, with U+FFFD in place of each bad sequence.
//
//   Regex pattern("(?<key>\\w+)=(\\d+)");
//   for (const RegexMatch& match : pattern.Matches("a=1, b=22")) Use(match.Group("key").Value(), match[2].Value());
//   pattern.Replace("x=5", "$2:${key}")   -> "5:x"
//
// A pattern that does not compile raises `ArgumentError` naming it. Matching is bounded in steps, depth and memory,
// so that a hostile pattern or text cannot hang the caller: past the bounds it raises `StateError`.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orrin {

struct RegexCode;
namespace Detail {
struct RegexAccess;
}

enum class RegexOptions : uint32_t {
  None = 0,
  IgnoreCase = 1 << 0,
  Multiline = 1 << 1,  // ^ and $ match at line breaks too
  DotAll = 1 << 2,     // . matches a line break too
  Extended = 1 << 3,   // white space and # comments in the pattern are ignored
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) {
  return static_cast<RegexOptions>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

/// One group of a match: its text and where it was found. A group that took no part has no value.
class RegexGroup {
 public:
  bool Success() const { return success_; }
  explicit operator bool() const { return success_; }
  /// The matched text; empty for a group that did not take part.
  std::string_view Value() const;
  /// Where the text begins, in UTF-16 units from the start of the searched text.
  int Index() const;
  /// Its length in UTF-16 units.
  int Length() const;

 private:
  friend struct Detail::RegexAccess;
  std::shared_ptr<const std::string> subject_;
  size_t begin_ = 0, end_ = 0;
  bool success_ = false;
};

/// One match: group 0 is the whole match, groups 1 and up the captures.
class RegexMatch {
 public:
  bool Success() const { return whole().Success(); }
  explicit operator bool() const { return Success(); }
  std::string_view Value() const { return whole().Value(); }
  int Index() const { return whole().Index(); }
  int Length() const { return whole().Length(); }

  /// Groups, the whole match included.
  size_t GroupCount() const { return groups_.size(); }
  /// The group numbered `index`; `RangeError` when the pattern has no such group.
  const RegexGroup& operator[](size_t index) const;
  /// The group named `name`; `RangeError` when the pattern has no such group.
  const RegexGroup& Group(std::string_view name) const;

 private:
  friend struct Detail::RegexAccess;
  const RegexGroup& whole() const;

  std::vector<RegexGroup> groups_;
  std::shared_ptr<const RegexCode> code_;
};

class Regex {
 public:
  explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None);

  const std::string& Pattern() const;

  /// True when the pattern matches somewhere in `text`.
  bool IsMatch(std::string_view text) const;
  /// The first match at or after UTF-16 index `start`, or one that reports no `Success()`.
  RegexMatch Match(std::string_view text, int start = 0) const;
  /// Every match, left to right, none overlapping. An empty match is followed by a search one character on.
  std::vector<RegexMatch> Matches(std::string_view text) const;

  /// `text` with matches replaced (all of them, or the first `count` when it is not negative). In `replacement`,
  /// `$1` and `${1}` stand for a group, `${name}` for a named one, `$&` and `$0` for the match, `` $` `` and `$'`
  /// for the text before and after it, and `$$` for a dollar sign; any other `$` stays as it is.
  std::string Replace(std::string_view text, std::string_view replacement, int count = -1) const;
  /// The parts of `text` between matches; the text of capturing groups that took part goes between them.
  std::vector<std::string> Split(std::string_view text) const;

 private:
  std::shared_ptr<const RegexCode> code_;
};

}  // namespace Orrin
