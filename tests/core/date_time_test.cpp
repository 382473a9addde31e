/*
 * Checks calendar moments counted in ticks from the first day of year 1, and a separate monotonic
 * clock. Most tests build a moment from calendar fields or Unix time and compare its parts, its
 * text or its conversion back. Local time depends on the process-wide TZ setting, so the test that
 * needs it runs in a fixture that sets a fixed zone and restores the old one. Invalid dates and
 * overflowing arithmetic must throw, while parsing reports bad text through an empty result.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/errors.h"

namespace Orrin {
namespace {

/// Runs the test in a fixed time zone: eight hours ahead of UTC, no daylight saving.
class InTimeZone : public ::testing::Test {
 protected:
  // The old value is copied before TZ is overwritten, because the pointer from getenv may not
  // survive the change. tzset then makes the C library read the new zone.
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    // POSIX writes the offset as what is added to local time to reach UTC, so -8 means eight hours
    // ahead.
    setenv("TZ", "XST-8", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which TearDown must restore by unsetting it, not by storing
  // an empty string.
  std::optional<std::string> saved_;
};

TEST(DateTime, CountsTicksAndUnixTime) {
  const DateTime epoch(1970, 1, 1);
  EXPECT_EQ(epoch.Ticks(), DateTime::kUnixEpochTicks);
  EXPECT_EQ(epoch.ToUnixSeconds(), 0);
  // A millisecond is 10,000 ticks, so 999 milliseconds plus 9,999 ticks is the last tick of the
  // year 9999.
  EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).AddTicks(9999).Ticks(), DateTime::kMaxTicks);
  EXPECT_EQ(DateTime().Ticks(), 0);

  const DateTime moment = DateTime::FromUnixMilliseconds(1709647387250);  // 2024-03-05 14:03:07.25 UTC
  EXPECT_EQ(moment.Year(), 2024);
  EXPECT_EQ(moment.Month(), 3);
  EXPECT_EQ(moment.Day(), 5);
  EXPECT_EQ(moment.Hour(), 14);
  EXPECT_EQ(moment.Minute(), 3);
  EXPECT_EQ(moment.Second(), 7);
  EXPECT_EQ(moment.Millisecond(), 250);
  EXPECT_EQ(moment.DayOfWeek(), DayOfWeek::Tuesday);
  // 31 days of January, 29 of February in a leap year and 5 of March make 65.
  EXPECT_EQ(moment.DayOfYear(), 65);
  EXPECT_EQ(moment.ToUnixMilliseconds(), 1709647387250);
  EXPECT_EQ(moment.Date(), DateTime(2024, 3, 5));
  EXPECT_EQ(DateTime::FromUnixSeconds(-1).ToUnixSeconds(), -1);
  EXPECT_EQ(DateTime::FromUnixMilliseconds(-1).ToUnixSeconds(), -1);  // rounds down before the epoch
  // One day reaches 1 March 2000, and the other 365 reach 1 March 2001.
  EXPECT_EQ(DateTime(2000, 2, 29).AddDays(366), DateTime(2001, 3, 1));
  EXPECT_EQ(DateTime(2024, 1, 1).AddSeconds(-0.5).Millisecond(), 500);
  EXPECT_LT(DateTime(2024, 1, 1), DateTime(2024, 1, 2));
}

TEST(DateTime, RejectsDatesOutsideTheCalendar) {
  EXPECT_THROW(DateTime(2023, 2, 29), ArgumentError);
  EXPECT_THROW(DateTime(2024, 13, 1), ArgumentError);
  EXPECT_THROW(DateTime(2024, 1, 1, 24), ArgumentError);
  EXPECT_THROW(DateTime(0, 1, 1), ArgumentError);
  EXPECT_THROW(DateTime::FromTicks(-1), RangeError);
  EXPECT_THROW(DateTime::FromTicks(DateTime::kMaxTicks + 1), RangeError);
  EXPECT_THROW(DateTime(9999, 12, 31).AddDays(1), RangeError);
  EXPECT_THROW(DateTime().AddTicks(-1), RangeError);
  EXPECT_THROW(DateTime().AddTicks(INT64_MAX), RangeError);
  EXPECT_THROW(DateTime(2024, 1, 1).AddTicks(INT64_MIN), RangeError);  // no negation that overflows
  // This amount is far beyond a 64-bit integer, so the range has to be checked before the double
  // is converted.
  EXPECT_THROW(DateTime().AddSeconds(1e300), RangeError);
  EXPECT_THROW(DateTime::FromUnixSeconds(INT64_MAX), RangeError);
}

TEST(DateTime, FormatsCustomAndStandardPatterns) {
  const DateTime moment = DateTime::FromUnixMilliseconds(1709647387250);
  EXPECT_EQ(moment.ToString("yyyy-MM-dd.HH-mm-ss-ff"), "2024-03-05.14-03-07-25");
  EXPECT_EQ(moment.ToString("ddd d MMM yy, dddd MMMM, h:m:s tt t"), "Tue 5 Mar 24, Tuesday March, 2:3:7 PM P");
  EXPECT_EQ(moment.ToString("HH:mm:ss.fffffff|ss.FFF|ss.FFFFFFF"), "14:03:07.2500000|07.25|07.25");
  // F drops trailing zeros, and when no digit is left the point before it goes too.
  EXPECT_EQ(DateTime(2024, 1, 1).ToString("ss.FFF"), "00");
  // Quoted text and a letter after a backslash are copied as they are; the percent sign lets a
  // single d count as a custom pattern.
  EXPECT_EQ(moment.ToString("'yyyy' \\d \"MM\" %d"), "yyyy d MM 5");
  EXPECT_EQ(moment.ToString("%K"), "Z");  // one letter alone would be a standard pattern
  EXPECT_EQ(moment.ToString("o"), "2024-03-05T14:03:07.2500000Z");
  EXPECT_EQ(moment.ToString("s"), "2024-03-05T14:03:07");
  EXPECT_EQ(moment.ToString("d"), "03/05/2024");
  EXPECT_EQ(moment.ToString("R"), "Tue, 05 Mar 2024 14:03:07 GMT");
  EXPECT_EQ(moment.ToString(), "03/05/2024 14:03:07");
  EXPECT_EQ(DateTime(2024, 1, 1).ToString("hh tt"), "12 AM");
  EXPECT_EQ(Format("{0:yyyy}/{0}", DateTime(2024, 1, 2)), "2024/01/02/2024 00:00:00");
  EXPECT_THROW(moment.ToString("Q"), FormatError);
  // Seven fraction digits already express a single tick, so eight are refused.
  EXPECT_THROW(moment.ToString("ffffffff"), FormatError);
}

TEST_F(InTimeZone, ConvertsBetweenUtcAndLocalTime) {
  const DateTime utc(2024, 3, 5, 20, 0, 0);
  const DateTime local = utc.ToLocal();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  // 20:00 plus eight hours is 04:00 on the next day. The right side is not of kind Local, yet they
  // are equal: comparison ignores the kind.
  EXPECT_EQ(local, DateTime(2024, 3, 6, 4, 0, 0));
  EXPECT_EQ(local.OffsetTicks(), 8 * 3600 * DateTime::kTicksPerSecond);
  EXPECT_EQ(local.ToUtc(), utc);
  EXPECT_EQ(local.ToUnixSeconds(), utc.ToUnixSeconds());
  EXPECT_EQ(local.ToString("zzz|zz|z|K"), "+08:00|+08|+8|+08:00");
  EXPECT_EQ(DateTime(2024, 3, 6, 4, 0, 0, 0, DateTimeKind::Local).ToUtc(), utc);
  // The two clock readings happen at slightly different moments, so the check allows a minute,
  // still far less than a wrong zone offset would cause.
  const int64_t skew = DateTime::Now().ToUtc().Ticks() - DateTime::UtcNow().Ticks();
  EXPECT_LT(std::abs(skew), 60 * DateTime::kTicksPerSecond);
}

TEST(DateTime, ParsesIso8601AsUtc) {
  const DateTime expected = DateTime::FromUnixMilliseconds(1709647387250);
  EXPECT_EQ(DateTime::TryParseIso8601("2024-03-05T14:03:07.25Z"), expected);
  EXPECT_EQ(DateTime::TryParseIso8601("2024-03-05T22:03:07.250+08:00"), expected);
  // The offset is subtracted: 13:03 at one hour behind UTC is 14:03 UTC. Text without an offset,
  // as in the next case, is read as UTC.
  EXPECT_EQ(DateTime::TryParseIso8601("2024-03-05T13:03:07.25-0100"), expected);
  EXPECT_EQ(DateTime::TryParseIso8601("2024-03-05 14:03:07.25"), expected);
  EXPECT_EQ(DateTime::TryParseIso8601("2024-03-05"), DateTime(2024, 3, 5));
  EXPECT_EQ(DateTime::TryParseIso8601("2024-03-05T14:03"), DateTime(2024, 3, 5, 14, 3));
  // The last entry is well formed, but its offset moves it an hour before the first representable
  // moment. That must also give an empty result, not an exception.
  for (const char* bad : {"", "2024-3-5", "2024-02-30", "2024-03-05T25:00", "2024-03-05T14:03:07.", "2024-03-05x",
                          "0001-01-01T00:00+01:00"}) {
    EXPECT_FALSE(DateTime::TryParseIso8601(bad).has_value()) << bad;
  }
}

TEST(DateTime, MonotonicClockNeverGoesBack) {
  const int64_t first = MonotonicNanoseconds();
  EXPECT_GE(MonotonicNanoseconds(), first);
  EXPECT_GE(MonotonicSeconds(), static_cast<double>(first) * 1e-9);
}

}  // namespace
}  // namespace Orrin
