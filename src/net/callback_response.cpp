/*
 * Collects one response body in memory, decodes it to text on request and reports the end through
 * a callback. An announced length picks how the buffer is made, then streamed pieces go through
 * `Store` at the offset `m_nowLength`, or a whole body goes in at offset 0. A failure on the way
 * is kept as the error string, and an empty error string is what counts as success when the task
 * completes. The callback itself is posted to the dispatcher, so it runs after `CompleteTask` has
 * queued it.
 */
#include "net/callback_response.h"

#include <cstring>
#include <sstream>
#include <thread>

#include "base/string_ex.h"
#include "core/encoding.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/scene/dispatcher.h"
#include "net/net_data.h"

namespace Orrin::Base {

namespace {

std::string ThreadId() {
  std::ostringstream text;
  text << std::this_thread::get_id();
  return text.str();
}

}  // namespace

// The clock starts at construction, so the reported times include any wait before the transfer
// begins.
CCallbackResponse::CCallbackResponse() : _id(_gid++), _start(std::chrono::steady_clock::now()) {}
CCallbackResponse::~CCallbackResponse() = default;

// While a body of announced length is still filling its buffer the sizes differ and this gives
// null; a growing body matches at each step, because its total follows the buffer.
Bytes CCallbackResponse::Getdata() {
  HOOK(Getdata);
  if (_data && static_cast<int64_t>(_data.Size()) == m_totalByteLength) return _data;
  return nullptr;
}

std::string CCallbackResponse::Gettext() {
  HOOK(Gettext);
  // An empty result is not kept, so a call made before the body is there decodes again next time.
  if (_text.empty()) _text = GetText();
  return _text;
}

std::string CCallbackResponse::Geterror() {
  HOOK(Geterror);
  return _error;
}

double CCallbackResponse::GettimeSinceStartup() {
  HOOK(GettimeSinceStartup);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

std::string CCallbackResponse::ToString() {
  HOOK(ToString);
  return GetDesc();
}

void CCallbackResponse::MatchBuffer() {
  if (growing_ || filling_) return;
  // A buffer of another size is replaced by a zeroed one, which drops the bytes it held.
  if (!_data || static_cast<int64_t>(_data.Size()) != m_totalByteLength) {
    _data = Bytes::Zeroed(static_cast<size_t>(m_totalByteLength));
  }
}

// Copies a piece to offset `at` and throws when it cannot; moving `m_nowLength` on is left to the
// callers.
void CCallbackResponse::Store(const Bytes& chunk, uint32_t length, int64_t at) {
  if (refused_) throw RangeError("the body is too long to keep in memory");
  if (length > chunk.Size()) throw ArgumentError(Format("{0} bytes from a chunk of {1}", length, chunk.Size()));
  if (growing_) {
    // No length was announced: the body is whatever arrives.
    if (!_data) _data = Bytes();
    if (static_cast<int64_t>(_data.Size()) < at + length) _data.Resize(static_cast<size_t>(at + length));
    m_totalByteLength = static_cast<int64_t>(_data.Size());
  } else {
    MatchBuffer();
    // With a body of 12 bytes, 5 more at offset 10 would end at 15 and are refused before the copy
    // can run past the buffer.
    if (at < 0 || at + length > m_totalByteLength) {
      throw RangeError(Format("{0} more bytes at {1} do not fit a body of {2}", length, at, m_totalByteLength));
    }
    // Here the total stays the announced one and only the buffer grows, by what has really
    // arrived.
    if (filling_) {
      if (!_data) _data = Bytes();
      if (static_cast<int64_t>(_data.Size()) < at + length) _data.Resize(static_cast<size_t>(at + length));
    }
  }
  if (length > 0) std::memcpy(_data.Data() + at, chunk.Data(), length);
}

void CCallbackResponse::ReceiveDownloadLength(int64_t length, const std::string& contentType, const std::string& url) {
  HOOK(ReceiveDownloadLength, length, contentType, url);
  mContentType = contentType;
  // A negative length means none was announced; bytes already held still count towards the total.
  if (length < 0) {
    growing_ = true;
    m_totalByteLength = _data ? static_cast<int64_t>(_data.Size()) : 0;
    return;
  }
  growing_ = false;
  filling_ = length > MaxMessageLength();
  m_totalByteLength = length;
  if (length > kMaxBufferedLength) {
    // Such a body cannot be held; the request fails, not the process.
    refused_ = true;
    OnError(0, Format("a body of {0} bytes is too long to keep in memory", length), url);
    return;
  }
  MatchBuffer();
}

bool CCallbackResponse::OnDataStream(const Bytes& pData, uint32_t dwLen, float fProgress, const std::string& url) {
  HOOK(OnDataStream, pData, dwLen, fProgress, url);
  // A call without data reports progress only: a total of 1000 at 0.25 sets the count to 250.
  if (!pData) {
    m_nowLength = static_cast<int64_t>(static_cast<double>(m_totalByteLength) * fProgress);
    return true;
  }
  if (!_data && m_totalByteLength == 0) growing_ = true;
  try {
    Store(pData, dwLen, m_nowLength);
  } catch (const Error& failure) {
    // The error is recorded before rethrowing, so the handler ends as failed whatever the caller
    // does with the exception.
    OnError(0, failure.what(), url);
    throw;
  }
  m_nowLength += dwLen;
  return true;
}

void CCallbackResponse::OnResponse(const Bytes& pContent, uint32_t dwLen, const std::string& url) {
  HOOK(OnResponse, pContent, dwLen, url);
  if (!_error.empty()) {
    StringEx::PrintThread(Any(Ref<CCallbackResponse>(this)), List<Any>{"OnResponse out when _error", ThreadId(),
                                                                       GetDesc(), m_nowLength, m_totalByteLength});
    return;
  }
  if (!pContent) return;
  if (!_data && m_totalByteLength == 0 && dwLen > 0) growing_ = true;
  // Skips a body that was already streamed: after 500 streamed bytes a final body of 500 is not
  // copied again, while with none streamed it is stored from the start.
  if (m_nowLength < static_cast<int64_t>(dwLen)) {
    try {
      Store(pContent, dwLen, 0);
    } catch (const Error& failure) {
      OnError(0, failure.what(), url);
      throw;
    }
    m_nowLength = dwLen;
  }
}

void CCallbackResponse::OnError(uint32_t dwError, const std::string& err, const std::string& url) {
  HOOK(OnError, dwError, err, url);
  // The separator keeps this string non-empty even for code 0 and an empty message, which the
  // success tests rely on. A later error replaces an earlier one.
  _error = Format("{0}|{1}", dwError, err);
  StringEx::PrintError(Any(Ref<CCallbackResponse>(this)), List<Any>{_error});
}

void CCallbackResponse::OnLocation(const std::string& new_url, const std::string& url) {
  HOOK(OnLocation, new_url, url);
}

EMHTTP_METHOD CCallbackResponse::GetCurrentHttpMethod() {
  HOOK(GetCurrentHttpMethod);
  return cMethod;
}

std::string CCallbackResponse::GetDesc() {
  HOOK(GetDesc);
  return Format("{0:F2},id:{1},{2},{3}", GettimeSinceStartup(), _id, MethodName(cMethod), url);
}

// The start event carries `url` and `cMethod`, so both must be set before this call. Only the
// first argument is looked at, and one that is no `IRequest` leaves `pRequest` as it was.
void CCallbackResponse::Init(const List<Any>& args) {
  HOOK(Init, args);
  if (trackEvent) {
    trackEvent("BraskHttp",
               Map<std::string, Any>{{"url", Any(url)}, {"num", Any(_id)}, {"method", Any(MethodName(cMethod))}}, 1);
  }
  if (args && args.Count() > 0) {
    if (Ref<IRequest> request = Cast<IRequest>(args[0].AsObject())) pRequest = request;
  }
}

void CCallbackResponse::CompleteTask() {
  HOOK(CompleteTask);
  OnCallback(Ref<CCallbackResponse>(this), _error.empty());
}

void CCallbackResponse::OnCallback(const Ref<CCallbackResponse>& cCallback, bool success) {
  HOOK(OnCallback, cCallback, success);
  if (!callback) return;
  // Capturing a reference to itself keeps the handler alive until the queued step has run.
  Engine::Dispatcher::Post([self = Ref<CCallbackResponse>(this), cCallback, success] {
    bool ok = success;
    // Checked again because an error may be recorded between queueing and running; it can turn
    // success into failure, never the reverse.
    if (!self->_error.empty()) {
      StringEx::PrintError(Any(self), List<Any>{"OnCallbackErr", self->_error});
      ok = false;
    }
    if (trackEvent) {
      trackEvent("BraskHttpEnd",
                 Map<std::string, Any>{{"mark", Any(ok ? 0 : 1)},
                                       {"url", Any(cCallback->url)},
                                       {"num", Any(self->_id)},
                                       {"timeSinceStartup", Any(self->GettimeSinceStartup())},
                                       {"method", Any(MethodName(cCallback->cMethod))},
                                       {"err", Any(self->_error)}},
                 1);
    }
    // Cleared after the call: a racer's retry copies the callback of the attempt it answers.
    if (const auto call = self->callback) call(Any(self), ok);
    self->callback = nullptr;
  });
}

std::string CCallbackResponse::GetText() {
  HOOK(GetText);
  const Bytes body = Getdata();
  if (!body || body.IsEmpty()) return "";
  return DecodeText(body.Span(), GetTextEncoder());
}

std::string CCallbackResponse::GetTextEncoder() {
  HOOK(GetTextEncoder);
  // The search uses a lower-case copy, but the name is cut from the original text. For "text/html;
  // Charset=gbk; x=1" the part after the equals sign is "gbk; x=1", and cutting at the semicolon
  // leaves "gbk".
  const std::string lower = ToLower(mContentType);
  const size_t charset = lower.find("charset");
  if (mContentType.empty() || charset == std::string::npos) return "UTF-8";
  const size_t equals = mContentType.find('=', charset);
  if (equals == std::string::npos) return "UTF-8";
  std::string name = Trim(Trim(Trim(std::string_view(mContentType).substr(equals + 1)), "'\""));
  if (const size_t semicolon = name.find(';'); semicolon != std::string::npos) name.erase(semicolon);
  // An unknown name falls back to UTF-8 with a warning, so an odd header does not stop the
  // decoding.
  if (!IsKnownEncoding(name)) {
    LogWarning(Format("Unsupported encoding '{0}': {1}", name, "the platform offers no such encoding"));
    return "UTF-8";
  }
  return name;
}

}  // namespace Orrin::Base
