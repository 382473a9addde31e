/*
 * Pins the results of the StringEx helpers and of IntArrayComparer on edge input: null, empty,
 * malformed and cut data. The checks compare return values or thrown errors directly, except for
 * the print calls, whose output is read back from the log through LogCapture.
 */
#include "base/string_ex.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"

namespace Orrin::Base {
namespace {

/// Hears the log while it lives.
class LogCapture {
 public:
  // The lambda holds this, so the object has to stay where it was built: a copy's listener would
  // still write into the first object's lines.
  LogCapture()
      : listener_([this](const std::string& message, const std::string&, LogType type) {
          lines.push_back({type, message});
        }) {
    AddLogListener(listener_);
  }
  // Unregisters before the members go, since a later message would write into a dead vector.
  ~LogCapture() { RemoveLogListener(listener_); }
  std::vector<std::pair<LogType, std::string>> lines;

 private:
  LogListener listener_;
};

TEST(StringEx, FormatsThroughOneBuilder) {
  EXPECT_EQ(StringEx::Format("{0} of {1}", List<Any>{3, "ten"}), "3 of ten");
  EXPECT_EQ(StringEx::Format("{0}-{1}", List<Any>(nullptr)), "{0}-{1}");  // no arguments: the format as it is
  // An empty Any formats as nothing, while print below shows it as null.
  EXPECT_EQ(StringEx::Format("{0}|{1}|{2}", List<Any>{Any(), true, 0.5}), "|True|0.5");
  EXPECT_THROW(StringEx::Format("{1}", List<Any>{1}), FormatError);
}

TEST(StringEx, SmallChecks) {
  EXPECT_TRUE(StringEx::IsNullOrWhiteSpace(std::nullopt));
  EXPECT_TRUE(StringEx::IsNullOrWhiteSpace(" \t"));
  EXPECT_FALSE(StringEx::IsNullOrWhiteSpace(" x"));
  EXPECT_EQ(StringEx::ToInt("12x"), 0);
  EXPECT_EQ(StringEx::ToInt(" 7"), 7);
  EXPECT_EQ(StringEx::ToInt(""), 0);
  EXPECT_EQ(StringEx::Append("a", ""), "a");
  EXPECT_EQ(StringEx::Append("a", "b", ""), "ab");
  EXPECT_TRUE(StringEx::CEndsWith("xyz", "yz"));
  // An empty ending never matches, unlike std::string::ends_with, which accepts it.
  EXPECT_FALSE(StringEx::CEndsWith("xyz", ""));
  EXPECT_FALSE(StringEx::CEndsWith("", ""));
  EXPECT_FALSE(StringEx::CEndsWith("xyz", "XYZ"));
  EXPECT_FALSE(StringEx::CEndsWith("yz", "xyz"));
  EXPECT_TRUE(StringEx::CEndsWith("a\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"));  // a pair of UTF-16 units
}

TEST(StringEx, Utf8StructureAndEncodings) {
  EXPECT_TRUE(StringEx::IsUTF8Bytes(Bytes{0xC3, 0xA9}));
  EXPECT_TRUE(StringEx::IsUTF8Bytes(Bytes{}));
  EXPECT_FALSE(StringEx::IsUTF8Bytes(Bytes{0x80}));
  EXPECT_FALSE(StringEx::IsUTF8Bytes(Bytes{0xFE}));
  try {
    // 0xC3 announces a two-byte character whose second byte is absent. Such cut input throws,
    // while a byte that cannot lead a character, as above, returns false.
    StringEx::IsUTF8Bytes(Bytes{0xC3});
    ADD_FAILURE() << "a cut character must raise";
  } catch (const FormatError& error) {
    EXPECT_STREQ(error.what(), "非预期的byte格式");
  }
  EXPECT_EQ(StringEx::GetEncode(Bytes{0xFF, 0xFE, 0x41, 0x00}), "UTF-16LE");
  EXPECT_EQ(StringEx::GetEncode(Bytes{0xFF, 0xFE, 0x42, 0x00}), std::nullopt);
  EXPECT_EQ(StringEx::GetEncode(Bytes{0xFE, 0xFF, 0x00, 0x41}), "UTF-16BE");
  EXPECT_EQ(StringEx::GetEncode(Bytes{'a', 'b'}), "UTF-8");
  EXPECT_EQ(StringEx::GetEncode(Bytes{0xFF}), std::nullopt);
}

TEST(StringEx, PrintLinesShowNullAndTabs) {
  LogCapture log;
  StringEx::print(nullptr, List<Any>{1, Any(), "x"});
  StringEx::PrintError(nullptr, List<Any>{"bad"});
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].first, LogType::Log);
  EXPECT_TRUE(log.lines[0].second.ends_with(":1\tnull\tx")) << log.lines[0].second;
  EXPECT_EQ(log.lines[1].first, LogType::Error);
  EXPECT_TRUE(log.lines[1].second.ends_with(":bad")) << log.lines[1].second;
}

TEST(StringEx, IntArrayHashesAndEquality) {
  Common::IntArrayComparer comparer;
  EXPECT_EQ(comparer.GetHashCode(List<int32_t>{}), 17);
  // The values follow hash * 23 + element from a start of 17: 17 * 23 + 1 = 392, then 392 * 23 + 2
  // = 9018.
  EXPECT_EQ(comparer.GetHashCode(List<int32_t>{1}), 392);
  EXPECT_EQ(comparer.GetHashCode(List<int32_t>{1, 2}), 9018);
  EXPECT_TRUE(comparer.Equals(List<int32_t>{1, 2}, List<int32_t>{1, 2}));
  EXPECT_FALSE(comparer.Equals(List<int32_t>{1, 2}, List<int32_t>{1}));
  EXPECT_FALSE(comparer.Equals(List<int32_t>{1}, List<int32_t>(nullptr)));
}

}  // namespace
}  // namespace Orrin::Base
