/*
 * Carries calls from the scripts to two Java classes and to a replaceable back end, and carries
 * events back to script handlers. Calls to the Java loggers and the token getter pass through a
 * handle and a ready flag that `Init` sets, and are dropped until then. The back end may answer on
 * its own threads, so its answers, tokens and messages are posted to the dispatcher before any
 * script callback runs. Exceptions from the proxy, the logger and the channel tool are caught and
 * logged here, so they do not reach the scripts.
 */
#include "platform/push_service.h"

#include <atomic>
#include <mutex>

#include "core/format.h"
#include "core/log.h"
#include "core/sync.h"
#include "engine/scene/dispatcher.h"

namespace Orrin::Platform {
namespace {

using Engine::JavaClass;
using Engine::JavaType;
using Engine::JavaValue;

constexpr const char* kPushPrefix = "[push] ";

/// No push server stands behind it: dependencies are there, fetches complete and bring nothing.
class OfflinePushBackend : public PushBackend {
 public:
  // Answers before the call returns. Status 0 counts as available, so `CheckDependenciesAsync`
  // goes on to run its callback.
  void CheckDependencies(std::function<void(int32_t)> answer) override { answer(0); }
  // Completes at once. Because `Info` returns a default whose status is Success, `FetchDataAsync`
  // still calls its completion callback although nothing was activated.
  void Fetch(double, std::function<void(FetchTaskState)> done) override { done(FetchTaskState::Completed); }
  RemoteFetchInfo Info() override { return {}; }
  bool ActivateFetched() override { return false; }
  std::vector<std::string> Keys() override { return {}; }
  std::string Value(const std::string&) override { return ""; }
  // 12 * 60 * 60 = 43200 seconds, twelve hours.
  double DefaultCacheExpirationSeconds() override { return 12 * 60 * 60; }
  std::string Settings() override { return "{}"; }
};

// Guards the shared pointer only. Calls into the back end run without it.
std::mutex backendLock;
// The holder is never deleted, so it outlasts the destruction of other statics at exit. It returns
// a reference to the shared pointer itself, so callers must hold `backendLock` while they use it.
std::shared_ptr<PushBackend>& TheBackend() {
  static auto* backend = new std::shared_ptr<PushBackend>(std::make_shared<OfflinePushBackend>());
  return *backend;
}

// The Java classes' handles, made by `Init` on the main thread.
Mutex handleLock;
Ref<JavaClass> j_PushProxy;
// Atomic because it is read without `handleLock`. It turns true only after the handle is stored,
// so a reader that sees true finds a handle.
std::atomic<bool> s_isInit{false};
Ref<JavaClass> j_FbEventsLogger;
std::atomic<bool> s_isInitLogger{false};

// Takes the global by reference so that the copy is made under the lock. The caller then makes its
// Java call on the copy with the lock already released.
Ref<JavaClass> Handle(const Ref<JavaClass>& handle) {
  Mutex::Guard hold(handleLock);
  return handle;
}

using TokenHandler = Callback<void(std::string)>;
using MessageHandler = Callback<void(std::string, std::string, std::string, std::string, std::string)>;
// The list has no lock. Deliveries walk it on the main thread, so handlers must be registered
// there too.
List<TokenHandler>& HandleTokenReceived() {
  static auto* handlers = new List<TokenHandler>;
  return *handlers;
}
List<MessageHandler>& HandleMessageReceived() {
  static auto* handlers = new List<MessageHandler>;
  return *handlers;
}

// The return after the switch covers a number outside the three enumerators, which a cast could
// produce.
const char* StatusName(LastFetchStatus status) {
  switch (status) {
    case LastFetchStatus::Success: return "Success";
    case LastFetchStatus::Failure: return "Failure";
    case LastFetchStatus::Pending: return "Pending";
  }
  return "Unknown";
}

}  // namespace

// Null puts the offline back end back, so `Current` never returns null. The replaced one may be
// destroyed here with the lock held, so its destructor must not call `Install` or `Current`.
void PushBackend::Install(std::shared_ptr<PushBackend> backend) {
  std::lock_guard hold(backendLock);
  TheBackend() = backend ? std::move(backend) : std::make_shared<OfflinePushBackend>();
}

// Returns a shared copy, which keeps the back end alive through the caller's use even if `Install`
// replaces it meanwhile.
std::shared_ptr<PushBackend> PushBackend::Current() {
  std::lock_guard hold(backendLock);
  return TheBackend();
}

// The closure owns the token, because it runs after this call may have returned.
void PushBackend::DeliverToken(std::string token) {
  Engine::Dispatcher::Post([token = std::move(token)] { PushLuaBridge::OnTokenReceived(token); });
}

void PushBackend::DeliverMessage(std::string title, std::string body, std::string from, std::string link,
                                 std::string data) {
  // Captures by value: the five strings must outlive this call and its thread.
  Engine::Dispatcher::Post([=] { PushLuaBridge::OnMessageReceived(title, body, from, link, data); });
}

// The Java half of the push service.

void PushServiceAndroid::Init() {
  try {
    Ref<JavaClass> proxy = JavaClass::Find(kProxyClass);
    {
      // The lock covers only the assignment, so `InitSdk` runs with it released.
      Mutex::Guard hold(handleLock);
      j_PushProxy = proxy;
    }
    proxy->CallStatic("InitSdk");
    // Set last: if the class is not found or `InitSdk` throws on the first attempt, the flag stays
    // false and later calls remain no-ops.
    s_isInit = true;
  } catch (const std::exception& error) {
    LogError(error.what());
  }
}

bool PushServiceAndroid::IsInit() { return s_isInit; }

void PushServiceAndroid::LogEvent(const std::string& key, const std::string& value) {
  // An event logged before `Init` succeeds is dropped, not queued.
  if (!s_isInit) return;
  try {
    Handle(j_PushProxy)->CallStatic("LogEvent", {JavaValue::String(key), JavaValue::String(value)});
  } catch (const std::exception& error) {
    LogError(error.what());
  }
}

std::string PushServiceAndroid::GetToken() {
  if (!s_isInit) return "";
  try {
    JavaValue token = Handle(j_PushProxy)->CallStatic("GetToken", {}, JavaType::String);
    // A null Java string becomes "", so a caller cannot tell a missing token from a missing `Init`
    // or a failure.
    return token.IsNull() ? "" : token.AsString();
  } catch (const std::exception& error) {
    LogError(error.what());
    return "";
  }
}

// The push service.

void PushService::Init() { PushServiceAndroid::Init(); }
void PushService::LogEvent(const std::string& key, const std::string& value) {
  PushServiceAndroid::LogEvent(key, value);
}
void PushService::GetToken() { PushServiceAndroid::GetToken(); }

List<std::string> PushService::GetRemoteKeys() { return List<std::string>(PushBackend::Current()->Keys()); }
double PushService::GetRemoteDefaultCacheExpiration() {
  return PushBackend::Current()->DefaultCacheExpirationSeconds();
}
RemoteFetchInfo PushService::GetRemoteInfo() { return PushBackend::Current()->Info(); }
std::string PushService::GetRemoteSettings() { return PushBackend::Current()->Settings(); }
std::string PushService::GetRemoteValue(const std::string& key) { return PushBackend::Current()->Value(key); }

void PushService::CheckDependenciesAsync(Callback<void()> callback) {
  PushBackend::Current()->CheckDependencies([callback](int32_t status) {
    Engine::Dispatcher::Post([callback, status] {
      // A nonzero status is only logged and the callback never runs. Status 2, for example, gives
      // "Could not resolve all dependencies: status 2" and nothing else.
      if (status != 0) {
        LogError(Format("{0}Could not resolve all dependencies: status {1}", kPushPrefix, status));
        return;
      }
      if (callback) callback();
    });
  });
}

void PushService::FetchDataAsync(Callback<void()> completedCallback) {
  LogInfo(std::string(kPushPrefix) + "Fetching data...");
  // A cache expiration of zero: the values always come from the server.
  PushBackend::Current()->Fetch(0, [completedCallback](FetchTaskState state) {
    // The fetch may finish on a back end thread, so everything from here on, including the
    // callback, is moved to the main thread.
    Engine::Dispatcher::Post([completedCallback, state] {
      std::shared_ptr<PushBackend> backend = PushBackend::Current();
      // `state` chooses only this log text. Whether the callback runs is decided below by
      // `lastFetchStatus`.
      const char* outcome = state == FetchTaskState::Cancelled ? "Fetch canceled."
                            : state == FetchTaskState::Faulted ? "Fetch encountered an error."
                                                               : "Fetch completed successfully!";
      LogInfo(std::string(kPushPrefix) + outcome);
      // Taken before activation, so the log line and the switch both work from this one snapshot.
      const RemoteFetchInfo info = backend->Info();
      const bool activated = backend->ActivateFetched();
      LogInfo(Format("{0}LastFetchStatus!{1} ActivateFetched:{2}", kPushPrefix, StatusName(info.lastFetchStatus),
                     activated));
      switch (info.lastFetchStatus) {
        case LastFetchStatus::Success:
          if (completedCallback) completedCallback();
          break;
        case LastFetchStatus::Failure:
          // A failure with the reason Invalid adds no error line. No kind of failure reaches the
          // callback.
          if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
            LogError(std::string(kPushPrefix) + "Fetch throttled until " + info.throttledEndTime);
          else if (info.lastFetchFailureReason == FetchFailureReason::Error)
            LogError(std::string(kPushPrefix) + "Fetch failed for unknown reason");
          break;
        case LastFetchStatus::Pending: LogError(std::string(kPushPrefix) + "Latest Fetch call still pending."); break;
      }
    });
  });
}

// The scripts' push handlers.

void PushLuaBridge::RegisterTokenHandler(Callback<void(std::string)> handler) {
  // Must stay ahead of the next line, whose move leaves `handler` without a dependable value.
  HOOK_STATIC(RegisterTokenHandler, handler);
  HandleTokenReceived().Add(std::move(handler));
}

void PushLuaBridge::RegisterMessageHandler(
    Callback<void(std::string, std::string, std::string, std::string, std::string)> handler) {
  HOOK_STATIC(RegisterMessageHandler, handler);
  HandleMessageReceived().Add(std::move(handler));
}

void PushLuaBridge::OnTokenReceived(const std::string& token) {
  HOOK_STATIC(OnTokenReceived, token);
  // The token is not kept, so a handler registered after this point does not hear of it.
  for (const TokenHandler& handler : HandleTokenReceived()) handler(token);
}

void PushLuaBridge::OnMessageReceived(const std::string& title, const std::string& body, const std::string& from,
                                      const std::string& link, const std::string& data) {
  HOOK_STATIC(OnMessageReceived, title, body, from, link, data);
  for (const MessageHandler& handler : HandleMessageReceived()) handler(title, body, from, link, data);
}

void PushLuaBridge::Start() {
  HOOK_STATIC(Start);
  if (HandleStart) HandleStart();
}

// The app-event logger.

void FacebookAndroid::Init() {
  try {
    Ref<JavaClass> logger = JavaClass::Find(kLoggerClass);
    Mutex::Guard hold(handleLock);
    // Finding the class is all the setup there is. The flag is set after the handle, so `LogWith`
    // never sees true with an empty handle.
    j_FbEventsLogger = logger;
    s_isInitLogger = true;
  } catch (const std::exception& error) {
    LogError(error.what());
  }
}

bool FacebookAndroid::IsInit() { return s_isInitLogger; }

namespace {
// The common path of the app events: dropped before `Init`, logged on an exception. `method` and
// the order of `arguments` must match a static method of the Java class, since nothing checks them
// at compile time.
void LogWith(const char* method, const Engine::JavaArguments& arguments) {
  if (!s_isInitLogger) return;
  try {
    Handle(j_FbEventsLogger)->CallStatic(method, arguments);
  } catch (const std::exception& error) {
    LogError(error.what());
  }
}
}  // namespace

void FacebookAndroid::LogCustomEvent(const std::string& key, const std::string& value) {
  LogWith("logCustomEvent", {JavaValue::String(key), JavaValue::String(value)});
}
void FacebookAndroid::LogAchieveLevelEvent(const std::string& level) {
  LogWith("logAchieveLevelEvent", {JavaValue::String(level)});
}
void FacebookAndroid::LogCompleteRegistrationEvent(const std::string& registrationMethod) {
  LogWith("logCompleteRegistrationEvent", {JavaValue::String(registrationMethod)});
}
void FacebookAndroid::LogCompleteTutorialEvent(const std::string& contentData, const std::string& contentId,
                                               bool success) {
  LogWith("logCompleteTutorialEvent",
          {JavaValue::String(contentData), JavaValue::String(contentId), JavaValue::Boolean(success)});
}
void FacebookAndroid::LogUnlockAchievementEvent(const std::string& description) {
  LogWith("logUnlockAchievementEvent", {JavaValue::String(description)});
}
// Does not depend on `Init`; it asks the engine for the current activity directly.
Ref<Engine::JavaObject> FacebookAndroid::GetEngineContext() { return Engine::Java::CurrentActivity(); }

void Facebook::Init() { FacebookAndroid::Init(); }
void Facebook::LogCustomEvent(const std::string& key, const std::string& value) {
  FacebookAndroid::LogCustomEvent(key, value);
}
void Facebook::LogAchieveLevelEvent(const std::string& level) { FacebookAndroid::LogAchieveLevelEvent(level); }
void Facebook::LogCompleteRegistrationEvent(const std::string& registrationMethod) {
  FacebookAndroid::LogCompleteRegistrationEvent(registrationMethod);
}
void Facebook::LogCompleteTutorialEvent(const std::string& contentData, const std::string& contentId, bool success) {
  FacebookAndroid::LogCompleteTutorialEvent(contentData, contentId, success);
}
void Facebook::LogUnlockAchievementEvent(const std::string& description) {
  FacebookAndroid::LogUnlockAchievementEvent(description);
}
void Facebook::logCustomEventWithRechargeValue(const std::string& eventName, const std::string& currency,
                                               double rechargeValue) {
  // Currency and amount travel as one text in the event's value. With "USD" it begins
  // "fb_currency:USD,_valueToSum:" and the amount follows.
  FacebookAndroid::LogCustomEvent(eventName, Format("fb_currency:{0},_valueToSum:{1}", currency, rechargeValue));
}

// The channel-packaging tool.

std::optional<std::string> ChannelReader::getChannel() {
  try {
    // The tool is handed the application context, obtained from the current activity, rather than
    // the activity itself.
    Ref<Engine::JavaObject> context =
        Engine::Java::CurrentActivity()->Call("getApplicationContext", {}, JavaType::Object).AsObject();
    JavaValue channel =
        JavaClass::Find(kToolClass)->CallStatic("getChannel", {JavaValue::Object(context)}, JavaType::String);
    // A null answer means the package carries no channel and gives an absent value. An exception
    // gives "" below, which keeps the two cases apart.
    if (channel.IsNull()) return std::nullopt;
    return channel.AsString();
  } catch (const std::exception& error) {
    LogWarning(std::string("ChannelReader: ") + error.what());
    return std::string();
  }
}

}  // namespace Orrin::Platform
