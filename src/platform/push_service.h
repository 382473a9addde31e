#pragma once
// Push messages and remote configuration, the social network's app-event logger, and the channel written into the
// package by the channel-packaging tool: small bridges beside the publisher's SDK.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/java/java.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

/// How a remote-configuration fetch ended, and what the service says about the last one.
enum class FetchTaskState : int32_t { Completed, Cancelled, Faulted };
enum class LastFetchStatus : int32_t { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason : int32_t { Invalid = 0, Throttled = 1, Error = 2 };

/// The remote-configuration service's account of its last fetch.
struct RemoteFetchInfo {
  ORRIN_VALUE(RemoteFetchInfo);
  LastFetchStatus lastFetchStatus = LastFetchStatus::Success;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  /// When throttling ends, as the service writes it.
  std::string throttledEndTime;
};

/// The push service with its remote configuration, as the device provides it. Its answers arrive on threads of
/// its own; the client carries them to the main thread. The default one has no server: dependencies are
/// available, fetches complete without values.
class HOST_ONLY PushBackend {
 public:
  virtual ~PushBackend() = default;
  /// Checks and, where it can, fixes the service's dependencies; answers the status, 0 when available.
  virtual void CheckDependencies(std::function<void(int32_t status)> answer) = 0;
  /// Fetches the remote values, cached for at most `cacheExpirationSeconds`.
  virtual void Fetch(double cacheExpirationSeconds, std::function<void(FetchTaskState)> done) = 0;
  virtual RemoteFetchInfo Info() = 0;
  /// Makes the fetched values current; whether there were new ones.
  virtual bool ActivateFetched() = 0;
  virtual std::vector<std::string> Keys() = 0;
  /// The value under `key` as text ("" when there is none).
  virtual std::string Value(const std::string& key) = 0;
  virtual double DefaultCacheExpirationSeconds() = 0;
  /// The service's settings as a JSON object text.
  virtual std::string Settings() = 0;

  static void Install(std::shared_ptr<PushBackend> backend);
  static std::shared_ptr<PushBackend> Current();

  /// What a back end calls, from any thread, when a token or a message arrives: `PushLuaBridge` hears of it on
  /// the main thread.
  static void DeliverToken(std::string token);
  static void DeliverMessage(std::string title, std::string body, std::string from, std::string link, std::string data);
};

/// The Java half of the push service: the publisher's proxy class.
class NO_HOOKS PushServiceAndroid : public Object {
  ORRIN_CLASS(PushServiceAndroid, Object);
  PushServiceAndroid() = delete;

 public:
  static constexpr const char* kProxyClass = "com.tarn.push.PushProxy";
  static void Init();
  /// Nothing before a successful `Init`.
  static void LogEvent(const std::string& key, const std::string& value);
  /// "" before a successful `Init` or on failure.
  static std::string GetToken();
  static bool IsInit();
};

/// The push service as the scripts reach it.
class NO_HOOKS PushService : public Engine::Component {
  ORRIN_CLASS(PushService, Component);

 public:
  static void Init();
  static void LogEvent(const std::string& key, const std::string& value);
  /// Asks for the token; it is not handed on from here.
  static void GetToken();
  PROPERTY static List<std::string> GetRemoteKeys();
  /// In seconds.
  PROPERTY static double GetRemoteDefaultCacheExpiration();
  PROPERTY static RemoteFetchInfo GetRemoteInfo();
  PROPERTY static std::string GetRemoteSettings();
  static std::string GetRemoteValue(const std::string& key);
  /// Calls `callback` on the main thread once the service's dependencies are available.
  static void CheckDependenciesAsync(Callback<void()> callback);
  /// Fetches the remote values afresh, activates them, and calls `completedCallback` on the main thread after a
  /// successful fetch.
  static void FetchDataAsync(Callback<void()> completedCallback);
};

/// Where the scripts hear of push messages. Handlers run in registration order; there is no removal.
class PushLuaBridge : public Object {
  ORRIN_CLASS(PushLuaBridge, Object);
  PushLuaBridge() = delete;

 public:
  static void RegisterTokenHandler(Callback<void(std::string)> handler);
  static void RegisterMessageHandler(
      Callback<void(std::string, std::string, std::string, std::string, std::string)> handler);
  static void OnTokenReceived(const std::string& token);
  static void OnMessageReceived(const std::string& title, const std::string& body, const std::string& from,
                                const std::string& link, const std::string& data);
  /// Calls `HandleStart` when it is set.
  static void Start();

  static inline Callback<void()> HandleStart;
};

/// The Java half of the app-event logger.
class NO_HOOKS FacebookAndroid : public Object {
  ORRIN_CLASS(FacebookAndroid, Object);
  FacebookAndroid() = delete;

 public:
  static constexpr const char* kLoggerClass = "com.tarn.sdk.FbEventsLogger";
  static void Init();
  static void LogCustomEvent(const std::string& key, const std::string& value);
  static void LogAchieveLevelEvent(const std::string& level);
  static void LogCompleteRegistrationEvent(const std::string& registrationMethod);
  static void LogCompleteTutorialEvent(const std::string& contentData, const std::string& contentId, bool success);
  static void LogUnlockAchievementEvent(const std::string& description);
  static Ref<Engine::JavaObject> GetEngineContext();
  static bool IsInit();
};

/// The app-event logger as the scripts reach it.
class NO_HOOKS Facebook : public Engine::Component {
  ORRIN_CLASS(Facebook, Component);

 public:
  static void Init();
  static void LogCustomEvent(const std::string& key, const std::string& value);
  static void LogAchieveLevelEvent(const std::string& level);
  static void LogCompleteRegistrationEvent(const std::string& registrationMethod);
  static void LogCompleteTutorialEvent(const std::string& contentData, const std::string& contentId, bool success);
  static void LogUnlockAchievementEvent(const std::string& description);
  /// The custom event `eventName` with "fb_currency:{currency},_valueToSum:{value}".
  static void logCustomEventWithRechargeValue(const std::string& eventName, const std::string& currency,
                                              double rechargeValue);
  // Not sent by this build.
  static void LogRechargeEvent(const std::string& goodsId, const std::string& price) {}
  static void LogPurchaseWithUSD(double amount, const std::string& goodsId, const std::string& currency) {}
  static void LogAddPaymentInfoEventWithValue(bool success, double addValue) {}
};

/// The distribution channel that the channel-packaging tool wrote into the package.
class NO_HOOKS ChannelReader : public Object {
  ORRIN_CLASS(ChannelReader, Object);
  ChannelReader() = delete;

 public:
  static constexpr const char* kToolClass = "com.tarn.channel.ChannelReaderUtil";
  /// The channel; absent when the package carries none, "" when it cannot be read.
  static std::optional<std::string> getChannel();
};

}  // namespace Orrin::Platform
