#pragma once
// Wall-clock dates and times, and the monotonic clock.
//
// A `DateTime` counts ticks of 100 ns from 0001-01-01 00:00:00 in the proleptic Gregorian calendar, up to the end of
// 9999, and says whether it reads as UTC or as the device's local time. Stored dates, server times and script
// timestamps use these ticks and Unix times, so both are exact conversions.
//
// `ToString(pattern)` takes custom patterns: yyyy yy y (year), MMMM MMM MM M (month), dddd ddd dd d (day), HH H hh h
// (24 and 12 hour), mm m, ss s, f to fffffff (fractions, cut), F to FFFFFFF (the same without trailing zeros; a
// point before an empty one goes too), tt t (AM/PM), K zzz zz z (offset; "Z" for UTC with K), ':' and '/', text in
// quotes, `\x` and `%x` for one character, anything else as it is. One letter alone is a standard pattern: d D f F
// g G M m o O R r s t T u Y y. Names are English and no locale is read: "yyyy-MM-dd.HH-mm-ss-ff" names log files.
// In `Format`, `{0:yyyy-MM-dd}` applies a pattern; the default is "MM/dd/yyyy HH:mm:ss".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/format.h"
#include "core/reflect.h"

namespace Orrin {

enum class DateTimeKind { Utc, Local };

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
  ORRIN_VALUE(DateTime);

 public:
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 864'000'000'000;
  /// Ticks at 1970-01-01 00:00:00, where Unix time starts.
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
  /// The last tick of 9999-12-31.
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

  /// 0001-01-01 00:00:00 UTC.
  constexpr DateTime() = default;
  /// A calendar date and time; `ArgumentError` for a field out of range (February 30th, hour 24, ...).
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
           DateTimeKind kind = DateTimeKind::Utc);
  /// `RangeError` for ticks outside [0, kMaxTicks].
  static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Utc);
  static DateTime FromUnixSeconds(int64_t seconds);
  static DateTime FromUnixMilliseconds(int64_t milliseconds);

  static DateTime UtcNow();
  /// Now, in local time.
  static DateTime Now();

  /// "2024-03-05T14:03:07.25Z", "2024-03-05T22:03:07+08:00", "2024-03-05 14:03:07" or "2024-03-05", as UTC; a time
  /// without an offset is taken to be UTC. Empty when the text is none of these.
  static std::optional<DateTime> TryParseIso8601(std::string_view text);

  int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  Orrin::DayOfWeek DayOfWeek() const;
  /// 1 to 366.
  int DayOfYear() const;
  /// The same day at midnight.
  DateTime Date() const;

  /// The same instant in UTC or in local time; unchanged when it already is.
  DateTime ToUtc() const;
  DateTime ToLocal() const;
  /// Seconds and milliseconds of the instant since the Unix epoch, rounded down.
  int64_t ToUnixSeconds() const;
  int64_t ToUnixMilliseconds() const;
  /// The local time's distance from UTC at this instant, in ticks; 0 for a UTC time.
  int64_t OffsetTicks() const;

  /// Later or earlier by an amount; `RangeError` past the ends of the calendar.
  DateTime AddTicks(int64_t ticks) const;
  DateTime AddMilliseconds(double milliseconds) const;
  DateTime AddSeconds(double seconds) const;
  DateTime AddDays(double days) const;

  /// The text of `pattern` (see above); `FormatError` for an unknown standard pattern.
  std::string ToString(std::string_view pattern) const;
  /// "MM/dd/yyyy HH:mm:ss".
  std::string ToString() const;

  /// Compares ticks alone, as the calendar reads; convert first to compare instants of different kinds.
  bool operator==(const DateTime& other) const { return ticks_ == other.ticks_; }
  std::strong_ordering operator<=>(const DateTime& other) const { return ticks_ <=> other.ticks_; }

 private:
  constexpr DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}

  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Utc;
};

template <>
struct TextFormatter<DateTime> {
  static void Append(std::string& out, const DateTime& value, std::string_view format) {
    out += format.empty() ? value.ToString() : value.ToString(format);
  }
};

/// Nanoseconds of a clock that never goes back, from an arbitrary start; for measuring intervals.
int64_t MonotonicNanoseconds();
/// The same in seconds.
double MonotonicSeconds();

}  // namespace Orrin
