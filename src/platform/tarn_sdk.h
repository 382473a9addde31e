#pragma once
// The publisher's platform SDK as the client sees it: one interface, `ITarnSDK`, whose single implementation the
// facade `TarnSDK` makes and initialises on first use.
//
//   Ref<ITarnSDK> sdk = TarnSDK::GetInstance();       -- Host.Orrin.Platform.TarnSDK.Instance in scripts
//   sdk->Login(onLogin, "guestLogin");
//
// The SDK answers on threads of its own; results reach callers on the main thread through `TarnHelper`'s queue.

#include <cstdint>
#include <optional>
#include <string>

#include "core/callback.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/java/java.h"

namespace Orrin::Platform {

using OptionalText = std::optional<std::string>;

/// A login's result: (errorCode, errMsg, token, userID, openInfo). errorCode 0 is success with a token, a user id
/// and the open info; 1 the user cancelled; 2 failure, with the SDK's message or "Failed to get token".
using LoginAction = Callback<void(int32_t, OptionalText, OptionalText, OptionalText, OptionalText)>;
/// An account binding's result: (success, errCode, msg, userInfo). (true, 0, "", {"user":..,"partner_id":..}) on
/// success, (false, 1) when the account is already bound, (false, 2) on failure.
using BindAction = Callback<void(bool, int32_t, OptionalText, OptionalText)>;
/// The plain result of the SDK: (success, code, message).
using SdkResult = Callback<void(bool, int32_t, OptionalText)>;

/// Everything the client asks of the platform SDK, in the SDK's own slot order.
class NO_HOOKS ITarnSDK : public Object {
  ORRIN_CLASS(ITarnSDK, Object);

