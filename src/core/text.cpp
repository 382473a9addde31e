#include "core/text.h"

#include <algorithm>
#include <climits>

#include "core/errors.h"

namespace Orrin {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kSurrogateEnd = 0xE000;
// A character outside the Basic Multilingual Plane: always four bytes of UTF-8, always two UTF-16 units.
constexpr size_t kSupplementaryBytes = 4;

bool IsSurrogate(char32_t c) { return c >= kHighSurrogateFirst && c < kSurrogateEnd; }
bool IsHighSurrogate(char32_t c) { return c >= kHighSurrogateFirst && c < kLowSurrogateFirst; }
bool IsLowSurrogate(char32_t c) { return c >= kLowSurrogateFirst && c < kSurrogateEnd; }
int UnitsOf(char32_t c) { return c >= kFirstSupplementary ? 2 : 1; }

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[noreturn]] void ThrowOutside(long long index, long long length) {
  throw RangeError("index " + std::to_string(index) + " is outside a text of " + std::to_string(length) +
                   " UTF-16 units");
}

/// A UTF-16 index located in a UTF-8 text: the byte offset of the code point at or before it, the UTF-16 index of
/// that code point, and whether the index falls between the two halves of a supplementary character there.
struct Cut {
  size_t byte = 0;
  long long units = 0;
  bool split = false;
};

/// Finds UTF-16 index `index`, walking from `from`; raises `RangeError` when the text is shorter.
Cut Locate(std::string_view text, long long index, Cut from = {}) {
  Cut cut = from;
  while (cut.units < index) {
    if (cut.byte >= text.size()) ThrowOutside(index, cut.units);
    size_t next = cut.byte;
    const int width = UnitsOf(DecodeUtf8(text, next));
    if (cut.units + width > index) {
      cut.split = true;
      return cut;
    }
    cut.byte = next;
    cut.units += width;
  }
  return cut;
}

void AppendValid(std::string& out, std::string_view text) {
  if (IsValidUtf8(text)) {
    out += text;
    return;
  }
  for (size_t position = 0; position < text.size();) AppendUtf8(out, DecodeUtf8(text, position));
}

/// The UTF-16 units [begin, end) of `text` as valid UTF-8; `end` < 0 means to the end. A half of a supplementary
/// character becomes U+FFFD.
std::string Slice(std::string_view text, long long begin, long long end) {
  if (begin < 0) ThrowOutside(begin, Utf16Length(text));
  const Cut first = Locate(text, begin);
  std::string out;
  size_t from = first.byte;
  if (first.split) {
    AppendUtf8(out, kReplacementCharacter);
    from += kSupplementaryBytes;
  }
  size_t to = text.size();
  bool splitEnd = false;
  if (end >= 0) {
    if (end < begin) ThrowOutside(end, Utf16Length(text));
    if (end == begin) return {};
    Cut resume = first;
    if (first.split) resume = {from, first.units + 2, false};
    const Cut last = Locate(text, end, resume);
    to = last.byte;
    splitEnd = last.split;
  }
  if (to > from) AppendValid(out, text.substr(from, to - from));
  if (splitEnd) AppendUtf8(out, kReplacementCharacter);
  return out;
}

/// The UTF-16 index of byte offset `byte`, which lies on a code point boundary.
long long UnitsBefore(std::string_view text, size_t byte) { return Utf16Length(text.substr(0, byte)); }

// Locale-free case pairs. Each entry maps a run of upper-case letters to lower case.
struct OffsetRun {
  char32_t upperFirst, upperLast;
  int32_t toLower;
};
constexpr OffsetRun kOffsetRuns[] = {
    {U'A', U'Z', 0x20},     {0x00C0, 0x00D6, 0x20}, {0x00D8, 0x00DE, 0x20}, {0x0386, 0x0386, 0x26},
    {0x0388, 0x038A, 0x25}, {0x038C, 0x038C, 0x40}, {0x038E, 0x038F, 0x3F}, {0x0391, 0x03A1, 0x20},
    {0x03A3, 0x03AB, 0x20}, {0x0400, 0x040F, 0x50}, {0x0410, 0x042F, 0x20}, {0x04C0, 0x04C0, 0x0F},
};
// Runs where upper and lower case alternate: the upper case letter sits on an even or an odd code point.
struct AlternatingRun {
  char32_t first, last;
  bool upperIsEven;
};
constexpr AlternatingRun kAlternatingRuns[] = {
    {0x0100, 0x012F, true}, {0x0132, 0x0137, true},  {0x0139, 0x0148, false},
    {0x014A, 0x0177, true}, {0x0179, 0x017E, false}, {0x0460, 0x0481, true},
    {0x048A, 0x04BF, true}, {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},
};
// Letters whose case partner maps elsewhere on the way back (dotted and dotless i, final sigma, y with diaeresis).
struct Single {
  char32_t from, to;
};
constexpr Single kLowerSingles[] = {{0x0178, 0x00FF}, {0x0130, U'i'}};
constexpr Single kUpperSingles[] = {{0x00FF, 0x0178}, {0x0131, U'I'}, {0x03C2, 0x03A3}};

}  // namespace

