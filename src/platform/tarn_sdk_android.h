#pragma once
// TarnSDK_Android: the platform SDK through the Android side. Each operation calls a static method of one of the
// SDK's Java classes by name with its arguments boxed in order; answers come back through the proxies of
// platform/tarn_callbacks.h and reach the caller on the main thread through `TarnHelper`.

#include <cstdint>
#include <map>
#include <string>

#include "core/any.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/java/java.h"
#include "platform/tarn_callbacks.h"
#include "platform/tarn_sdk.h"

namespace Orrin::Platform {

class NO_HOOKS TarnSDK_Android : public ITarnSDK {
  ORRIN_CLASS(TarnSDK_Android, ITarnSDK);

 public:
  static constexpr const char* kWrapperClass = "com.tarn.support.TarnSDKWrapper";
  static constexpr const char* kEventsLoggerClass = "com.tarn.sdk.FbEventsLogger";
  static constexpr const char* kOpenApiClass = "com.tarn.sdk.TarnSdkOpenApi";
  static constexpr const char* kCallbackCodeClass = "com.tarn.sdk.callback.TarnCallBackCode";
  /// The currency of every payment.
  static constexpr const char* kCurrency = "USD";
  /// What `Tarn_LOGIN_CANCEL` holds when the Java side could not say: no login error equals it.
  static constexpr int32_t kNoCancelCode = INT32_MIN;

  TarnSDK_Android();

  // Set-up.
  bool Init() override;
  void SetDebug(bool on) override;
  void CallSDKInit() override;
  void CallSDKonPauseonResume(const std::string& onPauseonResume) override;
  void SetRegion(int32_t regionCode) override;
  void SetContext(const std::string& key, const std::string& value) override;
  void OpenUrl(const std::string& url) override;
  bool CheckDevicePermission(const std::string& permissionStr) override;

  // Account.
  void Login(LoginAction callback, const std::string& ways) override;
  void Logout() override;
  void ClearPlatformAccountCache() override;
  /// Binds the account to `platform`; the SDK is told `platform` minus 1, the reply carries `platform`.
  void UserBind(int32_t platform, BindAction callback) override;
  bool Visitor() override;
  bool SessionValid() override;
  void getLatestSession(SdkResult callback);
  /// The current user's open info; "" when there is none or it cannot be read.
  std::string GetCurrentUser();

  // Device identifiers.
  std::string GetUUID() override;
  std::string GetImeiMD5() override;
  std::string GetRadid() override;
  std::string GetRsid() override;

  // Account functions this build does not offer: each logs a warning; their callbacks never run.
  void OneKeyLogin(const std::string& username, const std::string& pwd, LoginAction callback) override;
  void CheckRetrieveAccount(const std::string& account, Callback<void(int32_t)> callback) override;
  void CheckRetrieveCaptcha(const std::string& account, const std::string& captcha,
                            Callback<void(bool, OptionalText)> callback) override;
  void RetrievePwd(const std::string& account, const std::string& captcha, const std::string& newPwd,
                   Callback<void(bool, OptionalText)> callback) override;
  void RequestRegisterCaptcha(const std::string& phone, Callback<void(bool, OptionalText)> callback) override;
  void CheckRegisterCaptcha(const std::string& phone, const std::string& captcha, int32_t isBind,
                            Callback<void(bool, OptionalText)> callback) override;
  void RegisterByPhone(const std::string& phone, const std::string& captcha, const std::string& pwd, int32_t isBind,
                       Callback<void(bool, OptionalText)> callback) override;
  void CheckUsernameExists(const std::string& account, Callback<void(bool, OptionalText)> callback) override;
  void RegisterByUsername(const std::string& account, const std::string& pwd, int32_t isBind,
                          Callback<void(bool, OptionalText)> callback) override;
  void IdAuth(const std::string& name, const std::string& idNumber,
              Callback<void(bool, OptionalText)> callback) override;
  void SessionLogin(LoginAction callback) override;
  void LoginWithBind(const std::string& account, const std::string& pwd, int32_t isBind, LoginAction callback) override;
  void BindPhone(const std::string& phone, Callback<void(bool, OptionalText)> callback) override;
  void BindPhoneConfirm(const std::string& phone, const std::string& captcha,
                        Callback<void(bool, OptionalText)> callback) override;
  void PrepareBind(const std::string& account, Callback<void(bool, int32_t, int32_t, OptionalText)> callback);
  void BindCheck(const std::string& account, const std::string& captcha, Callback<void(bool, OptionalText)> callback);
  void BindConfirm(const std::string& account, const std::string& captcha, const std::string& pw,
                   Callback<void(bool, OptionalText)> callback);
  int32_t GetIdAuth() override;
  void IdAuth(bool closeable, Callback<void(bool)> callback) override;

