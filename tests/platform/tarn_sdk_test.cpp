/*
 * Runs the SDK layer from C++ against the recording Java side: the queue that carries work to the
 * game thread, the SDK's start and its Android calls, deep links, product queries and the game
 * configuration. Replies are set on `java` by class and method before the code that needs them
 * runs, and the recorded calls are compared afterwards. Work queued through TarnHelper takes
 * effect only once Frames runs the main loop, whereas product answers arrive on the calling Java
 * thread.
 */
#include "platform/tarn_sdk.h"

#include <thread>

#include "core/list.h"
#include "engine/scene/dispatcher.h"
#include "platform/game_config.h"
#include "platform/tarn_helper.h"
#include "platform/tarn_sdk_android.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

using Engine::JavaArguments;
using Engine::JavaProxy;
using Engine::JavaValue;

class TarnHelperTest : public PlatformTest {
 protected:
  void Queue(std::string name, bool fails = false) {
    // The name is captured by value because the task runs after Queue has returned. It is recorded
    // before the throw, so a failing task still shows in `ran`.
    TarnHelper::RunOnGameThread(Callback<void()>([this, name, fails] {
      ran.push_back(name);
      if (fails) throw StateError("broken " + name);
    }));
  }
  std::vector<std::string> ran;
};

TEST_F(TarnHelperTest, DrainsOncePerFrameInOrder) {
  Queue("early");
  TarnHelper::CreateObject();
  Queue("a");
  Queue("b", /*fails=*/true);
  Queue("c");
  TarnHelper::RunOnGameThread(Callback<void()>([this] {
    ran.push_back("outer");
    Queue("inner");
  }));
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "outer"})) << "a task before the helper existed is lost";
  EXPECT_EQ(Logged(LogType::Warning), "Failed to invoke callback: broken b\n");
  Frames(1);
  EXPECT_EQ(ran.back(), "inner") << "a task queued by a task waits for the next frame";
}

TEST_F(TarnHelperTest, ADisabledHelperDropsNewTasksAndKeepsQueuedOnes) {
  TarnHelper::CreateObject();
  Ref<TarnHelper> first = TarnHelper::GetLive();
  Queue("kept");
  first->SetEnabled(false);
  EXPECT_FALSE(TarnHelper::GetLive());
  Queue("dropped");
  // After this call the next frame runs the task queued before the helper was disabled, but not
  // the one queued in between.
  TarnHelper::CreateObject();
  Frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}

class TarnSdkTest : public PlatformTest {};

TEST_F(TarnSdkTest, AFailedInitialisationIsNotRepeated) {
  // Unlike the usual package, this one has no CHANNEL_ID and an empty channel list. Init fails
  // with it, but GetInstance still returns an object, and a second access gives the same one
  // without trying Java again.
  Package({{"game_config", R"({"ENABLE_Tarn_DEBUG_MODE":true})"}, {"distrib_channels", "{}"}});
  Ref<ITarnSDK> sdk = TarnSDK::GetInstance();
  EXPECT_FALSE(TarnSDK::IsInitialised());
  EXPECT_NE(Logged(LogType::Log).find("Tarn Init Exception: "), std::string::npos);
  java->ClearCalls();
  EXPECT_EQ(TarnSDK::GetInstance().Get(), sdk.Get());
  EXPECT_TRUE(java->Calls().empty());
  EXPECT_FALSE(TarnHelper::GetLive()) << "no queue without a successful Init";
}

TEST_F(TarnSdkTest, AListedChannelSetsNoRegion) {
  Package(7, false, "7");
  auto sdk = Cast<TarnSDK_Android>(TarnSDK::GetInstance());
  // Channel 7 is in this package's list, which makes the answer true; SetRegion then returns
  // without a Java call or a warning. The default list holds only 900, and there channel 7 does
  // forward its region.
  EXPECT_TRUE(sdk->IsMajia());
  java->ClearCalls();
  sdk->SetRegion(3);
  EXPECT_TRUE(java->Calls().empty());
  EXPECT_EQ(Logged(LogType::Warning).find("setRegion"), std::string::npos);
}

