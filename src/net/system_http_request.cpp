/*
 * Downloads one URL through the system HTTP client and passes the result to a handler as it
 * arrives. Request starts the transfer; the client then reports through OnHead, OnBody and finally
 * OnEnd or OnFailure, while two timers watch for a late head and for silence. Whichever path
 * finishes first calls ReleaseLocked, which completes and drops the handler, and the later ones
 * find it null and report nothing. The lock guards the handler and the URL through all of this.
 * The request holds a reference to itself while the client may still call it.
 */
#include "net/system_http_request.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/format.h"
#include "core/log.h"
#include "core/text.h"

namespace Orrin::Base {

namespace {

// The code that tells the handler of a watchdog time-out; the other errors reported here carry 0
// and differ only in their text.
constexpr uint32_t kTimeoutCode = 6;
constexpr int32_t kStatusOk = 200;
constexpr int32_t kMsPerSecond = 1000;
/// The standard validation's verdicts, as bits of a policy-error mask.
constexpr int32_t kNameMismatch = 2;
constexpr int32_t kChainErrors = 4;

// Clamps before narrowing, so a length of 3000000000 becomes 2147483647 instead of wrapping to a
// negative number, which would read as "length unknown". A length of -1 stays -1.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

/// The process-wide check that the https requests install; it asks the latest of them.
Weak<CHTTPWebRequest>& Validator() {
  static Weak<CHTTPWebRequest> latest;
  return latest;
}

}  // namespace

CHTTPWebRequest::CHTTPWebRequest() : _data(Bytes::Zeroed(BUFFER_SIZE)), emptyBytes(Bytes()) {}

CHTTPWebRequest::~CHTTPWebRequest() = default;

// True means only that the transfer has begun; its outcome reaches the handler later. When false
// is returned, the handler has already had its error and its completion, so the caller need not
// report the failure again.
bool CHTTPWebRequest::Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl,
                              const Ref<HTTP_Response_Handler>& handler, int32_t timeout) {
  HOOK(Request, RequestType, strFileUrl, handler, timeout);
  {
    Mutex::Guard guard(lock_);
    m_strFileUrl = strFileUrl;
    m_pHandler = handler;
  }
  // A malformed URL raises the parser's error to the caller.
  client_ = Engine::HttpClientRequest::Create(strFileUrl);
  if (!client_) {
    LogError(Format("CHTTPWebRequest Request Create Fail:m_strFileUrl={0}", strFileUrl));
    WithHandler([&](HTTP_Response_Handler& h) { h.OnError(0, "CHTTPWebRequest Request Create Fail", strFileUrl); });
    Release();
    return false;
  }
  if (StartsWith(ToLower(strFileUrl), "https")) {
    // The validator is one for the whole process, so it looks up the latest https request instead
    // of capturing this one. The weak reference keeps that registry from prolonging a finished
    // request's life.
    Validator() = Weak<CHTTPWebRequest>(this);
    Engine::HttpClientRequest::SetCertificateValidator([](const Engine::Web::CertificateCheck& check) {
      // The two verdicts are folded into one mask: an untrusted chain gives 4, a wrong host name
      // 2, both together 6, and 0 means no error.
      const int32_t errors = (check.chainTrusted ? 0 : kChainErrors) | (check.hostMatches ? 0 : kNameMismatch);
      if (const Ref<CHTTPWebRequest> request = Validator().Lock()) {
        return request->CheckValidationResult(check.certificate, errors);
      }
      // The latest request may be gone by now; the same rule then applies without it.
      return errors == 0;
    });
    client_->SetHttp10(true);
  }
  // The client's own limit would cover the body too; this one covers the wait for the head alone.
  const int64_t headLimit = timeout < 0 ? REQUESTTIMEOUT : static_cast<int64_t>(timeout) * kMsPerSecond;
  client_->SetTimeout(0);
  // Set before Begin, because a worker may answer before Begin returns. Set later, it could miss
  // the OnEnd or OnFailure that clears it, and the request would then hold itself for good. The
  // callbacks below capture a bare this and rely on this reference.
  running_ = Ref<CHTTPWebRequest>(this);
  const Weak<CHTTPWebRequest> weak(this);
  // The timers belong to the request, so they capture it weakly; a strong reference would form a
  // cycle.
  m_Timer = std::make_unique<Engine::Timer>(
      [weak] {
        if (const Ref<CHTTPWebRequest> self = weak.Lock()) self->CheckTimeOut();
      },
      0, REQUESTINTERVA);
  // Fires once and only aborts the transfer, without calling the handler itself. A timeout of 5
  // gives 5000 ms and a negative one 30000 ms. The watchdog runs during this wait too, so a limit
  // well above 30 s is cut short by it.
  headTimer_ = std::make_unique<Engine::Timer>(
      [weak] {
        if (const Ref<CHTTPWebRequest> self = weak.Lock()) {
          if (self->client_) self->client_->Abort();
        }
      },
      headLimit, 0);
  try {
    client_->Begin({.onResponse = [this](const Engine::HttpClientResponse& response) { OnHead(response); },
                    .onData = [this](std::span<const uint8_t> data) { return OnBody(data); },
                    .onEnd = [this] { OnEnd(); },
                    .onError = [this](const std::string& message) { OnFailure(message); }});
  } catch (const std::exception& failure) {
    LogError(Format("CHTTPWebRequest BeginGetResponse Fail:m_strFileUrl={0}", strFileUrl));
    WithHandler([&](HTTP_Response_Handler& h) { h.OnError(0, failure.what(), strFileUrl); });
    Release();
    running_ = nullptr;
    return false;
  }
  return true;
}

