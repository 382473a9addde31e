/*
 * Fills numbered placeholders in message patterns and parses decimal integers strictly. The two
 * public parsers share one 64-bit routine and differ only in the range they hand it.
 */
#include "datatables/text_helpers.h"

#include <charconv>
#include <limits>

namespace basetools {

// Works in one pass over the pattern, so a "{0}" inside an argument's own text is not expanded.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string result;
  result.reserve(pattern.size() + 32);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      std::size_t close = pattern.find('}', i + 1);
      unsigned index = 0;
      if (close != std::string_view::npos && close > i + 1) {
        auto [end, error] = std::from_chars(pattern.data() + i + 1, pattern.data() + close, index);
        // The digits must fill the braces and name an existing argument. With two arguments "{1}"
        // is replaced, while "{2}", "{}" and "{x}" are copied as they stand.
        if (error == std::errc() && end == pattern.data() + close && index < arguments.size()) {
          result += arguments.begin()[index];
          i = close;
          continue;
        }
      }
    }
    result += pattern[i];
  }
  return result;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Parses into a 64-bit value first, so that "-0" and a leading "+" behave alike for both widths.
std::int64_t ParseDecimal(std::string_view original, std::int64_t low, std::int64_t high) {
  // Only one sign is removed here, and from_chars accepts none for an unsigned target, so "+-5" is
  // an error.
  std::string_view text = Trimmed(original);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Capping the magnitude at the int64 maximum keeps the negation below from overflowing.
  // "-2147483648" passes with magnitude 2147483648 and then meets the low bound of ParseInt32
  // exactly.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw Orrin::FormatError("not a decimal integer: \"" + std::string(original) + "\"");
  }
  std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < low || value > high) {
    throw Orrin::FormatError("integer out of range: \"" + std::string(original) + "\"");
  }
  return value;
}

}  // namespace

std::int32_t ParseInt32(std::string_view text) {
  return static_cast<std::int32_t>(
      ParseDecimal(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A minus sign is still parsed: "-0" gives 0, and "-1" fails the range check.
std::uint32_t ParseUInt32(std::string_view text) {
  return static_cast<std::uint32_t>(ParseDecimal(text, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace basetools
