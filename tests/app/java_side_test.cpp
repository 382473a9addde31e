// The game's Java side as the desktop build stands it in: truthful answers, a successful start, and no login,
// payment or sharing made up.

#include <gtest/gtest.h>

#include "app/shared/java_side.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/scene/runtime.h"

namespace Orrin::App {
namespace {

using Engine::JavaClass;
using Engine::JavaException;
using Engine::JavaType;
using Engine::JavaValue;

// Installs a newly defined Java side for each test and takes it away afterwards, so objects and
// state from one test's backend are not carried into the next. `java_` is declared below the
// constructor but is initialised before its body runs.
class DesktopJavaSide : public ::testing::Test {
 protected:
  DesktopJavaSide() {
    DefineGameJavaSide(*java_);
    Engine::Java::SetBackend(java_);
  }
  ~DesktopJavaSide() override { Engine::Java::SetBackend(nullptr); }
  std::shared_ptr<Engine::DesktopJava> java_ = std::make_shared<Engine::DesktopJava>();
};

/// A game callback that notes each call: its method and, when the first argument is a number, that number.
class Heard : public Engine::JavaProxy {
 public:
  Heard() : JavaProxy("com.tarn.sdk.callback.TarnCallback") {}
  JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override {
    std::string call = method;
    if (!arguments.empty() && arguments[0].Type() == JavaType::Int) call += " " + std::to_string(arguments[0].AsInt());
    // An object is kept in `user` and adds nothing to the noted text, so a login reads just
    // "onLogin".
    if (!arguments.empty() && arguments[0].Type() == JavaType::Object) user = arguments[0].AsObject();
    calls.push_back(call);
    return {};
  }
  std::vector<std::string> calls;
  Ref<Engine::JavaObject> user;
};

// Runs the call and gives the Java class name of the exception it raised, or "answered" if it
// raised none, so that a failed comparison prints what happened instead. Other C++ exceptions pass
// through.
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

  // Logins, binds, sessions and payments are answered, a frame later, with an error.
  Ref<Heard> callback = New<Heard>();
  // One proxy serves all the requests, so `calls` also records the order in which they are
  // answered.
  const JavaValue proxy = JavaValue::Object(callback);
  sdk->CallStatic("guestLogin", {proxy});
  sdk->CallStatic("facebookLogin", {proxy});
  sdk->CallStatic("userBind", {JavaValue::Int(1), proxy});
  sdk->CallStatic("getLatestSession", {proxy});
  sdk->CallStatic("pay", {JavaValue::Int(1), JavaValue::String("u"), proxy});
  EXPECT_TRUE(callback->calls.empty()) << "the Java side answers on its own turn";
  Engine::Runtime::RunFrame();
  // The answers come in the order of the requests. The one for userBind is noted without a number
  // because its first argument is not an Int.
  EXPECT_EQ(callback->calls,
            (std::vector<std::string>{"onError 2", "onError 2", "onError", "failure 2", "onErrorResponse 2"}));
  // A null callback fails at the call itself, without waiting for a frame.
  EXPECT_EQ(Missing([&] { sdk->CallStatic("guestLogin", {JavaValue::Object(nullptr)}); }),
            "java.lang.NullPointerException");
  EXPECT_EQ(Missing([&] { sdk->CallStatic("share", {}); }), "java.lang.NoSuchMethodError");

  // A run that arranges a login gets a user with a session.
  Engine::Settings::Override("desktop.loginSucceeds", "true");
  sdk->CallStatic("guestLogin", {proxy});
  Engine::Runtime::RunFrame();
  // An ASSERT, because the next line uses `user`, which stays null unless a login has delivered
  // one.
  ASSERT_EQ(callback->calls.back(), "onLogin");
  EXPECT_EQ(callback->user->Call("getSession", {}, JavaType::String).AsString(), "desktop-session");
  // The fixture does not undo overrides, so the test turns the arranged login off again itself.
  Engine::Settings::Override("desktop.loginSucceeds", "false");

  Ref<JavaClass> openApi = JavaClass::Find("com.tarn.sdk.TarnSdkOpenApi");
  // The earlier arranged login answered its callback but left no current user behind.
  EXPECT_TRUE(openApi->CallStatic("currentUser", {}, JavaType::Object).IsNull()) << "nobody is logged in";

