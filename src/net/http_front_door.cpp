#include "net/http_front_door.h"

#include "core/log.h"
#include "net/callback_response.h"
#include "net/engine_web_request.h"
#include "net/runnable_task_executor.h"
#include "net/system_http_request.h"
#include "net/www_request.h"

namespace Orrin::Base {

std::string MethodName(EMHTTP_METHOD method) {
  switch (method) {
    case EMHTTP_METHOD::EMHTTP_METHOD_WWW: return "EMHTTP_METHOD_WWW";
    case EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB: return "EMHTTP_METHOD_HTTPWEB";
    case EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB: return "EHHTTP_METHOD_ENGINEWEB";
    case EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB_TIMEOUT: return "EHHTTP_METHOD_ENGINEWEB_TIMEOUT";
    case EMHTTP_METHOD::EMHTTP_MAX: return "EMHTTP_MAX";
  }
  return std::to_string(static_cast<int32_t>(method));
}

CHttp::CHttp() {
  // Stored first: making the executor attaches it to this very instance, through `GetInstance`.
  if (!_instance) _instance = Ref<CHttp>(this);
  RunableTaskExecutor::Getinstance();
}

CHttp::~CHttp() = default;

Ref<CHttp> CHttp::GetInstance() {
  HOOK_STATIC(GetInstance);
  return Instance();
}

bool CHttp::Create(const Ref<IRunnableTaskExecutor>& routinePoolExcutor) {
  HOOK(Create, routinePoolExcutor);
  if (!routinePoolExcutor) {
    LogError("CHttp Create failed! routinePoolExcutor == null.");
    return false;
  }
  m_pRoutinePoolExcutor = routinePoolExcutor;
  m_pRoutinePoolExcutor->SetMaxConcurrent(kExecutorConcurrent);
  return true;
}

void CHttp::Release() {
  HOOK(Release);
  m_pRoutinePoolExcutor = nullptr;
}

Ref<IRunnableTaskExecutor> CHttp::GetExecutor() {
  HOOK(GetExecutor);
  return m_pRoutinePoolExcutor;
}

bool CHttp::Request(EMHTTP_METHOD requestType, const std::string& szUrl, const Ref<HTTP_Response_Handler>& pHandler,
                    int32_t timeout) {
  HOOK(Request, requestType, szUrl, pHandler, timeout);
  if (static_cast<uint32_t>(requestType) >= static_cast<uint32_t>(EMHTTP_METHOD::EMHTTP_MAX)) {
    LogError("CHttp Request failed! UnKnow requestType.");
    return false;
  }
  if (szUrl.empty()) {
    LogError("CHttp Request failed! Incorrect szUrl.");
    return false;
  }
  if (!pHandler) {
    LogError("CHttp Request failed! pHandler== null.");
    return false;
  }
  Ref<IRequest> request;
  switch (requestType) {
    case EMHTTP_METHOD::EMHTTP_METHOD_WWW: request = New<CWWWRequest>(m_pRoutinePoolExcutor); break;
    case EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB: request = New<CHTTPWebRequest>(); break;
    case EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB: request = New<CEngineWebRequest>(m_pRoutinePoolExcutor); break;
    default: request = New<CEngineWebRequestReadTimout>(m_pRoutinePoolExcutor); break;
  }
  List<Any> args;
  args.Add(Any(request));
  pHandler->Init(args);
  bool started = false;
  try {
    started = request->Request(requestType, szUrl, pHandler, timeout);
  } catch (const std::exception& failure) {
    // A kind that cannot even start tells its handler why before it completes it.
    pHandler->OnError(0, failure.what(), szUrl);
  }
  if (started) return true;
  request->Release();
  LogError("pRequest.Request Fail : szUrl=" + szUrl);
  return false;
}

}  // namespace Orrin::Base
