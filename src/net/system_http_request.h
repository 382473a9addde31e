#pragma once
// Request kind 1: a GET through the system HTTP client, answered on its worker threads, with a watchdog that gives
// up after 30 s without data. The caller's time-out bounds only the wait for the response's head.
//
// The client's workers and the watchdog's timer may coincide: the request calls its handler from one thread at a
// time, completes it exactly once and calls it no more after that.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/bytes.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/web/http_client.h"
#include "engine/web/timer.h"
#include "net/http_front_door.h"

namespace Orrin::Base {

class CHTTPWebRequest : public Object, public IRequest {
  ORRIN_CLASS(CHTTPWebRequest, Object);

 public:
  static constexpr int32_t BUFFER_SIZE = 131072;
  /// The watchdog's limit in ms, and the number its time-out text carries.
  static constexpr int32_t REQUESTTIMEOUT = 30000;
  /// The watchdog's period in ms.
  static constexpr int32_t REQUESTINTERVA = 1000;

  CHTTPWebRequest();
  ~CHTTPWebRequest() override;

  bool Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl, const Ref<HTTP_Response_Handler>& handler,
               int32_t timeout) override;
  void Release() override;
  /// 0 until the body is complete, then 1.
  float GetProgress() override;
  /// A watchdog tick.
  void CheckTimeOut();
  /// The server certificate check of the process's system-client requests: true when the standard validation
  /// found no error (`sslPolicyErrors` 0).
  bool CheckValidationResult(const Bytes& certificate, int32_t sslPolicyErrors);

 private:
  HOST_ONLY void OnHead(const Engine::HttpClientResponse& response);
  HOST_ONLY bool OnBody(std::span<const uint8_t> data);
  HOST_ONLY void OnEnd();
  HOST_ONLY void OnFailure(const std::string& message);
  /// Calls `report` with the handler under the request's lock, unless the handler is gone.
  HOST_ONLY void WithHandler(const std::function<void(HTTP_Response_Handler&)>& report);
  /// Release, for callers that hold the lock.
  HOST_ONLY void ReleaseLocked();

  Bytes _data;
  std::string m_strFileUrl;
  Ref<HTTP_Response_Handler> m_pHandler;
  HOST_ONLY std::atomic<int32_t> m_nTimeoutCount{0};
  HOST_ONLY std::unique_ptr<Engine::Timer> m_Timer;
  HOST_ONLY std::unique_ptr<Engine::Timer> headTimer_;
  HOST_ONLY std::atomic<int32_t> m_totalByteLength{0};
  HOST_ONLY std::atomic<int32_t> m_downloadedLenth{0};
  Bytes emptyBytes;
  HOST_ONLY Mutex lock_;
  HOST_ONLY Ref<Engine::HttpClientRequest> client_;
  HOST_ONLY bool headSeen_ = false;
  /// The request keeps itself alive until the client's last answer: nobody else owns it.
  HOST_ONLY Ref<CHTTPWebRequest> running_;
};

}  // namespace Orrin::Base
