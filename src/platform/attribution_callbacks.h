#pragma once
// AttributionCallbacks: where the attribution SDK reports install conversions, receipt validation, app-open
// attribution, in-app billing and invite links. The SDK calls its report methods by name on the main thread, on
// the scene object named "AttributionCallbacks", which a scene or a script creates. Each report is logged and
// raises the event of the same name, with the report's text.

#include <string>

#include "core/callback.h"
#include "core/event.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

/// The handler of every attribution event: the report's text.
using AttributionCallback = Callback<void(std::string)>;

class AttributionCallbacks : public Engine::Component {
  ORRIN_CLASS(AttributionCallbacks, Component);

 public:
  AttributionCallbacks() = default;

  // Subscribing and unsubscribing, safe from any thread; handlers run in subscription order.
  void add_event_didReceiveConversionData(AttributionCallback handler);
  void remove_event_didReceiveConversionData(AttributionCallback handler);
  void add_event_didReceiveConversionDataWithError(AttributionCallback handler);
  void remove_event_didReceiveConversionDataWithError(AttributionCallback handler);
  void add_event_didFinishValidateReceipt(AttributionCallback handler);
  void remove_event_didFinishValidateReceipt(AttributionCallback handler);
  void add_event_didFinishValidateReceiptWithError(AttributionCallback handler);
  void remove_event_didFinishValidateReceiptWithError(AttributionCallback handler);
  void add_event_onAppOpenAttribution(AttributionCallback handler);
  void remove_event_onAppOpenAttribution(AttributionCallback handler);
  void add_event_onAppOpenAttributionFailure(AttributionCallback handler);
  void remove_event_onAppOpenAttributionFailure(AttributionCallback handler);
  void add_event_onInAppBillingSuccess(AttributionCallback handler);
  void remove_event_onInAppBillingSuccess(AttributionCallback handler);
  void add_event_onInAppBillingFailure(AttributionCallback handler);
  void remove_event_onInAppBillingFailure(AttributionCallback handler);
  void add_event_onInviteLinkGenerated(AttributionCallback handler);
  void remove_event_onInviteLinkGenerated(AttributionCallback handler);

  // The reports.
  void didReceiveConversionData(const std::string& conversionData);
  void didReceiveConversionDataWithError(const std::string& error);
  void didFinishValidateReceipt(const std::string& validateResult);
  void didFinishValidateReceiptWithError(const std::string& error);
  void onAppOpenAttribution(const std::string& validateResult);
  void onAppOpenAttributionFailure(const std::string& error);
  void onInAppBillingSuccess();
  void onInAppBillingFailure(const std::string& error);
  void onInviteLinkGenerated(const std::string& link);

  /// Logs `str` at information level, as it is.
  void printCallback(const std::string& str);

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  enum Kind : int32_t {
    kConversionData,
    kConversionDataWithError,
    kValidateReceipt,
    kValidateReceiptWithError,
    kAppOpenAttribution,
    kAppOpenAttributionFailure,
    kInAppBillingSuccess,
    kInAppBillingFailure,
    kInviteLinkGenerated,
    kKindCount
  };
  HOST_ONLY void Subscribe(Kind kind, AttributionCallback handler, bool add);
  HOST_ONLY void Report(Kind kind, const std::string& line, const std::string& result);

  HOST_ONLY mutable Mutex lock_;
  HOST_ONLY Event<void(std::string)> events_[kKindCount];
};

}  // namespace Orrin::Platform
