#pragma once
// Request kinds 2 and 3: a GET streamed through the engine's web request into the response handler, chunk by chunk,
// guarded by an inactivity watchdog that the executor tests once per frame.
//
// Kind 2 (`CEngineWebRequest`) also gives the engine request a limit on the whole request; kind 3
// (`CEngineWebRequestReadTimout`) relies on the watchdog alone, which the body's length resets too. Both run on the
// main thread.

#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/event.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/web/web_request.h"
#include "net/http_front_door.h"
#include "net/runnable_task_executor.h"

namespace Orrin::Base {

/// One chunk handed on by `EngineWebDownloadHandler`: the engine's receive buffer, valid during the event only.
class EngineWebRequestReceiveArgs : public Object {
  ORRIN_CLASS(EngineWebRequestReceiveArgs, Object);

 public:
  EngineWebRequestReceiveArgs(const Bytes& data, int32_t length);

  Bytes data;
  int32_t length = 0;
};

/// Turns the engine's download callbacks into three events. Subscribing and unsubscribing through its methods is
/// safe from any thread.
class EngineWebDownloadHandler : public Engine::StreamingDownloadHandler {
  ORRIN_CLASS(EngineWebDownloadHandler, StreamingDownloadHandler);

 public:
  static constexpr int32_t BUFFER_SIZE = 16384;

  EngineWebDownloadHandler();

  /// Missing or empty data refuses the transfer, which the engine then ends with an error.
  bool ReceiveData(Bytes data, int32_t dataLength) override;
  void ReceiveContentLength(uint64_t contentLength) override;
  void CompleteContent() override;

  void AddCompleteEvent(const Callback<void()>& handler);
  void RemoveCompleteEvent(const Callback<void()>& handler);
  void AddReceiveDownloadLengthEvent(const Callback<void(int32_t)>& handler);
  void RemoveReceiveDownloadLengthEvent(const Callback<void(int32_t)>& handler);
  void AddReceiveDataEvent(const Callback<void(const Any&, const Ref<EngineWebRequestReceiveArgs>&)>& handler);
  void RemoveReceiveDataEvent(const Callback<void(const Any&, const Ref<EngineWebRequestReceiveArgs>&)>& handler);

  Event<void()> CompleteEvent;
  Event<void(int32_t)> ReceiveDownloadLengthEvent;
  Event<void(const Any& sender, const Ref<EngineWebRequestReceiveArgs>& args)> ReceiveDataEvent;

 private:
  HOST_ONLY Mutex events_;
};

/// Kind 2.
class CEngineWebRequest : public Object, public IRequest, public IRunnableTask {
  ORRIN_CLASS(CEngineWebRequest, Object);

 public:
  /// The default watchdog limit in ms, and the number its time-out text carries.
  static constexpr int32_t REQUESTTIMEOUT = 30000;
  static constexpr int32_t REQUESTINTERVA = 2000;

  explicit CEngineWebRequest(const Ref<IRunnableTaskExecutor>& poolExecutor);
  ~CEngineWebRequest() override;

  bool Request(EMHTTP_METHOD RequestType, const std::string& strFileUrl, const Ref<HTTP_Response_Handler>& handler,
               int32_t timeout) override;
  void Release() override;
  float GetProgress() override;
  HOST_ONLY HttpRoutine OnExcute() override;
  bool CanCancel();
  void OnCanceled();
  void ReceiveByteData(const Any& sender, const Ref<EngineWebRequestReceiveArgs>& receiveArgs);
  void ReceiveDownloadLength(int32_t length);
  void ReceiveComplete();

 protected:
  /// What kind 3 does differently.
  HOST_ONLY virtual const char* ClassName() const { return "CEngineWebRequest"; }
  HOST_ONLY virtual int32_t DefaultLimitMs() const { return REQUESTTIMEOUT; }
  /// The engine request's own limit in seconds; 0 for none.
  HOST_ONLY virtual int32_t EngineTimeout() const { return m_nTimeoutMiliSec / 1000; }
  HOST_ONLY virtual bool LengthResetsWatchdog() const { return false; }
  HOST_ONLY virtual std::string ErrorText(int64_t status, const std::string& error) const;
  HOST_ONLY virtual void ReportTimeout();
  HOST_ONLY virtual std::string StreamFailureLine(const std::string& message) const;

  int32_t m_totalByteLength = 0;
  int32_t m_downloadedLenth = 0;
  int32_t m_nTimer = 0;
  std::string m_strFileUrl;
  Ref<Engine::WebRequest> m_pWebRequest;
  Ref<EngineWebDownloadHandler> m_pDownloadHandler;
  Ref<HTTP_Response_Handler> m_pHandler;
  Ref<IRunnableTaskExecutor> m_pExecutor;
  int32_t m_nTimeoutMiliSec = 0;

 private:
  HOST_ONLY static HttpRoutine Steps(Ref<CEngineWebRequest> self);
  /// True when the routine may end.
  HOST_ONLY bool Step();
  HOST_ONLY void Subscribe(bool on);

  int32_t m_nTimeout = 0;
  HOST_ONLY bool lengthSeen_ = false;
};

/// Kind 3.
class CEngineWebRequestReadTimout : public CEngineWebRequest {
  ORRIN_CLASS(CEngineWebRequestReadTimout, CEngineWebRequest);

 public:
  static constexpr int32_t REQUESTTIMEOUT = 5000;
  static constexpr int32_t REQUESTINTERVA = 2000;

  explicit CEngineWebRequestReadTimout(const Ref<IRunnableTaskExecutor>& poolExecutor);

 protected:
  HOST_ONLY const char* ClassName() const override { return "CEngineWebRequestReadTimout"; }
  HOST_ONLY int32_t DefaultLimitMs() const override { return REQUESTTIMEOUT; }
  HOST_ONLY int32_t EngineTimeout() const override { return 0; }
  HOST_ONLY bool LengthResetsWatchdog() const override { return true; }
  HOST_ONLY std::string ErrorText(int64_t status, const std::string& error) const override;
  HOST_ONLY void ReportTimeout() override;
  HOST_ONLY std::string StreamFailureLine(const std::string& message) const override;
};

}  // namespace Orrin::Base
