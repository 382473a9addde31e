/*
 * Expands format texts such as "{0,8:F2}" and lays out numbers under standard formats or digit
 * patterns. AppendFormatArgs copies the literal text and hands each item to FormatArg::AppendTo,
 * which picks the writer for the argument's kind. Most number formats pass through Decimal, a list
 * of digits with a movable point. Values must be rounded there first, because AppendFixed and
 * AppendScientific only cut off or pad with zeros. Output is appended as the scan goes, so when a
 * bad item throws, the text before it is already in `out`.
 */
#include "core/format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/any.h"
#include "core/errors.h"
#include "core/text.h"

namespace Orrin {

namespace {

// Past these a format item is hostile rather than useful; they also keep every buffer below small.
constexpr int kMaxArgumentIndex = 1'000'000;
constexpr int kMaxAlignment = 1'000'000;
constexpr int kMaxPrecision = 99;
// Precision that decides between fixed and scientific shortest texts, per width.
constexpr int kDoubleLayoutPrecision = 15;
constexpr int kFloatLayoutPrecision = 7;
// Scientific form begins below this decimal exponent.
constexpr int kSmallestFixedExponent = -4;
// Used by F, N and P when the format gives no precision.
constexpr int kDefaultFixedDecimals = 2;
// Used by E when the format gives no precision.
constexpr int kDefaultScientificDecimals = 6;
constexpr int kGroupSize = 3;

// Quotes the whole format text, so that the message shows where the bad item stands.
[[noreturn]] void ThrowFormat(std::string_view why, std::string_view format) {
  throw FormatError(std::string(why) + " in format \"" + std::string(format) + "\"");
}

/// A decimal number: value = 0.digits × 10^point, the sign apart. Zero has no digits.
struct Decimal {
  // May stay set on a number that was rounded to zero; AppendSign leaves out the minus then.
  bool negative = false;
  // After Normalise it neither begins nor ends with '0'. 12.5 is "125" with point 2, and 0.05 is
  // "5" with point -1.
  std::string digits;
  // Exceeds the number of digits when zeros follow them: 1200 is "12" with point 4.
  int point = 0;

  bool IsZero() const { return digits.empty(); }
  // Dropping a leading zero moves the point with it, while trailing zeros go without a change:
  // "00120" with point 5 becomes "12" with point 3, still 120.
  void Normalise() {
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
      digits.clear();
      point = 0;
      return;
    }
    digits.erase(0, first);
    point -= static_cast<int>(first);
    digits.erase(digits.find_last_not_of('0') + 1);
  }
  /// The digit at `index` after the decimal point (negative: before it), 0 where there is none.
  char DigitAt(int position) const {
    // The position counts from the first stored digit, so a caller that wants a decimal adds
    // `point` first. Places outside the digits read as '0', which gives the layout functions their
    // padding.
    return position >= 0 && position < static_cast<int>(digits.size()) ? digits[position] : '0';
  }
  /// Rounds, ties away from zero, to keep `count` digits; the digits must be exact past that place.
  void RoundToDigits(int count) {
    // The first digit lies more than one place below the last one kept, so the value is under half
    // a unit: 0.004 to one decimal gives a count of -1 and becomes zero.
    if (count < 0) {
      digits.clear();
      Normalise();
      return;
    }
    // Nothing to drop. This also covers zero, which has no digit to look at below.
    if (count >= static_cast<int>(digits.size())) return;
    // Only the first dropped digit decides, which is why the digits must be exact: a text already
    // rounded up to a 5 would be rounded up a second time.
    const bool up = digits[count] >= '5';
    digits.resize(count);
    if (up) {
      // The carry runs left through nines. 9.96 to one decimal keeps "99", which turns to "00"; a
      // '1' goes in front and the point moves from 1 to 2, giving 10.
      int i = count - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++point;
      } else {
        ++digits[i];
      }
    }
    Normalise();
  }
  // 12.345 has point 2, so two decimals keep four digits and give 12.35.
  void RoundToDecimals(int decimals) { RoundToDigits(point + decimals); }
};

