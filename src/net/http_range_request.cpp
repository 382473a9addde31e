#include "net/http_range_request.h"

#include <cxxabi.h>

#include <cstring>
#include <memory>
#include <typeinfo>

#include "core/errors.h"
#include "core/number.h"
#include "core/text.h"
#include "net/download_task.h"
#include "net/download_task_manager.h"
#include "net/download_url.h"

namespace Orrin::Base {

namespace Detail {

std::string DescribeFailure(const std::exception& failure) {
  const char* mangled = typeid(failure).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  std::string kind = status == 0 && demangled ? demangled.get() : mangled;
  if (const size_t last = kind.rfind("::"); last != std::string::npos) kind.erase(0, last + 2);
  return kind + ": " + failure.what();
}

}  // namespace Detail

namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr int64_t kStatusOk = 200;
constexpr int64_t kStatusPartial = 206;
constexpr size_t kHeadCapacity = 1024;

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) { return Contains(ToLower(text), part); }

/// What both forms refuse once the head is in: a status other than 200 and 206, compression, chunks, a redirect and
/// a missing length, which nothing can be delivered without. Sets `skip` for an answer of 200 to a range that does
/// not start at 0.
WEB_REQ_CODE JudgeHead(HttpHeader& head, Task& task, int64_t& skip) {
  skip = 0;
  if (head.ResponseStatusCode != kStatusOk && head.ResponseStatusCode != kStatusPartial) return WEB_REQ_CODE::HttpError;
  if (head.IsGzip) return WEB_REQ_CODE::NotSupportGzip;
  if (head.IsChunk) return WEB_REQ_CODE::NotSupportChunk;
  if (!HttpUtil::IsNullOrWhiteSpace(head.Location)) return WEB_REQ_CODE::NotSupportRedirection;
  if (head.ContentLength < 0) return WEB_REQ_CODE::HeadError;
  // A server that ignores Range sends the whole resource from its first byte.
  if (head.ResponseStatusCode == kStatusOk && task.GetStartPos() > 0) skip = task.GetStartPos();
  return WEB_REQ_CODE::Success;
}

int64_t BodySize(const HttpHeader& head, int64_t skip) {
  if (head.ContentLength < 0) return 0;
  return head.ContentLength > skip ? head.ContentLength - skip : 0;
}

Ref<WebRequest> TransportFor(const std::string& url) {
  const Detail::DownloadUrl parsed = Detail::ParseDownloadUrl(url);
  if (parsed.scheme == "https") return New<HttpsSocket>();
  return New<HttpSocket>();
}

/// Scans `data[from, to)` for line ends with `counter`; hands every complete line to `header`. Returns the index
/// just after the head's blank line, or -1 while the head goes on. `lineStart` moves past every line handed on.
int32_t ScanHead(const uint8_t* data, int32_t from, int32_t to, int32_t& counter, int32_t& lineStart,
                 const Ref<HttpHeader>& header) {
  for (int32_t i = from; i < to; ++i) {
    const uint8_t byte = data[i];
    if (byte == kLineFeed) {
      if (++counter == 2) return i + 1;
      HttpUtil::SetThisHeaders(std::string(reinterpret_cast<const char*>(data) + lineStart, i + 1 - lineStart), header);
      lineStart = i + 1;
    } else if (byte != kCarriageReturn) {
      counter = 0;
    }
  }
  return -1;
}

}  // namespace

// ---- WEB_REQ_CODE_DESC ----

WEB_REQ_CODE_DESC::WEB_REQ_CODE_DESC() = default;

