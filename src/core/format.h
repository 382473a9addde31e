#pragma once
// The formatter of every text that scripts and the client show or store: composite formatting, free of any locale.
//
//   Format("{0} of {1}", 3, 10)        -> "3 of 10"
//   Format("{0:F2}|{1,5}|{1,-5}|", 0.125, 42) -> "0.13|   42|42   |"
//   Format("{0:D3} {0:X} {{0}}", 10)   -> "010 A {0}"
//
// A format item is `{index[,alignment][:format]}`; `{{` and `}}` stand for braces. The alignment pads with spaces to
// that many UTF-16 units, on the left when positive and on the right when negative. The format is one of
//   D[n]  integer digits, at least n of them          X[n] / x[n]  hexadecimal (a negative value in its type's width)
//   F[n]  fixed point, n decimals (2)                 N[n]  fixed point with "," between thousands (2)
//   E[n]  scientific, "1.234500E+003" (6)             P[n]  times 100 with " %" (2)
//   G[n]  n significant digits, or the shortest text  R     the shortest text that reads back the same value
// or a pattern of `0` (a digit), `#` (a digit if significant), `.`, `,` (thousands), `%` and literal characters, as
// in "00:00" or "#,##0.0"; text in quotes and a character after `\` are literal; up to three sections split by `;`
// serve positive numbers, negative ones (shown without their sign) and zero, as in "+0;-0;0". Rounding goes to the
// nearest, ties away from zero, from the exact value. A value that rounds to zero prints without a sign.
//
// Booleans print "True" and "False", an absent value (nullptr, an empty optional, a null C string) as nothing,
// enumerators their names (see `EnumNames`; D and X give the number), floating-point numbers the shortest text that
// reads back as the same float or double ("0.1" for 0.1f), in scientific form from 1E+15 (1E+07 for a float) and below
// 1E-04. Infinities and NaN print "Infinity", "-Infinity" and "NaN". Anything else prints through `TextFormatter<T>` or
// its `ToString()`. A malformed format, a missing argument or a format that does not fit the value raises
// `FormatError`.

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orrin {

/// Names of an enumeration's values. The reflection layer specialises it for reflected enumerations; a value without
/// a name, and an enumeration nobody named, prints as its number.
template <class E>
struct EnumNames {
  static std::string_view Of(E) { return {}; }
};

/// Customisation point for a type of one's own: specialise with
/// `static void Append(std::string& out, const T& value, std::string_view format)`.
template <class T>
struct TextFormatter;

/// One argument of a format, made from a value by `MakeFormatArg`; it refers to the value and lives no longer.
class FormatArg {
 public:
  enum class Kind { Null, Bool, Signed, Unsigned, Float, Double, Text, Enum, Custom };
  using Appender = void (*)(std::string& out, const void* value, std::string_view format);

  FormatArg() = default;
  static FormatArg Bool(bool value);
  /// An integer of `bits` width (8 to 64), which `X` shows a negative value in.
  static FormatArg Signed(int64_t value, int bits = 64);
  static FormatArg Unsigned(uint64_t value);
  static FormatArg Float(float value);
  static FormatArg Double(double value);
  static FormatArg Text(std::string_view value);
  /// An enumerator: `name` (empty when it has none) and its number.
  static FormatArg Enum(std::string_view name, int64_t value, int bits);
  static FormatArg Custom(const void* value, Appender append);

  Kind GetKind() const { return kind_; }

  /// Appends the value in `format` (the part after the colon, maybe empty).
  void AppendTo(std::string& out, std::string_view format) const;

 private:
  Kind kind_ = Kind::Null;
  int bits_ = 64;
  union {
    bool boolean;
    int64_t signedValue;
    uint64_t unsignedValue;
    float single;
    double real;
    const void* custom;
  } value_{};
  std::string_view text_;
  Appender append_ = nullptr;
};

class Any;
/// A value from a script: null prints nothing, booleans, integers, floats (doubles) and texts as above, and objects,
/// buffers and value types their class name ("Orrin.Battle.Card").
FormatArg MakeFormatArg(const Any& value);

namespace Detail {
template <class T>
concept HasTextFormatter = requires(std::string& out, const T& value) {
  TextFormatter<T>::Append(out, value, std::string_view());
};
template <class T>
concept HasToString = requires(const T& value) {
  { value.ToString() } -> std::convertible_to<std::string_view>;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace Detail

template <class T>
FormatArg MakeFormatArg(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return FormatArg::Bool(value);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return FormatArg();
  } else if constexpr (std::is_same_v<T, char>) {
    return FormatArg::Text(std::string_view(&value, 1));
  } else if constexpr (std::is_enum_v<T>) {
    using Underlying = std::underlying_type_t<T>;
    return FormatArg::Enum(EnumNames<T>::Of(value), static_cast<int64_t>(static_cast<Underlying>(value)),
                           static_cast<int>(sizeof(Underlying) * 8));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return FormatArg::Signed(value, static_cast<int>(sizeof(T) * 8));
  } else if constexpr (std::is_integral_v<T>) {
    return FormatArg::Unsigned(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return FormatArg::Float(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return FormatArg::Double(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    return value ? FormatArg::Text(value) : FormatArg();
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return FormatArg::Text(std::string_view(value));
  } else if constexpr (Detail::IsOptional<T>::value) {
    return value ? MakeFormatArg(*value) : FormatArg();
  } else if constexpr (Detail::HasTextFormatter<T>) {
    return FormatArg::Custom(&value, [](std::string& out, const void* erased, std::string_view format) {
      TextFormatter<T>::Append(out, *static_cast<const T*>(erased), format);
    });
  } else if constexpr (Detail::HasToString<T>) {
    return FormatArg::Custom(&value, [](std::string& out, const void* erased, std::string_view) {
      out += std::string_view(static_cast<const T*>(erased)->ToString());
    });
  } else {
    static_assert(sizeof(T) == 0, "no text for this type: specialise TextFormatter<T> or give it ToString()");
  }
}

/// Composite formatting over arguments already made; for callers whose arguments come at run time (the bridge).
std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);
/// Appends the result instead of returning it.
void AppendFormatArgs(std::string& out, std::string_view format, std::span<const FormatArg> args);

/// Composite formatting: `format` filled with `args`.
template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{MakeFormatArg(args)...};
  return FormatArgs(format, list);
}

/// One value as `{0}` or `{0:format}` would show it.
template <class T>
std::string ToText(const T& value, std::string_view format = {}) {
  std::string out;
  MakeFormatArg(value).AppendTo(out, format);
  return out;
}

}  // namespace Orrin