 public:
  // Set-up and account.
  virtual bool Init() = 0;
  virtual void OneKeyLogin(const std::string& username, const std::string& pwd, LoginAction callback) = 0;
  virtual void CheckRetrieveAccount(const std::string& account, Callback<void(int32_t)> callback) = 0;
  virtual void CheckRetrieveCaptcha(const std::string& account, const std::string& captcha,
                                    Callback<void(bool, OptionalText)> callback) = 0;
  virtual void RetrievePwd(const std::string& account, const std::string& captcha, const std::string& newPwd,
                           Callback<void(bool, OptionalText)> callback) = 0;
  virtual void RequestRegisterCaptcha(const std::string& phone, Callback<void(bool, OptionalText)> callback) = 0;
  virtual void CheckRegisterCaptcha(const std::string& phone, const std::string& captcha, int32_t isBind,
                                    Callback<void(bool, OptionalText)> callback) = 0;
  virtual void RegisterByPhone(const std::string& phone, const std::string& captcha, const std::string& pwd,
                               int32_t isBind, Callback<void(bool, OptionalText)> callback) = 0;
  virtual void CheckUsernameExists(const std::string& account, Callback<void(bool, OptionalText)> callback) = 0;
  virtual void RegisterByUsername(const std::string& account, const std::string& pwd, int32_t isBind,
                                  Callback<void(bool, OptionalText)> callback) = 0;
  virtual void IdAuth(const std::string& name, const std::string& idNumber,
                      Callback<void(bool, OptionalText)> callback) = 0;
  virtual bool SessionValid() = 0;
  virtual void SessionLogin(LoginAction callback) = 0;
  virtual void BindPhone(const std::string& phone, Callback<void(bool, OptionalText)> callback) = 0;
  virtual void BindPhoneConfirm(const std::string& phone, const std::string& captcha,
                                Callback<void(bool, OptionalText)> callback) = 0;
  virtual void LoginWithBind(const std::string& account, const std::string& pwd, int32_t isBind,
                             LoginAction callback) = 0;
  /// `ways` names the SDK's login method ("guestLogin").
  virtual void Login(LoginAction callback, const std::string& ways) = 0;
  virtual void Logout() = 0;
  virtual void ClearPlatformAccountCache() = 0;
  virtual int32_t GetIdAuth() = 0;
  virtual void IdAuth(bool closeable, Callback<void(bool)> callback) = 0;
  virtual void UserBind(int32_t platform, BindAction callback) = 0;
  virtual bool Visitor() = 0;
  // Device identifiers.
  virtual std::string GetUUID() = 0;
  virtual std::string GetImeiMD5() = 0;
  virtual std::string GetRadid() = 0;
  virtual std::string GetRsid() = 0;
  virtual bool CheckDevicePermission(const std::string& permissionStr) = 0;
  virtual void SetDebug(bool on) = 0;
  // Payment.
  virtual void Pay(int32_t serverID, const std::string& userId, int32_t payNum, const std::string& orderItem,
                   const std::string& orderNO, const std::string& orderSign, bool noLoginPay, SdkResult callback) = 0;
  virtual void PayStrMoney(int32_t serverID, const std::string& userIdStr, const std::string& payNum,
                           const std::string& orderItem, const std::string& orderNO, const std::string& orderSign,
                           bool noLoginPay, int32_t level, SdkResult callback) = 0;
  virtual void ReportPayment(int32_t serverID, const std::string& userIdStr, int32_t payNum,
                             const std::string& orderItem, const std::string& orderNO,
                             const std::string& orderSign) = 0;
  /// Has the SDK open a web address; anything else is refused (`Engine::Application::MayOpen`).
  virtual void OpenUrl(const std::string& url) = 0;
  /// Calls the SDK's method of that name ("onPause", "onResume").
  virtual void CallSDKonPauseonResume(const std::string& onPauseonResume) = 0;
  virtual void CallSDKInit() = 0;
  // Tracking.
  virtual void StartEvent(const std::string& action, const OptionalText& msg) = 0;
  virtual void UserEvent(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t roleLevel,
                         const std::string& user, const std::string& action, const OptionalText& msg) = 0;
  virtual void RoleCreate(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t level,
                          const std::string& user) = 0;
  virtual void RoleLogin(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t level,
                         const std::string& user) = 0;
  virtual void SetRegion(int32_t regionCode) = 0;
  virtual void InitAnalyticsService(const std::string& analyticsAppId, const std::string& serverUrl) = 0;
  virtual void TrackCreateRole(int32_t serverId, const std::string& serverName, int32_t roleId,
                               const std::string& roleName, int32_t level, int32_t vipLevel, int32_t num,
                               int32_t gameUserId, const std::string& user) = 0;
  virtual void StartTrack(int32_t gameUserId, int32_t roleId, const std::string& roleName, int32_t level,
                          int32_t vipLevel, int32_t serverID) = 0;
  virtual void EndTrack() = 0;
  virtual void EndTrackWithoutEvent() = 0;
  virtual void TrackUpdateTotalRevenue(int32_t num) = 0;
  virtual void TrackUpdateName(const std::string& newName) = 0;
  virtual void TrackLevelUp(int32_t level) = 0;
  virtual void LevelUp(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t roleLevel,
                       const std::string& user) = 0;
  virtual void TrackVipLevelUp(int32_t vipLevel) = 0;
  /// `properties` is a JSON object text, passed through as it is.
  virtual void TrackEvent(const std::string& eventName, const std::string& properties) = 0;
  virtual void UserSetOnce(const std::string& properties) = 0;
  virtual void UserSetOnceSingle(const std::string& propertyName, const std::string& propertyValue) = 0;
  virtual void SetSuperProperties(const std::string& properties) = 0;
  virtual void UserSet(const std::string& properties) = 0;
  virtual void UserSetSingle(const std::string& propertyName, const std::string& propertyValue) = 0;
  virtual void UserAdd(const std::string& properties) = 0;
  virtual void UserAddSingle(const std::string& propertyName, int64_t propertyValue) = 0;
  virtual void SetContext(const std::string& key, const std::string& value) = 0;
  virtual void ShareFacebook(const std::string& url) = 0;
  virtual void QueryGoogleProductInfoById(const std::string& id, SdkResult callback) = 0;
  virtual void TrackUserLoginSession(const std::string& userId) = 0;
  virtual void TrackUserLoginSessionError(const std::string& userId, const std::string& error) = 0;
  virtual void TrackUpdateBegin() = 0;
  virtual void TrackUpdateEnd() = 0;
  virtual void TrackUpdateError(const std::string& error) = 0;
  virtual void TrackSelectServer(int32_t serverId, const std::string& userId) = 0;
  // The social network's app events.
  virtual void logAchieveLevelEvent(const std::string& level) = 0;
  virtual void logAdClickEvent(const std::string& adType) = 0;
  virtual void logAdImpressionEvent(const std::string& adType) = 0;
  virtual void logAddPaymentInfoEvent(bool success, double sumCents) = 0;
  virtual void logAddToCartEvent(const std::string& contentData, const std::string& contentId,
                                 const std::string& contentType, const std::string& currency, double price) = 0;
  virtual void logAddToCartEvent(const std::string& contentData, const std::string& contentId,
                                 const std::string& contentType, double price) = 0;
  virtual void logAddToWishlistEvent(const std::string& contentData, const std::string& contentId,
                                     const std::string& currency, double price) = 0;
  virtual void logAddToWishlistEvent(const std::string& contentData, const std::string& contentId,
                                     const std::string& contentType, const std::string& currency, double price) = 0;
  virtual void logCompleteRegistrationEvent(const std::string& registrationMethod) = 0;
  virtual void logCompleteTutorialEvent(const std::string& contentData, const std::string& contentId, bool success) = 0;
  virtual void logContactEvent() = 0;
  virtual void logCustomizeProductEvent() = 0;
  virtual void logDonateEvent() = 0;
  virtual void logFindLocationEvent() = 0;
  virtual void logInitiateCheckoutEvent(const std::string& contentData, const std::string& contentId,
                                        const std::string& contentType, int32_t numItems, bool paymentInfoAvailable,
                                        const std::string& currency, double totalPrice) = 0;
  virtual void logRateEvent(const std::string& contentType, const std::string& contentData,
                            const std::string& contentId, int32_t maxRatingValue, double ratingGiven) = 0;
  virtual void logScheduleEvent() = 0;
  virtual void logSearchEvent(const std::string& contentType, const std::string& contentData,
                              const std::string& contentId, const std::string& searchstring, bool success) = 0;
  virtual void logSpendCreditsEvent(const std::string& contentData, const std::string& contentId,
                                    const std::string& contentType, double totalValue) = 0;
  virtual void logStartTrialEvent(const std::string& orderId, const std::string& currency, double price) = 0;
  virtual void logSubmitApplicationEvent() = 0;
  virtual void logSubscribeEvent(const std::string& orderId, const std::string& currency, double price) = 0;
  virtual void logUnlockAchievementEvent(const std::string& description) = 0;
  virtual void logViewContentEvent(const std::string& contentType, const std::string& contentData,
                                   const std::string& contentId, const std::string& currency, double price) = 0;
  virtual void logPurchase(double amount, const std::string& currency, const std::string& id) = 0;
  virtual void logPurchaseWithRMB(double amount, const std::string& id) = 0;
  virtual void logPurchaseWithUSD(double amount, const std::string& id) = 0;
  virtual void logCustomEvent(const std::string& eventName, const std::string& data) = 0;
};

/// The facade: the one SDK object, made and initialised on the first access.
class NO_HOOKS TarnSDK : public Object {
  ORRIN_CLASS(TarnSDK, Object);
  TarnSDK() = delete;

 public:
  /// The SDK object; never null after the first access, even when initialisation failed. The first access runs
  /// the initialisation once; an access from inside it gets the object at once.
  PROPERTY static Ref<ITarnSDK> GetInstance();
  static bool IsEnable() { return true; }
  /// What the SDK's `Init` answered; false until it has.
  static bool IsInitialised();
  /// The debug switch that initialisation read from the game configuration.
  static bool IsDebug();

  /// The analytics application key of debug or of release builds, and the analytics server: the settings
  /// "analytics.debugKey", "analytics.releaseKey" and "analytics.endpoint", empty when the package sets none.
  static std::string AnalyticsKey(bool debug);
  static std::string AnalyticsEndpoint();
  /// Channels whose id shifted right by one bit is this start the analytics service.
  static constexpr uint32_t kAnalyticsChannelPair = 1059001;

 private:
  static void Initialise(ITarnSDK& sdk);
};

}  // namespace Orrin::Platform