  // Payment.
  void Pay(int32_t serverID, const std::string& userId, int32_t payNum, const std::string& orderItem,
           const std::string& orderNO, const std::string& orderSign, bool noLoginPay, SdkResult callback) override;
  void PayStrMoney(int32_t serverID, const std::string& userIdStr, const std::string& payNum,
                   const std::string& orderItem, const std::string& orderNO, const std::string& orderSign,
                   bool noLoginPay, int32_t level, SdkResult callback) override;
  /// `PayStrMoney` with the role's id where the level goes.
  void PayOrder(int32_t serverID, const std::string& userIdStr, const std::string& payNum, const std::string& orderItem,
                const std::string& orderNO, const std::string& orderSign, bool noLoginPay, int32_t level,
                SdkResult callback, const std::string& roleId);
  void ReportPayment(int32_t serverID, const std::string& userIdStr, int32_t payNum, const std::string& orderItem,
                     const std::string& orderNO, const std::string& orderSign) override;

  // Tracking.
  void StartEvent(const std::string& action, const OptionalText& msg) override;
  void UserEvent(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t roleLevel,
                 const std::string& user, const std::string& action, const OptionalText& msg) override;
  void RoleCreate(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t level,
                  const std::string& user) override;
  void RoleLogin(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t level,
                 const std::string& user) override;
  void InitAnalyticsService(const std::string& analyticsAppId, const std::string& serverUrl) override;
  void TrackCreateRole(int32_t serverId, const std::string& serverName, int32_t roleId, const std::string& roleName,
                       int32_t level, int32_t vipLevel, int32_t num, int32_t gameUserId,
                       const std::string& user) override;
  void StartTrack(int32_t gameUserId, int32_t roleId, const std::string& roleName, int32_t level, int32_t vipLevel,
                  int32_t serverID) override;
  void EndTrack() override;
  void EndTrackWithoutEvent() override;
  void TrackUpdateTotalRevenue(int32_t num) override;
  void TrackUpdateName(const std::string& newName) override;
  void TrackLevelUp(int32_t level) override;
  void LevelUp(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t roleLevel,
               const std::string& user) override;
  void TrackVipLevelUp(int32_t vipLevel) override;
  void TrackEvent(const std::string& eventName, const std::string& properties) override;
  void UserSetOnce(const std::string& properties) override;
  void UserSetOnceSingle(const std::string& propertyName, const std::string& propertyValue) override;
  void SetSuperProperties(const std::string& properties) override;
  void UserSet(const std::string& properties) override;
  void UserSetSingle(const std::string& propertyName, const std::string& propertyValue) override;
  void UserAdd(const std::string& properties) override;
  void UserAddSingle(const std::string& propertyName, int64_t propertyValue) override;
  void TrackUserLoginSession(const std::string& userId) override;
  void TrackUserLoginSessionError(const std::string& userId, const std::string& error) override;
  void TrackUpdateBegin() override;
  void TrackUpdateEnd() override;
  void TrackUpdateError(const std::string& error) override;
  void TrackSelectServer(int32_t serverId, const std::string& userId) override;

  // Sharing and the store's product details.
  void ShareFacebook(const std::string& url) override;
  void QueryGoogleProductInfoById(const std::string& id, SdkResult callback) override;

  // The social network's app events.
  void logAchieveLevelEvent(const std::string& level) override;
  void logAdClickEvent(const std::string& adType) override;
  void logAdImpressionEvent(const std::string& adType) override;
  void logAddPaymentInfoEvent(bool success, double sumCents) override;
  void logAddToCartEvent(const std::string& contentData, const std::string& contentId, const std::string& contentType,
                         const std::string& currency, double price) override;
  void logAddToCartEvent(const std::string& contentData, const std::string& contentId, const std::string& contentType,
                         double price) override;
  void logAddToWishlistEvent(const std::string& contentData, const std::string& contentId, const std::string& currency,
                             double price) override;
  void logAddToWishlistEvent(const std::string& contentData, const std::string& contentId,
                             const std::string& contentType, const std::string& currency, double price) override;
  void logCompleteRegistrationEvent(const std::string& registrationMethod) override;
  void logCompleteTutorialEvent(const std::string& contentData, const std::string& contentId, bool success) override;
  void logContactEvent() override;
  void logCustomizeProductEvent() override;
  void logDonateEvent() override;
  void logFindLocationEvent() override;
  void logInitiateCheckoutEvent(const std::string& contentData, const std::string& contentId,
                                const std::string& contentType, int32_t numItems, bool paymentInfoAvailable,
                                const std::string& currency, double totalPrice) override;
  void logRateEvent(const std::string& contentType, const std::string& contentData, const std::string& contentId,
                    int32_t maxRatingValue, double ratingGiven) override;
  void logScheduleEvent() override;
  void logSearchEvent(const std::string& contentType, const std::string& contentData, const std::string& contentId,
                      const std::string& searchstring, bool success) override;
  void logSpendCreditsEvent(const std::string& contentData, const std::string& contentId,
                            const std::string& contentType, double totalValue) override;
  void logStartTrialEvent(const std::string& orderId, const std::string& currency, double price) override;
  void logSubmitApplicationEvent() override;
  void logSubscribeEvent(const std::string& orderId, const std::string& currency, double price) override;
  void logUnlockAchievementEvent(const std::string& description) override;
  void logViewContentEvent(const std::string& contentType, const std::string& contentData, const std::string& contentId,
                           const std::string& currency, double price) override;
  void logPurchase(double amount, const std::string& currency, const std::string& id) override;
  void logPurchaseWithRMB(double amount, const std::string& id) override;
  void logPurchaseWithUSD(double amount, const std::string& id) override;
  void logCustomEvent(const std::string& eventName, const std::string& data) override;