std::string WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE code) {
  HOOK_STATIC(GetCodeDesc, code);
  switch (code) {
    case WEB_REQ_CODE::Success: return "操作成功";
    case WEB_REQ_CODE::NotSupportChunk: return "不支持分块模式";
    case WEB_REQ_CODE::NotSupportGzip: return "不支持GZip模式";
    case WEB_REQ_CODE::HeadError: return "头部数据解析失败";
    case WEB_REQ_CODE::ConnectFailure: return "连接失败";
    case WEB_REQ_CODE::SystemError: return "系统错误";
    case WEB_REQ_CODE::TaskCanceled: return "任务取消";
    case WEB_REQ_CODE::HttpError: return "HTTP返回了错误状态码";
    case WEB_REQ_CODE::ThreadStop: return "线程中止";
    case WEB_REQ_CODE::Exception: return "异常";
    case WEB_REQ_CODE::NotSupportRedirection: return "不支持跳转";
  }
  return "";
}

// ---- HttpHeader and HttpUtil ----

HttpHeader::HttpHeader() = default;

HttpUtil::HttpUtil() = default;

Bytes HttpUtil::BuildHeaders(const std::string& uri, const Ref<Task>& task, const std::optional<std::string>& cookies) {
  HOOK_STATIC(BuildHeaders, uri, task, cookies);
  const Detail::DownloadUrl url = Detail::ParseDownloadUrl(uri);
  std::string head;
  head.reserve(kHeadCapacity);
  head += "GET " + url.pathAndQuery + " HTTP/1.1\r\n";
  head += "Accept: text/html, application/xhtml+xml, */*\r\n";
  head += "Referer: " + url.absolute + "\r\n";
  head += "Accept-Language: zh-CN\r\n";
  head += "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n";
  head += "Accept-Encoding: gzip, deflate\r\n";
  // The host alone, without its port, as peers of this engine have always received it.
  head += "Host: " + (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + "\r\n";
  head += "Connection: Keep-Alive\r\n";
  head += "Cache-Control: no-cache\r\n";
  if (cookies && !cookies->empty()) head += *cookies;
  const int64_t start = task->GetStartPos();
  const int64_t end = task->GetEndPos();
  head += "Range:bytes=" + std::to_string(start) + "-" + (start <= end ? std::to_string(end) : "") + "\r\n";
  head += "\r\n";
  return Bytes::FromString(head);
}

void HttpUtil::SetThisHeaders(const std::string& headText, const Ref<HttpHeader>& httpHeader) {
  HOOK_STATIC(SetThisHeaders, headText, httpHeader);
  HttpHeader& header = *httpHeader;
  if (IsWhiteSpace(headText)) throw ArgumentError("'WithHeadersText' cannot be empty.");
  if (StartsWithIgnoreCase(headText, "HTTP")) {
    const std::vector<std::string> parts = Split(Trim(headText), " ", SplitOptions::SkipEmpty);
    if (parts.size() >= 2) header.ResponseStatusCode = Parse<int64_t>(parts[1]);
  } else if (StartsWithIgnoreCase(headText, "Set-Cookie:")) {
    if (!header.Cookies) header.Cookies.emplace();
    *header.Cookies += headText;
  } else if (StartsWithIgnoreCase(headText, "Location:")) {
    header.Location = Trim(std::string_view(headText).substr(9));
  } else if (StartsWithIgnoreCase(headText, "Content-Encoding:")) {
    // Deflate is offered in the head too, and a compressed body must never be taken for the file.
    if (ContainsIgnoreCase(headText, "gzip") || ContainsIgnoreCase(headText, "deflate")) header.IsGzip = true;
  } else if (StartsWithIgnoreCase(headText, "Content-Type:")) {
    for (const std::string& part : Split(std::string_view(headText).substr(13), ";", SplitOptions::SkipEmpty)) {
      if (ContainsIgnoreCase(part, "charset=")) {
        const std::string trimmed = Trim(part);
        header.Charset = trimmed.size() > 8 ? trimmed.substr(8) : "";
      } else if (Contains(part, "/")) {
        header.ContentType = Trim(part);
      }
    }
  } else if (StartsWithIgnoreCase(headText, "Content-Length:")) {
    header.ContentLength = Parse<int64_t>(Trim(std::string_view(headText).substr(15)));
  } else if (StartsWithIgnoreCase(headText, "Transfer-Encoding:")) {
    if (EndsWith(ToLower(TrimEnd(headText, "\r\n")), "chunked")) header.IsChunk = true;
  }
}

bool HttpUtil::IsNullOrWhiteSpace(const std::optional<std::string>& str) {
  HOOK_STATIC(IsNullOrWhiteSpace, str);
  return !str || IsWhiteSpace(*str);
}

// ---- HttpRequest ----

HttpRequest::HttpRequest() : HttpHeaders(New<HttpHeader>()) {}
HttpRequest::~HttpRequest() = default;

WEB_REQ_CODE HttpRequest::HttpDownload(const Ref<Task>& task, const Bytes& buffer) {
  HOOK(HttpDownload, task, buffer);
  task->SetState(TASK_STATE::Downloading);
  m_task = task;
  m_nCacheLength = 0;
  m_nSkip = 0;
  m_cache = buffer;
  const std::string url = task->GetUrl();
  m_webRequest = TransportFor(url);
  m_webRequest->SetTimeout(Timeout);
  if (!m_webRequest->Connect(url, task)) return WEB_REQ_CODE::ConnectFailure;
  SendHead(url);
  if (!ParseHead()) return WEB_REQ_CODE::HeadError;
  return JudgeHead(*HttpHeaders, *task, m_nSkip);
}

void HttpRequest::SendHead(const std::string& uri) {
  HOOK(SendHead, uri);
  const Bytes head = HttpUtil::BuildHeaders(uri, m_task, HttpHeaders->Cookies);
  const auto size = static_cast<int32_t>(head.Size());
  for (int32_t sent = 0; sent < size;) sent += m_webRequest->SendData(head, sent, size - sent);
}

bool HttpRequest::ParseHead() {
  HOOK(ParseHead);
  if (!m_webRequest) return false;
  const auto capacity = static_cast<int32_t>(m_cache.Size());
  int32_t filled = 0;
  int32_t counter = 0;
  int32_t lineStart = 0;
  // The whole head must fit the cache, so a server cannot make it grow without end.
  while (filled < capacity) {
    const int32_t read = m_webRequest->RecvData(m_cache, filled, capacity - filled);
    if (read <= 0) return false;
    const int32_t bodyStart = ScanHead(m_cache.Data(), filled, filled + read, counter, lineStart, HttpHeaders);
    filled += read;
    if (bodyStart >= 0) {
      m_nCacheLength = filled - bodyStart;
      std::memmove(m_cache.Data(), m_cache.Data() + bodyStart, static_cast<size_t>(m_nCacheLength));
      return true;
    }
  }
  return false;
}

int32_t HttpRequest::ReadBody(Bytes& buffer, int32_t offset, int32_t size) {
  if (m_nCacheLength > 0) {
    const int32_t n = std::min(size, m_nCacheLength);
    std::memcpy(buffer.Data() + offset, m_cache.Data(), static_cast<size_t>(n));
    m_nCacheLength -= n;
    std::memmove(m_cache.Data(), m_cache.Data() + n, static_cast<size_t>(m_nCacheLength));
    return n;
  }
  return m_webRequest->RecvData(buffer, offset, size);
}

int32_t HttpRequest::ReadData(Bytes buffer, int32_t offset, int32_t size) {
  HOOK(ReadData, buffer, offset, size);
  if (offset < 0 || size < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > buffer.Size()) {
    throw ArgumentError("ReadData outside its buffer");
  }
  for (;;) {
    const int32_t read = ReadBody(buffer, offset, size);
    if (read == 0 || m_nSkip == 0) return read;
    if (read <= m_nSkip) {
      m_nSkip -= read;
      continue;
    }
    const auto kept = static_cast<int32_t>(read - m_nSkip);
    std::memmove(buffer.Data() + offset, buffer.Data() + offset + m_nSkip, static_cast<size_t>(kept));
    m_nSkip = 0;
    return kept;
  }
}

int64_t HttpRequest::GetContentLength() {
  HOOK(GetContentLength);
  return HttpHeaders->ContentLength;
}

int64_t HttpRequest::GetResponseCode() {
  HOOK(GetResponseCode);
  return HttpHeaders->ResponseStatusCode;
}

int64_t HttpRequest::GetBodySize() {
  HOOK(GetBodySize);
  return BodySize(*HttpHeaders, m_task && HttpHeaders->ResponseStatusCode == kStatusOk ? m_task->GetStartPos() : 0);
}

void HttpRequest::Close() {
  HOOK(Close);
  if (m_webRequest) m_webRequest->Close();
}

// ---- HttpRequestA ----

namespace {

/// A completion of the slot's transport, reaching the slot only while it exists.
WebRequestCallback SlotCallback(HttpRequestA* slot, void (HttpRequestA::*step)(const Ref<WebRequestAsyncObject>&)) {
  return WebRequestCallback([weak = Weak<HttpRequestA>(slot), step](const Ref<WebRequestAsyncObject>& ar) {
    if (Ref<HttpRequestA> alive = weak.Lock()) (alive.Get()->*step)(ar);
  });
}

constexpr int64_t kAfterConnect = 1;
constexpr int64_t kAfterSend = 2;
constexpr int64_t kAfterReceive = 3;

}  // namespace

HttpRequestA::HttpRequestA(std::shared_ptr<WaitEvent> autoEvent, const Ref<HttpThreadA>& httpThreadA)
    : HttpHeaders(New<HttpHeader>()),
      m_cache(Bytes::Zeroed(kCacheSize)),
      m_event(std::move(autoEvent)),
      m_httpThreadA(httpThreadA) {
  Init();
}

HttpRequestA::~HttpRequestA() = default;

void HttpRequestA::Init() {
  HOOK(Init);
  m_nCacheLength = 0;
  m_nCacheOffset = 0;
  m_nHeadTimes = 0;
  m_nLineStart = 0;
  m_nSkip = 0;
  m_bHeadOk = false;
  m_webRequest = nullptr;
  m_task = nullptr;
  // Last: the dispatcher may give the slot its next task as soon as it reads this.
  m_bRunning = false;
}

bool HttpRequestA::IsRunning() {
  HOOK(IsRunning);
  return m_bRunning;
}

void HttpRequestA::AsyncHttpDownload(const Ref<Task>& task) {
  HOOK(AsyncHttpDownload, task);
  task->SetState(TASK_STATE::Downloading);
  m_task = task;
  m_nCacheLength = 0;
  m_bRunning = true;
  // Each task starts from an empty head: nothing of an earlier answer (cookies, a Location) carries over.
  HttpHeaders = New<HttpHeader>();
  try {
    const std::string url = task->GetUrl();
    // Held here too: once the connect is started, its completion may end the task and let go of the transport.
    const Ref<WebRequest> transport = TransportFor(url);
    m_webRequest = transport;
    transport->SetTimeout(Timeout);
    if (transport->Connect(url, task, SlotCallback(this, &HttpRequestA::ConnectCallback))) return;
    OnError(static_cast<int32_t>(WEB_REQ_CODE::ConnectFailure),
            WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::ConnectFailure), 0);
  } catch (const std::exception& failure) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::Exception), Detail::DescribeFailure(failure), 0);
  }
}

