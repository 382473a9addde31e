// The game's Java side as the desktop build stands it in: truthful answers, a successful start, and no login,
// payment or sharing made up.

#include <gtest/gtest.h>

#include "app/shared/java_side.h"
#include "engine/device/device.h"
#include "engine/input/input.h"

namespace Orrin::App {
namespace {

using Engine::JavaClass;
using Engine::JavaException;
using Engine::JavaType;
using Engine::JavaValue;

class DesktopJavaSide : public ::testing::Test {
 protected:
  DesktopJavaSide() {
    DefineGameJavaSide(*java_);
    Engine::Java::SetBackend(java_);
  }
  ~DesktopJavaSide() override { Engine::Java::SetBackend(nullptr); }
  std::shared_ptr<Engine::DesktopJava> java_ = std::make_shared<Engine::DesktopJava>();
};

std::string Missing(const std::function<void()>& call) {
  try {
    call();
  } catch (const JavaException& error) {
    return error.JavaClassName();
  }
  return "answered";
}

TEST_F(DesktopJavaSide, TheSdkStartsAndNamesThisMachineButLogsNobodyInAndTakesNoMoney) {
  Ref<JavaClass> sdk = JavaClass::Find("com.tarn.support.TarnSDKWrapper");
  Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity();
  EXPECT_TRUE(sdk->CallStatic("init", {JavaValue::Object(activity)}, JavaType::Boolean).AsBoolean());
  sdk->CallStatic("setLogcat", {JavaValue::Boolean(true)});
  sdk->CallStatic("trackEvent", {JavaValue::String("start"), JavaValue::String("{}")});
  EXPECT_EQ(sdk->CallStatic("uuid", {}, JavaType::String).AsString(), Engine::Device::UniqueIdentifier());
  EXPECT_EQ(sdk->CallStatic("radid", {}, JavaType::String).AsString(), "");

  EXPECT_EQ(Missing([&] { sdk->CallStatic("guestLogin", {JavaValue::Object(nullptr)}); }),
            "java.lang.NoSuchMethodError");
  EXPECT_EQ(Missing([&] { sdk->CallStatic("pay", {JavaValue::Int(1)}); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(Missing([&] {
              sdk->CallStatic("userBind", {JavaValue::Int(1), JavaValue::Object(nullptr)});
            }),
            "java.lang.NoSuchMethodError");
  Ref<JavaClass> openApi = JavaClass::Find("com.tarn.sdk.TarnSdkOpenApi");
  EXPECT_TRUE(openApi->CallStatic("currentUser", {}, JavaType::Object).IsNull()) << "nobody is logged in";

  Ref<JavaClass> logger = JavaClass::Find("com.tarn.sdk.FbEventsLogger");
  logger->CallStatic("logAchieveLevelEvent", {JavaValue::String("3")});
  EXPECT_EQ(Missing([&] { logger->CallStatic("share", {}); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(JavaClass::Find("com.tarn.push.PushProxy")->CallStatic("GetToken", {}, JavaType::String).AsString(), "");
}

TEST_F(DesktopJavaSide, TheActivityAndToolsAnswerFromTheDesktop) {
  Engine::Input::SetScreen(1600, 900, 0);
  Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity();
  EXPECT_EQ(activity->Call("getScreenHeight", {}, JavaType::Int).AsInt(), 900);
  EXPECT_EQ(activity->Call("getDisplayWidth", {}, JavaType::Int).AsInt(), 1600);
  EXPECT_EQ(activity->Call("GetKeyboardHeight", {}, JavaType::Int).AsInt(), 0);
  EXPECT_EQ(activity->Call("getTimezoneStr", {}, JavaType::String).AsString(), Engine::Device::TimeZone());
  EXPECT_FALSE(activity->Call("getLocalLanguage", {}, JavaType::String).AsString().empty());
  EXPECT_TRUE(
      activity->Call("checkDevicePermission", {JavaValue::String("android.permission.CAMERA")}, JavaType::Boolean)
          .AsBoolean());
  activity->Call("getWindow", {}, JavaType::Object);  // the engine's own methods stay

  Ref<Engine::JavaObject> tools = JavaClass::Find("com.tarn.androidtools.AndroidUtils")->New();
  tools->Call("copyTextToClipboard", {JavaValue::Object(activity), JavaValue::String("invite-42")});
  EXPECT_EQ(tools->Call("getTextFromClipboard", {}, JavaType::String).AsString(), "invite-42");
  EXPECT_EQ(
      JavaClass::Find("com.tarn.sdk.callback.TarnCallBackCode")->GetStatic("Tarn_LOGIN_CANCEL", JavaType::Int).Type(),
      JavaType::Int);
}

}  // namespace
}  // namespace Orrin::App
