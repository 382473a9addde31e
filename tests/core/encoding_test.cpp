/*
 * Checks conversion between UTF-8 text and bytes in a named encoding, in both directions. Input
 * that cannot be converted is replaced and conversion goes on, whereas an unknown encoding name
 * throws. The last test lets a leading byte order mark choose the decoder.
 */
#include "core/encoding.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace Orrin {
namespace {

std::string Raw(const Bytes& bytes) { return bytes.ToString(); }

TEST(Encoding, RoundTripsTheUnicodeForms) {
  const std::string text = "A\u00e9\u4e2d\U0001F600";
  // The length is passed because the data contains zero bytes. U+1F600 lies beyond 16 bits and
  // becomes the pair D83D DE00, stored here low byte first.
  EXPECT_EQ(Raw(EncodeText(text, "UTF-16LE")), std::string("A\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE", 10));
  EXPECT_EQ(Raw(EncodeText(text, "utf-16be")), std::string("\0A\0\xE9\x4E\x2D\xD8\x3D\xDE\x00", 10));
  EXPECT_EQ(Raw(EncodeText("A", "UTF-32BE")), std::string("\0\0\0A", 4));
  for (const char* name : {"UTF-8", "UTF-16", "UTF-16BE", "Unicode", "UTF-32", "utf_32be"}) {
    EXPECT_EQ(DecodeText(EncodeText(text, name).Span(), name), text) << name;
  }
}

TEST(Encoding, ReplacesMalformedInputAndGoesOn) {
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_EQ(DecodeText(std::string_view("a\xFF"
                                        "b"),
                       "UTF-8"),
            "a\uFFFDb");
  // 3D D8 is the first half of a surrogate pair, but A follows. Only the half is replaced and A
  // survives.
  EXPECT_EQ(DecodeText(std::string_view("\x3D\xD8"
                                        "A\0",
                                        4),
                       "UTF-16LE"),
            "\uFFFDA");                                                            // an unpaired surrogate
  EXPECT_EQ(DecodeText(std::string_view("A\0B", 3), "UTF-16LE"), "A\uFFFD");       // an odd byte at the end
  EXPECT_EQ(DecodeText(std::string_view("\0\0\x11\0", 4), "UTF-32LE"), "\uFFFD");  // above U+10FFFF
}

TEST(Encoding, ConvertsGbkThroughTheSystemConverter) {
  const std::string zhong = "\xD6\xD0";  // 中 in GBK
  // The view points into a temporary string, which lives until the end of this full expression,
  // long enough for the call.
  EXPECT_EQ(DecodeText(std::string_view("x" + zhong + "y"), "GBK"), "x\u4e2dy");
  EXPECT_EQ(Raw(EncodeText("x\u4e2d", "gbk")), "x" + zhong);
  // A lead byte with a bad trail, a stray byte, and a lead byte cut short by the end.
  EXPECT_EQ(DecodeText(std::string_view("\xD6 a\xFF"
                                        "b" +
                                        zhong + "\xD6"),
                       "GBK"),
            "\uFFFD a\uFFFDb\u4e2d\uFFFD");
  // The emoji has no place in this encoding and becomes a question mark, while é fits in the
  // single byte E9.
  EXPECT_EQ(Raw(EncodeText("a\U0001F600b\u00e9", "ISO-8859-1")), "a?b\xE9");
  EXPECT_EQ(DecodeText(std::string_view("\xE9"), "latin1"), "\u00e9");
}

TEST(Encoding, RejectsUnknownNames) {
  EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
  EXPECT_TRUE(IsKnownEncoding("GB18030"));
  EXPECT_THROW(DecodeText(std::string_view("x"), "no-such-encoding"), ArgumentError);
  EXPECT_THROW(EncodeText("x", "no-such-encoding"), ArgumentError);
}

TEST(Encoding, FindsAndHonoursByteOrderMarks) {
  const auto decode = [](std::string_view bytes) {
    return DecodeWithByteOrderMark(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  };
  EXPECT_EQ(decode("\xEF\xBB\xBFhi"), "hi");
  EXPECT_EQ(decode(std::string_view("\xFF\xFEh\0i\0", 6)), "hi");
  EXPECT_EQ(decode(std::string_view("\xFE\xFF\0h\0i", 6)), "hi");
  // FF FE also starts the UTF-32 mark, so the four-byte form has to be tried first. Read as
  // UTF-16, this input would yield zero characters around the h.
  EXPECT_EQ(decode(std::string_view("\xFF\xFE\0\0h\0\0\0", 8)), "h");
  EXPECT_EQ(decode("plain"), "plain");
  EXPECT_EQ(decode(""), "");
  EXPECT_EQ(ByteOrderMarkOf("utf-8"), "\xEF\xBB\xBF");
  // An encoding without a mark gives empty text, not an error.
  EXPECT_EQ(ByteOrderMarkOf("GBK"), "");
}

}  // namespace
}  // namespace Orrin
