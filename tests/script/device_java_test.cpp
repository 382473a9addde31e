// The scripts' queries that reach the Java side, against the desktop Java side with the game's classes defined as
// a device's would answer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/device/application.h"
#include "engine/input/input.h"
#include "engine/java/desktop_java.h"
#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using Engine::DesktopJava;
using Engine::DesktopObject;
using Engine::JavaArguments;
using Engine::JavaValue;

// Each test gets its own desktop Java side. The handlers capture the fixture, so they answer from
// its fields as they stand at the moment of the call and leave what they were asked in clipboard,
// heard and assetManagers for the test to check.
class DeviceJavaTest : public Testing::ScriptTest {
 protected:
  DeviceJavaTest() {
    // Starting from the existing activity class keeps its other answers; the entries set below
    // replace or add only their own signatures.
    DesktopJava::ClassDefinition activity = java->ActivityClass();
    // Handlers are keyed by name and parameter types. This one reads country when called, so a
    // test can change the answer after the set-up.
    activity.methods["getCountryZipCode()"] = [this](DesktopObject&, const JavaArguments&) {
      return JavaValue::String(country);
    };
    activity.methods["getTimezoneStr()"] = [](DesktopObject&, const JavaArguments&) {
      return JavaValue::String("Asia/Singapore");
    };
    activity.methods["getLocalLanguage()"] = [](DesktopObject&, const JavaArguments&) {
      return JavaValue::String("en_SG");
    };
    activity.methods["toastMessage(String)"] = [this](DesktopObject&, const JavaArguments& arguments) {
      heard.push_back("toast " + arguments[0].AsString());
      return JavaValue();
    };
    activity.statics["gotoAppSetting(String)"] = [this](const JavaArguments& arguments) {
      heard.push_back("settings " + arguments[0].AsString());
      return JavaValue();
    };
    // The existing handler is taken out before its entry is overwritten, so the replacement can
    // count the call and still return the usual asset manager.
    auto assets = activity.methods["getAssets()"];
    activity.methods["getAssets()"] = [this, assets](DesktopObject& self, const JavaArguments& arguments) {
      ++assetManagers;
      return assets(self, arguments);
    };
    java->Define(DesktopJava::kActivityClass, std::move(activity));

    DesktopJava::ClassDefinition tools;
    tools.constructor = [](DesktopObject&, const JavaArguments&) {};
    // The text is the second argument; the object before it is ignored.
    tools.methods["copyTextToClipboard(Object, String)"] = [this](DesktopObject&, const JavaArguments& arguments) {
      clipboard = arguments[1].AsString();
      return JavaValue();
    };
    tools.methods["getTextFromClipboard()"] = [this](DesktopObject&, const JavaArguments&) {
      return JavaValue::String(clipboard);
    };
    java->Define("com.tarn.androidtools.AndroidUtils", std::move(tools));

    // The manifest declares a few values; the others read as their defaults.
    DesktopJava::ClassDefinition bundle;
    // Builds a getter that gives value for the key "declared" and otherwise hands back the
    // caller's own default, arguments[1]: getInt("other", 9) gives 9, getInt("declared", 9) gives
    // 42.
    auto declared = [](const char* getter, JavaValue value) {
      return [getter, value](DesktopObject&, const JavaArguments& arguments) {
        return arguments[0].AsString() == "declared" ? value : arguments[1];
      };
    };
    bundle.methods["getInt(String, int)"] = declared("getInt", JavaValue::Int(42));
    // Needs more than 32 bits, so a long cut down to an int on its way to Lua would show.
    bundle.methods["getLong(String, long)"] = declared("getLong", JavaValue::Long(int64_t{1} << 40));
    bundle.methods["getBoolean(String, boolean)"] = declared("getBoolean", JavaValue::Boolean(true));
    bundle.methods["getString(String, String)"] = declared("getString", JavaValue::String("channel-7"));
    bundle.methods["getDouble(String, double)"] = declared("getDouble", JavaValue::Double(0.25));
    java->Define("android.os.Bundle", std::move(bundle));

    DesktopJava::ClassDefinition sdk;
    // Takes static calls by name, whatever their arguments, and records each as text. The
    // separator is left out only while the text still ends in the opening bracket: "login("
    // becomes "login("guest"", then "login("guest", 7".
    sdk.fallbackStatic = [this](const std::string& method, const JavaArguments& arguments) -> std::optional<JavaValue> {
      std::string call = method + "(";
      for (const JavaValue& argument : arguments) call += (call.back() == '(' ? "" : ", ") + argument.ToString();
      heard.push_back(call + ")");
      return JavaValue();
    };
    java->Define("com.tarn.sdk.TarnPlatformSDK", std::move(sdk));
    Engine::Java::SetBackend(java);
  }

  std::shared_ptr<DesktopJava> java = std::make_shared<DesktopJava>();
  std::string country = "US";
  std::string clipboard;
  // Toasts, settings requests and SDK calls share this list, so its order is the order of the
  // calls.
  std::vector<std::string> heard;
  int assetManagers = 0;
};

