#include "net/www_request.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"

namespace Orrin::Base {

namespace {

constexpr uint32_t kFacadeErrorCode = 6;

std::string HeaderOf(const Map<std::string, std::string>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return "";
}

}  // namespace

CWWWRequest::CWWWRequest(const Ref<IRunnableTaskExecutor>& RoutinePoolExcutor)
    : m_RoutinePoolExcutor(RoutinePoolExcutor) {}

CWWWRequest::~CWWWRequest() = default;

bool CWWWRequest::Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl,
                          const Ref<HTTP_Response_Handler>& handler, int32_t timeout) {
  HOOK(Request, RequestType, strFileUrl, handler, timeout);
  m_strFileUrl = strFileUrl;
  m_pHandler = handler;
  if (!m_RoutinePoolExcutor) throw StateError("the HTTP executor is not set up");
  m_RoutinePoolExcutor->AddTask(Ref<IRunnableTask>(this));
  return true;
}

HttpRoutine CWWWRequest::OnExcute() { return Steps(Ref<CWWWRequest>(this)); }

HttpRoutine CWWWRequest::Steps(Ref<CWWWRequest> self) {
  // A routine dropped before its end (its executor went) unties the request from its handler, which holds it, so that
  // neither keeps the other alive; nothing is reported then.
  struct Untie {
    CWWWRequest& request;
    bool ended = false;
    ~Untie() {
      if (ended) return;
      request.m_pHandler = nullptr;
      request.m_pWww = nullptr;
      request.m_RoutinePoolExcutor = nullptr;
    }
  } untie{*self};
  self->m_pWww = New<WWW>(self->m_strFileUrl, WWW::TIME_OUT);
  while (self->m_pWww && !self->m_pWww->GetisDone()) {
    if (self->m_pHandler) self->m_pHandler->OnDataStream(nullptr, 0, self->m_pWww->Getprogress(), self->m_strFileUrl);
    co_await NextStep{};
  }
  untie.ended = true;
  self->Report();
  self->Release();
}

void CWWWRequest::Report() {
  if (!m_pWww) return;
  if (const std::optional<std::string> error = m_pWww->Geterror()) {
    LogError(Format("WWWRequest OnExcute Error:{0};Url= {1}", *error, m_strFileUrl));
    if (m_pHandler) m_pHandler->OnError(kFacadeErrorCode, *error, m_strFileUrl);
    return;
  }
  if (!m_pHandler) return;
  const Bytes body = m_pWww->Getbytes();
  m_pHandler->ReceiveDownloadLength(static_cast<int64_t>(body.Size()),
                                    HeaderOf(m_pWww->GetresponseHeaders(), "content-type"), m_strFileUrl);
  m_pHandler->OnResponse(body, static_cast<uint32_t>(body.Size()), m_strFileUrl);
}

void CWWWRequest::Release() {
  HOOK(Release);
  if (const Ref<HTTP_Response_Handler> handler = std::exchange(m_pHandler, nullptr)) handler->CompleteTask();
  Close();
  m_pWww = nullptr;
  m_RoutinePoolExcutor = nullptr;
}

float CWWWRequest::GetProgress() {
  HOOK(GetProgress);
  return m_pWww ? m_pWww->Getprogress() : 0.0f;
}

bool CWWWRequest::CanCancel() {
  HOOK(CanCancel);
  return true;
}

void CWWWRequest::OnCanceled() { HOOK(OnCanceled); }

void CWWWRequest::Close() {
  HOOK(Close);
  if (m_pWww) m_pWww->Dispose();
}

}  // namespace Orrin::Base