  Ref<JavaClass> logger = JavaClass::Find("com.tarn.sdk.FbEventsLogger");
  logger->CallStatic("logAchieveLevelEvent", {JavaValue::String("3")});
  EXPECT_EQ(Missing([&] { logger->CallStatic("share", {}); }), "java.lang.NoSuchMethodError");
  EXPECT_EQ(JavaClass::Find("com.tarn.push.PushProxy")->CallStatic("GetToken", {}, JavaType::String).AsString(), "");
}

TEST_F(DesktopJavaSide, TheActivityAndToolsAnswerFromTheDesktop) {
  // The screen size is set first because the activity's answers below are taken from it: 900 for
  // the height, 1600 for the width.
  Engine::Input::SetScreen(1600, 900, 0);
  Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity();
  EXPECT_EQ(activity->Call("getScreenHeight", {}, JavaType::Int).AsInt(), 900);
  EXPECT_EQ(activity->Call("getDisplayWidth", {}, JavaType::Int).AsInt(), 1600);
  EXPECT_EQ(activity->Call("GetKeyboardHeight", {}, JavaType::Int).AsInt(), 0);
  EXPECT_EQ(activity->Call("getTimezoneStr", {}, JavaType::String).AsString(), Engine::Device::TimeZone());
  // The language depends on the machine running the test, so only its presence is checked.
  EXPECT_FALSE(activity->Call("getLocalLanguage", {}, JavaType::String).AsString().empty());
  EXPECT_TRUE(
      activity->Call("checkDevicePermission", {JavaValue::String("android.permission.CAMERA")}, JavaType::Boolean)
          .AsBoolean());
  // There is no expectation here: if the game's definitions had displaced the method, the call
  // would raise an exception and fail the test.
  activity->Call("getWindow", {}, JavaType::Object);  // the engine's own methods stay

  Ref<Engine::JavaObject> tools = JavaClass::Find("com.tarn.androidtools.AndroidUtils")->New();
  // The text is written and read back through the same tools object, which shows that both methods
  // share one clipboard.
  tools->Call("copyTextToClipboard", {JavaValue::Object(activity), JavaValue::String("invite-42")});
  EXPECT_EQ(tools->Call("getTextFromClipboard", {}, JavaType::String).AsString(), "invite-42");
  // Only the type is checked: the constant must exist and be an Int, whatever its value.
  EXPECT_EQ(
      JavaClass::Find("com.tarn.sdk.callback.TarnCallBackCode")->GetStatic("Tarn_LOGIN_CANCEL", JavaType::Int).Type(),
      JavaType::Int);
}

TEST_F(DesktopJavaSide, ThePropertyStoreAnswersWithoutStartingAProcess) {
  auto read = [](const std::string& name) {
    Ref<Engine::JavaObject> runtime =
        JavaClass::Find("java.lang.Runtime")->CallStatic("getRuntime", {}, JavaType::Object).AsObject();
    Ref<Engine::JavaObject> process =
        runtime->Call("exec", {JavaValue::String("getprop " + name)}, JavaType::Object).AsObject();
    JavaValue stream = process->Call("getInputStream", {}, JavaType::Object);
    Ref<Engine::JavaObject> reader =
        JavaClass::Find("java.io.BufferedReader")
            ->New(
                {JavaValue::Object(JavaClass::Find("java.io.InputStreamReader")->New({stream})), JavaValue::Int(1024)});
    // The line is taken before the reader is closed, since a closed reader can no longer be read.
    std::string line = reader->Call("readLine", {}, JavaType::String).AsString();
    reader->Call("close");
    return line;
  };
  EXPECT_EQ(read("ro.build.version.release"), "11");
  // A property without a value reads as an empty line and raises nothing.
  EXPECT_EQ(read("ro.miui.ui.version.name"), "") << "a plain Android has no vendor's flavour";
  Ref<Engine::JavaObject> runtime =
      JavaClass::Find("java.lang.Runtime")->CallStatic("getRuntime", {}, JavaType::Object).AsObject();
  // This command is no getprop request, and it is refused with the exception Java's exec raises
  // when a program cannot be started.
  EXPECT_EQ(Missing([&] { runtime->Call("exec", {JavaValue::String("rm -rf /")}, JavaType::Object); }),
            "java.io.IOException");
}

}  // namespace
}  // namespace Orrin::App
