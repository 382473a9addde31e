#include <thread>

#include "engine/scene/scene_object.h"
#include "platform/crash_reporter.h"
#include "platform/push_service.h"
#include "platform/string_popup_attribute.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

using Engine::JavaArguments;
using Engine::JavaValue;

/// Writes down the agent's calls.
class RecordingAgent : public CrashAgent {
 public:
  void InitWithAppId(const std::string& appId) override { calls.push_back("init " + appId); }
  void EnableExceptionHandler() override { calls.push_back("handler"); }
  void PrintLog(int32_t severity, const std::string&) override { calls.push_back("log " + std::to_string(severity)); }
  void SetScene(int32_t sceneId) override { calls.push_back("scene " + std::to_string(sceneId)); }
  std::vector<std::string> calls;
};

Ref<CrashReporterChannelCfg> Row(std::string tag, std::string appID, std::string debugAppID, int32_t platform) {
  auto row = New<CrashReporterChannelCfg>();
  row->channelTag = std::move(tag);
  row->appID = std::move(appID);
  row->debugAppID = std::move(debugAppID);
  row->platform = platform;
  return row;
}

class CrashReporterTest : public PlatformTest {
 protected:
  CrashReporterTest() { CrashAgent::Install(agent); }
  /// Starts a reporter with these rows and returns the id the agent was started with.
  std::string Start(std::vector<Ref<CrashReporterChannelCfg>> rows) {
    auto asset = New<CrashReporterChannelAsset>();
    asset->reporterCfg = New<CrashReporterCfg>();
    asset->reporterCfg->channelCfgLst = List<Ref<CrashReporterChannelCfg>>(std::move(rows));
    auto owner = New<Engine::SceneObject>("reporter");
    Ref<CrashReporterInitializer> reporter = owner->AddComponent<CrashReporterInitializer>();
    reporter->ReporterAppIDForAndroid = "default";
    reporter->reporterChannelAsset = asset;
    Frames(1);
    return agent->calls.size() > 1 ? agent->calls[1] : "";
  }
  std::shared_ptr<RecordingAgent> agent = std::make_shared<RecordingAgent>();
};

TEST_F(CrashReporterTest, TheChannelRowPicksTheId) {
  Package({{"game_config", R"({"CHANNEL_ID":7,"CHANNEL_TAG":"com.x","ENABLE_Tarn_DEBUG_MODE":true})"},
           {"distrib_channels", "{}"}});
  EXPECT_EQ(Start({Row("com.x", "release", "debug", 11), Row("com.x", "second", "second", 11)}), "init debug");
  EXPECT_EQ(agent->calls, (std::vector<std::string>{"log 2", "init debug", "handler", "log 2", "log 3", "scene 3450"}));
  EXPECT_NE(java->Calls().back().find("startEvent(\"openSDK\", \"ver=CrashAgent\")"), std::string::npos);
}

TEST_F(CrashReporterTest, ReleaseBuildsTakeTheReleaseId) {
  Package({{"game_config", R"({"CHANNEL_ID":7,"CHANNEL_TAG":"com.x"})"}, {"distrib_channels", "{}"}});
  EXPECT_EQ(Start({Row("com.x", "release", "debug", 11)}), "init release");
}

TEST_F(CrashReporterTest, AnotherPlatformsRowKeepsTheDefault) {
  Package({{"game_config", R"({"CHANNEL_ID":7,"CHANNEL_TAG":"com.x"})"}, {"distrib_channels", "{}"}});
  EXPECT_EQ(Start({Row("com.x", "release", "debug", 8)}), "init default");
  EXPECT_NE(Logged(LogType::Error).find("选择的渠道:com.x与当前平台不一致:Android"), std::string::npos);
}