bool HttpRequestA::Interrupted(int32_t step) {
  const Ref<HttpThreadA> pool = m_httpThreadA.Lock();
  if (!pool || pool->IsStoped()) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::ThreadStop), WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::ThreadStop),
            step);
    return true;
  }
  if (m_task && m_task->GetState() == TASK_STATE::Canceling) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::TaskCanceled),
            WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::TaskCanceled), step);
    return true;
  }
  return false;
}

void HttpRequestA::ConnectCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(ConnectCallback, ar);
  if (!m_bRunning || Interrupted(kAfterConnect)) return;
  try {
    BuildHead(ar->GetUri());
    if (!m_webRequest->SendData(m_cache, 0, m_nCacheLength, SlotCallback(this, &HttpRequestA::SendCallback))) {
      OnError(m_webRequest->GetErrorCode(), m_webRequest->GetErrorDesc().value_or(""), 0);
    }
  } catch (const std::exception& failure) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::Exception), Detail::DescribeFailure(failure), 0);
  }
}

void HttpRequestA::SendCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(SendCallback, ar);
  if (!m_bRunning || Interrupted(kAfterSend)) return;
  try {
    if (m_webRequest->GetErrorCode() != 0) {
      OnError(m_webRequest->GetErrorCode(), m_webRequest->GetErrorDesc().value_or(""), 0);
      return;
    }
    m_nCacheOffset += ar->GetRetLength();
    if (m_nCacheOffset < m_nCacheLength) {
      if (!m_webRequest->SendData(m_cache, m_nCacheOffset, m_nCacheLength - m_nCacheOffset,
                                  SlotCallback(this, &HttpRequestA::SendCallback))) {
        OnError(m_webRequest->GetErrorCode(), m_webRequest->GetErrorDesc().value_or(""), 0);
      }
      return;
    }
    m_nCacheLength = 0;
    m_nCacheOffset = 0;
    Receive();
  } catch (const std::exception& failure) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::Exception), Detail::DescribeFailure(failure), 0);
  }
}

