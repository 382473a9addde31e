#include <functional>
#include <iterator>
#include <thread>

#include "engine/device/location.h"
#include "engine/scene/scene_object.h"
#include "platform/attribution_callbacks.h"
#include "platform/gps.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

class AttributionThreaded : public PlatformTest {
 protected:
  Ref<AttributionCallbacks> callbacks =
      New<Engine::SceneObject>("AttributionCallbacks")->AddComponent<AttributionCallbacks>();
};

TEST_F(AttributionThreaded, ReportsAreLoggedAndRaised) {
  std::vector<std::string> heard;
  AttributionCallback handler([&heard](std::string result) { heard.push_back("[" + result + "]"); });
  // Subscriptions may come from any thread.
  std::thread([&] {
    callbacks->add_event_onInAppBillingSuccess(handler);
    callbacks->add_event_onInAppBillingSuccess(handler);
    callbacks->add_event_didReceiveConversionData(handler);
  }).join();
  callbacks->onInAppBillingSuccess();
  callbacks->remove_event_onInAppBillingSuccess(handler);
  callbacks->onInAppBillingSuccess();
  callbacks->didReceiveConversionData("c");
  callbacks->onInviteLinkGenerated("l");
  EXPECT_EQ(heard, (std::vector<std::string>{"[]", "[]", "[]", "[c]"}));
  EXPECT_EQ(Logged(LogType::Log),
            "AttributionCallbacks:: got onInAppBillingSuccess succcess\n"
            "AttributionCallbacks:: got onInAppBillingSuccess succcess\n"
            "AttributionCallbacks:: got conversion data = c\n"
            "AttributionCallbacks:: generated userInviteLink l\n");
  Frames(1);
  EXPECT_NE(Logged(LogType::Log).find("AttributionCallbacks on Start"), std::string::npos);
}

// Each report reaches the handlers of its own event alone, with its own log line.
TEST_F(AttributionThreaded, EachReportRaisesItsOwnEvent) {
  using Subscribe = void (AttributionCallbacks::*)(AttributionCallback);
  struct Row {
    Subscribe add;
    std::function<void()> report;
    const char* line;
    const char* result;
  };
  const Ref<AttributionCallbacks> c = callbacks;
  const Row rows[] = {
      {&AttributionCallbacks::add_event_didReceiveConversionData, [c] { c->didReceiveConversionData("a"); },
       ":: got conversion data = a", "a"},
      {&AttributionCallbacks::add_event_didReceiveConversionDataWithError,
       [c] { c->didReceiveConversionDataWithError("b"); }, ":: got conversion data error = b", "b"},
      {&AttributionCallbacks::add_event_didFinishValidateReceipt, [c] { c->didFinishValidateReceipt("c"); },
       ":: got didFinishValidateReceipt  = c", "c"},
      {&AttributionCallbacks::add_event_didFinishValidateReceiptWithError,
       [c] { c->didFinishValidateReceiptWithError("d"); }, ":: got idFinishValidateReceiptWithError error = d", "d"},
      {&AttributionCallbacks::add_event_onAppOpenAttribution, [c] { c->onAppOpenAttribution("e"); },
       ":: got onAppOpenAttribution  = e", "e"},
      {&AttributionCallbacks::add_event_onAppOpenAttributionFailure, [c] { c->onAppOpenAttributionFailure("f"); },
       ":: got onAppOpenAttributionFailure error = f", "f"},
      {&AttributionCallbacks::add_event_onInAppBillingSuccess, [c] { c->onInAppBillingSuccess(); },
       ":: got onInAppBillingSuccess succcess", ""},
      {&AttributionCallbacks::add_event_onInAppBillingFailure, [c] { c->onInAppBillingFailure("h"); },
       ":: got onInAppBillingFailure error = h", "h"},
      {&AttributionCallbacks::add_event_onInviteLinkGenerated, [c] { c->onInviteLinkGenerated("i"); },
       ":: generated userInviteLink i", "i"},
  };
  std::vector<std::string> heard;
  // Each handler says which row subscribed it.
  for (const Row& row : rows) {
    const std::string label = std::string(row.line) + " heard ";
    (callbacks.Get()->*row.add)(
        AttributionCallback([&heard, label](std::string result) { heard.push_back(label + result); }));
  }
  for (const Row& row : rows) {
    heard.clear();
    {
      std::lock_guard hold(logLock);
      logged.clear();
    }
    row.report();
    EXPECT_EQ(heard, std::vector<std::string>{std::string(row.line) + " heard " + row.result});
    EXPECT_EQ(Logged(LogType::Log), std::string("AttributionCallbacks") + row.line + "\n");
  }
}