TEST_F(DeviceJavaTest, RegionsLanguageClipboardToastsAndSettings) {
  Lua().Run("Utility = Host.Orrin.Script.Utility");
  // A code without a region of its own, such as "FR", and an empty one both give 1.
  for (const auto& [code, region] :
       std::vector<std::pair<std::string, int>>{{"US", 2}, {"SG", 3}, {"FR", 1}, {"", 1}}) {
    country = code;
    EXPECT_EQ(Eval<int64_t>("Utility.GetRegion()"), region) << code;
  }
  EXPECT_EQ(Eval<std::string>("Utility.GetTimezoneStr() .. ' ' .. Utility.GetSystemLanguage_Android()"),
            "Asia/Singapore en_SG");
  Lua().Run(R"(
    Utility.CopyTextToClipboard("invite code 7")
    assert(Utility.GetTextFromClipboard() == "invite code 7")
    Utility.Toast("saved")
    Utility.GotoAppSetting("org.example.game")
  )");
  EXPECT_EQ(clipboard, "invite code 7");
  // Comparing the whole list also shows that the clipboard calls reached neither the toast nor the
  // settings handler.
  EXPECT_EQ(heard, (std::vector<std::string>{"toast saved", "settings org.example.game"}));

  // On a Java side without the tools class, the clipboard is quiet rather than an error.
  Engine::Java::SetBackend(std::make_shared<DesktopJava>());
  Lua().Run("Utility.CopyTextToClipboard('lost')");
  EXPECT_EQ(Eval<std::string>("Utility.GetTextFromClipboard()"), "");
}

TEST_F(DeviceJavaTest, KeyboardManifestValuesPackagesAndSdkCalls) {
  Engine::Input::SetScreen(640, 360, 96);
  Lua().SetGlobal("self", Engine::Application::Identifier());
  // The type and size of the default pick the getter: 1 reads an int, while (1 << 40) + 1 does not
  // fit one and reads a long. That default is one more than the declared value, so getting it back
  // unread would fail the check.
  Lua().Run(R"(
    Utility = Host.Orrin.Script.Utility
    assert(Utility.GetKeyboardHeight() == 0)             -- the whole window stays visible on a desktop
    local function get(key, default) return Utility.GetAppProperty(key, default, "metaData", 128) end
    assert(get("declared", 1) == 42 and get("declared", (1 << 40) + 1) == 1 << 40)
    assert(get("declared", false) == true and get("declared", "") == "channel-7" and get("declared", 0.5) == 0.25)
    assert(get("other", 9) == 9 and get("other", "none") == "none")
    assert(Utility.GetAppIntProperty("declared", 3, "metaData", 0) == 42)
    local odd = {}
    assert(rawequal(get("declared", odd), odd))          -- a default of no supported type comes back
    assert(not pcall(Utility.GetAppProperty, "declared", 1, "noSuchField", 0))

    assert(not Utility.checkFacebookExist("com.facebook.katana"))
    assert(Utility.checkFacebookExist(self))   -- the one package a desktop knows is itself

    assert(rawequal(Utility.GetActivity(), Utility.GetActivity()) and Utility.GetPluginInstance() ~= nil)
    Utility.CallSDKFunc_void("login", "guest", 7, 1 << 40, 0.5, true, Utility.GetActivity())
    Utility.CallSDKFunc_void("logout")
  )");
  // The logged text says that this data type cannot be read, which is the case of the table passed
  // as a default.
  EXPECT_NE(Logged(LogType::Error).find("不支持获取此数据类型"), std::string::npos);
  // Stops the test here on a wrong count, since the next lines index both entries.
  ASSERT_EQ(heard.size(), 2u);
  // Each Lua value keeps a fitting Java type: 7 is written as an int, 1 << 40 as a long with L,
  // 0.5 as a double with D, and the activity by its class name.
  EXPECT_EQ(heard[0], "login(\"guest\", 7, 1099511627776L, 0.5D, true, org.orrin.engine.Activity)");
  EXPECT_EQ(heard[1], "logout()");
}

TEST_F(DeviceJavaTest, ThePackageReaderIsSetUpOnceWithTheActivitysAssetManager) {
  Engine::Application::SetFolders(Path("package"), Path("data"));
  Lua().SetGlobal("folder", folder.string());
  Lua().Run(R"(
    local Utility = Host.Orrin.Script.Utility
    for i = 1, 2 do assert(Utility.LoadStreamingAssets(folder .. "/package/streaming/missing") == nil) end
  )");
  // Both loads ran against this fixture's activity, so a reader set up anew for each load would
  // have counted 2.
  EXPECT_EQ(assetManagers, 1);
  // A missing file is an ordinary nil for the script and logs no warning.
  EXPECT_EQ(Logged(LogType::Warning), "");
}

}  // namespace
}  // namespace Orrin::Script
