#pragma once
// The scripts' one-call HTTP requests. Each runs as a routine on the component that started it (`Notice`: on the
// root frame loop when there is one) and calls the script function once, on the main thread.
//
//   HTTPReq    record fetches, a JSON list post, a JSON post, and a wait on any engine operation
//   HttpUtils  the single instance for GET, form POST and a raw byte POST
//   Notice     text fetches numbered per component
//
// The argument orders of the script functions are part of the script interface.

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/web/web_request.h"

namespace Orrin::Script {

using TextCallback = Callback<void(const std::string& text)>;
/// (text, error or none, bytes).
using ResultCallback =
    Callback<void(const std::string& text, const std::optional<std::string>& error, const Bytes& bytes)>;
/// (url, isNetworkError, isHttpError, error, responseCode, text).
using ResponseCallback = Callback<void(const std::string& url, bool isNetworkError, bool isHttpError,
                                       const std::string& error, int32_t responseCode, const std::string& text)>;

class HTTPReq : public Engine::Component {
  ORRIN_CLASS(HTTPReq, Component);

 public:
  HTTPReq();

  void RequestRecord(const std::string& url, const TextCallback& callback);
  void RequestRecord_Raw(const std::string& url, const Callback<void(const Bytes& bytes, bool hasError)>& callback);
  void RequestRecord_Timeout(const std::string& url, int32_t timeout, const ResultCallback& callback);
  void RequestFriendsRecords(const std::string& url, const List<std::string>& roleids, const TextCallback& callback);
  void HttpPostJson(const std::string& url, const std::string& jsonData, const ResultCallback& callback);
  /// Waits for `asyOperation` and then calls back; returns the started routine.
  Ref<Engine::RoutineHandle> StartEngineRoutine(const Ref<Engine::WaitObject>& asyOperation,
                                                const Callback<void()>& callback);

  /// The routines, not started.
  Engine::Routine Req(std::string url, TextCallback callback);
  Engine::Routine Req_Raw(std::string url, Callback<void(const Bytes& bytes, bool hasError)> callback);
  Engine::Routine Req_Timeout(std::string url, int32_t timeout, ResultCallback callback);
  Engine::Routine ReqPost(std::string url, List<std::string> roleids, TextCallback callback);
  Engine::Routine PostJson(std::string url, std::string jsonData, ResultCallback callback);
  Engine::Routine CorotineHandler(Ref<Engine::WaitObject> asyOperation, Callback<void()> callback);
};

/// The single `HttpUtils`: found in the loaded scenes, or made on a kept scene object named after the class.
class HttpUtils : public Engine::Component {
  ORRIN_CLASS(HttpUtils, Component);

 public:
  static constexpr int32_t kPostBytesTimeoutMs = 3000;

  HttpUtils();

  /// None while the application is quitting.
  PROPERTY static Ref<HttpUtils> GetInstance();

  /// Nothing for an empty url.
  void Get(const std::string& url, int32_t timeout, const ResponseCallback& callback);
  /// `body` holds name, value, name, value...; nothing for an empty url or an odd or empty body. A name given twice
  /// raises `ArgumentError`.
  void Post(const std::string& url, int32_t timeout, const List<std::string>& body, const ResponseCallback& callback);
  Engine::Routine InternalSend(Ref<Engine::WebRequest> webRequest, ResponseCallback callback);
  /// Posts `data` through the system client; calls back with true once the body has gone out (the answer is not
  /// awaited), false when it could not.
  void ReqPostBytes(const std::string& uri, const Bytes& data, const Callback<void(bool started)>& callback);

 private:
  static inline Ref<HttpUtils> instance_;
};

/// Text fetches, numbered from 1 per component.
class Notice : public Engine::Component {
  ORRIN_CLASS(Notice, Component);

 public:
  struct UrlItem {
    ORRIN_VALUE(UrlItem);

    std::string url;
    TextCallback reqGetJsonAction;
    TextCallback luaGetJsonCallback;
  };

  Notice();

  /// Fetches `url` and gives its body, as text, to `callback`; whatever body arrived, also after a failure.
  void GetJson(const std::string& url, const TextCallback& callback);
  Engine::Routine ReqGetJson(int32_t index);

  /// The requests not yet finished.
  Map<int32_t, UrlItem> requestList;
  int32_t requestIndex = 0;
};

}  // namespace Orrin::Script