/// Parses std::to_chars output ("-1.25e+02", "0.001", "inf" excluded).
Decimal FromChars(std::string_view text) {
  Decimal number;
  if (!text.empty() && text.front() == '-') {
    number.negative = true;
    text.remove_prefix(1);
  }
  int exponent = 0;
  if (const size_t e = text.find('e'); e != std::string_view::npos) {
    // std::from_chars does not accept a leading '+', so it is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    text = text.substr(0, e);
  }
  const size_t dot = text.find('.');
  // The exponent just shifts the point: "1.25e+02" has its dot at index 1, so the point becomes 3
  // and the digits "125" mean 125.
  number.point = static_cast<int>(dot == std::string_view::npos ? text.size() : dot) + exponent;
  for (char c : text) {
    if (c != '.') number.digits += c;
  }
  number.Normalise();
  return number;
}

// The magnitude comes unsigned and apart from the sign, so that the lowest 64-bit integer fits
// too.
Decimal FromInteger(bool negative, uint64_t magnitude) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
  Decimal number = FromChars(std::string_view(buffer, end - buffer));
  number.negative = negative;
  return number;
}

/// How many decimals the exact value of a finite double has.
int ExactDecimals(double value) {
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(value), &exponent);
  // Zero has no set bit, so the loop below would never end for it.
  if (mantissa == 0) return 0;
  constexpr int kMantissaBits = 53;
  // Scales the mantissa to an integer without loss, then strips factors of two. 0.375 comes out as
  // 3 times 2^-3, hence three decimals.
  auto bits = static_cast<uint64_t>(std::ldexp(mantissa, kMantissaBits));
  exponent -= kMantissaBits;
  while ((bits & 1) == 0) {
    bits >>= 1;
    ++exponent;
  }
  return exponent < 0 ? -exponent : 0;  // 2^-n has exactly n decimals
}

Decimal ToChars(double value, std::chars_format form, int precision) {
  // Large enough for the longest request: a sign, 309 integer digits, a point and at most 102
  // decimals, since a precision has at most two digits. The result's error code is therefore not
  // looked at.
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
  return FromChars(std::string_view(buffer, result.ptr - buffer));
}

/// `value` rounded to `decimals` places. std::to_chars rounds exact ties to even; scripts expect them away from
/// zero, and a tie is only possible when the exact value has one decimal more, in which case that text is exact.
Decimal Fixed(double value, int decimals) {
  // 0.125 to two decimals is an exact tie: three decimals show it in full and it rounds to 0.13,
  // where std::to_chars would give 0.12. 2.675 is no tie, because the nearest double lies slightly
  // below it, and it becomes 2.67.
  if (ExactDecimals(value) == decimals + 1) {
    Decimal exact = ToChars(value, std::chars_format::fixed, decimals + 1);
    exact.RoundToDecimals(decimals);
    return exact;
  }
  return ToChars(value, std::chars_format::fixed, decimals);
}

/// `value` rounded to `count` significant digits, ties away from zero as in `Fixed`.
Decimal Significant(double value, int count) {
  const int exactDecimals = ExactDecimals(value);
  if (exactDecimals == 0) {
    Decimal exact = ToChars(value, std::chars_format::fixed, 0);  // an integer: its digits are exact
    // 25 to one digit becomes 30, where rounding to even would give 20.
    exact.RoundToDigits(count);
    return exact;
  }
  // One digit more than asked for is exact when its last digit sits at the value's last decimal place.
  Decimal wider = ToChars(value, std::chars_format::scientific, count);
  // The wider text has count + 1 digits, so its last one stands at decimal place count + 1 -
  // point. For 0.125 and two digits that is 3, equal to its exact decimals, so the tie rounds up
  // to 0.13.
  if (exactDecimals == count + 1 - wider.point) {
    wider.RoundToDigits(count);
    return wider;
  }
  // The scientific precision counts the digits after the first, hence one less. `count` must be at
  // least 1.
  return ToChars(value, std::chars_format::scientific, count - 1);
}

// Without a precision std::to_chars gives the fewest digits that read back as the same double.
Decimal Shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return FromChars(std::string_view(buffer, result.ptr - buffer));
}

// A float needs its own overload: 0.1f widened to a double would show 0.10000000149011612 instead
// of 0.1.
Decimal Shortest(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return FromChars(std::string_view(buffer, result.ptr - buffer));
}