  // Any Java class: `argTypes` gives a type letter ("D", "F", "C", "B", "I", "J", "S", "Z") per argument, which
  // converts the argument at the same index; an empty letter leaves it. Failures are logged, never raised.
  void CallStatic(const std::string& classPath, const std::string& methodName, List<std::string> argTypes,
                  List<Any> arg);

  // Deep links.
  /// Hands the deep-link proxy to the activity.
  void RegisterAndroidDeepLink();
  /// The action run after each deep link; a new one replaces the old.
  void RegisterOnUserActivity(Callback<void()> onUserActivity);
  /// Keeps `msg` in `DeepLink`'s list and runs the registered action.
  void OnUserActivity(const std::string& msg);

  /// Runs `runnable` (a Java Runnable) on the activity's UI thread.
  void RunOnUIThread(Ref<Engine::JavaObject> runnable);
  /// The activity, read from the engine's player class on first use.
  PROPERTY Ref<Engine::JavaObject> GetCurrrentActivity();

  /// The wrapper, events-logger and open-API classes, each found on first use (which also reads the activity).
  Ref<Engine::JavaClass> GetPluginInstance();
  Ref<Engine::JavaClass> GetPluginLogInstance();
  Ref<Engine::JavaClass> GetPluginOpenApiInstance();
  /// Calls a static method of the wrapper (or the events logger); a failure is reported as a tracking event
  /// named after this method and does not reach the caller.
  HOST_ONLY void PluginInstCallStatic(const std::string& methodName, const Engine::JavaArguments& args);
  HOST_ONLY void PluginLogInstCallStatic(const std::string& methodName, const Engine::JavaArguments& args);

  /// The user id of the latest guest login, "0" before one.
  std::string GetUserIDStr() const;
  /// The login error code meaning the user cancelled.
  int32_t GetLoginCancelCode() const { return Tarn_LOGIN_CANCEL; }
  bool IsMajia() const { return IsMajiaLocked(); }

 private:
  HOST_ONLY Ref<Engine::JavaClass> ClassHandle(Ref<Engine::JavaClass>& slot, const char* className);
  HOST_ONLY Engine::JavaValue CallWrapper(const std::string& method, const Engine::JavaArguments& args,
                                          Engine::JavaType result = Engine::JavaType::Void);
  /// Reports a failure of the SDK's side as the tracking event `name` with {"message": ...}.
  HOST_ONLY void ReportFailure(const std::string& name, const std::string& message);
  HOST_ONLY void PayWith(int32_t serverID, const std::string& userIdStr, const std::string& payNum,
                         const std::string& orderItem, const std::string& orderNO, const std::string& orderSign,
                         Engine::JavaValue seventh, SdkResult callback);
  /// What the login's inner callback does on the SDK's thread.
  HOST_ONLY void LoginAnswered(const LoginAction& callback, const std::string& ways, bool success, int32_t code,
                               const OptionalText& msg, const Ref<Engine::JavaObject>& info);
  HOST_ONLY void BindAnswered(const BindAction& callback, int32_t platform, bool success, int32_t code);
  HOST_ONLY bool IsMajiaLocked() const;
  /// Finds a class for `CallStatic` and keeps it in `pluginClassSet`; null, with the reason logged, on failure.
  /// Called under `lock_`.
  HOST_ONLY Ref<Engine::JavaClass> FindCachedClass(const std::string& classPath);

  HOST_ONLY mutable Mutex lock_;  // guards the class handles, the activity, userIDStr and the caches below
  HOST_ONLY std::string userIDStr = "0";
  HOST_ONLY std::map<std::string, std::string> userContextData;
  HOST_ONLY Ref<Engine::JavaClass> pluginClass;
  HOST_ONLY Ref<Engine::JavaClass> pluginClass2;
  HOST_ONLY Ref<Engine::JavaClass> pluginOpenApiClass;
  HOST_ONLY Ref<Engine::JavaObject> activity;
  HOST_ONLY bool activityRead = false;
  HOST_ONLY std::map<std::string, Ref<Engine::JavaClass>> pluginClassSet;
  HOST_ONLY int32_t Tarn_LOGIN_CANCEL = kNoCancelCode;
  HOST_ONLY bool isMajia = false;
  HOST_ONLY Callback<void()> onUserActivity;

  HOST_ONLY Ref<TarnSDKLoginCallback> tarncallback;
  HOST_ONLY Ref<TarnSdkPayCallback> paycallback;
  HOST_ONLY Ref<TarnSdkLastSessionCallback> sessionCallback;
  HOST_ONLY Ref<TarnSDKShareCallback> shareCallback;
  HOST_ONLY Ref<QueryDetailCallback> detailCallback;
  HOST_ONLY Ref<DeepLinkCallback> deepLinkCallback;
};

}  // namespace Orrin::Platform