void CHTTPWebRequest::WithHandler(const std::function<void(HTTP_Response_Handler&)>& report) {
  Mutex::Guard guard(lock_);
  if (m_pHandler) report(*m_pHandler);
}

void CHTTPWebRequest::OnHead(const Engine::HttpClientResponse& response) {
  // The head has arrived, so its time limit must not abort the body.
  if (headTimer_) headTimer_->Dispose();
  Mutex::Guard guard(lock_);
  headSeen_ = true;
  if (!m_pHandler) return;
  // Only status 200 counts as success. Another one, say 404 described as "Not Found", reaches the
  // handler as the error text "404:Not Found".
  if (response.status == kStatusOk) {
    m_totalByteLength = Saturate(response.contentLength);
    m_pHandler->ReceiveDownloadLength(response.contentLength, response.contentType, m_strFileUrl);
    return;
  }
  m_pHandler->OnError(0, Format("{0}:{1}", response.status, response.statusDescription), m_strFileUrl);
  // Comes after the report, since releasing clears both the handler and the URL that the report
  // passes on.
  ReleaseLocked();
  if (client_) client_->Abort();
}

bool CHTTPWebRequest::OnBody(std::span<const uint8_t> data) {
  // Data restarts the count of silent ticks; the arrival of the head does not.
  m_nTimeoutCount = 0;
  Mutex::Guard guard(lock_);
  if (!m_pHandler) return true;  // reading goes on to the end of the stream, unheard
  try {
    // Data is handed on in pieces of at most BUFFER_SIZE, each overwriting the same _data: 300000
    // bytes arrive as 131072, 131072 and 37856. The handler is tested on each round because the
    // release below can drop it midway.
    for (size_t at = 0; at < data.size() && m_pHandler;) {
      const size_t n = std::min<size_t>(BUFFER_SIZE, data.size() - at);
      std::memcpy(_data.Data(), data.data() + at, n);
      at += n;
      m_pHandler->OnDataStream(_data, static_cast<uint32_t>(n), 0.0f, m_strFileUrl);
      m_downloadedLenth += static_cast<int32_t>(n);
      // With a known length the handler is completed as soon as the last byte is in, without an
      // OnResponse call. A negative total means the length is unknown, and completion then waits
      // for OnEnd.
      if (m_totalByteLength >= 0 && m_downloadedLenth >= m_totalByteLength) ReleaseLocked();
    }
  } catch (const std::exception& failure) {
    LogError(Format("CHTTPWebRequest ReceivedData Fail:{0}, m_strFileUrl={1}", failure.what(), m_strFileUrl));
    if (m_pHandler) {
      m_pHandler->OnError(0, Format("{0}:{1}", "ReceivedData OnDataStream fail", failure.what()), m_strFileUrl);
    }
    ReleaseLocked();
  }
  return true;
}