class GpsTest : public PlatformTest {
 protected:
  GpsTest() { Engine::Location::SetService(service); }
  Ref<GPS> Started() {
    Ref<GPS> gps = New<Engine::SceneObject>("gps")->AddComponent<GPS>();
    gps->StartGPS();
    return gps;
  }
  /// Frames until the fix has finished, at most `limit`; the count taken.
  int FramesUntilFinished(const Ref<GPS>& gps, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      Frames(1);
      if (gps->IsFinished()) return frame;
    }
    return -1;
  }
  std::shared_ptr<Engine::FixedLocationService> service = std::make_shared<Engine::FixedLocationService>();
};

TEST_F(GpsTest, ARunningServiceGivesAFixInTheFirstFrame) {
  service->data.latitude = 52.5f;
  service->data.longitude = 13.25f;
  Ref<GPS> gps = Started();
  EXPECT_EQ(gps->GetLatLng().x, 0.0f);
  EXPECT_EQ(FramesUntilFinished(gps, 1), 1);
  EXPECT_TRUE(gps->IsSuc());
  EXPECT_EQ(gps->GetLatLng().x, 52.5f);
  EXPECT_EQ(gps->GetLatLng().y, 13.25f);
  EXPECT_EQ(service->accuracy, 100.0f);
  EXPECT_EQ(service->distance, 100.0f);
}

TEST_F(GpsTest, FailuresEndTheSearch) {
  service->enabled = false;
  Ref<GPS> disabled = Started();
  Frames(1);
  EXPECT_EQ(disabled->m_state, GPS_STATE::NOT_ENABLE_BY_USER);
  EXPECT_TRUE(disabled->IsFinished());
  EXPECT_FALSE(disabled->IsSuc());

  service->enabled = true;
  service->afterStart = Engine::LocationStatus::Failed;
  Ref<GPS> failed = Started();
  Frames(1);
  EXPECT_EQ(failed->m_state, GPS_STATE::FAIL);
}

TEST_F(GpsTest, TimesOutAfterFiveWaitsEvenIfTheServiceCameUp) {
  service->afterStart = Engine::LocationStatus::Initializing;
  Ref<GPS> gps = Started();
  Frames(1);
  EXPECT_EQ(gps->m_state, GPS_STATE::LOCATING);
  const int seconds = static_cast<int>(4.5 / kFrameStep);
  Frames(seconds);
  service->status = Engine::LocationStatus::Running;  // during the fifth wait
  EXPECT_GT(FramesUntilFinished(gps, 60), 0);
  EXPECT_EQ(gps->m_state, GPS_STATE::TIMEOUT);
}

TEST_F(GpsTest, StopEndsTheSearchAndALateStartTriesNothing) {
  service->afterStart = Engine::LocationStatus::Initializing;
  Ref<GPS> gps = Started();
  Frames(1);
  gps->StopGPS();
  service->status = Engine::LocationStatus::Running;
  Frames(200);
  EXPECT_EQ(gps->m_state, GPS_STATE::NONE) << "a stopped search reports nothing";
  gps->StartGPS();
  Frames(2);
  EXPECT_EQ(gps->m_state, GPS_STATE::READY);
  EXPECT_EQ(service->starts, 1);
}

}  // namespace
}  // namespace Orrin::Platform::Testing
