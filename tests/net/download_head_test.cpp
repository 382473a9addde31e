// The hand-written request head and the parsing of response head lines.

#include <gtest/gtest.h>

#include "core/errors.h"
#include "net/download_task.h"
#include "net/http_range_request.h"

namespace Orrin::Base {
namespace {

// Nothing is sent here: the head is built from a task that has no handler, so only the URL and the
// two range ends shape the text.
std::string Head(const std::string& url, int64_t start, int64_t end) {
  return HttpUtil::BuildHeaders(url, New<Task>(url, "", nullptr, 1, start, end), std::nullopt).ToString();
}

// An end of -1 leaves the range open, and 5-5 asks for a single byte because both ends are
// inclusive.
TEST(DownloadHead, RangeLineFollowsTheTask) {
  struct Case {
    int64_t start, end;
    const char* line;
  } cases[] = {{0, -1, "Range:bytes=0-\r\n"}, {100, 199, "Range:bytes=100-199\r\n"}, {5, 5, "Range:bytes=5-5\r\n"}};
  for (const Case& c : cases) {
    const std::string head = Head("http://a.test/f", c.start, c.end);
    // Matching the tail shows that Range is the last header and that a blank line closes the head.
    EXPECT_TRUE(head.ends_with(std::string(c.line) + "\r\n")) << head;
  }
}

TEST(DownloadHead, WholeHeadByteForByte) {
  // The host comes out in lower case. Port 8080 stays in Referer but is left out of Host, and the
  // space becomes %20 while the query is passed on as it is.
  EXPECT_EQ(Head("http://Mirror.test:8080/bundles/a b.bundle?v=1", 7, -1),
            "GET /bundles/a%20b.bundle?v=1 HTTP/1.1\r\n"
            "Accept: text/html, application/xhtml+xml, */*\r\n"
            "Referer: http://mirror.test:8080/bundles/a%20b.bundle?v=1\r\n"
            "Accept-Language: zh-CN\r\n"
            "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
            "Accept-Encoding: gzip, deflate\r\n"
            "Host: mirror.test\r\n"
            "Connection: Keep-Alive\r\n"
            "Cache-Control: no-cache\r\n"
            "Range:bytes=7-\r\n"
            "\r\n");
}

TEST(DownloadHead, UrlsThatCouldBendTheHeadAreRefusedOrEscaped) {
  // A line break must never reach the head; other odd bytes are escaped.
  EXPECT_THROW(Head("http://a.test/f\r\nX-Evil: 1", 0, -1), ArgumentError);
  EXPECT_THROW(Head("http://a.test\r\n/f", 0, -1), ArgumentError);
  EXPECT_THROW(Head("ftp://a.test/f", 0, -1), ArgumentError);
  EXPECT_THROW(Head("a.test/f", 0, -1), ArgumentError);
  // 99999 is above 65535, the highest port there is.
  EXPECT_THROW(Head("http://a.test:99999/f", 0, -1), ArgumentError);
  // 中 is E4 B8 AD in UTF-8, so each of its bytes becomes one escape. The %41 is an escape already
  // and stays, rather than turning into %2541.
  EXPECT_TRUE(Head("http://a.test/中 文%41", 0, -1).starts_with("GET /%E4%B8%AD%20%E6%96%87%41 HTTP/1.1\r\n"));
  // An IPv6 host keeps its brackets and, like a named one, loses its port.
  EXPECT_TRUE(Head("https://[::1]:8443/x", 0, -1).find("Host: [::1]\r\n") != std::string::npos);
}

TEST(DownloadHead, ResponseLines) {
  auto head = New<HttpHeader>();
  for (const char* line :
       {"HTTP/1.1 206 Partial Content\r\n", "content-length: 1000\r\n", "Content-Type: text/plain; Charset=GBK\r\n",
        "Set-Cookie: a=1\r\n", "Set-Cookie: b=2\r\n", "X-Other: chunked\r\n"}) {
    // The lines share one head, so a later line must leave alone what an earlier one has set.
    HttpUtil::SetThisHeaders(line, head);
  }
  EXPECT_EQ(head->ResponseStatusCode, 206);
  EXPECT_EQ(head->ContentLength, 1000);
  EXPECT_EQ(head->ContentType, "text/plain");
  EXPECT_EQ(head->Charset, "GBK");
  // Whole lines are gathered, name and line break included, so the second cookie is added and does
  // not replace the first.
  EXPECT_EQ(head->Cookies, "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n");
  // The word "chunked" under another header's name does not set the flag.
  EXPECT_FALSE(head->IsChunk);
  EXPECT_FALSE(head->IsGzip);
  EXPECT_TRUE(head->Location.empty());

  for (const char* line : {"Transfer-Encoding: Chunked\r\n", "Content-Encoding: DEFLATE\r\n", "Location:  /x \r\n"}) {
    HttpUtil::SetThisHeaders(line, head);
  }
  EXPECT_TRUE(head->IsChunk);
  // Deflate sets this flag too, and the coding's name is matched in any case.
  EXPECT_TRUE(head->IsGzip);
  EXPECT_EQ(head->Location, "/x");
}

TEST(DownloadHead, MalformedLinesRaise) {
  auto head = New<HttpHeader>();
  try {
    HttpUtil::SetThisHeaders(" \r\n", head);
    // Reached only when nothing was thrown; an exception of another type passes the catch and
    // fails the test as well.
    FAIL() << "a blank line was taken";
  } catch (const ArgumentError& error) {
    EXPECT_STREQ(error.what(), "'WithHeadersText' cannot be empty.");
  }
  EXPECT_THROW(HttpUtil::SetThisHeaders("HTTP/1.1 2x6 Partial\r\n", head), FormatError);
  EXPECT_THROW(HttpUtil::SetThisHeaders("Content-Length: 12x\r\n", head), FormatError);
}

TEST(DownloadHead, CodeTexts) {
  EXPECT_EQ(WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::HttpError), "HTTP返回了错误状态码");
  EXPECT_EQ(WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::Success), "操作成功");
  // A number that has no text gives an empty string and does not raise.
  EXPECT_EQ(WEB_REQ_CODE_DESC::GetCodeDesc(static_cast<WEB_REQ_CODE>(1)), "");
  EXPECT_EQ(WEB_REQ_CODE_DESC::GetCodeDesc(static_cast<WEB_REQ_CODE>(-11)), "");
}

}  // namespace
}  // namespace Orrin::Base
