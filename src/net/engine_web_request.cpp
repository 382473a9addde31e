#include "net/engine_web_request.h"

#include "base/utility_tool.h"
#include "core/format.h"
#include "core/log.h"
#include "net/accept_all_cert.h"

namespace Orrin::Base {

namespace {

constexpr uint32_t kTimeoutCode = 6;
constexpr int32_t kMsPerSecond = 1000;
constexpr int64_t kNotFound = 404;

int32_t Now() { return UtilityTool::GetTickCount(); }

}  // namespace

// ---- EngineWebRequestReceiveArgs and EngineWebDownloadHandler ----

EngineWebRequestReceiveArgs::EngineWebRequestReceiveArgs(const Bytes& data, int32_t length)
    : data(data), length(length) {}

EngineWebDownloadHandler::EngineWebDownloadHandler() : StreamingDownloadHandler(BUFFER_SIZE) {}

bool EngineWebDownloadHandler::ReceiveData(Bytes data, int32_t dataLength) {
  HOOK(ReceiveData, data, dataLength);
  if (!data || data.IsEmpty()) {
    LogError("CEngineWebRequest ReceivedData null ");
    return false;
  }
  Event<void(const Any&, const Ref<EngineWebRequestReceiveArgs>&)> listeners;
  {
    Mutex::Guard guard(events_);
    listeners = ReceiveDataEvent;
  }
  if (listeners.Count() > 0) {
    listeners.Raise(Any(Ref<EngineWebDownloadHandler>(this)), New<EngineWebRequestReceiveArgs>(data, dataLength));
  }
  return true;
}

void EngineWebDownloadHandler::ReceiveContentLength(uint64_t contentLength) {
  HOOK(ReceiveContentLength, contentLength);
  Event<void(int32_t)> listeners;
  {
    Mutex::Guard guard(events_);
    listeners = ReceiveDownloadLengthEvent;
  }
  const int32_t length =
      contentLength > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(contentLength);
  if (listeners.Count() > 0) listeners.Raise(length);
}

void EngineWebDownloadHandler::CompleteContent() {
  HOOK(CompleteContent);
  Event<void()> listeners;
  {
    Mutex::Guard guard(events_);
    listeners = CompleteEvent;
  }
  if (listeners.Count() > 0) listeners.Raise();
}

void EngineWebDownloadHandler::AddCompleteEvent(const Callback<void()>& handler) {
  HOOK(AddCompleteEvent, handler);
  Mutex::Guard guard(events_);
  CompleteEvent.Add(handler);
}

void EngineWebDownloadHandler::RemoveCompleteEvent(const Callback<void()>& handler) {
  HOOK(RemoveCompleteEvent, handler);
  Mutex::Guard guard(events_);
  CompleteEvent.Remove(handler);
}

void EngineWebDownloadHandler::AddReceiveDownloadLengthEvent(const Callback<void(int32_t)>& handler) {
  HOOK(AddReceiveDownloadLengthEvent, handler);
  Mutex::Guard guard(events_);
  ReceiveDownloadLengthEvent.Add(handler);
}

void EngineWebDownloadHandler::RemoveReceiveDownloadLengthEvent(const Callback<void(int32_t)>& handler) {
  HOOK(RemoveReceiveDownloadLengthEvent, handler);
  Mutex::Guard guard(events_);
  ReceiveDownloadLengthEvent.Remove(handler);
}

void EngineWebDownloadHandler::AddReceiveDataEvent(
    const Callback<void(const Any&, const Ref<EngineWebRequestReceiveArgs>&)>& handler) {
  HOOK(AddReceiveDataEvent, handler);
  Mutex::Guard guard(events_);
  ReceiveDataEvent.Add(handler);
}

void EngineWebDownloadHandler::RemoveReceiveDataEvent(
    const Callback<void(const Any&, const Ref<EngineWebRequestReceiveArgs>&)>& handler) {
  HOOK(RemoveReceiveDataEvent, handler);
  Mutex::Guard guard(events_);
  ReceiveDataEvent.Remove(handler);
}

// ---- CEngineWebRequest ----

CEngineWebRequest::CEngineWebRequest(const Ref<IRunnableTaskExecutor>& poolExecutor) : m_pExecutor(poolExecutor) {}

CEngineWebRequest::~CEngineWebRequest() = default;

void CEngineWebRequest::Subscribe(bool on) {
  if (!m_pDownloadHandler) return;
  const Ref<CEngineWebRequest> self(this);
  const Callback<void()> complete(self, &CEngineWebRequest::ReceiveComplete);
  const Callback<void(int32_t)> length(self, &CEngineWebRequest::ReceiveDownloadLength);
  const Callback<void(const Any&, const Ref<EngineWebRequestReceiveArgs>&)> data(self,
                                                                                 &CEngineWebRequest::ReceiveByteData);
  if (on) {
    m_pDownloadHandler->AddCompleteEvent(complete);
    m_pDownloadHandler->AddReceiveDataEvent(data);
    m_pDownloadHandler->AddReceiveDownloadLengthEvent(length);
  } else {
    m_pDownloadHandler->RemoveCompleteEvent(complete);
    m_pDownloadHandler->RemoveReceiveDataEvent(data);
    m_pDownloadHandler->RemoveReceiveDownloadLengthEvent(length);
  }
}

bool CEngineWebRequest::Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl,
                                const Ref<HTTP_Response_Handler>& handler, int32_t timeout) {
  HOOK(Request, RequestType, strFileUrl, handler, timeout);
  m_strFileUrl = strFileUrl;
  m_pHandler = handler;
  m_totalByteLength = 0;
  m_downloadedLenth = 0;
  m_pDownloadHandler = New<EngineWebDownloadHandler>();
  Subscribe(true);
  try {
    m_pWebRequest = New<Engine::WebRequest>(strFileUrl, "GET");
    m_pWebRequest->SetCertificateHandler(New<AcceptAllCert>());
  } catch (const std::exception& failure) {
    m_pWebRequest = nullptr;
    LogError(Format("{0} Request Create Fail:m_strFileUrl={1}", ClassName(), strFileUrl));
    if (m_pHandler) m_pHandler->OnError(0, failure.what(), strFileUrl);
    Release();
    return false;
  }
  m_nTimeoutMiliSec = timeout < 0 ? DefaultLimitMs() : timeout * kMsPerSecond;
  m_pWebRequest->SetTimeout(EngineTimeout());
  m_pWebRequest->SetChunkedTransfer(true);
  m_pWebRequest->SetDownloadHandler(m_pDownloadHandler);
  m_pWebRequest->SetRequestHeader("Range", std::string("bytes=") + "0" + "-");
  m_pWebRequest->Send();
  m_nTimer = Now();
  if (!m_pExecutor) throw StateError("the HTTP executor is not set up");
  m_pExecutor->AddTask(Ref<IRunnableTask>(this));
  return true;
}

