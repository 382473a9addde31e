#pragma once
// The HTTP layer's front door: the four request kinds, the contracts between a request and the handler that hears
// it, and `CHttp`, which makes and starts one request of the chosen kind.
//
//   auto handler = New<CCallbackResponse>();
//   handler->cMethod = EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB;
//   handler->url = url;
//   handler->callback = [](const Ref<Object>& h, bool success) { ... };   // on the main thread, once
//   CHttp::GetInstance()->Request(handler->cMethod, url, handler, -1);
//
// A request calls its handler's operations one at a time, in this order: `Init` (from `CHttp`), any number of
// `ReceiveDownloadLength`, `OnDataStream` and `OnResponse`, maybe `OnError`, and exactly one `CompleteTask`.

#include <cstdint>
#include <string>

#include "core/any.h"
#include "core/bytes.h"
#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Base {

class IRunnableTaskExecutor;

/// The request kinds. Their names are texts of the system too: descriptions and tracking events carry them.
enum class EMHTTP_METHOD : int32_t {
  /// GET through the `WWW` facade, stepped by the executor.
  EMHTTP_METHOD_WWW = 0,
  /// GET through the system HTTP client, on its worker threads.
  EMHTTP_METHOD_HTTPWEB = 1,
  /// Streamed engine web request with a whole-request time-out, stepped by the executor.
  EHHTTP_METHOD_ENGINEWEB = 2,
  /// Streamed engine web request with an inactivity time-out only, stepped by the executor.
  EHHTTP_METHOD_ENGINEWEB_TIMEOUT = 3,
  /// The number of kinds; not a kind.
  EMHTTP_MAX = 4,
};

/// "EMHTTP_METHOD_WWW" and so on.
HOST_ONLY std::string MethodName(EMHTTP_METHOD method);

/// What a request reports to.
class HTTP_Response_Handler {
  ORRIN_INTERFACE(HTTP_Response_Handler);

 public:
  virtual ~HTTP_Response_Handler() = default;
  /// The body, or with no content the signal that all bytes are in.
  virtual void OnResponse(const Bytes& pContent, uint32_t dwLen, const std::string& url) = 0;
  virtual void OnError(uint32_t dwError, const std::string& err, const std::string& url) = 0;
  /// A redirect notice; no request kind sends one.
  virtual void OnLocation(const std::string& new_url, const std::string& url) = 0;
  /// One received chunk, or without data a progress report (0 to 1). The result is not used.
  virtual bool OnDataStream(const Bytes& pData, uint32_t dwLen, float fProgress, const std::string& url) = 0;
  virtual EMHTTP_METHOD GetCurrentHttpMethod() = 0;
  virtual std::string GetDesc() = 0;
  /// The announced body length (-1 when the answer announces none) and content type, before the body.
  virtual void ReceiveDownloadLength(int64_t m_totalByteLength, const std::string& contentType,
                                     const std::string& url) = 0;
  /// Before the request starts; `CHttp` passes the request object as the only element.
  virtual void Init(const List<Any>& args) = 0;
  /// The request is over: called exactly once, by the request kind's `Release`.
  virtual void CompleteTask() = 0;
};

/// One request of one kind.
class IRequest {
  ORRIN_INTERFACE(IRequest);

 public:
  virtual ~IRequest() = default;
  /// Starts fetching `strFileUrl`; a negative `timeout` (seconds) picks the kind's default. True when started.
  virtual bool Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl,
                       const Ref<HTTP_Response_Handler>& handler, int32_t timeout) = 0;
  /// Ends the request, completes its handler once and lets go of everything.
  virtual void Release() = 0;
  virtual float GetProgress() = 0;
};

/// A lazily made single instance of `T`, for the main thread. Not the component singleton of the script host.
template <class T>
class Singleton {
 public:
  static Ref<T> Instance() {
    if (!_instance) _instance = New<T>();
    return _instance;
  }

 protected:
  static inline Ref<T> _instance;
};

/// Makes and starts requests. The frame-driven kinds need the executor, which attaches itself when it is made.
class CHttp : public Object, public Singleton<CHttp> {
  ORRIN_CLASS(CHttp, Object);

 public:
  /// Makes the executor if there is none yet; the executor then attaches itself with `Create`.
  CHttp();
  ~CHttp() override;

  PROPERTY static Ref<CHttp> GetInstance();
  /// Attaches the executor and raises its limit to 99 routines per frame; false (logged) for none.
  bool Create(const Ref<IRunnableTaskExecutor>& routinePoolExcutor);
  /// Forgets the executor.
  void Release();
  /// Makes and starts one request of `requestType` for `pHandler`. False, logged, for an unknown kind, an empty url
  /// or no handler (the handler is left untouched), and for a kind that failed to start (the handler has then
  /// heard the error and its completion).
  bool Request(EMHTTP_METHOD requestType, const std::string& szUrl, const Ref<HTTP_Response_Handler>& pHandler,
               int32_t timeout);
  Ref<IRunnableTaskExecutor> GetExecutor();

  static constexpr int32_t kExecutorConcurrent = 99;

 private:
  Ref<IRunnableTaskExecutor> m_pRoutinePoolExcutor;
};

}  // namespace Orrin::Base