void HttpRequestA::Receive() {
  if (m_nCacheLength >= kCacheSize) {
    // The head alone has filled the cache.
    OnError(static_cast<int32_t>(WEB_REQ_CODE::HeadError), WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::HeadError), 0);
    return;
  }
  if (!m_webRequest->RecvData(m_cache, m_nCacheLength, kCacheSize - m_nCacheLength,
                              SlotCallback(this, &HttpRequestA::RecvCallback))) {
    OnError(m_webRequest->GetErrorCode(), m_webRequest->GetErrorDesc().value_or(""), 0);
  }
}

void HttpRequestA::RecvCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(RecvCallback, ar);
  if (!m_bRunning || Interrupted(kAfterReceive)) return;
  try {
    if (m_webRequest->GetErrorCode() != 0) {
      OnError(m_webRequest->GetErrorCode(), m_webRequest->GetErrorDesc().value_or(""), 0);
      return;
    }
    const int32_t received = ar->GetRetLength();
    if (received <= 0) {
      if (!m_bHeadOk) {
        OnError(static_cast<int32_t>(WEB_REQ_CODE::HeadError), WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::HeadError),
                0);
      } else {
        OnError(static_cast<int32_t>(WEB_REQ_CODE::Exception),
                Detail::DescribeFailure(IoError("the server closed the connection before the body was complete")), 0);
      }
      return;
    }
    m_nCacheLength += received;
    if (!m_bHeadOk) {
      const WEB_REQ_CODE code = ParseHead();
      if (code != WEB_REQ_CODE::Success) {
        OnError(static_cast<int32_t>(code), WEB_REQ_CODE_DESC::GetCodeDesc(code), GetResponseCode());
        return;
      }
      if (!m_bHeadOk) {
        Receive();
        return;
      }
      m_task->SetSize(BodySize(*HttpHeaders, m_nSkip));
    }
    if (m_nCacheLength > 0 && !Deliver()) return;
    if (m_task->GetLength() >= m_task->GetSize()) {
      OnFinished();
      return;
    }
    Receive();
  } catch (const std::exception& failure) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::Exception), Detail::DescribeFailure(failure), 0);
  }
}

