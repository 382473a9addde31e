#pragma once
// Operations on texts. Texts are UTF-8 `std::string`s; wherever a length or an index is observable (by scripts, in
// stored data, in a peer's protocol) it counts UTF-16 code units, as the scripts' texts do. A character outside the
// Basic Multilingual Plane is therefore two units long, and an index may fall between its two halves: such a half comes
// out as U+FFFD.
//
// Malformed UTF-8 is never read past its end and never passed on: each maximal ill-formed subsequence counts as, and
// becomes, one U+FFFD. Indices and counts are `int`, as in the scripts; a negative or too large one raises
// `RangeError`. Searches and comparisons are ordinal unless their name says otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orrin {

/// The replacement character that stands for malformed input.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// The code point that starts at byte `position`, which then moves past it; U+FFFD for a malformed sequence.
/// `position` must be below `text.size()`.
char32_t DecodeUtf8(std::string_view text, size_t& position);
/// Appends `codePoint` in UTF-8; a surrogate or a value above U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);
/// `text` with each malformed sequence replaced by U+FFFD; a copy when it is already valid.
std::string ToValidUtf8(std::string_view text);

std::u16string ToUtf16(std::string_view utf8);
/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
/// All code points of `text`, malformed sequences as U+FFFD.
std::u32string ToUtf32(std::string_view utf8);

/// The length in UTF-16 units.
int Utf16Length(std::string_view text);

/// The part from UTF-16 index `start` to the end.
std::string Substring(std::string_view text, int start);
/// `count` UTF-16 units from index `start`.
std::string Substring(std::string_view text, int start, int count);
/// `text` with `value` inserted before UTF-16 index `index`.
std::string Insert(std::string_view text, int index, std::string_view value);
/// `text` without the units from `start` to the end.
std::string Remove(std::string_view text, int start);
/// `text` without `count` units from `start`.
std::string Remove(std::string_view text, int start, int count);

/// The UTF-16 index of the first `value` at or after `start`, or -1. An empty `value` is found at `start`.
int IndexOf(std::string_view text, std::string_view value, int start = 0);
/// The UTF-16 index of the last `value`, or -1. An empty `value` is found at the end.
int LastIndexOf(std::string_view text, std::string_view value);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view value);

/// True for the Unicode white-space characters (tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to
/// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool IsWhiteSpace(char32_t codePoint);
/// True when `text` is empty or holds white space only.
bool IsWhiteSpace(std::string_view text);

/// Without white space at either end, or only at the start or the end.
std::string Trim(std::string_view text);
std::string TrimStart(std::string_view text);
std::string TrimEnd(std::string_view text);
/// Without any of the characters of `characters` (a UTF-8 set of code points) at either end, the start or the end.
std::string Trim(std::string_view text, std::string_view characters);
std::string TrimStart(std::string_view text, std::string_view characters);
std::string TrimEnd(std::string_view text, std::string_view characters);

enum class SplitOptions {
  None,
  SkipEmpty,  // leave out empty parts
};

/// The parts of `text` between occurrences of `separator`. An empty separator or text gives `text` whole (no parts
/// for an empty text with `SkipEmpty`).
std::vector<std::string> Split(std::string_view text, std::string_view separator,
                               SplitOptions options = SplitOptions::None);

/// The parts joined with `separator` between them; any range of things that convert to `std::string_view`.
template <class Range>
std::string Join(std::string_view separator, const Range& parts) {
  std::string out;
  bool first = true;
  for (const auto& part : parts) {
    if (!first) out += separator;
    out += std::string_view(part);
    first = false;
  }
  return out;
}

/// Every `oldValue` replaced by `newValue`, left to right, without overlaps. An empty `oldValue` raises
/// `ArgumentError`.
std::string Replace(std::string_view text, std::string_view oldValue, std::string_view newValue);

/// Case mapping that depends on no locale: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, one code point to
/// one code point. Other characters are left as they are.
char32_t ToUpper(char32_t codePoint);
char32_t ToLower(char32_t codePoint);
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

/// Ordinal comparison after mapping both sides to upper case: negative, zero or positive.
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace Orrin