void CEngineWebRequest::ReceiveDownloadLength(int32_t length) {
  HOOK(ReceiveDownloadLength, length);
  lengthSeen_ = true;
  m_totalByteLength = length;
  if (LengthResetsWatchdog()) m_nTimer = Now();
  if (m_pHandler) {
    const std::string type = m_pWebRequest ? m_pWebRequest->GetResponseHeader("content-type").value_or("") : "";
    m_pHandler->ReceiveDownloadLength(length, type, m_strFileUrl);
  }
}

void CEngineWebRequest::ReceiveByteData(const Any& sender, const Ref<EngineWebRequestReceiveArgs>& receiveArgs) {
  HOOK(ReceiveByteData, sender, receiveArgs);
  if (!receiveArgs) {
    LogError(Format("{0} receiveArgs == null! url:{1}", ClassName(), m_strFileUrl));
    return;
  }
  // The engine announces no length when the answer has none; the handler then collects whatever arrives.
  if (!lengthSeen_) ReceiveDownloadLength(-1);
  m_downloadedLenth += receiveArgs->length;
  if (!receiveArgs->data) {
    if (m_pHandler) m_pHandler->OnResponse(Bytes(), 0, m_strFileUrl);
    return;
  }
  m_nTimer = Now();
  if (!m_pHandler) return;
  try {
    m_pHandler->OnDataStream(receiveArgs->data, static_cast<uint32_t>(receiveArgs->length), GetProgress(),
                             m_strFileUrl);
    if (m_totalByteLength > 0 && m_downloadedLenth >= m_totalByteLength) {
      m_pHandler->OnResponse(nullptr, static_cast<uint32_t>(m_totalByteLength), m_strFileUrl);
    }
  } catch (const std::exception& failure) {
    LogError(StreamFailureLine(failure.what()));
  }
}

void CEngineWebRequest::ReceiveComplete() { HOOK(ReceiveComplete); }