TEST_F(TarnSdkTest, CheckDevicePermissionWaitsForTheActivity) {
  auto sdk = New<TarnSDK_Android>();
  EXPECT_FALSE(sdk->CheckDevicePermission("camera"));
  EXPECT_TRUE(java->Calls().size() == 1u) << "only the cancel code was read";
  java->Answer("org.orrin.engine.Activity", "checkDevicePermission", JavaValue::Boolean(true));
  // Until the activity has been fetched, the permission question is answered with false and not
  // sent to Java.
  sdk->GetCurrrentActivity();
  EXPECT_TRUE(sdk->CheckDevicePermission("camera"));
}

TEST_F(TarnSdkTest, CallStaticConvertsByLetter) {
  auto sdk = New<TarnSDK_Android>();
  sdk->CallStatic("com.x.Tool", "run", List<std::string>{"I", "Z", "", "X"}, List<Any>{"7", "true", 3, 2.5});
  EXPECT_EQ(java->Calls().back(), "static com.x.Tool.run(7, true, 3L, 2.5D)");
  EXPECT_EQ(Logged(LogType::Error), "不支持的格式\n");
  sdk->CallStatic("com.x.Tool", "run", List<std::string>{"I"}, List<Any>{"seven"});
  EXPECT_NE(Logged(LogType::Error).find("run exception:"), std::string::npos);
  java->Remove("com.x.Gone");
  sdk->CallStatic("com.x.Gone", "run", List<std::string>{}, List<Any>{});
  EXPECT_NE(Logged(LogType::Error).find("CallStatic javaClass is null, name:com.x.Gone"), std::string::npos);
  sdk->CallStatic("", "run", List<std::string>{}, List<Any>{});
  EXPECT_NE(Logged(LogType::Error).find("CallStatic classPath is null, name:"), std::string::npos);
}

// The SDK hands the address to the device's opener, which starts whatever program a scheme names.
TEST_F(TarnSdkTest, OnlyWebAddressesReachTheSdksOpener) {
  auto sdk = New<TarnSDK_Android>();
  java->ClearCalls();
  sdk->OpenUrl("intent://scan/#Intent;scheme=zxing;end");
  EXPECT_TRUE(java->Calls().empty()) << java->Calls().front();
  EXPECT_NE(Logged(LogType::Warning).find("refused to open \"intent://scan/"), std::string::npos);
  sdk->OpenUrl("https://example.com/orrin");
  ASSERT_EQ(java->Calls().size(), 1u);
  EXPECT_NE(java->Calls()[0].find(".openUrl("), std::string::npos) << java->Calls()[0];
  EXPECT_NE(java->Calls()[0].find("https://example.com/orrin"), std::string::npos) << java->Calls()[0];
}

TEST_F(TarnSdkTest, GetCurrentUserGivesTheOpenInfoOrNothing) {
  auto sdk = New<TarnSDK_Android>();
  EXPECT_EQ(sdk->GetCurrentUser(), "") << "no current user";
  Ref<Engine::JavaObject> user = java->MakeObject("com.tarn.sdk.User");
  java->Answer("com.tarn.sdk.User", "getOpenInfo", JavaValue::String("{\"id\":1}"));
  java->Answer("com.tarn.sdk.TarnSdkOpenApi", "currentUser", JavaValue::Object(user));
  EXPECT_EQ(sdk->GetCurrentUser(), "{\"id\":1}");
  // Throw takes the place of the user answered above. The exception is caught, logged as a warning
  // and turned into the same empty text as having no user.
  java->Throw("com.tarn.sdk.TarnSdkOpenApi", "currentUser", "java.lang.IllegalStateException", "no");
  EXPECT_EQ(sdk->GetCurrentUser(), "");
  EXPECT_NE(Logged(LogType::Warning).find("currentUser:"), std::string::npos);
}

class TarnSdkDeepLinkThreaded : public PlatformTest {};

