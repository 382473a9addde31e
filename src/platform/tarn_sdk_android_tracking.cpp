// The SDK's payment, tracking, social-network events, sharing and product queries.
#include "core/format.h"
#include "core/log.h"
#include "platform/tarn_sdk_android.h"

namespace Orrin::Platform {
namespace {

using Engine::JavaValue;

// These short helpers turn C++ values into JavaValue arguments. I, D and Z follow the JNI
// signature letters for int, double and boolean; S makes a string here, although in JNI that
// letter means short. Picking the helper fixes the Java type that goes out, so changing one at a
// call site changes the signature the call asks for.
JavaValue S(const std::string& text) { return JavaValue::String(text); }
// An empty optional still fills its place in the argument list, as a null string.
// StartEvent("open", no message) therefore passes two arguments, just as it does with a message,
// and the later positions of a longer list do not shift.
JavaValue S(const OptionalText& text) { return text ? JavaValue::String(*text) : JavaValue::NullString(); }
JavaValue I(int32_t value) { return JavaValue::Int(value); }
JavaValue D(double value) { return JavaValue::Double(value); }
JavaValue Z(bool value) { return JavaValue::Boolean(value); }

// The text says "not supported overseas". A method that ends here makes no Java call and returns
// normally, so the log line is the sole sign that nothing was sent.
void Unsupported() { LogWarning("overseas 不支持"); }

// Serves the log lines alone. A missing message is shown as words there, while the Java call gets
// S(msg), a null string; the words "msg is null" are not what the plugin receives.
std::string ShownMsg(const OptionalText& msg) { return msg ? *msg : std::string("msg is null"); }

}  // namespace

// Payment.

void TarnSDK_Android::Pay(int32_t, const std::string&, int32_t, const std::string&, const std::string&,
                          const std::string&, bool, SdkResult) {
  // The parameters are unnamed, so none is used: no Java call is made and the SdkResult is not
  // invoked. Code that waits for a payment's answer has to go through PayStrMoney or PayOrder,
  // which reach the plugin by way of PayWith.
  LogWarning("overseas 不支持 Pay");
}

// Differs from PayOrder in the seventh Java argument, which is the level as an int here and the
// role id as a string there. The unnamed bool is not passed on.
void TarnSDK_Android::PayStrMoney(int32_t serverID, const std::string& userIdStr, const std::string& payNum,
                                  const std::string& orderItem, const std::string& orderNO,
                                  const std::string& orderSign, bool, int32_t level, SdkResult callback) {
  PayWith(serverID, userIdStr, payNum, orderItem, orderNO, orderSign, I(level), std::move(callback));
}

// Sends roleId where PayStrMoney sends the level. Both the bool and the int32_t that precede the
// callback are ignored, so a level given here does not reach Java.
void TarnSDK_Android::PayOrder(int32_t serverID, const std::string& userIdStr, const std::string& payNum,
                               const std::string& orderItem, const std::string& orderNO, const std::string& orderSign,
                               bool, int32_t, SdkResult callback, const std::string& roleId) {
  PayWith(serverID, userIdStr, payNum, orderItem, orderNO, orderSign, S(roleId), std::move(callback));
}

// The shared end of PayStrMoney and PayOrder. The seventh argument comes in as a ready JavaValue
// because its Java type depends on the caller; the other eight are built the same way for both.
// The callback is stored before the call, so that an answer arriving while "pay" is still running
// already finds it.
void TarnSDK_Android::PayWith(int32_t serverID, const std::string& userIdStr, const std::string& payNum,
                              const std::string& orderItem, const std::string& orderNO, const std::string& orderSign,
                              JavaValue seventh, SdkResult callback) {
  // One payment at a time: a later payment's callback takes the earlier one's answer.
  paycallback->SetCallback(std::move(callback));
  try {
    // The order is the Java method's parameter order: server, user, amount, item, order number,
    // signature, level or role id, currency, callback object. The amount stays text all the way
    // and is not parsed or rounded here. Wrapping kCurrency in a std::string selects the
    // plain-text overload of S.
    CallWrapper("pay", {I(serverID), S(userIdStr), S(payNum), S(orderItem), S(orderNO), S(orderSign),
                        std::move(seventh), S(std::string(kCurrency)), JavaValue::Object(paycallback)});
  } catch (const std::exception& error) {
    // A std::exception from the call ends here and goes to ReportFailure under this tag, so
    // PayStrMoney and PayOrder return normally even when the call has thrown. The tag is the same
    // for both and does not tell which one started the payment.
    ReportFailure("pay_str_call_catch_e", error.what());
  }
}

// Unlike PayWith, this takes the amount as an int32_t and sends it as a Java int, with neither
// currency nor callback. There is no try block either, so an exception from CallWrapper reaches
// the caller.
void TarnSDK_Android::ReportPayment(int32_t serverID, const std::string& userIdStr, int32_t payNum,
                                    const std::string& orderItem, const std::string& orderNO,
                                    const std::string& orderSign) {
  CallWrapper("reportPayment", {I(serverID), S(userIdStr), I(payNum), S(orderItem), S(orderNO), S(orderSign)});
}

// Tracking: each logs what it sends, then sends it unguarded, so that a failure reaches the caller.

void TarnSDK_Android::StartEvent(const std::string& action, const OptionalText& msg) {
  // Logging comes before the call here and in the methods below that log, so the line is already
  // written if CallWrapper throws. It shows an attempt, not a success.
  LogWarning(Format("startEvent: {0} {1}", action, ShownMsg(msg)));
  CallWrapper("startEvent", {S(action), S(msg)});
}

void TarnSDK_Android::UserEvent(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t roleLevel,
                                const std::string& user, const std::string& action, const OptionalText& msg) {
  LogWarning(Format("userEvent: {0} {1} {2} {3} {4} {5} {6}", serverId, roleId, roleName, roleLevel, user, action,
                    ShownMsg(msg)));
  // The seven arguments stand in the same order as the log's placeholders {0} to {6}; a new field
  // needs a place in both lists. Only the last may be null.
  CallWrapper("userEvent", {I(serverId), I(roleId), S(roleName), I(roleLevel), S(user), S(action), S(msg)});
}

void TarnSDK_Android::RoleCreate(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t level,
                                 const std::string& user) {
  // No log line is written here, nor in RoleLogin, so a missing role event can't be traced through
  // this log.
  CallWrapper("roleCreate", {I(serverId), I(roleId), S(roleName), I(level), S(user)});
}

void TarnSDK_Android::RoleLogin(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t level,
                                const std::string& user) {
  // Takes the same five arguments as RoleCreate, in the same order; the Java method name is all
  // that tells the two events apart.
  CallWrapper("roleLogin", {I(serverId), I(roleId), S(roleName), I(level), S(user)});
}

void TarnSDK_Android::InitAnalyticsService(const std::string& analyticsAppId, const std::string& serverUrl) {
  // The application key is a secret of the build: the log shows that one was passed, not what it is.
  LogWarning("initAnalyticsService: *** " + serverUrl);
  // The id goes out in full here, whereas the log line above puts *** in its place. Keep the two
  // apart when adding an argument.
  CallWrapper("initAnalyticsService", {S(analyticsAppId), S(serverUrl)});
}

void TarnSDK_Android::TrackCreateRole(int32_t serverId, const std::string& serverName, int32_t roleId,
                                      const std::string& roleName, int32_t level, int32_t vipLevel, int32_t num,
                                      int32_t gameUserId, const std::string& user) {
  LogWarning(Format("trackCreateRole: {0} {1} {2} {3} {4} {5} {6} {7} {8}", serverId, serverName, roleId, roleName,
                    level, vipLevel, num, gameUserId, user));
  // Five of the nine arguments after serverId and serverName are plain ints or follow one another
  // as ints: level, vipLevel, num and gameUserId stand side by side. The compiler accepts them in
  // the wrong order, so check this list against the Java method by position.
  CallWrapper("trackCreateRole", {I(serverId), S(serverName), I(roleId), S(roleName), I(level), I(vipLevel), I(num),
                                  I(gameUserId), S(user)});
}

void TarnSDK_Android::StartTrack(int32_t gameUserId, int32_t roleId, const std::string& roleName, int32_t level,
                                 int32_t vipLevel, int32_t serverID) {
  // The log puts gameUserId last, while the call sends it first. For gameUserId 7 and roleId 42
  // the log line starts with 42 and ends with 7, but Java receives 7, 42 and so on.
  LogWarning(Format("startTrack: {0} {1} {2} {3} {4} {5}", roleId, roleName, level, vipLevel, serverID, gameUserId));
  CallWrapper("startTrack", {I(gameUserId), I(roleId), S(roleName), I(level), I(vipLevel), I(serverID)});
}

void TarnSDK_Android::EndTrack() {
  LogWarning("endTrack");
  // The empty braces are an empty argument list, so the Java method is called without arguments.
  // Nothing here checks that StartTrack came before; the same holds for EndTrackWithoutEvent.
  CallWrapper("endTrack", {});
}

void TarnSDK_Android::EndTrackWithoutEvent() {
  LogWarning("endTrackWithoutEvent");
  CallWrapper("endTrackWithoutEvent", {});
}

void TarnSDK_Android::TrackUpdateTotalRevenue(int32_t num) {
  LogWarning(Format("trackUpdateTotalRevenue: {0}", num));
  // The number is sent as it came: no earlier value is kept or added on this side.
  CallWrapper("trackUpdateTotalRevenue", {I(num)});
}

void TarnSDK_Android::TrackUpdateName(const std::string& newName) {
  LogWarning(Format("trackUpdateName: {0}", newName));
  CallWrapper("trackUpdateName", {S(newName)});
}

void TarnSDK_Android::TrackLevelUp(int32_t level) {
  LogWarning(Format("trackLevelUp: {0}", level));
  CallWrapper("trackLevelUp", {I(level)});
}

void TarnSDK_Android::LevelUp(int32_t serverId, int32_t roleId, const std::string& roleName, int32_t roleLevel,
                              const std::string& user) {
  LogWarning(Format("LevelUp: {0}  {1}  {2}  {3}  {4}", serverId, roleId, roleName, roleLevel, user));
  // Sends to the Java method "levelUp" with the whole role, whereas TrackLevelUp sends the level
  // alone to "trackLevelUp". They are two separate events, and neither method calls the other.
  CallWrapper("levelUp", {I(serverId), I(roleId), S(roleName), I(roleLevel), S(user)});
}

void TarnSDK_Android::TrackVipLevelUp(int32_t vipLevel) {
  LogWarning(Format("trackVipLevelUp: {0}", vipLevel));
  CallWrapper("trackVipLevelUp", {I(vipLevel)});
}

void TarnSDK_Android::TrackEvent(const std::string& eventName, const std::string& properties) {
  // The properties travel as one string that is neither parsed nor checked here, and no log line
  // is written.
  CallWrapper("trackEvent", {S(eventName), S(properties)});
}

void TarnSDK_Android::UserSetOnce(const std::string& properties) {
  LogWarning(Format("UserSetOnce: {0}", properties));
  // Shares the Java name "userSetOnce" with UserSetOnceSingle. One string means a whole set of
  // properties, two strings mean a name and its value, so the number of arguments tells the two
  // forms apart.
  CallWrapper("userSetOnce", {S(properties)});
}

void TarnSDK_Android::UserSetOnceSingle(const std::string& propertyName, const std::string& propertyValue) {
  LogWarning(Format("UserSetOnceSingle: {0} {1}", propertyName, propertyValue));
  CallWrapper("userSetOnce", {S(propertyName), S(propertyValue)});
}

void TarnSDK_Android::SetSuperProperties(const std::string& properties) {
  LogWarning(Format("setSuperProperties: {0}", properties));
  CallWrapper("setSuperProperties", {S(properties)});
}

void TarnSDK_Android::UserSet(const std::string& properties) {
  LogWarning(Format("userSet: {0}", properties));
  CallWrapper("userSet", {S(properties)});
}

void TarnSDK_Android::UserSetSingle(const std::string& propertyName, const std::string& propertyValue) {
  LogWarning(Format("userSet: {0} {1}", propertyName, propertyValue));
  // The two-argument form of "userSet". Its log line starts with the same word as UserSet's, so in
  // the log the forms differ only in what follows.
  CallWrapper("userSet", {S(propertyName), S(propertyValue)});
}

void TarnSDK_Android::UserAdd(const std::string& properties) {
  LogWarning(Format("userAdd: {0}", properties));
  CallWrapper("userAdd", {S(properties)});
}

void TarnSDK_Android::UserAddSingle(const std::string& propertyName, int64_t propertyValue) {
  LogWarning(Format("userAdd: {0} {1}", propertyName, propertyValue));
  CallWrapper("userAdd", {S(propertyName), JavaValue::Long(propertyValue)});
}

// This method and the five after it keep the interface complete but send nothing: their parameters
// are unnamed, and each call leaves just the general log line, without the method's name.
void TarnSDK_Android::TrackUserLoginSession(const std::string&) { Unsupported(); }
void TarnSDK_Android::TrackUserLoginSessionError(const std::string&, const std::string&) { Unsupported(); }
void TarnSDK_Android::TrackUpdateBegin() { Unsupported(); }
void TarnSDK_Android::TrackUpdateEnd() { Unsupported(); }
void TarnSDK_Android::TrackUpdateError(const std::string&) { Unsupported(); }
void TarnSDK_Android::TrackSelectServer(int32_t, const std::string&) { Unsupported(); }

// Sharing and product details.

void TarnSDK_Android::ShareFacebook(const std::string& url) {
  LogWarning(Format("ShareFacebook: {0}", url));
  // Goes to the plugin object directly instead of through CallWrapper, with no try block here. The
  // method name is a string looked up at run time, so its spelling, capital L included, has to
  // match the Java side exactly. shareCallback is passed as it stands; this method takes no
  // callback to put into it.
  GetPluginOpenApiInstance()->CallStatic("facebookShareUrL", {S(url), JavaValue::Object(shareCallback)});
}

void TarnSDK_Android::QueryGoogleProductInfoById(const std::string& id, SdkResult callback) {
  // Set before the query starts, so that an answer arriving during the call finds its callback.
  // The one detailCallback object serves each query made through this method.
  detailCallback->SetCallback(std::move(callback));
  GetPluginOpenApiInstance()->CallStatic("queryGoogleProductInfoById", {S(id), JavaValue::Object(detailCallback)});
}

// The social network's app events: guarded, reported as "PluginLogInstCallStatic".

void TarnSDK_Android::logAchieveLevelEvent(const std::string& level) {
  // The C++ and Java names are equal throughout this group, and arguments go out in the order of
  // the C++ parameters, so a renamed method here needs its string left alone.
  PluginLogInstCallStatic("logAchieveLevelEvent", {S(level)});
}
void TarnSDK_Android::logAdClickEvent(const std::string& adType) {
  PluginLogInstCallStatic("logAdClickEvent", {S(adType)});
}
void TarnSDK_Android::logAdImpressionEvent(const std::string& adType) {
  PluginLogInstCallStatic("logAdImpressionEvent", {S(adType)});
}
void TarnSDK_Android::logAddPaymentInfoEvent(bool success, double sumCents) {
  // sumCents is passed on as a double without scaling: 499.0 goes out as 499.0, not as 4.99.
  PluginLogInstCallStatic("logAddPaymentInfoEvent", {Z(success), D(sumCents)});
}
void TarnSDK_Android::logAddToCartEvent(const std::string& contentData, const std::string& contentId,
                                        const std::string& contentType, const std::string& currency, double price) {
  PluginLogInstCallStatic("logAddToCartEvent", {S(contentData), S(contentId), S(contentType), S(currency), D(price)});
}
void TarnSDK_Android::logAddToCartEvent(const std::string& contentData, const std::string& contentId,
                                        const std::string& contentType, double price) {
  // The form without a currency. Its third string is the content type, while the third string of
  // the four-argument logAddToWishlistEvent is the currency; both are std::string, so the compiler
  // won't notice a mix-up.
  PluginLogInstCallStatic("logAddToCartEvent", {S(contentData), S(contentId), S(contentType), D(price)});
}
void TarnSDK_Android::logAddToWishlistEvent(const std::string& contentData, const std::string& contentId,
                                            const std::string& currency, double price) {
  // Leaves out the content type, not the currency. The overload below takes both, with the type
  // before the currency, which moves the currency from third place to fourth.
  PluginLogInstCallStatic("logAddToWishlistEvent", {S(contentData), S(contentId), S(currency), D(price)});
}
void TarnSDK_Android::logAddToWishlistEvent(const std::string& contentData, const std::string& contentId,
                                            const std::string& contentType, const std::string& currency, double price) {
  PluginLogInstCallStatic("logAddToWishlistEvent",
                          {S(contentData), S(contentId), S(contentType), S(currency), D(price)});
}
void TarnSDK_Android::logCompleteRegistrationEvent(const std::string& registrationMethod) {
  PluginLogInstCallStatic("logCompleteRegistrationEvent", {S(registrationMethod)});
}
void TarnSDK_Android::logCompleteTutorialEvent(const std::string& contentData, const std::string& contentId,
                                               bool success) {
  PluginLogInstCallStatic("logCompleteTutorialEvent", {S(contentData), S(contentId), Z(success)});
}
void TarnSDK_Android::logContactEvent() { PluginLogInstCallStatic("logContactEvent", {}); }
void TarnSDK_Android::logCustomizeProductEvent() { PluginLogInstCallStatic("logCustomizeProductEvent", {}); }
void TarnSDK_Android::logDonateEvent() { PluginLogInstCallStatic("logDonateEvent", {}); }
void TarnSDK_Android::logFindLocationEvent() { PluginLogInstCallStatic("logFindLocationEvent", {}); }
void TarnSDK_Android::logInitiateCheckoutEvent(const std::string& contentData, const std::string& contentId,
                                               const std::string& contentType, int32_t numItems,
                                               bool paymentInfoAvailable, const std::string& currency,
                                               double totalPrice) {
  PluginLogInstCallStatic("logInitiateCheckoutEvent", {S(contentData), S(contentId), S(contentType), I(numItems),
                                                       Z(paymentInfoAvailable), S(currency), D(totalPrice)});
}
void TarnSDK_Android::logRateEvent(const std::string& contentType, const std::string& contentData,
                                   const std::string& contentId, int32_t maxRatingValue, double ratingGiven) {
  // The content type comes first here, as in logSearchEvent and logViewContentEvent; the cart,
  // wishlist and checkout events start with contentData. Copying an argument list from one group
  // to the other compiles but swaps the fields.
  PluginLogInstCallStatic("logRateEvent",
                          {S(contentType), S(contentData), S(contentId), I(maxRatingValue), D(ratingGiven)});
}
void TarnSDK_Android::logScheduleEvent() { PluginLogInstCallStatic("logScheduleEvent", {}); }
void TarnSDK_Android::logSearchEvent(const std::string& contentType, const std::string& contentData,
                                     const std::string& contentId, const std::string& searchstring, bool success) {
  PluginLogInstCallStatic("logSearchEvent",
                          {S(contentType), S(contentData), S(contentId), S(searchstring), Z(success)});
}
void TarnSDK_Android::logSpendCreditsEvent(const std::string& contentData, const std::string& contentId,
                                           const std::string& contentType, double totalValue) {
  PluginLogInstCallStatic("logSpendCreditsEvent", {S(contentData), S(contentId), S(contentType), D(totalValue)});
}
void TarnSDK_Android::logStartTrialEvent(const std::string& orderId, const std::string& currency, double price) {
  PluginLogInstCallStatic("logStartTrialEvent", {S(orderId), S(currency), D(price)});
}
void TarnSDK_Android::logSubmitApplicationEvent() { PluginLogInstCallStatic("logSubmitApplicationEvent", {}); }
void TarnSDK_Android::logSubscribeEvent(const std::string& orderId, const std::string& currency, double price) {
  PluginLogInstCallStatic("logSubscribeEvent", {S(orderId), S(currency), D(price)});
}
void TarnSDK_Android::logUnlockAchievementEvent(const std::string& description) {
  PluginLogInstCallStatic("logUnlockAchievementEvent", {S(description)});
}
void TarnSDK_Android::logViewContentEvent(const std::string& contentType, const std::string& contentData,
                                          const std::string& contentId, const std::string& currency, double price) {
  PluginLogInstCallStatic("logViewContentEvent", {S(contentType), S(contentData), S(contentId), S(currency), D(price)});
}
void TarnSDK_Android::logPurchase(double amount, const std::string& currency, const std::string& id) {
  // The amount leads, whereas logSubscribeEvent and logStartTrialEvent put the price last. The
  // currency comes from the caller and is not replaced by kCurrency, which payments use.
  PluginLogInstCallStatic("logPurchase", {D(amount), S(currency), S(id)});
}
void TarnSDK_Android::logPurchaseWithRMB(double amount, const std::string& id) {
  // The currency is carried by the Java method's name alone; no currency argument is sent and no
  // amount is converted here or in logPurchaseWithUSD.
  PluginLogInstCallStatic("logPurchaseWithRMB", {D(amount), S(id)});
}
void TarnSDK_Android::logPurchaseWithUSD(double amount, const std::string& id) {
  PluginLogInstCallStatic("logPurchaseWithUSD", {D(amount), S(id)});
}
void TarnSDK_Android::logCustomEvent(const std::string& eventName, const std::string& data) {
  PluginLogInstCallStatic("logCustomEvent", {S(eventName), S(data)});
}

}  // namespace Orrin::Platform