HttpRoutine CEngineWebRequest::OnExcute() { return Steps(Ref<CEngineWebRequest>(this)); }

HttpRoutine CEngineWebRequest::Steps(Ref<CEngineWebRequest> self) {
  while (!self->Step()) co_await NextStep{};
}

bool CEngineWebRequest::Step() {
  if (!m_pWebRequest) return true;
  if (m_pWebRequest->IsDone()) {
    const int64_t status = m_pWebRequest->ResponseCode();
    if (m_pWebRequest->Result() == Engine::WebRequestResult::Success && status != kNotFound) {
      Release();
      return true;
    }
    const std::string error = m_pWebRequest->Error();
    LogError(Format("{0} request error! ---errorMsg:{1};---responseCode:{2};---url:{3}.", ClassName(), error, status,
                    m_strFileUrl));
    if (m_pHandler) m_pHandler->OnError(static_cast<uint32_t>(status), ErrorText(status, error), m_strFileUrl);
    m_pWebRequest->Abort();
    Release();
    return true;
  }
  if (Now() - m_nTimer <= m_nTimeoutMiliSec) return false;
  ReportTimeout();
  if (m_pWebRequest) m_pWebRequest->Abort();
  Release();
  return true;
}

std::string CEngineWebRequest::ErrorText(int64_t status, const std::string& error) const {
  return Format("{0}:{1}:{2}", m_pWebRequest ? m_pWebRequest->Timeout() : 0, status, error);
}

void CEngineWebRequest::ReportTimeout() {
  LogError(Format("{0} request timeout! ---url:{1}.", ClassName(), m_strFileUrl));
  if (m_pHandler && GetProgress() < 1.0f) {
    m_pHandler->OnError(kTimeoutCode, Format("RequestTimeout:{0}", REQUESTTIMEOUT), m_strFileUrl);
  }
}

std::string CEngineWebRequest::StreamFailureLine(const std::string& message) const {
  return Format("{0} ReceivedDataStream Fail:{1}, m_strFileUrl={2}", ClassName(), message, m_strFileUrl);
}

float CEngineWebRequest::GetProgress() {
  HOOK(GetProgress);
  if (m_totalByteLength <= 0) return 0.0f;
  return static_cast<float>(m_downloadedLenth) / static_cast<float>(m_totalByteLength);
}

bool CEngineWebRequest::CanCancel() {
  HOOK(CanCancel);
  return false;
}

void CEngineWebRequest::OnCanceled() { HOOK(OnCanceled); }

void CEngineWebRequest::Release() {
  HOOK(Release);
  if (const Ref<HTTP_Response_Handler> handler = std::exchange(m_pHandler, nullptr)) handler->CompleteTask();
  m_totalByteLength = 0;
  m_downloadedLenth = 0;
  m_strFileUrl.clear();
  Subscribe(false);
  if (m_pWebRequest) m_pWebRequest->Dispose();
  m_pWebRequest = nullptr;
  m_pDownloadHandler = nullptr;
}

// ---- CEngineWebRequestReadTimout ----

CEngineWebRequestReadTimout::CEngineWebRequestReadTimout(const Ref<IRunnableTaskExecutor>& poolExecutor)
    : CEngineWebRequest(poolExecutor) {}

std::string CEngineWebRequestReadTimout::ErrorText(int64_t status, const std::string& error) const {
  return Format("CEngineWebRequest request error:{0}:{1}:{2}", m_nTimeoutMiliSec, status, error);
}

void CEngineWebRequestReadTimout::ReportTimeout() {
  LogError(
      Format("CEngineWebRequestReadTimout request timeout! ---url:{0}.timeout:{1}", m_strFileUrl, m_nTimeoutMiliSec));
  if (m_pHandler && GetProgress() < 1.0f) {
    const std::string error = m_pWebRequest ? m_pWebRequest->Error() : "";
    const int64_t status = m_pWebRequest ? m_pWebRequest->ResponseCode() : 0;
    m_pHandler->OnError(kTimeoutCode,
                        Format("CEngineWebRequestReadTimout:{0}:{1}:{2}", m_nTimeoutMiliSec, status, error),
                        m_strFileUrl);
  }
}

std::string CEngineWebRequestReadTimout::StreamFailureLine(const std::string& message) const {
  return Format("CEngineWebRequestTimeOut ReceivedDataStream Fail:{0}, m_strFileUrl={1}", message, m_strFileUrl);
}

}  // namespace Orrin::Base