bool HttpRequestA::Deliver() {
  int32_t from = 0;
  if (m_nSkip > 0) {
    from = static_cast<int32_t>(std::min<int64_t>(m_nSkip, m_nCacheLength));
    m_nSkip -= from;
  }
  const int64_t room = m_task->GetSize() - m_task->GetLength();
  const auto count = static_cast<int32_t>(std::min<int64_t>(m_nCacheLength - from, room));
  if (count <= 0) {
    m_nCacheLength = 0;
    m_nCacheOffset = 0;
    return true;
  }
  if (from > 0) std::memmove(m_cache.Data(), m_cache.Data() + from, static_cast<size_t>(count));
  return OnDataStream(m_cache, count);
}

void HttpRequestA::BuildHead(const std::string& uri) {
  HOOK(BuildHead, uri);
  const Bytes head = HttpUtil::BuildHeaders(uri, m_task, HttpHeaders->Cookies);
  if (head.Size() > static_cast<size_t>(kCacheSize)) throw ArgumentError("the request head does not fit the cache");
  std::memcpy(m_cache.Data(), head.Data(), head.Size());
  m_nCacheLength = static_cast<int32_t>(head.Size());
  m_nCacheOffset = 0;
}

WEB_REQ_CODE HttpRequestA::ParseHead() {
  HOOK(ParseHead);
  if (!m_webRequest) return WEB_REQ_CODE::SystemError;
  const int32_t bodyStart =
      ScanHead(m_cache.Data(), m_nCacheOffset, m_nCacheLength, m_nHeadTimes, m_nLineStart, HttpHeaders);
  if (bodyStart < 0) {
    m_nCacheOffset = m_nCacheLength;
    return WEB_REQ_CODE::Success;
  }
  const int32_t body = m_nCacheLength - bodyStart;
  std::memmove(m_cache.Data(), m_cache.Data() + bodyStart, static_cast<size_t>(body));
  m_nCacheLength = body;
  m_nCacheOffset = body;
  m_bHeadOk = true;
  return JudgeHead(*HttpHeaders, *m_task, m_nSkip);
}

