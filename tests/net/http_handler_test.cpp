// The buffering response handler and the fetch facade's pure parts.

#include <gtest/gtest.h>

#include "core/errors.h"
#include "engine/device/settings.h"
#include "net/callback_response.h"
#include "net/net_fixture.h"
#include "net/setting_keys.h"
#include "net/www.h"

namespace Orrin::Base {
namespace {

// The charset is found in quotes, in any case and before further parameters. Where it is absent,
// has no value or names nothing known, the body is read as UTF-8.
TEST(CallbackResponse, CharsetsPickTheDecoding) {
  struct Case {
    const char* contentType;
    Bytes body;
    const char* text;
  } cases[] = {
      {"application/json; charset=\"gbk\"", Bytes{0xd6, 0xd0, 0xce, 0xc4}, "中文"},
      {"text/plain; charset=UTF-8; format=flowed", Bytes::FromString("中文"), "中文"},
      {"text/plain", Bytes::FromString("中文"), "中文"},
      {"text/plain; charset", Bytes::FromString("中文"), "中文"},
      {"text/plain; charset=klingon", Bytes::FromString("中文"), "中文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType);
    auto handler = New<CCallbackResponse>();
    // The content type arrives with the length, so this call has to come before the text is asked
    // for.
    handler->ReceiveDownloadLength(static_cast<int64_t>(c.body.Size()), c.contentType, "u");
    handler->OnDataStream(c.body, static_cast<uint32_t>(c.body.Size()), 0, "u");
    EXPECT_EQ(handler->Gettext(), c.text);
  }
}

TEST(CallbackResponse, BuffersWhatWasAnnouncedOrWhateverArrives) {
  auto sized = New<CCallbackResponse>();
  // No buffer exists until a length is announced.
  EXPECT_FALSE(sized->Getdata());
  sized->ReceiveDownloadLength(4, "", "u");
  ASSERT_TRUE(sized->Getdata());
  EXPECT_EQ(sized->Getdata(), Bytes::Zeroed(4));
  // The text covers the whole announced buffer, so bytes that have not arrived read as zeros.
  EXPECT_EQ(sized->Gettext(), std::string(4, '\0'));
  // More than announced does not fit, and the handler says so.
  EXPECT_THROW(sized->OnDataStream(Bytes::FromString("12345"), 5, 0, "u"), RangeError);
  // The failure is recorded in the handler as well as thrown, with 0 in the place of the status.
  EXPECT_TRUE(sized->Geterror().starts_with("0|"));

  for (const int64_t announced : {int64_t{-1}, int64_t{0}}) {
    auto open = New<CCallbackResponse>();
    // For 0 the call is left out altogether, so the second round has no announcement at all. In
    // both rounds the buffer grows with the data, 2 + 3 = 5 bytes.
    if (announced < 0) open->ReceiveDownloadLength(announced, "", "u");
    open->OnDataStream(Bytes::FromString("ab"), 2, 0, "u");
    open->OnDataStream(Bytes::FromString("cde"), 3, 0, "u");
    EXPECT_EQ(open->Gettext(), "abcde");
    EXPECT_EQ(open->m_totalByteLength, 5);
    EXPECT_TRUE(open->Geterror().empty());
  }

  auto huge = New<CCallbackResponse>();
  // This is 1 TiB. The announcement only records an error; the exception comes with the first
  // data.
  huge->ReceiveDownloadLength(int64_t{1} << 40, "", "u");
  EXPECT_TRUE(huge->Geterror().starts_with("0|"));
  EXPECT_THROW(huge->OnDataStream(Bytes::FromString("ab"), 2, 0, "u"), RangeError);

  auto empty = New<CCallbackResponse>();
  empty->ReceiveDownloadLength(0, "", "u");
  EXPECT_EQ(empty->Gettext(), "");
}

TEST(CallbackResponse, ALengthPastTheLongestMessageIsNotSetAsideUpFront) {
  // A server may announce what it never sends: 256 MiB announced take no memory until they arrive.
  const int64_t resident = Testing::ResidentKiB("VmRSS");
  auto announced = New<CCallbackResponse>();
  announced->ReceiveDownloadLength(int64_t{256} << 20, "", "u");
  announced->OnDataStream(Bytes::FromString("ab"), 2, 0, "u");
  // Resident memory is counted in KiB, so the margin is 64 MiB: wide enough for noise, yet well
  // below the 256 MiB announced.
  EXPECT_LT(Testing::ResidentKiB("VmRSS") - resident, 64 * 1024);
  EXPECT_FALSE(announced->Getdata());
  EXPECT_TRUE(announced->Geterror().empty());

  // A body that does arrive is whole, and no more than announced fits.
  Engine::Settings::Override(SettingKeys::kMaxMessageBytes, "10");
  auto arriving = New<CCallbackResponse>();
  arriving->ReceiveDownloadLength(12, "", "u");
  arriving->OnDataStream(Bytes::FromString("abcdefg"), 7, 0, "u");
  // Seven of twelve bytes are in, and Getdata stays null until the body is complete.
  EXPECT_FALSE(arriving->Getdata());
  arriving->OnDataStream(Bytes::FromString("hijkl"), 5, 0, "u");
  EXPECT_EQ(arriving->Gettext(), "abcdefghijkl");
  // The announced 12 still binds although no buffer was reserved for it: a thirteenth byte is
  // refused.
  EXPECT_THROW(arriving->OnDataStream(Bytes::FromString("m"), 1, 0, "u"), RangeError);
  // The override would otherwise reach the tests that run after this one.
  Engine::Settings::Override(SettingKeys::kMaxMessageBytes, "");
}

TEST(CallbackResponse, DescribesItself) {
  auto handler = New<CCallbackResponse>();
  handler->url = "http://m.test/v";
  handler->cMethod = EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB;
  const std::string desc = handler->GetDesc();
  EXPECT_TRUE(desc.starts_with("0.0")) << desc;
  EXPECT_TRUE(desc.ends_with(",EMHTTP_METHOD_HTTPWEB,http://m.test/v")) << desc;
  EXPECT_NE(desc.find(",id:"), std::string::npos);
  handler->OnError(404, "gone", "u");
  // The error text is the status and the message, joined by a bar.
  EXPECT_EQ(handler->Geterror(), "404|gone");
}

TEST(Www, StatusNamesAndHeaderTexts) {
  EXPECT_EQ(WWW::GetStatusCodeName(404), "Not Found");
  EXPECT_EQ(WWW::GetStatusCodeName(417), "Expectation Failed");
  // 306 and 418 have no name here, which gives an empty text and no exception.
  EXPECT_EQ(WWW::GetStatusCodeName(306), "");
  EXPECT_EQ(WWW::GetStatusCodeName(418), "");

  const Map<std::string, std::string, IgnoreCaseKeys> parsed =
      WWW::ParseHTTPHeaderString("HTTP/1.1 200 OK\r\nX-Thing: a\r\nx-thing: b\r\nno separator\r\n");
  // Two entries come from four lines: the status line is filed under STATUS, both spellings of
  // X-Thing share one key, and the line without a separator is skipped.
  EXPECT_EQ(parsed.Count(), 2);
  EXPECT_EQ(parsed.Get("STATUS"), "HTTP/1.1 200 OK");
  EXPECT_EQ(parsed.Get("X-THING"), "a,b");
  EXPECT_EQ(parsed.Get("x-Thing"), "a,b");  // found in any case
  // Names are stored in upper case, so the order of keys shows X-THING whatever the server wrote.
  EXPECT_EQ(parsed.Keys()[1], "X-THING");
  EXPECT_THROW(WWW::ParseHTTPHeaderString(std::nullopt), ArgumentError);

  EXPECT_EQ(WWW::FlattenedHeadersFrom(Map<std::string, std::string>()).Count(), 0);
  // No headers at all stay null, while an empty map gives an empty list; callers can tell the two
  // apart.
  EXPECT_FALSE(WWW::FlattenedHeadersFrom(nullptr));
  // Names and values alternate in one flat list, so its length is twice the number of headers.
  EXPECT_EQ(WWW::FlattenedHeadersFrom({{"A", "1"}, {"B", "2"}}).ToVector(),
            (std::vector<std::string>{"A", "1", "B", "2"}));
}

}  // namespace
}  // namespace Orrin::Base