void AppendSign(std::string& out, const Decimal& number) {
  // A value that rounds to zero loses its sign: -0.001 under F2 gives "0.00".
  if (number.negative && !number.IsZero()) out += '-';
}

/// The integer part, with "," between groups of three when asked, and `decimals` decimals.
void AppendFixed(std::string& out, const Decimal& number, int decimals, bool grouped) {
  AppendSign(out, number);
  if (number.point <= 0) {
    out += '0';
  } else {
    for (int i = 0; i < number.point; ++i) {
      // A comma goes in wherever a multiple of three integer digits is still to come: with 1234567
      // that is before the second and the fifth digit.
      if (grouped && i > 0 && (number.point - i) % kGroupSize == 0) out += ',';
      out += number.DigitAt(i);
    }
  }
  if (decimals > 0) {
    out += '.';
    // A negative point yields the zeros after the decimal point: for 0.05 the positions are -1 and
    // 0, read as '0' and '5'.
    for (int i = 0; i < decimals; ++i) out += number.DigitAt(number.point + i);
  }
}

/// d.ddd followed by the exponent: `E+003` for the E format, `E+03` for G.
void AppendScientific(std::string& out, const Decimal& number, int decimals, char letter, int exponentDigits) {
  AppendSign(out, number);
  out += number.DigitAt(0);
  if (decimals > 0) {
    out += '.';
    for (int i = 1; i <= decimals; ++i) out += number.DigitAt(i);
  }
  // The point stands after the first digit here, one place further right than in Decimal: 12.5 has
  // point 2 and exponent 1, so it is 1.25E+001 with three exponent digits.
  const int exponent = number.IsZero() ? 0 : number.point - 1;
  out += letter;
  out += exponent < 0 ? '-' : '+';
  const std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
  // The width is a minimum; an exponent of 308 keeps its three digits under G.
  if (static_cast<int>(magnitude.size()) < exponentDigits) out.append(exponentDigits - magnitude.size(), '0');
  out += magnitude;
}

/// The general form: fixed while the exponent lies in [-4, precision), else scientific; no trailing zeros.
void AppendGeneral(std::string& out, const Decimal& number, int precision, char letter) {
  // Doubles switch at 15: 123456789012345 has exponent 14 and stays fixed, while 1E+15 does not.
  // At the low end 0.0001 stays fixed and 0.00001 becomes 1E-05. Callers round to `precision`
  // beforehand, as rounding can raise the exponent.
  const int exponent = number.IsZero() ? 0 : number.point - 1;
  const int significant = static_cast<int>(number.digits.size());
  if (exponent >= kSmallestFixedExponent && exponent < precision) {
    // The decimals are the digits beyond the point: 12.5 has 3 - 2 = 1, and 1200 has 2 - 4, which
    // is raised to 0.
    AppendFixed(out, number, std::max(0, significant - number.point), false);
  } else {
    AppendScientific(out, number, significant - 1, letter, 2);
  }
}

/// A standard format: a letter and at most two digits of precision (-1 when none).
struct Standard {
  // 0 stands for an empty format, which the writers treat as their default form.
  char letter = 0;
  int precision = -1;
};

