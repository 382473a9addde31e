/*
 * Turns script calls into requests carried by coroutines: a public method starts a routine, the
 * routine suspends on an engine wait object, and on completion it passes the outcome to the script
 * callback. `Fetch` serves the plain record and notice requests, `WebRequest` those with a
 * timeout, a form or a JSON text. Two paths differ: `ReqPostBytes` does its work within the call,
 * and `Notice` keeps pending requests in a map that its routine reads by number.
 */
#include "net/script_http.h"

#include "core/encoding.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/web/fetch.h"
#include "engine/web/http_client.h"
#include "net/accept_all_cert.h"

namespace Orrin::Script {

namespace {

// A null `bytes` gives an empty string, so text callbacks need no separate case for a missing
// body.
std::string Utf8Of(const Bytes& bytes) { return bytes ? ToValidUtf8(bytes.ToString()) : ""; }

// Turns the engine's empty error text into "none", so that a callback can test for failure by
// presence alone.
std::optional<std::string> ErrorOf(const Ref<Engine::WebRequest>& request) {
  if (request->Error().empty()) return std::nullopt;
  return request->Error();
}

// Has to be applied before `Send`; the callers pass the returned request straight on to a routine
// that sends it.
Ref<Engine::WebRequest> Guarded(Ref<Engine::WebRequest> request, int32_t timeout) {
  request->SetCertificateHandler(New<Base::AcceptAllCert>());
  request->SetTimeout(timeout);
  return request;
}

// Parameters are taken by value because the coroutine outlives the caller's arguments. `body` and
// `headers` matter only when `post` is true. A failure is only logged: the callback still runs,
// with whatever text arrived, and is not told of the error.
Engine::Routine FetchText(std::string url, TextCallback callback, bool post, Bytes body,
                          Map<std::string, std::string> headers) {
  const Ref<Engine::Fetch> fetch = post ? New<Engine::Fetch>(url, body, headers) : New<Engine::Fetch>(url);
  co_await Ref<Engine::WaitObject>(fetch);
  if (!fetch->Error().empty()) LogInfo(url + fetch->Error());
  if (callback) callback(Utf8Of(fetch->GetBytes()));
  fetch->Dispose();
}

}  // namespace

// ---- HTTPReq ----

HTTPReq::HTTPReq() = default;

void HTTPReq::RequestRecord(const std::string& url, const TextCallback& callback) {
  HOOK(RequestRecord, url, callback);
  StartRoutine(Req(url, callback));
}

void HTTPReq::RequestRecord_Raw(const std::string& url,
                                const Callback<void(const Bytes& bytes, bool hasError)>& callback) {
  HOOK(RequestRecord_Raw, url, callback);
  StartRoutine(Req_Raw(url, callback));
}

void HTTPReq::RequestRecord_Timeout(const std::string& url, int32_t timeout, const ResultCallback& callback) {
  HOOK(RequestRecord_Timeout, url, timeout, callback);
  StartRoutine(Req_Timeout(url, timeout, callback));
}

void HTTPReq::RequestFriendsRecords(const std::string& url, const List<std::string>& roleids,
                                    const TextCallback& callback) {
  HOOK(RequestFriendsRecords, url, roleids, callback);
  StartRoutine(ReqPost(url, roleids, callback));
}

void HTTPReq::HttpPostJson(const std::string& url, const std::string& jsonData, const ResultCallback& callback) {
  HOOK(HttpPostJson, url, jsonData, callback);
  StartRoutine(PostJson(url, jsonData, callback));
}

Ref<Engine::RoutineHandle> HTTPReq::StartEngineRoutine(const Ref<Engine::WaitObject>& asyOperation,
                                                       const Callback<void()>& callback) {
  HOOK(StartEngineRoutine, asyOperation, callback);
  return StartRoutine(CorotineHandler(asyOperation, callback));
}

// An ordinary method that returns the coroutine of `FetchText`, so `HOOK` runs at the call and not
// inside the routine.
Engine::Routine HTTPReq::Req(std::string url, TextCallback callback) {
  HOOK(Req, url, callback);
  return FetchText(std::move(url), std::move(callback), false, nullptr, nullptr);
}

Engine::Routine HTTPReq::Req_Raw(std::string url, Callback<void(const Bytes& bytes, bool hasError)> callback) {
  HOOK(Req_Raw, url, callback);
  // The lambda must stay without captures: the closure is a temporary that dies when this
  // statement ends, while its parameters are copied into the coroutine's frame and live as long as
  // the routine.
  return [](std::string url, Callback<void(const Bytes&, bool)> callback) -> Engine::Routine {
    const Ref<Engine::Fetch> fetch = New<Engine::Fetch>(url);
    co_await Ref<Engine::WaitObject>(fetch);
    const std::string error = fetch->Error();
    if (!error.empty()) LogError(url + error);
    // The bytes are passed on after a failure too; `hasError` is what tells the two cases apart.
    if (callback) callback(fetch->GetBytes(), !error.empty());
    fetch->Dispose();
  }(std::move(url), std::move(callback));
}

Engine::Routine HTTPReq::Req_Timeout(std::string url, int32_t timeout, ResultCallback callback) {
  HOOK(Req_Timeout, url, timeout, callback);
  return [](std::string url, int32_t timeout, ResultCallback callback) -> Engine::Routine {
    const Ref<Engine::WebRequest> request = Guarded(Engine::WebRequest::Get(url), timeout);
    co_await Ref<Engine::WaitObject>(request->Send());
    // Without a callback the request is still sent, but its result is dropped. A missing download
    // handler gives empty text and empty bytes. All of it is read before `Dispose`.
    if (callback) {
      const Ref<Engine::DownloadHandler> body = request->GetDownloadHandler();
      callback(body ? body->GetText() : "", ErrorOf(request), body ? body->GetData() : Bytes());
    }
    request->Dispose();
  }(std::move(url), timeout, std::move(callback));
}

// Posts the ids as a JSON array of strings; a null list becomes an empty array. The array is
// written during the call, so later changes to `roleids` don't reach the request.
Engine::Routine HTTPReq::ReqPost(std::string url, List<std::string> roleids, TextCallback callback) {
  HOOK(ReqPost, url, roleids, callback);
  Json ids = Json::MakeArray();
  if (roleids) {
    for (const std::string& id : roleids) ids.Add(Json(id));
  }
  return FetchText(std::move(url), std::move(callback), true, Bytes::FromString(ids.Write()),
                   Map<std::string, std::string>{{"Content-Type", "application/json"}});
}

Engine::Routine HTTPReq::PostJson(std::string url, std::string jsonData, ResultCallback callback) {
  HOOK(PostJson, url, jsonData, callback);
  return [](std::string url, std::string jsonData, ResultCallback callback) -> Engine::Routine {
    const auto request = New<Engine::WebRequest>(url, "POST");
    request->SetCertificateHandler(New<Base::AcceptAllCert>());
    request->SetUploadHandler(New<Engine::UploadHandler>(Bytes::FromString(jsonData), "application/json"));
    request->SetRequestHeader("Content-Type", "application/json;charset=utf-8");
    // The callback branch below reads text and data through this handler, so it has to be set
    // before `Send`.
    request->SetDownloadHandler(New<Engine::BufferingDownloadHandler>());
    co_await Ref<Engine::WaitObject>(request->Send());
    // Either the callback runs or the two log lines are written, never both; an HTTP or network
    // error on a finished request arrives through the callback's error argument.
    if (request->IsDone()) {
      if (callback) {
        const Ref<Engine::DownloadHandler> body = request->GetDownloadHandler();
        callback(body->GetText(), ErrorOf(request), body->GetData());
      }
    } else {
      LogInfo("Http request to " + url + " is not done");
      LogInfo(request->Error());
    }
  }(std::move(url), std::move(jsonData), std::move(callback));
}

// Waits even when there is no callback. An exception thrown by the callback is logged here, so it
// does not leave the routine.
Engine::Routine HTTPReq::CorotineHandler(Ref<Engine::WaitObject> asyOperation, Callback<void()> callback) {
  HOOK(CorotineHandler, asyOperation, callback);
  return [](Ref<Engine::WaitObject> operation, Callback<void()> callback) -> Engine::Routine {
    co_await operation;
    if (!callback) co_return;
    try {
      callback();
    } catch (const std::exception& failure) {
      LogError(std::string("CorotineHandler exception:") + failure.what());
    }
  }(std::move(asyOperation), std::move(callback));
}

// ---- HttpUtils ----

HttpUtils::HttpUtils() = default;

// The quitting test comes first so that shutdown creates no new scene object; callers must expect
// null then. The static reference can outlast its component, hence the `IsDestroyed` test before
// reuse, followed by a scene search and only then a new object.
Ref<HttpUtils> HttpUtils::GetInstance() {
  HOOK_STATIC(GetInstance);
  if (Engine::Runtime::IsQuitting()) return nullptr;
  if (instance_ && !instance_->IsDestroyed()) return instance_;
  instance_ = Engine::Scene::FindComponentOfType<HttpUtils>(true);
  if (!instance_) {
    auto holder = New<Engine::SceneObject>("Orrin.Script.HttpUtils");
    holder->KeepAlive();
    instance_ = holder->AddComponent<HttpUtils>();
  }
  return instance_;
}

void HttpUtils::Get(const std::string& url, int32_t timeout, const ResponseCallback& callback) {
  HOOK(Get, url, timeout, callback);
  // The callback is not called in this case, so a script waiting for it hears nothing.
  if (url.empty()) return;
  StartRoutine(InternalSend(Guarded(Engine::WebRequest::Get(url), timeout), callback));
}

void HttpUtils::Post(const std::string& url, int32_t timeout, const List<std::string>& body,
                     const ResponseCallback& callback) {
  HOOK(Post, url, timeout, body, callback);
  // The even count is what keeps `body[i + 1]` in range below. For example "id", "7", "lang", "en"
  // gives the fields id=7 and lang=en, while three entries send nothing and call nothing.
  if (url.empty() || !body || body.Count() == 0 || body.Count() % 2 != 0) return;
  Map<std::string, std::string> fields;
  for (int32_t i = 0; i < body.Count(); i += 2) {
    // Thrown before the request is built, so nothing is sent and the exception reaches the caller.
    if (fields.ContainsKey(body[i])) throw ArgumentError("the form field \"" + body[i] + "\" is given twice");
    fields.Set(body[i], body[i + 1]);
  }
  StartRoutine(InternalSend(Guarded(Engine::WebRequest::PostForm(url, fields), timeout), callback));
}

Engine::Routine HttpUtils::InternalSend(Ref<Engine::WebRequest> webRequest, ResponseCallback callback) {
  HOOK(InternalSend, webRequest, callback);
  return [](Ref<Engine::WebRequest> request, ResponseCallback callback) -> Engine::Routine {
    co_await Ref<Engine::WaitObject>(request->Send());
    if (!callback) co_return;
    const Ref<Engine::DownloadHandler> body = request->GetDownloadHandler();
    callback(request->Url(), request->IsNetworkError(), request->IsHttpError(), request->Error(),
             static_cast<int32_t>(request->ResponseCode()), body ? body->GetText() : "");
  }(std::move(webRequest), std::move(callback));
}

// Not a routine: the method waits for the sending itself, with `kPostBytesTimeoutMs` (3000) as the
// limit, and the callback has run by the time it returns.
void HttpUtils::ReqPostBytes(const std::string& uri, const Bytes& data, const Callback<void(bool started)>& callback) {
  HOOK(ReqPostBytes, uri, data, callback);
  bool started = false;
  try {
    const Ref<Engine::HttpClientRequest> request = Engine::HttpClientRequest::Create(uri);
    // Caught below, so a bad URL ends as a log entry and `callback(false)` rather than an
    // exception for the caller.
    if (!request) throw ArgumentError("'" + uri + "' is no http or https URL");
    request->SetMethod("POST");
    request->SetTimeout(kPostBytesTimeoutMs);
    request->SetBody(data ? data : Bytes());
    // The answer is received and dropped in the background; nobody hears of it.
    request->Begin(
        {.onResponse = {}, .onData = [](std::span<const uint8_t>) { return true; }, .onEnd = {}, .onError = {}});
    started = request->WaitUntilSent(kPostBytesTimeoutMs);
  } catch (const std::exception& failure) {
    LogError(std::string("ReqPostBytes: ") + failure.what());
  }
  // Outside the `try`, so an exception from the callback goes to the caller and is not logged as a
  // failed send.
  callback(started);
}

// ---- Notice ----

Notice::Notice() = default;

void Notice::GetJson(const std::string& url, const TextCallback& callback) {
  HOOK(GetJson, url, callback);
  if (url.empty()) {
    LogError("url为空");
    return;
  }
  ++requestIndex;
  UrlItem item;
  item.url = url;
  item.reqGetJsonAction = [callback](const std::string& text) {
    if (callback) callback(text);
  };
  item.luaGetJsonCallback = callback;
  // Stored before the routine starts, because `ReqGetJson` receives only the number and ends at
  // once when it finds no entry.
  requestList.Set(requestIndex, item);
  // Requests outlive the component that asked when the frame loop carries them.
  Ref<Engine::Component> runner;
  if (const ClassInfo* mainLoop = Registry::FindClass("Orrin.Script.MainLoop")) {
    runner = Engine::Scene::FindComponentOfType(mainLoop);
  }
  // Without a main loop this component carries the routine itself.
  if (!runner) runner = Ref<Engine::Component>(this);
  runner->StartRoutine(ReqGetJson(requestIndex));
}

Engine::Routine Notice::ReqGetJson(int32_t index) {
  HOOK(ReqGetJson, index);
  // `self` is a counted reference because the routine may run on another component and must keep
  // this one's `requestList` alive.
  return [](Ref<Notice> self, int32_t index) -> Engine::Routine {
    const UrlItem* found = self->requestList.TryGet(index);
    if (!found) co_return;
    // Copied before the wait: other requests may change the map meanwhile, so `found` must not be
    // used after `co_await`.
    const std::string url = found->url;
    const Ref<Engine::Fetch> fetch = New<Engine::Fetch>(url);
    co_await Ref<Engine::WaitObject>(fetch);
    if (fetch->IsDone()) {
      const std::string text = Utf8Of(fetch->GetBytes());
      // Looked up afresh after the wait; if the entry has been removed in the meantime, the
      // callback is not called.
      if (UrlItem* item = self->requestList.TryGet(index)) {
        // A copy, so the callback can call `GetJson` again and alter the map without touching the
        // function being run.
        const TextCallback action = item->reqGetJsonAction;
        item->luaGetJsonCallback = nullptr;
        if (action) action(text);
      }
    }
    // Removed only after the callback, which therefore still sees its own request in
    // `requestList`.
    self->requestList.Remove(index);
    fetch->Dispose();
  }(Ref<Notice>(this), index);
}

}  // namespace Orrin::Script