TEST_F(TarnSdkDeepLinkThreaded, DeepLinksReachTheMainThreadInOrder) {
  Package(7);
  Ref<JavaProxy> callback;
  // The callback is registered while GetInstance initialises the SDK, so the answer that captures
  // it has to be in place first.
  java->Answer("org.orrin.engine.Activity", "RegisterDeepLink", [&](const JavaArguments& arguments) {
    callback = Cast<JavaProxy>(arguments[0].AsObject());
    return JavaValue();
  });
  auto sdk = Cast<TarnSDK_Android>(TarnSDK::GetInstance());
  ASSERT_TRUE(callback);
  int notified = 0;
  sdk->RegisterOnUserActivity(Callback<void()>([&] { ++notified; }));
  java->InvokeProxy(callback, "OnUserActivity", {JavaValue::String("game://a")});
  java->InvokeProxy(callback, "OnUserActivity", {JavaValue::String("game://b")});
  EXPECT_EQ(DeepLink::GetDeepLink().Count(), 0);
  Frames(1);
  List<std::string> links = DeepLink::GetDeepLink();
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(links[0], "game://a");
  EXPECT_EQ(links[1], "game://b");
  EXPECT_EQ(notified, 2);
  EXPECT_NE(Logged(LogType::Log).find("## TarnSDK_Android OnUserActivty ##game://a"), std::string::npos);
}

TEST_F(TarnSdkDeepLinkThreaded, ProductDetailsAnswerOnTheSdkThread) {
  auto sdk = New<TarnSDK_Android>();
  Ref<JavaProxy> proxy;
  java->Answer("com.tarn.sdk.TarnSdkOpenApi", "queryGoogleProductInfoById", [&](const JavaArguments& arguments) {
    proxy = Cast<JavaProxy>(arguments[1].AsObject());
    return JavaValue();
  });
  std::vector<std::string> answers;
  const std::thread::id testThread = std::this_thread::get_id();
  auto onTestThread = [testThread] { return std::this_thread::get_id() == testThread; };
  sdk->QueryGoogleProductInfoById(
      "gem", SdkResult([&answers, onTestThread](bool success, int32_t code, OptionalText text) {
        answers.push_back(Format("{0} {1} {2} {3}", success, code, text.value_or("nil"), onTestThread()));
      }));
  ASSERT_TRUE(proxy);
  // No frame is run from here on: each answer is already in `answers` when InvokeProxy returns,
  // and the False that ends each entry shows that it ran off the test's thread.
  java->InvokeProxy(proxy, "success", {JavaValue::String("details")});
  java->InvokeProxy(proxy, "failed", {JavaValue::Int(3)});
  // A failure carries an empty text rather than an absent one, so the second entry has two spaces
  // where "nil" would otherwise stand.
  EXPECT_EQ(answers, (std::vector<std::string>{"True 0 details False", "False 3  False"}));
  EXPECT_THROW(java->InvokeProxy(proxy, "unknown", {}), Engine::JavaException);
}

class GameConfigTest : public PlatformTest {};

TEST_F(GameConfigTest, ConvertsValues) {
  Package({{"game_config", R"({"n":5,"t":true,"s":"TRUE","z":null,"x":"maybe","f":0.5})"}});
  Ref<GameConfig> config = GameConfig::Instance();
  EXPECT_EQ(config.Get(), GameConfig::Instance().Get());
  EXPECT_EQ(config->TryGetString("n", "d"), "5");
  EXPECT_EQ(config->TryGetString("t", "d"), "True");
  // A null value counts as present: it gives an empty string here and false below, although the
  // defaults are "d" and true.
  EXPECT_EQ(config->TryGetString("z", "d"), "");
  EXPECT_EQ(config->TryGetString("absent", "d"), "d");
  EXPECT_EQ(config->TryGetString("absent", std::nullopt), std::nullopt) << "an absent default stays absent";
  // The number 5 counts as true and the letter case of "TRUE" is ignored, but other text such as
  // "maybe" throws instead of falling back to the default.
  EXPECT_TRUE(config->TryGetBool("n", false));
  EXPECT_TRUE(config->TryGetBool("s", false));
  EXPECT_FALSE(config->TryGetBool("z", true));
  EXPECT_TRUE(config->TryGetBool("absent", true));
  EXPECT_THROW(config->TryGetBool("x", false), FormatError);
}

TEST_F(GameConfigTest, AMissingConfigurationGivesDefaults) {
  Package({{"other", "{}"}});
  EXPECT_EQ(GameConfig::Instance()->TryGetString("CHANNEL_ID", "none"), "none");
}

}  // namespace
}  // namespace Orrin::Platform::Testing