// An empty optional means that the text is a digit pattern and not a standard format. "D3" is
// standard; "000" and "F123" are patterns.
std::optional<Standard> ParseStandard(std::string_view format) {
  if (format.empty()) return Standard{};
  const char letter = format[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
  format.remove_prefix(1);
  if (format.size() > 2) return std::nullopt;
  Standard standard{letter, -1};
  for (char c : format) {
    if (c < '0' || c > '9') return std::nullopt;
    // The first digit replaces the -1 that means no precision: "F10" goes from -1 to 1 and then to
    // 10.
    standard.precision = (standard.precision < 0 ? 0 : standard.precision * 10) + (c - '0');
  }
  return standard;
}

/// Where a pattern section has its digit places.
struct PatternLayout {
  // For "#,##0.0#" these are 4 integer places, the first zero at index 3 from the left, 2 decimal
  // places and the last decimal zero at 1. A firstZero equal to integerPlaces means that the
  // integer part has no '0'.
  int integerPlaces = 0, firstZero = -1, decimalPlaces = 0, lastDecimalZero = 0, percents = 0;
  bool grouped = false;
};

/// The index after a quoted run or an escaped character that starts at `i`, or `i` when there is none there.
size_t SkipLiteral(std::string_view pattern, size_t i) {
  const char c = pattern[i];
  // The bound covers a backslash that ends the pattern and escapes nothing.
  if (c == '\\') return std::min(i + 2, pattern.size());
  if (c == '\'' || c == '"') {
    const size_t close = pattern.find(c, i + 1);
    // An unclosed quote runs to the end of the pattern, as AppendSection also treats it.
    return close == std::string_view::npos ? pattern.size() : close + 1;
  }
  return i;
}

PatternLayout ReadLayout(std::string_view section) {
  PatternLayout layout;
  bool afterPoint = false;
  for (size_t i = 0; i < section.size();) {
    // Quoted and escaped characters are not digit places, so the 0 in "'0'#" is literal text.
    if (const size_t next = SkipLiteral(section, i); next != i) {
      i = next;
      continue;
    }
    const char c = section[i++];
    if (c == '0' || c == '#') {
      if (afterPoint) {
        ++layout.decimalPlaces;
        if (c == '0') layout.lastDecimalZero = layout.decimalPlaces;
      } else {
        if (c == '0' && layout.firstZero < 0) layout.firstZero = layout.integerPlaces;
        ++layout.integerPlaces;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',' && !afterPoint && layout.integerPlaces > 0) {
      layout.grouped = true;
    } else if (c == '%') {
      ++layout.percents;
    }
  }
  if (layout.firstZero < 0) layout.firstZero = layout.integerPlaces;
  return layout;
}

/// `number` scaled and rounded as `layout` shows it.
Decimal Rounded(Decimal number, const PatternLayout& layout) {
  number.point += 2 * layout.percents;
  // Rounding follows the percent shift, so the decimals are counted on the percentage: 0.256 under
  // "0%" is 25.6 and rounds to 26.
  number.RoundToDecimals(layout.decimalPlaces);
  return number;
}

/// One section of a pattern: "00", "#,##0.00", "0.#%", "'x'0".
void AppendSection(std::string& out, const Decimal& unrounded, std::string_view pattern) {
  // The layout is read in full before any output, since the first digit written already depends on
  // how many places follow it.
  const PatternLayout layout = ReadLayout(pattern);
  const Decimal number = Rounded(unrounded, layout);
  const int integerPlaces = layout.integerPlaces, firstZero = layout.firstZero;
  const int decimalPlaces = layout.decimalPlaces, lastDecimalZero = layout.lastDecimalZero;
  const bool grouped = layout.grouped;
  bool afterPoint = false;
  AppendSign(out, number);
  const int integerDigits = std::max(number.point, 0);
  // Decimals to show: through the last '0' place, and further while significant digits remain.
  int shownDecimals = lastDecimalZero;
  // Looks from the right for the last decimal that is not zero. Under "0.0##", 1.5 shows one
  // decimal because its '0' place demands it, and 1.25 shows two.
  for (int d = decimalPlaces; d > shownDecimals; --d) {
    if (number.DigitAt(number.point + d - 1) != '0') {
      shownDecimals = d;
      break;
    }
  }
  int integerPlace = 0, decimalPlace = 0;
  const auto appendIntegerDigit = [&](int fromRight) {  // 0 is the units digit
    const bool present = fromRight < integerDigits;
    // A place left of the first '0' prints nothing when the number has no digit for it; places
    // from the first '0' on print a zero, so 5 is "005" under "000" and "5" under "##0".
    if (!present && integerPlaces - 1 - fromRight < firstZero) return;
    out += present ? number.DigitAt(integerDigits - 1 - fromRight) : '0';
    // The comma follows its digit, so it appears only when that digit was printed: 12 under
    // "#,##0" gets none.
    if (grouped && fromRight > 0 && fromRight % kGroupSize == 0) out += ',';
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (++i < pattern.size()) out += pattern[i];
    } else if (c == '\'' || c == '"') {
      const size_t close = pattern.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? pattern.size() : close;
      out += pattern.substr(i + 1, end - i - 1);
      // Stops on the closing quote; the loop's own step moves past it.
      i = end;
    } else if ((c == '0' || c == '#') && !afterPoint) {
      const int fromRight = integerPlaces - 1 - integerPlace++;
      // The first place also writes the digits that the pattern has no places for, so large
      // numbers are never cut: 1234 under "0" gives "1234".
      if (integerPlace == 1) {
        for (int extra = integerDigits - 1; extra > fromRight; --extra) appendIntegerDigit(extra);
      }
      appendIntegerDigit(fromRight);
    } else if (c == '0' || c == '#') {
      // Places beyond the shown decimals still count but print nothing.
      if (decimalPlace < shownDecimals) out += number.DigitAt(number.point + decimalPlace);
      ++decimalPlace;
    } else if (c == '.') {
      if (afterPoint) continue;  // only the first point counts
      // A pattern such as ".00" has no integer place, so the integer digits are written at the
      // point: 12.5 gives "12.50" and 0.5 gives ".50".
      if (integerPlace == 0) {
        for (int extra = integerDigits - 1; extra >= 0; --extra) appendIntegerDigit(extra);
      }
      afterPoint = true;
      // The point goes too when no decimal is shown: 3 under "0.##" is "3".
      if (shownDecimals > 0) out += '.';
    } else if (c == ',') {
      // Only marks grouping.
    } else {
      // Other characters stand for themselves; the percent sign is written here, while its scaling
      // was done in Rounded.
      out += c;
    }
  }
}

/// Splits a pattern into its sections: for positive numbers, negative ones and zero.
std::vector<std::string_view> Sections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  size_t begin = 0;
  for (size_t i = 0; i < pattern.size();) {
    if (const size_t next = SkipLiteral(pattern, i); next != i) {
      i = next;
    } else if (pattern[i] == ';' && sections.size() < 2) {
      sections.push_back(pattern.substr(begin, i - begin));
      begin = ++i;
    } else {
      ++i;
    }
  }
  sections.push_back(pattern.substr(begin));
  return sections;
}

