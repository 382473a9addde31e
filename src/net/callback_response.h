#pragma once
// The buffering response handler: keeps the body in memory, records errors, sends the tracking events "BraskHttp"
// and "BraskHttpEnd", and calls its completion callback once, always later, on the main thread.
//
// The owner makes it, sets `cMethod`, `url`, `callback` and `param`, and keeps it; it serves one request. A body
// whose length is announced lands in a buffer of that length, made up front when the length is no longer than
// `MaxMessageLength` and grown as the bytes arrive when it is, so that a false length costs nothing; one without a
// length (or announced as -1) grows as it arrives, and its length is then what arrived.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/any.h"
#include "core/bytes.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "net/http_front_door.h"

namespace Orrin::Base {

class IRequest;

class CCallbackResponse : public Object, public HTTP_Response_Handler {
  ORRIN_CLASS(CCallbackResponse, Object);

 public:
  /// Where the tracking events go: event name, fields, JSON writer (1: the attribute-based one). Resource loading
  /// points it at its bundle manager's tracker; nothing is sent while it is empty.
  static inline Callback<void(const std::string& ev, const Map<std::string, Any>& dic, int32_t jsonModule)> trackEvent;

  /// The longest body kept in memory.
  static constexpr int64_t kMaxBufferedLength = INT32_MAX;

  CCallbackResponse();
  ~CCallbackResponse() override;

  /// The buffer when it holds exactly the announced length, otherwise null.
  PROPERTY Bytes Getdata();
  /// The body decoded with the charset of its content type (UTF-8 by default); cached once not empty.
  PROPERTY std::string Gettext();
  PROPERTY std::string Geterror();
  /// Seconds since the handler was made.
  PROPERTY double GettimeSinceStartup();

  virtual std::string ToString();
  void OnResponse(const Bytes& pContent, uint32_t dwLen, const std::string& url) override;
  void OnError(uint32_t dwError, const std::string& err, const std::string& url) override;
  void OnLocation(const std::string& new_url, const std::string& url) override;
  bool OnDataStream(const Bytes& pData, uint32_t dwLen, float fProgress, const std::string& url) override;
  EMHTTP_METHOD GetCurrentHttpMethod() override;
  std::string GetDesc() override;
  void ReceiveDownloadLength(int64_t m_totalByteLength, const std::string& contentType,
                             const std::string& url) override;
  void Init(const List<Any>& args) override;
  void CompleteTask() override;
  /// Decodes the body; overridable.
  virtual std::string GetText();
  /// The encoding named by the content type's charset, or UTF-8.
  std::string GetTextEncoder();
  /// Queues the completion step to the main thread, when there is a callback.
  void OnCallback(const Ref<CCallbackResponse>& cCallback, bool success);

  EMHTTP_METHOD cMethod = EMHTTP_METHOD::EMHTTP_METHOD_WWW;
  /// Called with (this handler, success) once, on the main thread, then cleared.
  Callback<void(const Any& handler, bool success)> callback;
  /// Stored and copied for the owner; the host never calls it.
  Callback<void(const Any& handler)> err_callback;
  std::string url;
  Ref<IRequest> pRequest;
  Any param;
  int64_t m_totalByteLength = 0;
  int64_t m_nowLength = 0;

 private:
  /// Sizes the buffer to the announced length, unless the body grows as it arrives.
  HOST_ONLY void MatchBuffer();
  HOST_ONLY void Store(const Bytes& chunk, uint32_t length, int64_t at);
  HOST_ONLY void RunCompletion(bool success);

  int32_t _id = -1;
  HOST_ONLY std::chrono::steady_clock::time_point _start;
  static inline int32_t _gid = 0;
  Bytes _data = nullptr;
  std::string mContentType;
  std::string _text;
  std::string _error;
  /// No length was announced, so the buffer grows with the body.
  HOST_ONLY bool growing_ = false;
  /// The announced length is too long to set aside before the bytes arrive: the buffer grows towards it.
  HOST_ONLY bool filling_ = false;
  /// The announced length is past what a buffer may hold.
  HOST_ONLY bool refused_ = false;
};

}  // namespace Orrin::Base
