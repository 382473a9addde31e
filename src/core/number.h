#pragma once
// The number parser of the whole system: texts from scripts, files and servers to integers and floating-point
// numbers, free of any locale.
//
// Rules, the same for every width:
// - White space (tab, line feed, vertical tab, form feed, carriage return, space) may surround the number.
// - Decimal integers take an optional sign: "+7", " -12 ". No group separators, no fraction: "1.0" is not an integer.
// - Hexadecimal integers (`NumberBase::Hex`) are digits only, either case, no sign and no "0x"; they give the bit
//   pattern of the width, so "FF" is -1 for an int8_t and 255 for a uint8_t.
// - Floating-point numbers take a sign, digits with an optional point, an optional exponent ("1e-3", ".5", "5."),
//   and "Infinity", "inf" and "NaN" in any case. The result is the nearest float or double to the exact decimal; a
//   number too large for the width is an infinity and one too small a zero, of the same sign.
// - A value outside the integer type's range is rejected.
// `Parse` raises `FormatError` naming the text; `TryParse` returns an empty optional instead.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace Orrin {

enum class NumberBase { Decimal, Hex };

template <class T>
concept Parsable = (std::integral<T> && !std::same_as<T, bool>) || std::same_as<T, float> || std::same_as<T, double>;

namespace Detail {
std::optional<int64_t> ParseSigned(std::string_view text, int64_t min, int64_t max, int bits, NumberBase base);
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max, NumberBase base);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
/// Raises `FormatError`: "`text` is not <what>".
[[noreturn]] void ThrowNotNumber(std::string_view text, std::string_view what);
template <class T>
constexpr std::string_view NumberName() {
  if constexpr (std::same_as<T, float>) return "a float";
  if constexpr (std::same_as<T, double>) return "a double";
  if constexpr (std::is_signed_v<T>) {
    return sizeof(T) == 1   ? "an 8-bit integer"
           : sizeof(T) == 2 ? "a 16-bit integer"
           : sizeof(T) == 4 ? "a 32-bit integer"
                            : "a 64-bit integer";
  }
  return sizeof(T) == 1   ? "an unsigned 8-bit integer"
         : sizeof(T) == 2 ? "an unsigned 16-bit integer"
         : sizeof(T) == 4 ? "an unsigned 32-bit integer"
                          : "an unsigned 64-bit integer";
}
}  // namespace Detail

/// The value of `text` as a `T`, or nothing when it is no such number. `base` applies to integers only.
template <Parsable T>
std::optional<T> TryParse(std::string_view text, NumberBase base = NumberBase::Decimal) {
  if constexpr (std::same_as<T, float>) {
    return Detail::ParseFloat(text);
  } else if constexpr (std::same_as<T, double>) {
    return Detail::ParseDouble(text);
  } else if constexpr (std::is_signed_v<T>) {
    const auto value = Detail::ParseSigned(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                           static_cast<int>(sizeof(T) * 8), base);
    return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
  } else {
    const auto value = Detail::ParseUnsigned(text, std::numeric_limits<T>::max(), base);
    return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
  }
}

/// The value of `text` as a `T`; raises `FormatError` when it is no such number.
template <Parsable T>
T Parse(std::string_view text, NumberBase base = NumberBase::Decimal) {
  if (const std::optional<T> value = TryParse<T>(text, base)) return *value;
  Detail::ThrowNotNumber(text, Detail::NumberName<T>());
}

}  // namespace Orrin