/// A pattern of one to three sections, "positive;negative;zero". The negative section shows the number without
/// its sign, and a number that rounds to zero in its section shows the zero section; an empty negative section
/// means the positive one with a sign.
void AppendPattern(std::string& out, Decimal number, std::string_view pattern) {
  const std::vector<std::string_view> sections = Sections(pattern);
  // With a single section the sign comes from AppendSection.
  if (sections.size() == 1) {
    AppendSection(out, number, pattern);
    return;
  }
  const bool negative = number.negative && !number.IsZero();
  std::string_view section = sections[0];
  // The section provides its own mark for negative numbers, so the sign is dropped: -2.5 under
  // "0.0;(0.0)" gives "(2.5)".
  if (negative && !sections[1].empty()) {
    section = sections[1];
    number.negative = false;
  }
  // Tested with the rounding of the section chosen so far: -0.04 under "0.0;(0.0);zero" rounds to
  // 0.0 and gives "zero". With two sections it stays "(0.0)".
  if (sections.size() == 3 && Rounded(number, ReadLayout(section)).IsZero()) {
    section = sections[2];
    number.negative = false;
  }
  // Passes the unrounded number, since each section rounds to its own decimal places.
  AppendSection(out, number, section);
}

// Gets the value twice: sign and magnitude for the decimal forms, and the two's complement bits
// for the hexadecimal one. `bits` is the width of the original type.
void AppendInteger(std::string& out, bool negative, uint64_t magnitude, uint64_t bitsPattern, int bits,
                   std::string_view format) {
  const std::optional<Standard> standard = ParseStandard(format);
  if (!standard) {
    AppendPattern(out, FromInteger(negative, magnitude), format);
    return;
  }
  const int precision = standard->precision;
  Decimal number;
  // The default, D and X forms work on the integer itself, so no Decimal is built for them.
  if (standard->letter != 0 && standard->letter != 'D' && standard->letter != 'd' && standard->letter != 'X' &&
      standard->letter != 'x') {
    number = FromInteger(negative, magnitude);
  }
  switch (standard->letter) {
    case 0:
    case 'G':
    case 'g':
      // A precision turns G into rounding to that many digits: 12345 under "G3" has exponent 4 and
      // gives 1.23E+04. Without one, or with 0, it prints like D.
      if (precision > 0) {
        number.RoundToDigits(precision);
        AppendGeneral(out, number, precision, standard->letter == 'g' ? 'e' : 'E');
        return;
      }
      [[fallthrough]];
    case 'D':
    case 'd': {
      if (negative && magnitude != 0) out += '-';
      const std::string digits = std::to_string(magnitude);
      // Precision is a least number of digits without the sign: -5 under "D3" gives "-005".
      if (precision > static_cast<int>(digits.size())) out.append(precision - digits.size(), '0');
      out += digits;
      return;
    }
    case 'X':
    case 'x': {
      // Cuts the sign extension back to the type's width, so an 8-bit -1 is FF and not sixteen
      // F's. A shift by 64 would be undefined, hence the separate case.
      const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
      char buffer[20];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, bitsPattern & mask, 16).ptr;
      std::string digits(buffer, end);
      // std::to_chars writes the letters in lower case.
      if (standard->letter == 'X') digits = ToUpper(digits);
      if (precision > static_cast<int>(digits.size())) out.append(precision - digits.size(), '0');
      out += digits;
      return;
    }
    case 'F':
    case 'f':
    case 'N':
    case 'n': {
      const int decimals = precision < 0 ? kDefaultFixedDecimals : precision;
      AppendFixed(out, number, decimals, standard->letter == 'N' || standard->letter == 'n');
      return;
    }
    case 'E':
    case 'e': {
      const int decimals = precision < 0 ? kDefaultScientificDecimals : precision;
      // One digit stands before the point, so E2 keeps three digits: 12345 gives 1.23E+004.
      number.RoundToDigits(decimals + 1);
      AppendScientific(out, number, decimals, standard->letter, 3);
      return;
    }
    case 'P':
    case 'p': {
      const int decimals = precision < 0 ? kDefaultFixedDecimals : precision;
      number.point += 2;
      AppendFixed(out, number, decimals, true);
      out += " %";
      return;
    }
    // A letter with at most two digits is never read as a pattern, so a letter without a case,
    // such as R, ends here.
    default: ThrowFormat("an integer has no format " + std::string(format), format);
  }
}

