#pragma once
// Request kind 0: a GET through the `WWW` facade, stepped by the executor on the main thread. The facade's own
// 5 s limit applies whatever time-out the caller passes.

#include <string>

#include "core/reflect.h"
#include "net/http_front_door.h"
#include "net/runnable_task_executor.h"
#include "net/www.h"

namespace Orrin::Base {

class CWWWRequest : public Object, public IRunnableTask, public IRequest {
  ORRIN_CLASS(CWWWRequest, Object);

 public:
  explicit CWWWRequest(const Ref<IRunnableTaskExecutor>& RoutinePoolExcutor);
  ~CWWWRequest() override;

  HOST_ONLY HttpRoutine OnExcute() override;
  /// Joins the executor; the time-out is not used.
  bool Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl, const Ref<HTTP_Response_Handler>& handler,
               int32_t timeout) override;
  void Release() override;
  float GetProgress() override;
  bool CanCancel();
  void OnCanceled();
  void Close();

 private:
  /// One step a frame until the facade is done.
  HOST_ONLY static HttpRoutine Steps(Ref<CWWWRequest> self);
  /// Hands the finished facade's outcome to the handler.
  HOST_ONLY void Report();

  std::string m_strFileUrl;
  Ref<HTTP_Response_Handler> m_pHandler;
  Ref<WWW> m_pWww;
  Ref<IRunnableTaskExecutor> m_RoutinePoolExcutor;
};

}  // namespace Orrin::Base