int64_t HttpRequestA::GetContentLength() {
  HOOK(GetContentLength);
  return HttpHeaders->ContentLength;
}

int64_t HttpRequestA::GetResponseCode() {
  HOOK(GetResponseCode);
  return HttpHeaders->ResponseStatusCode;
}

bool HttpRequestA::OnDataStream(const Bytes& buffer, int32_t len) {
  HOOK(OnDataStream, buffer, len);
  try {
    m_task->SetLength(m_task->GetLength() + len);
    m_task->GetHandler()->OnDataStream(m_task, buffer, len);
    m_nCacheLength = 0;
    m_nCacheOffset = 0;
    return true;
  } catch (const std::exception& failure) {
    OnError(static_cast<int32_t>(WEB_REQ_CODE::SystemError), failure.what(), 0);
    return false;
  }
}

void HttpRequestA::OnFinished() {
  HOOK(OnFinished);
  m_task->SetState(TASK_STATE::Finished);
  try {
    m_task->GetHandler()->OnFinished(m_task);
  } catch (const std::exception&) {
    // The task is over whatever its handler does with the news.
  }
  Close();
}

void HttpRequestA::OnError(int32_t code, const std::string& desc, int64_t errorID) {
  HOOK(OnError, code, desc, errorID);
  if (m_task) {
    m_task->SetState(code == static_cast<int32_t>(WEB_REQ_CODE::TaskCanceled) ? TASK_STATE::Canceled
                                                                              : TASK_STATE::Error);
    try {
      if (Ref<DownloadHandler> handler = m_task->GetHandler()) {
        handler->OnError(m_task, code, desc + "@" + std::to_string(errorID));
      }
    } catch (const std::exception&) {
      // As with OnFinished: the slot goes on to its next task.
    }
  }
  Close();
}

void HttpRequestA::Close() {
  HOOK(Close);
  if (m_webRequest) m_webRequest->Close();
  Init();
  if (m_event) m_event->Set();
  if (const Ref<HttpThreadA> pool = m_httpThreadA.Lock()) pool->Wake();
}

}  // namespace Orrin::Base