TEST_F(CrashReporterTest, NoTagFallsBackToTheDefaultChannel) {
  Package(7);
  EXPECT_EQ(Start({Row("com.ulm.strovan", "strovan", "d", 11)}), "init strovan");
  EXPECT_NE(Logged(LogType::Error).find("未配置 CHANNEL_TAG，使用:com.ulm.strovan"), std::string::npos);
}

class PushServiceTest : public PlatformTest {};

TEST_F(PushServiceTest, NothingGoesOutBeforeInit) {
  PushServiceAndroid::LogEvent("k", "v");
  EXPECT_EQ(PushServiceAndroid::GetToken(), "");
  EXPECT_TRUE(java->Calls().empty());
  java->Throw(PushServiceAndroid::kProxyClass, "InitSdk", "java.lang.IllegalStateException", "no service");
  PushService::Init();
  EXPECT_FALSE(PushServiceAndroid::IsInit());
  {
    std::lock_guard hold(logLock);
    logged.clear();
  }
  PushService::LogEvent("k", "v");
  EXPECT_EQ(AllLogged(), "") << "a failed Init leaves it silent";
}

TEST_F(PushServiceTest, ForwardsOnceStarted) {
  java->Answer(PushServiceAndroid::kProxyClass, "GetToken", JavaValue::String("tok"));
  PushService::Init();
  PushService::LogEvent("k", "v");
  EXPECT_EQ(PushServiceAndroid::GetToken(), "tok");
  EXPECT_EQ(java->Calls(), (std::vector<std::string>{"static com.tarn.push.PushProxy.InitSdk()",
                                                     "static com.tarn.push.PushProxy.LogEvent(\"k\", \"v\")",
                                                     "static com.tarn.push.PushProxy.GetToken()"}));
}

/// A remote configuration whose fetches end as the test says, answered from another thread.
class ScriptedBackend : public PushBackend {
 public:
  void CheckDependencies(std::function<void(int32_t)> answer) override {
    std::thread([answer, status = status] { answer(status); }).join();
  }
  void Fetch(double expiration, std::function<void(FetchTaskState)> done) override {
    asked = expiration;
    std::thread([done, state = state] { done(state); }).join();
  }
  RemoteFetchInfo Info() override { return info; }
  bool ActivateFetched() override { return true; }
  std::vector<std::string> Keys() override { return {"a", "b"}; }
  std::string Value(const std::string& key) override { return key == "a" ? "true" : "text"; }
  double DefaultCacheExpirationSeconds() override { return 60; }
  std::string Settings() override { return "{}"; }

  int32_t status = 0;
  FetchTaskState state = FetchTaskState::Completed;
  RemoteFetchInfo info;
  double asked = -1;
};

class RemoteConfigThreaded : public PlatformTest {
 protected:
  RemoteConfigThreaded() { PushBackend::Install(backend); }
  int Fetch() {
    int completed = 0;
    PushService::FetchDataAsync(Callback<void()>([&completed] { ++completed; }));
    Frames(1);
    return completed;
  }
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
};

TEST_F(RemoteConfigThreaded, FetchOutcomes) {
  EXPECT_EQ(Fetch(), 1) << "a successful fetch, whatever its values hold";
  EXPECT_EQ(backend->asked, 0) << "always from the server";
  EXPECT_NE(Logged(LogType::Log).find("LastFetchStatus!Success ActivateFetched:True"), std::string::npos);

  backend->info = {LastFetchStatus::Failure, FetchFailureReason::Throttled, "12:00"};
  EXPECT_EQ(Fetch(), 0);
  EXPECT_NE(Logged(LogType::Error).find("Fetch throttled until 12:00"), std::string::npos);
  backend->info = {LastFetchStatus::Pending, FetchFailureReason::Invalid, ""};
  backend->state = FetchTaskState::Faulted;
  EXPECT_EQ(Fetch(), 0);
  EXPECT_NE(Logged(LogType::Error).find("Latest Fetch call still pending."), std::string::npos);
  EXPECT_NE(Logged(LogType::Log).find("Fetch encountered an error."), std::string::npos);
}