namespace {

/// Decodes one code point; `malformed` tells a replaced sequence from a real U+FFFD.
char32_t Decode(std::string_view text, size_t& position, bool& malformed) {
  malformed = true;
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(position++);
  if (lead < 0x80) {
    malformed = false;
    return lead;
  }
  int more = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte, which rule out overlong forms and surrogates
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (int i = 0; i < more; ++i) {
    // A byte that does not continue the sequence is not consumed: it starts the next one.
    if (position >= text.size() || byte(position) < low || byte(position) > high) return kReplacementCharacter;
    value = (value << 6) | (byte(position++) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  malformed = false;
  return value;
}

}  // namespace

char32_t DecodeUtf8(std::string_view text, size_t& position) {
  bool malformed;
  return Decode(text, position, malformed);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > kMaxCodePoint || IsSurrogate(c)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < kFirstSupplementary) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  for (size_t position = 0; position < text.size();) {
    if (static_cast<unsigned char>(text[position]) < 0x80) {
      ++position;
      continue;
    }
    bool malformed;
    Decode(text, position, malformed);
    if (malformed) return false;
  }
  return true;
}

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendValid(out, text);
  return out;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t position = 0; position < utf8.size();) {
    const char32_t c = DecodeUtf8(utf8, position);
    if (c >= kFirstSupplementary) {
      const char32_t offset = c - kFirstSupplementary;
      out += static_cast<char16_t>(kHighSurrogateFirst + (offset >> 10));
      out += static_cast<char16_t>(kLowSurrogateFirst + (offset & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      AppendUtf8(out, kFirstSupplementary + ((unit - kHighSurrogateFirst) << 10) + (utf16[++i] - kLowSurrogateFirst));
    } else {
      AppendUtf8(out, unit);  // a lone surrogate appends U+FFFD
    }
  }
  return out;
}

std::u32string ToUtf32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t position = 0; position < utf8.size();) out += DecodeUtf8(utf8, position);
  return out;
}

int Utf16Length(std::string_view text) {
  long long units = 0;
  if (IsAscii(text)) {
    units = static_cast<long long>(text.size());
  } else {
    for (size_t position = 0; position < text.size();) units += UnitsOf(DecodeUtf8(text, position));
  }
  if (units > INT_MAX) throw RangeError("a text of " + std::to_string(units) + " UTF-16 units is too long");
  return static_cast<int>(units);
}

std::string Substring(std::string_view text, int start) { return Slice(text, start, -1); }

std::string Substring(std::string_view text, int start, int count) {
  if (count < 0) ThrowOutside(count, Utf16Length(text));
  return Slice(text, start, static_cast<long long>(start) + count);
}

std::string Insert(std::string_view text, int index, std::string_view value) {
  std::string out = Slice(text, 0, index);
  AppendValid(out, value);
  out += Slice(text, index, -1);
  return out;
}

std::string Remove(std::string_view text, int start) { return Slice(text, 0, start); }

std::string Remove(std::string_view text, int start, int count) {
  if (count < 0) ThrowOutside(count, Utf16Length(text));
  std::string out = Slice(text, 0, start);
  out += Slice(text, static_cast<long long>(start) + count, -1);
  return out;
}

int IndexOf(std::string_view text, std::string_view value, int start) {
  if (!IsValidUtf8(text) || !IsValidUtf8(value)) return IndexOf(ToValidUtf8(text), ToValidUtf8(value), start);
  if (start < 0) ThrowOutside(start, Utf16Length(text));
  Cut from = Locate(text, start);
  if (value.empty()) return start;
  if (from.split) from = {from.byte + kSupplementaryBytes, from.units + 2, false};
  // In valid UTF-8 a valid needle can only match at code point boundaries, so a byte search is exact.
  const size_t found = text.find(value, from.byte);
  if (found == std::string_view::npos) return -1;
  return static_cast<int>(from.units + Utf16Length(text.substr(from.byte, found - from.byte)));
}

int LastIndexOf(std::string_view text, std::string_view value) {
  if (!IsValidUtf8(text) || !IsValidUtf8(value)) return LastIndexOf(ToValidUtf8(text), ToValidUtf8(value));
  const size_t found = text.rfind(value);
  if (found == std::string_view::npos) return -1;
  return static_cast<int>(UnitsBefore(text, found));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }
bool Contains(std::string_view text, std::string_view value) { return text.find(value) != std::string_view::npos; }

bool IsWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

bool IsWhiteSpace(std::string_view text) {
  for (size_t position = 0; position < text.size();) {
    if (!IsWhiteSpace(DecodeUtf8(text, position))) return false;
  }
  return true;
}