void AppendSpecial(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else {
    out += value < 0 ? "-Infinity" : "Infinity";
  }
}

// `single` tells that the value was widened from a float. That selects the float's shortest digits
// and its lower limit for the fixed form.
void AppendReal(std::string& out, double value, bool single, std::string_view format) {
  // Must come first: the Decimal functions need a finite value. Infinities and NaN ignore the
  // format.
  if (!std::isfinite(value)) {
    AppendSpecial(out, value);
    return;
  }
  const std::optional<Standard> standard = ParseStandard(format);
  if (!standard) {
    // A pattern keeps at most the decimals it has places for; more than a double can hold exactly is plenty.
    constexpr int kPatternDecimals = 40;
    AppendPattern(out, Fixed(value, kPatternDecimals), format);
    return;
  }
  const int precision = standard->precision;
  const bool grouped = standard->letter == 'N' || standard->letter == 'n';
  switch (standard->letter) {
    case 0:
    case 'R':
    case 'r':
    case 'G':
    case 'g': {
      const char letter = standard->letter == 'g' ? 'e' : 'E';
      // R ignores a precision, and G0 means the same as G.
      const bool shortest = precision <= 0 || standard->letter == 'R' || standard->letter == 'r';
      if (shortest) {
        // Casting back loses nothing, because the value was a float before.
        const Decimal number = single ? Shortest(static_cast<float>(value)) : Shortest(value);
        AppendGeneral(out, number, single ? kFloatLayoutPrecision : kDoubleLayoutPrecision, letter);
      } else {
        AppendGeneral(out, Significant(value, precision), precision, letter);
      }
      return;
    }
    case 'F':
    case 'f':
    case 'N':
    case 'n': {
      const int decimals = precision < 0 ? kDefaultFixedDecimals : precision;
      AppendFixed(out, Fixed(value, decimals), decimals, grouped);
      return;
    }
    case 'E':
    case 'e': {
      const int decimals = precision < 0 ? kDefaultScientificDecimals : precision;
      AppendScientific(out, Significant(value, decimals + 1), decimals, standard->letter, 3);
      return;
    }
    case 'P':
    case 'p': {
      const int decimals = precision < 0 ? kDefaultFixedDecimals : precision;
      // Rounds two places further because the point then moves by two: 0.12345 under "P1" becomes
      // 0.123 and shows "12.3 %".
      Decimal number = Fixed(value, decimals + 2);
      number.point += 2;
      AppendFixed(out, number, decimals, true);
      out += " %";
      return;
    }
    default: ThrowFormat("a number with a fraction has no format " + std::string(format), format);
  }
}

