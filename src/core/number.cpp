/*
 * Turns text into integers and real numbers with std::from_chars, which ignores the locale, and
 * reports unusable text as an empty optional. The parsers trim ASCII white space first, the
 * decimal ones then drop a leading plus, and what remains must be consumed to its last character.
 * Integers outside the wanted range are refused, while real numbers out of range become infinity
 * or zero. ThrowNotNumber is the separate step that raises a FormatError.
 */
#include "core/number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/errors.h"

namespace Orrin::Detail {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

/// Removes a leading '+', which std::from_chars does not take; a second sign after it is left to fail.
std::string_view SkipPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

template <class T>
std::optional<T> FromChars(std::string_view text, int radix) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
  // from_chars stops quietly at the first character it can't use, so the end check is what refuses
  // "12x".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint64_t> ParseHex(std::string_view text, int bits) {
  text = TrimSpaces(text);
  // Hex digits give a bit pattern, so a sign is refused even where the result is signed.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const std::optional<uint64_t> value = FromChars<uint64_t>(text, 16);
  // Shifting by 64 would be undefined, hence the guard. With 8 bits, "1FF" leaves 1 after the
  // shift and is refused.
  if (!value || (bits < 64 && *value >> bits)) return std::nullopt;
  return value;
}

/// True when a decimal text whose value std::from_chars found out of range is too large rather than too small.
bool IsHuge(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long leading = 0;  // decimal exponent of the first significant digit, plus one
  bool seenDigit = false, seenPoint = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      seenPoint = true;
    } else if (text[i] != '0' || seenDigit) {
      seenDigit = true;
      if (!seenPoint) ++leading;
    } else if (seenPoint) {
      --leading;
    }
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    constexpr long long kFarEnough = 1'000'000;
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // The cap keeps a long run of exponent digits from overflowing.
    for (; i < text.size() && IsDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), kFarEnough);
    if (negative) exponent = -exponent;
  }
  // "0.001e400" has leading -2, and -2 + 400 is positive: too large. "123e-400" gives 3 - 400: too
  // small.
  return leading + exponent > 0;
}

template <class T>
std::optional<T> ParseReal(std::string_view text) {
  text = SkipPlus(TrimSpaces(text));
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Checked before the range error, because from_chars sets the end even then: "1e999x" is
  // refused, not read as infinity.
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    const bool negative = text.front() == '-';
    const T magnitude = IsHuge(text) ? std::numeric_limits<T>::infinity() : T(0);
    // Negating keeps the sign of zero too: "-1e-999" gives -0.0.
    return negative ? -magnitude : magnitude;
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int64_t> ParseSigned(std::string_view text, int64_t min, int64_t max, int bits, NumberBase base) {
  if (base == NumberBase::Hex) {
    const std::optional<uint64_t> pattern = ParseHex(text, bits);
    if (!pattern) return std::nullopt;
    // The top bit of the width is the sign.
    if (bits < 64 && (*pattern >> (bits - 1)) & 1) return static_cast<int64_t>(*pattern) - (int64_t{1} << bits);
    // With 8 bits, "7F" stays 127 and "FF" becomes 255 - 256 = -1. At 64 bits the cast alone
    // yields the negative value.
    return static_cast<int64_t>(*pattern);
  }
  text = SkipPlus(TrimSpaces(text));
  const std::optional<int64_t> value = FromChars<int64_t>(text, 10);
  if (!value || *value < min || *value > max) return std::nullopt;
  return value;
}

std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max, NumberBase base) {
  if (base == NumberBase::Hex) {
    // Halves the width until the top bit of `max` falls inside it: 65535 goes from 64 to 32 to 16
    // and stops.
    int bits = 64;
    while (bits > 8 && (max >> (bits - 1)) == 0) bits /= 2;
    return ParseHex(text, bits);
  }
  text = SkipPlus(TrimSpaces(text));
  const std::optional<uint64_t> value = FromChars<uint64_t>(text, 10);
  if (!value || *value > max) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

void ThrowNotNumber(std::string_view text, std::string_view what) {
  constexpr size_t kShownLength = 64;  // a hostile text is not copied whole into the message
  std::string shown(text.substr(0, kShownLength));
  if (text.size() > kShownLength) shown += "...";
  throw FormatError("\"" + shown + "\" is not " + std::string(what));
}

}  // namespace Orrin::Detail
