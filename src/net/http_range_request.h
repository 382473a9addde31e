#pragma once
// One download as one HTTP/1.1 GET with a Range line, written and parsed by hand over a `WebRequest` transport.
//
// `HttpRequest` is the blocking form, made by a download thread per task; `HttpRequestA` the asynchronous form, of
// which the asynchronous dispatcher keeps five reusable slots. Redirects, gzip (and deflate) bodies, chunked bodies
// and answers without a length are refused, each with its own code, so that whatever reaches a handler is the raw
// body of the range asked for.
//
// An answer of 200 to a range that does not start at 0 carries the whole resource: the request drops its first
// `StartPos` bytes, so that a resumed file is never written from the wrong offset. A body is delivered up to `Size`
// bytes and no further; one that ends early fails the task.

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "net/download_transport.h"

namespace Orrin::Base {

class Task;
class HttpThreadA;

/// The outcome of a download request. The values and their texts reach the download handler.
enum class WEB_REQ_CODE : int32_t {
  Success = 0,
  NotSupportChunk = -1,
  NotSupportGzip = -2,
  HeadError = -3,
  ConnectFailure = -4,
  SystemError = -5,
  TaskCanceled = -6,
  HttpError = -7,
  ThreadStop = -8,
  Exception = -9,
  NotSupportRedirection = -10,
};

/// The texts of `WEB_REQ_CODE`, as the handler hears them.
class WEB_REQ_CODE_DESC : public Object {
  ORRIN_CLASS(WEB_REQ_CODE_DESC, Object);

 public:
  WEB_REQ_CODE_DESC();
  /// The empty text for a value that is no code.
  static std::string GetCodeDesc(WEB_REQ_CODE code);
};

/// The parsed head of a download's response.
class HttpHeader : public Object {
  ORRIN_CLASS(HttpHeader, Object);

 public:
  HttpHeader();

  int64_t ResponseStatusCode = 0;
  std::string Location;
  /// A gzip or deflate body.
  bool IsGzip = false;
  std::string ContentType;
  std::string Charset;
  /// -1 while the head has no Content-Length line.
  int64_t ContentLength = -1;
  bool IsChunk = false;
  /// Every Set-Cookie line, as received; none until the first.
  std::optional<std::string> Cookies;
};

/// The request head and the response head lines, for both forms.
class HttpUtil : public Object {
  ORRIN_CLASS(HttpUtil, Object);

 public:
  HttpUtil();
  /// The GET head for `uri` and the task's range, as UTF-8, ending in the blank line. `cookies`, when given, are
  /// appended as they stand.
  static Bytes BuildHeaders(const std::string& uri, const Ref<Task>& task, const std::optional<std::string>& cookies);
  /// Applies one response head line, with its line break, to `httpHeader`. Throws `ArgumentError` for a blank line
  /// and `FormatError` for a malformed status or length.
  static void SetThisHeaders(const std::string& headText, const Ref<HttpHeader>& httpHeader);
  static bool IsNullOrWhiteSpace(const std::optional<std::string>& str);
};

/// The blocking request of one task, on the download thread that made it.
class HttpRequest : public Object {
  ORRIN_CLASS(HttpRequest, Object);

 public:
  static constexpr int32_t kTimeoutSeconds = 5;

  HttpRequest();
  ~HttpRequest() override;

  /// Connects, sends the head and parses the answer's head into `HttpHeaders`, using `buffer` as the head cache;
  /// afterwards the cache holds the first body bytes. Transport failures are raised, not returned.
  WEB_REQ_CODE HttpDownload(const Ref<Task>& task, const Bytes& buffer);
  /// Body bytes into `buffer` at `offset`, at most `size`: first those waiting in the cache, then one transport
  /// read. 0 when the server has closed the connection.
  int32_t ReadData(Bytes buffer, int32_t offset, int32_t size);
  int64_t GetContentLength();
  int64_t GetResponseCode();
  /// The body bytes that `ReadData` delivers in all: the length, less what an answer of 200 carries before
  /// `StartPos`.
  int64_t GetBodySize();
  void SendHead(const std::string& uri);
  /// False when the server closed before the head ended or the head does not fit the cache.
  bool ParseHead();
  void Close();

  Ref<HttpHeader> HttpHeaders;
  int32_t Timeout = kTimeoutSeconds;

 private:
  HOST_ONLY int32_t ReadBody(Bytes& buffer, int32_t offset, int32_t size);

  Bytes m_cache = nullptr;
  int32_t m_nCacheLength = 0;
  Ref<WebRequest> m_webRequest;
  Ref<Task> m_task;
  /// Bytes of a 200 answer still to drop before the range begins.
  HOST_ONLY int64_t m_nSkip = 0;
};

/// A reusable slot of the asynchronous dispatcher: runs one task at a time through the transport's completions,
/// one operation outstanding, and signals its event when the task is over.
class HttpRequestA : public Object {
  ORRIN_CLASS(HttpRequestA, Object);

 public:
  static constexpr int32_t kCacheSize = 10240;
  static constexpr int32_t kTimeoutSeconds = 5;

  /// `autoEvent` is signalled whenever a task of this slot ends.
  HOST_ONLY HttpRequestA(std::shared_ptr<WaitEvent> autoEvent, const Ref<HttpThreadA>& httpThreadA);
  ~HttpRequestA() override;

  void Init();
  bool IsRunning();
  void AsyncHttpDownload(const Ref<Task>& task);
  void ConnectCallback(const Ref<WebRequestAsyncObject>& ar);
  void SendCallback(const Ref<WebRequestAsyncObject>& ar);
  void RecvCallback(const Ref<WebRequestAsyncObject>& ar);
  void BuildHead(const std::string& uri);
  WEB_REQ_CODE ParseHead();
  int64_t GetContentLength();
  int64_t GetResponseCode();
  bool OnDataStream(const Bytes& buffer, int32_t len);
  void OnFinished();
  void OnError(int32_t code, const std::string& desc, int64_t errorID);
  void Close();

  Ref<HttpHeader> HttpHeaders;
  int32_t Timeout = kTimeoutSeconds;

 private:
  /// The stop and cancel checks of every completion; true when the task was ended by them.
  HOST_ONLY bool Interrupted(int32_t step);
  HOST_ONLY void Receive();
  /// Hands the held body bytes (after any that a 200 answer carries before the range) to the handler.
  HOST_ONLY bool Deliver();

  Bytes m_cache;
  int32_t m_nCacheLength = 0;
  int32_t m_nCacheOffset = 0;
  int32_t m_nHeadTimes = 0;
  Ref<WebRequest> m_webRequest;
  Ref<Task> m_task;
  bool m_bHeadOk = false;
  HOST_ONLY std::atomic<bool> m_bRunning{false};
  HOST_ONLY std::shared_ptr<WaitEvent> m_event;
  Weak<HttpThreadA> m_httpThreadA;
  HOST_ONLY int64_t m_nSkip = 0;
  HOST_ONLY int32_t m_nLineStart = 0;
};

namespace Detail {
/// The failure text of code -9: the failure's kind and text, then its message again.
std::string DescribeFailure(const std::exception& failure);
}  // namespace Detail

}  // namespace Orrin::Base