TEST_F(RemoteConfigThreaded, DependenciesAndDeliveries) {
  int ready = 0;
  PushService::CheckDependenciesAsync(Callback<void()>([&ready] { ++ready; }));
  backend->status = 3;
  PushService::CheckDependenciesAsync(Callback<void()>([&ready] { ++ready; }));
  Frames(1);
  EXPECT_EQ(ready, 1);
  EXPECT_NE(Logged(LogType::Error).find("status 3"), std::string::npos);

  std::vector<std::string> heard;
  Callback<void(std::string)> handler([&heard](std::string token) { heard.push_back(token); });
  PushLuaBridge::RegisterTokenHandler(handler);
  PushLuaBridge::RegisterTokenHandler(handler);
  PushLuaBridge::RegisterMessageHandler(Callback<void(std::string, std::string, std::string, std::string, std::string)>(
      [&heard](std::string title, std::string body, std::string from, std::string link, std::string data) {
        heard.push_back(title + body + from + link + data);
      }));
  std::thread([] {
    PushBackend::DeliverToken("t1");
    PushBackend::DeliverMessage("a", "b", "c", "d", "e");
  }).join();
  EXPECT_TRUE(heard.empty()) << "deliveries wait for the main thread";
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"t1", "t1", "abcde"}));
}

class FacebookTest : public PlatformTest {};

TEST_F(FacebookTest, LogsOnceStartedAndFormatsRecharges) {
  Facebook::LogAchieveLevelEvent("3");
  EXPECT_TRUE(java->Calls().empty());
  Facebook::Init();
  Facebook::logCustomEventWithRechargeValue("gem", "USD", 4.99);
  Facebook::logCustomEventWithRechargeValue("gem", "USD", 5);
  Facebook::LogCompleteTutorialEvent("d", "i", true);
  EXPECT_EQ(java->Calls(),
            (std::vector<std::string>{
                "static com.tarn.sdk.FbEventsLogger.logCustomEvent(\"gem\", \"fb_currency:USD,_valueToSum:4.99\")",
                "static com.tarn.sdk.FbEventsLogger.logCustomEvent(\"gem\", \"fb_currency:USD,_valueToSum:5\")",
                "static com.tarn.sdk.FbEventsLogger.logCompleteTutorialEvent(\"d\", \"i\", true)"}));
}

TEST_F(FacebookTest, ChannelReaderPassesTheToolsAnswer) {
  EXPECT_EQ(ChannelReader::getChannel(), std::nullopt) << "a package without channel data";
  java->Answer(ChannelReader::kToolClass, "getChannel", JavaValue::String("google"));
  EXPECT_EQ(ChannelReader::getChannel(), "google");
  java->Throw(ChannelReader::kToolClass, "getChannel", "java.io.IOException", "damaged");
  EXPECT_EQ(ChannelReader::getChannel(), "");
  EXPECT_NE(Logged(LogType::Warning).find("ChannelReader: java.io.IOException: damaged"), std::string::npos);
}

}  // namespace
}  // namespace Orrin::Platform::Testing

namespace Orrin::Platform::Testing {
namespace {

class StringPopupTest : public PlatformTest {};

TEST_F(StringPopupTest, OffersFixedChoicesOrNamesAMissingMethod) {
  auto fixed = New<StringPopupAttribute>(List<std::string>{"com.a", "com.b"});
  EXPECT_EQ(fixed->GetDisplayedOptions().Count(), 2);
  auto missing = New<StringPopupAttribute>("Tags", "Orrin.Platform.CrashReporterCfg");
  EXPECT_EQ(missing->GetDisplayedOptions().Count(), 0);
  EXPECT_EQ(Logged(LogType::Error), "No Such Method :Tags for Orrin.Platform.CrashReporterCfg\n");
}

}  // namespace
}  // namespace Orrin::Platform::Testing