void CHTTPWebRequest::OnEnd() {
  // Declared before the guard so that it is destroyed after it: the mutex is unlocked before the
  // last reference to the request can go.
  const Ref<CHTTPWebRequest> keep = std::exchange(running_, nullptr);
  Mutex::Guard guard(lock_);
  if (!m_pHandler) return;
  if (m_totalByteLength >= 0 && m_downloadedLenth < m_totalByteLength) {
    // A body cut short is a failure, not a body with zeros at its end.
    m_pHandler->OnError(0,
                        Format("ReceivedData EndRead fail:the body ended after {0} of {1} bytes",
                               m_downloadedLenth.load(), m_totalByteLength.load()),
                        m_strFileUrl);
  } else {
    // Reached when the length was unknown or 0; a body with a known positive length has already
    // completed the handler in OnBody.
    m_pHandler->OnResponse(emptyBytes, 0, m_strFileUrl);
  }
  ReleaseLocked();
}

void CHTTPWebRequest::OnFailure(const std::string& message) {
  const Ref<CHTTPWebRequest> keep = std::exchange(running_, nullptr);
  Mutex::Guard guard(lock_);
  if (!m_pHandler) return;
  // Without a head the request itself failed; with one, the body broke off, and the error text
  // says which.
  if (!headSeen_) {
    m_pHandler->OnError(0, message, m_strFileUrl);
    LogError(Format("CHTTPWebRequest AsyncCallback Fail:{0}, m_strFileUrl={1}", message, m_strFileUrl));
  } else {
    LogError(Format("CHTTPWebRequest ReceivedData Fail:{0}, m_strFileUrl={1}", message, m_strFileUrl));
    m_pHandler->OnError(0, Format("{0}:{1}", "ReceivedData EndRead fail", message), m_strFileUrl);
  }
  ReleaseLocked();
}

void CHTTPWebRequest::CheckTimeOut() {
  HOOK(CheckTimeOut);
  // Ticks 1 to 30 pass, since 30 * 1000 is not above 30000; the 31st gives up. As the first tick
  // is due at once, that is about 30 s after the start.
  if (++m_nTimeoutCount * REQUESTINTERVA <= REQUESTTIMEOUT) return;
  if (m_Timer) m_Timer->Dispose();
  {
    Mutex::Guard guard(lock_);
    if (m_pHandler) m_pHandler->OnError(kTimeoutCode, Format("RequestTimeout:{0}", REQUESTTIMEOUT), m_strFileUrl);
    // Released before the abort, so a failure that the abort brings about finds no handler and the
    // time-out remains the only error reported.
    ReleaseLocked();
  }
  if (client_) client_->Abort();
}

bool CHTTPWebRequest::CheckValidationResult(const Bytes& certificate, int32_t sslPolicyErrors) {
  HOOK(CheckValidationResult, certificate, sslPolicyErrors);
  return sslPolicyErrors == 0;
}

float CHTTPWebRequest::GetProgress() {
  HOOK(GetProgress);
  if (m_totalByteLength <= 0) return 0.0f;
  // Both operands are integers, so the division drops the fraction: 999 of 1000 bytes gives 0, and
  // 1000 of 1000 gives 1.
  return static_cast<float>(m_downloadedLenth / m_totalByteLength);
}

void CHTTPWebRequest::Release() {
  HOOK(Release);
  Mutex::Guard guard(lock_);
  ReleaseLocked();
}

void CHTTPWebRequest::ReleaseLocked() {
  // The field is emptied before CompleteTask runs, so a further release finds null and cannot
  // complete the handler twice.
  if (const Ref<HTTP_Response_Handler> handler = std::exchange(m_pHandler, nullptr)) handler->CompleteTask();
  m_strFileUrl.clear();
  if (m_Timer) m_Timer->Dispose();
  if (headTimer_) headTimer_->Dispose();
}

}  // namespace Orrin::Base