namespace {

enum class Ends { Start = 1, End = 2, Both = 3 };

template <class Predicate>
std::string TrimWhere(std::string_view text, Ends ends, Predicate trimmed) {
  size_t begin = text.size(), end = 0;
  bool keeping = false;
  for (size_t position = 0; position < text.size();) {
    const size_t at = position;
    if (trimmed(DecodeUtf8(text, position))) continue;
    if (!keeping) begin = at;
    keeping = true;
    end = position;
  }
  if (!keeping) return {};
  if (!(static_cast<int>(ends) & static_cast<int>(Ends::Start))) begin = 0;
  if (!(static_cast<int>(ends) & static_cast<int>(Ends::End))) end = text.size();
  return ToValidUtf8(text.substr(begin, end - begin));
}

std::string TrimSet(std::string_view text, std::string_view characters, Ends ends) {
  const std::u32string set = ToUtf32(characters);
  return TrimWhere(text, ends, [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}

bool IsWhite(char32_t c) { return IsWhiteSpace(c); }

}  // namespace

std::string Trim(std::string_view text) { return TrimWhere(text, Ends::Both, IsWhite); }
std::string TrimStart(std::string_view text) { return TrimWhere(text, Ends::Start, IsWhite); }
std::string TrimEnd(std::string_view text) { return TrimWhere(text, Ends::End, IsWhite); }
std::string Trim(std::string_view text, std::string_view characters) { return TrimSet(text, characters, Ends::Both); }
std::string TrimStart(std::string_view text, std::string_view characters) {
  return TrimSet(text, characters, Ends::Start);
}
std::string TrimEnd(std::string_view text, std::string_view characters) { return TrimSet(text, characters, Ends::End); }

std::vector<std::string> Split(std::string_view text, std::string_view separator, SplitOptions options) {
  if (!IsValidUtf8(text) || !IsValidUtf8(separator)) return Split(ToValidUtf8(text), ToValidUtf8(separator), options);
  std::vector<std::string> parts;
  const auto add = [&](std::string_view part) {
    if (!part.empty() || options != SplitOptions::SkipEmpty) parts.emplace_back(part);
  };
  if (separator.empty()) {
    add(text);
    return parts;
  }
  size_t from = 0;
  for (size_t found; (found = text.find(separator, from)) != std::string_view::npos; from = found + separator.size()) {
    add(text.substr(from, found - from));
  }
  add(text.substr(from));
  return parts;
}

std::string Replace(std::string_view text, std::string_view oldValue, std::string_view newValue) {
  if (oldValue.empty()) throw ArgumentError("Replace needs a value to look for");
  if (!IsValidUtf8(text) || !IsValidUtf8(oldValue)) {
    return Replace(ToValidUtf8(text), ToValidUtf8(oldValue), newValue);
  }
  std::string out;
  size_t from = 0;
  for (size_t found; (found = text.find(oldValue, from)) != std::string_view::npos; from = found + oldValue.size()) {
    out += text.substr(from, found - from);
    AppendValid(out, newValue);
  }
  out += text.substr(from);
  return out;
}

char32_t ToLower(char32_t c) {
  for (const Single& single : kLowerSingles) {
    if (c == single.from) return single.to;
  }
  for (const OffsetRun& run : kOffsetRuns) {
    if (c >= run.upperFirst && c <= run.upperLast) return static_cast<char32_t>(static_cast<int32_t>(c) + run.toLower);
  }
  for (const AlternatingRun& run : kAlternatingRuns) {
    if (c >= run.first && c <= run.last && ((c % 2 == 0) == run.upperIsEven)) return c + 1;
  }
  return c;
}

char32_t ToUpper(char32_t c) {
  for (const Single& single : kUpperSingles) {
    if (c == single.from) return single.to;
  }
  for (const OffsetRun& run : kOffsetRuns) {
    const auto upper = static_cast<char32_t>(static_cast<int32_t>(c) - run.toLower);
    if (upper >= run.upperFirst && upper <= run.upperLast) return upper;
  }
  for (const AlternatingRun& run : kAlternatingRuns) {
    if (c > run.first && c <= run.last && ((c % 2 == 0) != run.upperIsEven)) return c - 1;
  }
  return c;
}

namespace {

template <class Map>
std::string MapCase(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (size_t position = 0; position < text.size();) AppendUtf8(out, map(DecodeUtf8(text, position)));
  return out;
}

}  // namespace

std::string ToUpper(std::string_view text) {
  return MapCase(text, [](char32_t c) { return ToUpper(c); });
}
std::string ToLower(std::string_view text) {
  return MapCase(text, [](char32_t c) { return ToLower(c); });
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = ToUpper(DecodeUtf8(a, i)), y = ToUpper(DecodeUtf8(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return CompareIgnoreCase(a, b) == 0; }

}  // namespace Orrin
