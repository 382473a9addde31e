#include "platform/attribution_callbacks.h"

#include "core/log.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Platform {
namespace {
constexpr const char* kName = "AttributionCallbacks";
}  // namespace

void AttributionCallbacks::Subscribe(Kind kind, AttributionCallback handler, bool add) {
  Mutex::Guard hold(lock_);
  if (add)
    events_[kind].Add(std::move(handler));
  else
    events_[kind].Remove(handler);
}

void AttributionCallbacks::Report(Kind kind, const std::string& line, const std::string& result) {
  printCallback(kName + line);
  Event<void(std::string)> event;
  {
    Mutex::Guard hold(lock_);
    event = events_[kind];  // raised outside the lock, so handlers may subscribe
  }
  event.Raise(result);
}

// Each event's pair of subscription methods.
#define ORRIN_ATTRIBUTION_EVENT(name, kind)                                     \
  void AttributionCallbacks::add_event_##name(AttributionCallback handler) {    \
    HOOK(add_event_##name, handler);                                            \
    Subscribe(kind, std::move(handler), true);                                  \
  }                                                                             \
  void AttributionCallbacks::remove_event_##name(AttributionCallback handler) { \
    HOOK(remove_event_##name, handler);                                         \
    Subscribe(kind, std::move(handler), false);                                 \
  }
ORRIN_ATTRIBUTION_EVENT(didReceiveConversionData, kConversionData)
ORRIN_ATTRIBUTION_EVENT(didReceiveConversionDataWithError, kConversionDataWithError)
ORRIN_ATTRIBUTION_EVENT(didFinishValidateReceipt, kValidateReceipt)
ORRIN_ATTRIBUTION_EVENT(didFinishValidateReceiptWithError, kValidateReceiptWithError)
ORRIN_ATTRIBUTION_EVENT(onAppOpenAttribution, kAppOpenAttribution)
ORRIN_ATTRIBUTION_EVENT(onAppOpenAttributionFailure, kAppOpenAttributionFailure)
ORRIN_ATTRIBUTION_EVENT(onInAppBillingSuccess, kInAppBillingSuccess)
ORRIN_ATTRIBUTION_EVENT(onInAppBillingFailure, kInAppBillingFailure)
ORRIN_ATTRIBUTION_EVENT(onInviteLinkGenerated, kInviteLinkGenerated)
#undef ORRIN_ATTRIBUTION_EVENT

void AttributionCallbacks::didReceiveConversionData(const std::string& conversionData) {
  HOOK(didReceiveConversionData, conversionData);
  Report(kConversionData, ":: got conversion data = " + conversionData, conversionData);
}

void AttributionCallbacks::didReceiveConversionDataWithError(const std::string& error) {
  HOOK(didReceiveConversionDataWithError, error);
  Report(kConversionDataWithError, ":: got conversion data error = " + error, error);
}

void AttributionCallbacks::didFinishValidateReceipt(const std::string& validateResult) {
  HOOK(didFinishValidateReceipt, validateResult);
  Report(kValidateReceipt, ":: got didFinishValidateReceipt  = " + validateResult, validateResult);
}

void AttributionCallbacks::didFinishValidateReceiptWithError(const std::string& error) {
  HOOK(didFinishValidateReceiptWithError, error);
  Report(kValidateReceiptWithError, ":: got idFinishValidateReceiptWithError error = " + error, error);
}

void AttributionCallbacks::onAppOpenAttribution(const std::string& validateResult) {
  HOOK(onAppOpenAttribution, validateResult);
  Report(kAppOpenAttribution, ":: got onAppOpenAttribution  = " + validateResult, validateResult);
}

void AttributionCallbacks::onAppOpenAttributionFailure(const std::string& error) {
  HOOK(onAppOpenAttributionFailure, error);
  Report(kAppOpenAttributionFailure, ":: got onAppOpenAttributionFailure error = " + error, error);
}

void AttributionCallbacks::onInAppBillingSuccess() {
  HOOK(onInAppBillingSuccess);
  Report(kInAppBillingSuccess, ":: got onInAppBillingSuccess succcess", "");
}

void AttributionCallbacks::onInAppBillingFailure(const std::string& error) {
  HOOK(onInAppBillingFailure, error);
  Report(kInAppBillingFailure, ":: got onInAppBillingFailure error = " + error, error);
}

void AttributionCallbacks::onInviteLinkGenerated(const std::string& link) {
  HOOK(onInviteLinkGenerated, link);
  Report(kInviteLinkGenerated, ":: generated userInviteLink " + link, link);
}

void AttributionCallbacks::printCallback(const std::string& str) {
  HOOK(printCallback, str);
  LogInfo(str);
}

void AttributionCallbacks::OnStart() {
  HOOK(OnStart);
  printCallback(std::string(kName) + " on Start");
  Owner()->KeepAlive();
}

void AttributionCallbacks::OnUpdate() { HOOK(OnUpdate); }

}  // namespace Orrin::Platform