/// Reads a non-negative decimal number of at most `limit` from `format` at `position`.
std::optional<int> ReadNumber(std::string_view format, size_t& position, int limit) {
  if (position >= format.size() || format[position] < '0' || format[position] > '9') return std::nullopt;
  int value = 0;
  while (position < format.size() && format[position] >= '0' && format[position] <= '9') {
    value = value * 10 + (format[position++] - '0');
    // Checked after each digit, so that a long run of digits cannot overflow the int.
    if (value > limit) return std::nullopt;
  }
  return value;
}

void SkipSpaces(std::string_view format, size_t& position) {
  while (position < format.size() && format[position] == ' ') ++position;
}

}  // namespace

FormatArg FormatArg::Bool(bool value) {
  FormatArg arg;
  arg.kind_ = Kind::Bool;
  arg.value_.boolean = value;
  return arg;
}

// `bits` matters only for the X format, where it sets how many bits of a negative value are shown.
FormatArg FormatArg::Signed(int64_t value, int bits) {
  FormatArg arg;
  arg.kind_ = Kind::Signed;
  arg.value_.signedValue = value;
  arg.bits_ = bits;
  return arg;
}

FormatArg FormatArg::Unsigned(uint64_t value) {
  FormatArg arg;
  arg.kind_ = Kind::Unsigned;
  arg.value_.unsignedValue = value;
  return arg;
}

FormatArg FormatArg::Float(float value) {
  FormatArg arg;
  arg.kind_ = Kind::Float;
  arg.value_.single = value;
  return arg;
}

FormatArg FormatArg::Double(double value) {
  FormatArg arg;
  arg.kind_ = Kind::Double;
  arg.value_.real = value;
  return arg;
}

FormatArg FormatArg::Text(std::string_view value) {
  FormatArg arg;
  arg.kind_ = Kind::Text;
  arg.text_ = value;
  return arg;
}

FormatArg FormatArg::Enum(std::string_view name, int64_t value, int bits) {
  FormatArg arg;
  arg.kind_ = Kind::Enum;
  arg.text_ = name;
  arg.value_.signedValue = value;
  arg.bits_ = bits;
  return arg;
}

// Keeps only the pointer, so the value must live until the argument has been formatted.
FormatArg FormatArg::Custom(const void* value, Appender append) {
  FormatArg arg;
  arg.kind_ = Kind::Custom;
  arg.value_.custom = value;
  arg.append_ = append;
  return arg;
}

void FormatArg::AppendTo(std::string& out, std::string_view format) const {
  const auto appendSigned = [&](int64_t value) {
    // Negates in unsigned arithmetic, since the lowest int64_t has no positive counterpart and
    // negating it directly would overflow.
    const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    AppendInteger(out, value < 0, magnitude, static_cast<uint64_t>(value), bits_, format);
  };
  switch (kind_) {
    // Writes nothing, yet an alignment in the item still pads it to the asked width.
    case Kind::Null: return;
    case Kind::Bool: out += value_.boolean ? "True" : "False"; return;
    case Kind::Signed: appendSigned(value_.signedValue); return;
    case Kind::Unsigned: AppendInteger(out, false, value_.unsignedValue, value_.unsignedValue, 64, format); return;
    case Kind::Float: AppendReal(out, value_.single, true, format); return;
    case Kind::Double: AppendReal(out, value_.real, false, format); return;
    case Kind::Text: out += text_; return;
    case Kind::Enum: {
      // Other formats, such as D or X, show the number behind the name, as does a value without a
      // name.
      const bool byName = format.empty() || format == "G" || format == "g" || format == "F" || format == "f";
      if (byName && !text_.empty()) {
        out += text_;
      } else {
        appendSigned(value_.signedValue);
      }
      return;
    }
    case Kind::Custom: append_(out, value_.custom, format); return;
  }
}

