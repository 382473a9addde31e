#include "core/date_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/errors.h"

namespace Orrin {

namespace {

constexpr int64_t kTicksPerMinute = 60 * DateTime::kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int kFractionDigits = 7;  // ticks are 10^-7 seconds
constexpr int64_t kDaysToUnixEpoch = DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

int64_t FloorDivide(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = FloorDivide(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  int year, month, day;
};

Civil CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = FloorDivide(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shifted = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  return {static_cast<int>(yearOfEra + era * 400 + (month <= 2)), month, day};
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

Civil CivilOf(int64_t ticks) { return CivilFromDays(ticks / DateTime::kTicksPerDay - kDaysToUnixEpoch); }

int64_t Checked(int64_t ticks) {
  if (ticks < 0 || ticks > DateTime::kMaxTicks) {
    throw RangeError("a date and time outside the years 1 to 9999 (" + std::to_string(ticks) + " ticks)");
  }
  return ticks;
}

/// Adds `amount` units of `unit` ticks, rounded to the nearest tick, within the calendar.
int64_t AddScaled(int64_t ticks, double amount, double unit) {
  const double delta = std::round(amount * unit);
  if (!std::isfinite(delta) || std::fabs(delta) > static_cast<double>(DateTime::kMaxTicks)) {
    throw RangeError("a date and time outside the years 1 to 9999");
  }
  return Checked(ticks + static_cast<int64_t>(delta));
}

std::string_view StandardPattern(char letter) {
  switch (letter) {
    case 'd': return "MM/dd/yyyy";
    case 'D': return "dddd, dd MMMM yyyy";
    case 'f': return "dddd, dd MMMM yyyy HH:mm";
    case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g': return "MM/dd/yyyy HH:mm";
    case 'G': return "MM/dd/yyyy HH:mm:ss";
    case 'M':
    case 'm': return "MMMM dd";
    case 'o':
    case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 'R':
    case 'r': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't': return "HH:mm";
    case 'T': return "HH:mm:ss";
    case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'Y':
    case 'y': return "yyyy MMMM";
    default: return {};
  }
}

void AppendPadded(std::string& out, int64_t value, int width) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

void AppendOffset(std::string& out, int64_t offsetTicks, int letters) {
  out += offsetTicks < 0 ? '-' : '+';
  const int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / kTicksPerMinute;
  AppendPadded(out, minutes / 60, letters == 1 ? 1 : 2);
  if (letters >= 3) {
    out += ':';
    AppendPadded(out, minutes % 60, 2);
  }
}

/// Reads exactly `width` digits at `position`.
std::optional<int> ReadDigits(std::string_view text, size_t& position, int width) {
  if (position + width > text.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < width; ++i) {
    const char c = text[position + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  position += width;
  return value;
}

std::string FormatPattern(const DateTime& value, std::string_view pattern);

bool Take(std::string_view text, size_t& position, char c) {
  if (position < text.size() && text[position] == c) {
    ++position;
    return true;
  }
  return false;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    throw ArgumentError("no such date and time: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                        std::to_string(day) + " " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                        std::to_string(second) + "." + std::to_string(millisecond));
  }
  const int64_t days = DaysFromCivil(year, month, day) + kDaysToUnixEpoch;
  ticks_ = days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute + second * kTicksPerSecond +
           millisecond * kTicksPerMillisecond;
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) { return DateTime(Checked(ticks), kind); }

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
  constexpr int64_t kLimit = kMaxTicks / kTicksPerSecond;
  if (seconds < -kLimit || seconds > kLimit) Checked(-1);
  return FromTicks(kUnixEpochTicks + seconds * kTicksPerSecond);
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
  constexpr int64_t kLimit = kMaxTicks / kTicksPerMillisecond;
  if (milliseconds < -kLimit || milliseconds > kLimit) Checked(-1);
  return FromTicks(kUnixEpochTicks + milliseconds * kTicksPerMillisecond);
}

DateTime DateTime::UtcNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
  return FromTicks(kUnixEpochTicks + ticks);
}

DateTime DateTime::Now() { return UtcNow().ToLocal(); }

std::optional<DateTime> DateTime::TryParseIso8601(std::string_view text) {
  size_t at = 0;
  const auto year = ReadDigits(text, at, 4);
  if (!year || !Take(text, at, '-')) return std::nullopt;
  const auto month = ReadDigits(text, at, 2);
  if (!month || !Take(text, at, '-')) return std::nullopt;
  const auto day = ReadDigits(text, at, 2);
  if (!day) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  int64_t fraction = 0, offset = 0;
  if (Take(text, at, 'T') || Take(text, at, ' ')) {
    const auto h = ReadDigits(text, at, 2);
    if (!h || !Take(text, at, ':')) return std::nullopt;
    const auto m = ReadDigits(text, at, 2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (Take(text, at, ':')) {
      const auto s = ReadDigits(text, at, 2);
      if (!s) return std::nullopt;
      second = *s;
      if (Take(text, at, '.') || Take(text, at, ',')) {
        int digits = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
          if (digits < kFractionDigits) fraction = fraction * 10 + (text[at] - '0');
        }
        if (digits == 0) return std::nullopt;
        for (; digits < kFractionDigits; ++digits) fraction *= 10;
      }
    }
    if (Take(text, at, 'Z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      const bool negative = text[at++] == '-';
      const auto oh = ReadDigits(text, at, 2);
      if (!oh) return std::nullopt;
      Take(text, at, ':');
      const auto om = ReadDigits(text, at, 2);
      if (!om || *oh > 23 || *om > 59) return std::nullopt;
      offset = (*oh * kTicksPerHour + *om * kTicksPerMinute) * (negative ? -1 : 1);
    }
  }
  if (at != text.size()) return std::nullopt;
  try {
    const DateTime local(*year, *month, *day, hour, minute, second, 0, DateTimeKind::Utc);
    return FromTicks(local.ticks_ + fraction - offset);
  } catch (const Error&) {
    return std::nullopt;
  }
}

int DateTime::Year() const { return CivilOf(ticks_).year; }
int DateTime::Month() const { return CivilOf(ticks_).month; }
int DateTime::Day() const { return CivilOf(ticks_).day; }
int DateTime::Hour() const { return static_cast<int>(ticks_ % kTicksPerDay / kTicksPerHour); }
int DateTime::Minute() const { return static_cast<int>(ticks_ % kTicksPerHour / kTicksPerMinute); }
int DateTime::Second() const { return static_cast<int>(ticks_ % kTicksPerMinute / kTicksPerSecond); }
int DateTime::Millisecond() const { return static_cast<int>(ticks_ % kTicksPerSecond / kTicksPerMillisecond); }

Orrin::DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<Orrin::DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
  const Civil civil = CivilOf(ticks_);
  return static_cast<int>(DaysFromCivil(civil.year, civil.month, civil.day) - DaysFromCivil(civil.year, 1, 1)) + 1;
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_); }

DateTime DateTime::ToLocal() const {
  if (kind_ == DateTimeKind::Local) return *this;
  const std::time_t seconds = FloorDivide(ticks_ - kUnixEpochTicks, kTicksPerSecond);
  std::tm local{};
  const int64_t offset = localtime_r(&seconds, &local) ? local.tm_gmtoff * kTicksPerSecond : 0;
  // Near the ends of the calendar the local reading is held at the end.
  return DateTime(std::clamp<int64_t>(ticks_ + offset, 0, kMaxTicks), DateTimeKind::Local);
}

DateTime DateTime::ToUtc() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  const Civil civil = CivilOf(ticks_);
  std::tm local{};
  local.tm_year = civil.year - 1900;
  local.tm_mon = civil.month - 1;
  local.tm_mday = civil.day;
  local.tm_hour = Hour();
  local.tm_min = Minute();
  local.tm_sec = Second();
  local.tm_isdst = -1;  // let the time zone rules say
  std::mktime(&local);  // fills in the offset of that local time
  const int64_t offset = local.tm_gmtoff * kTicksPerSecond;
  return DateTime(std::clamp<int64_t>(ticks_ - offset, 0, kMaxTicks), DateTimeKind::Utc);
}

int64_t DateTime::ToUnixSeconds() const { return FloorDivide(ToUtc().ticks_ - kUnixEpochTicks, kTicksPerSecond); }

int64_t DateTime::ToUnixMilliseconds() const {
  return FloorDivide(ToUtc().ticks_ - kUnixEpochTicks, kTicksPerMillisecond);
}

int64_t DateTime::OffsetTicks() const {
  if (kind_ == DateTimeKind::Utc) return 0;
  return ticks_ - ToUtc().ticks_;
}

DateTime DateTime::AddTicks(int64_t ticks) const {
  if ((ticks > 0 && ticks_ > kMaxTicks - ticks) || (ticks < 0 && ticks_ + ticks < 0)) Checked(-1);  // ticks_ >= 0
  return DateTime(ticks_ + ticks, kind_);
}

DateTime DateTime::AddMilliseconds(double milliseconds) const {
  return DateTime(AddScaled(ticks_, milliseconds, kTicksPerMillisecond), kind_);
}

DateTime DateTime::AddSeconds(double seconds) const {
  return DateTime(AddScaled(ticks_, seconds, kTicksPerSecond), kind_);
}

DateTime DateTime::AddDays(double days) const { return DateTime(AddScaled(ticks_, days, kTicksPerDay), kind_); }

std::string DateTime::ToString() const { return FormatPattern(*this, "MM/dd/yyyy HH:mm:ss"); }

std::string DateTime::ToString(std::string_view pattern) const {
  if (pattern.size() != 1) return FormatPattern(*this, pattern);
  const std::string_view standard = StandardPattern(pattern[0]);
  if (standard.empty()) throw FormatError("no date and time pattern \"" + std::string(pattern) + "\"");
  // The RFC 1123 form is always in UTC.
  if (pattern[0] == 'R' || pattern[0] == 'r') return FormatPattern(ToUtc(), standard);
  return FormatPattern(*this, standard);
}

namespace {

std::string FormatPattern(const DateTime& value, std::string_view pattern) {
  const int64_t ticks = value.Ticks();
  const Civil civil = CivilOf(ticks);
  const int64_t fraction = ticks % DateTime::kTicksPerSecond;
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const int count = static_cast<int>(run);
    switch (c) {
      case 'y':
        if (count <= 2) {
          AppendPadded(out, civil.year % 100, count);
        } else {
          AppendPadded(out, civil.year, count);
        }
        break;
      case 'M':
        if (count >= 4) {
          out += kMonthNames[civil.month - 1];
        } else if (count == 3) {
          out += kMonthNames[civil.month - 1].substr(0, 3);
        } else {
          AppendPadded(out, civil.month, count);
        }
        break;
      case 'd':
        if (count >= 4) {
          out += kDayNames[static_cast<int>(value.DayOfWeek())];
        } else if (count == 3) {
          out += kDayNames[static_cast<int>(value.DayOfWeek())].substr(0, 3);
        } else {
          AppendPadded(out, civil.day, count);
        }
        break;
      case 'H': AppendPadded(out, value.Hour(), std::min(count, 2)); break;
      case 'h': AppendPadded(out, (value.Hour() + 11) % 12 + 1, std::min(count, 2)); break;
      case 'm': AppendPadded(out, value.Minute(), std::min(count, 2)); break;
      case 's': AppendPadded(out, value.Second(), std::min(count, 2)); break;
      case 't': out += std::string_view(value.Hour() < 12 ? "AM" : "PM").substr(0, count == 1 ? 1 : 2); break;
      case 'f':
      case 'F': {
        if (count > kFractionDigits) throw FormatError("too many fraction digits in \"" + std::string(pattern) + "\"");
        std::string digits;
        AppendPadded(digits, fraction, kFractionDigits);
        digits.resize(count);
        if (c == 'F') {
          digits.erase(digits.find_last_not_of('0') + 1);
          if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += digits;
        break;
      }
      case 'K':
        if (value.Kind() == DateTimeKind::Utc) {
          out += 'Z';
        } else {
          AppendOffset(out, value.OffsetTicks(), 3);
        }
        break;
      case 'z': AppendOffset(out, value.OffsetTicks(), std::min(count, 3)); break;
      case '\'':
      case '"': {
        const size_t close = pattern.find(c, i + 1);
        const size_t end = close == std::string_view::npos ? pattern.size() : close;
        out += pattern.substr(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      case '\\':
      case '%':
        // One character: literal after a backslash, a pattern letter of its own after a percent sign.
        if (c == '\\' && i + 1 < pattern.size()) {
          out += pattern[i + 1];
          i += 2;
          continue;
        }
        i += 1;
        continue;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace

int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double MonotonicSeconds() { return static_cast<double>(MonotonicNanoseconds()) * 1e-9; }

}  // namespace Orrin