FormatArg MakeFormatArg(const Any& value) {
  // The argument refers to the any-value and does not copy it, so the value must outlive the
  // formatting. The lambda looks at the kind only when the item is written and wraps the content
  // in a typed argument, so both follow the same format rules.
  return FormatArg::Custom(&value, [](std::string& out, const void* erased, std::string_view format) {
    const Any& any = *static_cast<const Any*>(erased);
    switch (any.Kind()) {
      case AnyKind::Null: return;
      case AnyKind::Bool: FormatArg::Bool(any.AsBool()).AppendTo(out, format); return;
      case AnyKind::Integer: FormatArg::Signed(any.AsInteger()).AppendTo(out, format); return;
      case AnyKind::Float: FormatArg::Double(any.AsFloat()).AppendTo(out, format); return;
      case AnyKind::Text: out += any.AsText(); return;
      // Shows the type's name and not the content.
      case AnyKind::Bytes: out += TypeName(typeid(Bytes)); return;
      case AnyKind::Object:
      case AnyKind::Value: out += any.Describe(); return;  // the class name
    }
  });
}

void AppendFormatArgs(std::string& out, std::string_view format, std::span<const FormatArg> args) {
  size_t position = 0;
  while (position < format.size()) {
    const size_t brace = format.find_first_of("{}", position);
    if (brace == std::string_view::npos) {
      out += format.substr(position);
      return;
    }
    out += format.substr(position, brace - position);
    position = brace + 1;
    if (format[brace] == '}') {
      // A closing brace outside an item must be doubled: "}}" writes one.
      if (position >= format.size() || format[position] != '}') ThrowFormat("a lone '}'", format);
      out += '}';
      ++position;
      continue;
    }
    // "{{" writes one brace and starts no item.
    if (position < format.size() && format[position] == '{') {
      out += '{';
      ++position;
      continue;
    }
    // {index[,alignment][:format]}
    const std::optional<int> index = ReadNumber(format, position, kMaxArgumentIndex);
    if (!index) ThrowFormat("a format item without an argument number", format);
    SkipSpaces(format, position);
    int alignment = 0;
    if (position < format.size() && format[position] == ',') {
      ++position;
      SkipSpaces(format, position);
      // A minus sign sets the text at the left and pads after it: "{0,-8}" fills up to eight on
      // the right.
      const bool left = position < format.size() && format[position] == '-';
      if (left) ++position;
      const std::optional<int> width = ReadNumber(format, position, kMaxAlignment);
      if (!width) ThrowFormat("a bad alignment", format);
      alignment = left ? -*width : *width;
      SkipSpaces(format, position);
    }
    std::string_view itemFormat;
    if (position < format.size() && format[position] == ':') {
      // The item's format ends at the next brace, and an opening one is refused, so a pattern
      // cannot contain braces.
      const size_t close = format.find_first_of("{}", ++position);
      if (close == std::string_view::npos || format[close] == '{') ThrowFormat("an unclosed format item", format);
      itemFormat = format.substr(position, close - position);
      position = close;
    }
    // Also catches stray characters after the number or the alignment, as in "{0x}".
    if (position >= format.size() || format[position] != '}') ThrowFormat("an unclosed format item", format);
    ++position;
    // Checked only after the item has been read in full, so a malformed item is reported as such
    // before a missing argument.
    if (*index >= static_cast<int>(args.size())) {
      ThrowFormat("argument " + std::to_string(*index) + " of " + std::to_string(args.size()) + " is missing", format);
    }
    // Without an alignment the item goes straight to the output and needs no text of its own.
    if (alignment == 0) {
      args[*index].AppendTo(out, itemFormat);
      continue;
    }
    std::string item;
    args[*index].AppendTo(item, itemFormat);
    // The width counts UTF-16 units and not bytes: "é" has two bytes in UTF-8 but counts as one,
    // so "{0,5}" adds four spaces. An item wider than its alignment is written whole.
    const int padding = std::abs(alignment) - Utf16Length(item);
    if (alignment > 0 && padding > 0) out.append(padding, ' ');
    out += item;
    if (alignment < 0 && padding > 0) out.append(padding, ' ');
  }
}

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  // Only an estimate to save reallocations; longer results still grow the string.
  out.reserve(format.size() + args.size() * 8);
  AppendFormatArgs(out, format, args);
  return out;
}

}  // namespace Orrin
