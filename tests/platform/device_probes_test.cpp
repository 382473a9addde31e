#include "platform/device_probes.h"

#include "engine/input/input.h"
#include "engine/java/desktop_java.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

using Engine::JavaArguments;
using Engine::JavaValue;

constexpr const char* kActivity = "org.orrin.engine.Activity";
constexpr const char* kHuawei = "com.huawei.android.util.HwNotchSizeUtil";

class DeviceProbesTest : public PlatformTest {
 protected:
  /// A Huawei phone with a notch whose activity measures `display` and `screen` heights.
  void NotchedPhone(int32_t display, int32_t screen) {
    java->Answer(kHuawei, "hasNotchInScreen", JavaValue::Boolean(true));
    java->Answer(kActivity, "getDisplayHeight", JavaValue::Int(display));
    java->Answer(kActivity, "getScreenHeight", JavaValue::Int(screen));
    java->Answer(kActivity, "getWindow", JavaValue::Object(java->MakeObject("android.view.Window")));
  }
};

TEST_F(DeviceProbesTest, ANotchInsetsLandscapeByTheOffset) {
  Engine::Input::SetScreen(1920, 1080, 96);
  NotchedPhone(1080, 1080);
  Engine::Rect area = Utility::NotchHelper::GetSafeArea();
  EXPECT_TRUE(Utility::NotchHelper::isNotch);
  EXPECT_EQ((std::vector<float>{area.x, area.y, area.width, area.height}), (std::vector<float>{80, 0, 1840, 1080}));
  Engine::Input::SetScreen(1080, 1920, 96);
  area = Utility::NotchHelper::GetSafeArea();
  EXPECT_EQ((std::vector<float>{area.x, area.width}), (std::vector<float>{0, 1080}))
      << "portrait keeps the engine's safe area";
}

TEST_F(DeviceProbesTest, AHiddenNotchCountsAsNone) {
  Engine::Input::SetScreen(1920, 1080, 96);
  NotchedPhone(1000, 1080);
  Engine::Rect area = Utility::NotchHelper::GetSafeArea();
  EXPECT_FALSE(Utility::NotchHelper::isNotch);
  EXPECT_EQ(area.x, 0);
  bool fullScreen = false;
  for (const std::string& call : java->Calls()) fullScreen |= call.find("setFlags(1024, 1024)") != std::string::npos;
  EXPECT_TRUE(fullScreen) << "the full-screen flag is set all the same";
  EXPECT_EQ(Utility::NotchHelper::getSystemVersion(), 0) << "no Android API level here";
  EXPECT_FALSE(Utility::NotchHelper::isAndroidP());
}

TEST_F(DeviceProbesTest, RomProbesTheProperties) {
  std::string asked;
  java->Answer("java.lang.Runtime", "getRuntime", JavaValue::Object(java->MakeObject("java.lang.Runtime")));
  java->Answer("java.lang.Runtime", "exec", [&](const JavaArguments& arguments) {
    asked = arguments[0].AsString();
    return JavaValue::Object(java->MakeObject("java.lang.Process"));
  });
  java->Answer("java.lang.Process", "getInputStream", JavaValue::Object(java->MakeObject("java.io.InputStream")));
  java->Answer("java.io.BufferedReader", "readLine", [&](const JavaArguments&) {
    return asked == "getprop ro.build.version.emui" ? JavaValue::String("EmotionUI_9") : JavaValue::String("");
  });
  EXPECT_TRUE(Utility::Rom::isEmui());
  EXPECT_FALSE(Utility::Rom::isMiui());
  EXPECT_EQ(Utility::Rom::getName(), "EMUI");
  EXPECT_EQ(Utility::Rom::getVersion(), "EmotionUI_9");
  int closes = 0;
  for (const std::string& call : java->Calls()) closes += call.find(".close()") != std::string::npos;
  EXPECT_EQ(closes, 2) << "each reader is closed";
}

TEST_F(DeviceProbesTest, KeyboardHeight) {
  Engine::Input::SetScreen(1080, 2000, 96);
  Utility::KeyboardInfo info;
  EXPECT_EQ(Utility::VirtualKeyboard::GetHeight(info, false, "mDialog", 2), 0);
  EXPECT_EQ(info.error, Utility::KeyboardError::NoEngineView);

  Ref<Engine::JavaObject> player = java->MakeObject("org.orrin.engine.Player");
  java->AnswerField(kActivity, "player", JavaValue::Object(player));
  java->Answer("org.orrin.engine.Player", "getView", JavaValue::Object(java->MakeObject("android.view.View")));
  java->Answer("android.graphics.Rect", "height", JavaValue::Int(700));
  EXPECT_EQ(Utility::VirtualKeyboard::GetHeight(info, false, "mDialog", 2), 300);
  EXPECT_EQ(info.screenHeight, 1000);
  EXPECT_EQ(info.decorHeight, 0);
  EXPECT_EQ(info.error, Utility::KeyboardError::OK);
  EXPECT_EQ(Utility::VirtualKeyboard::GetHeight(info, true, "mDialog", 2), 300);
  EXPECT_EQ(info.error, Utility::KeyboardError::NoDecor);
}

// The desktop's Java side measures its rectangles as a device does, through height(): no keyboard covers it.
TEST_F(DeviceProbesTest, KeyboardHeightOnTheDesktop) {
  Engine::Java::SetBackend(std::make_shared<Engine::DesktopJava>());
  Engine::Input::SetScreen(1080, 2000, 96);
  Utility::KeyboardInfo info;
  EXPECT_EQ(Utility::VirtualKeyboard::GetHeight(info, false, "mDialog", 1), 0);
  EXPECT_EQ(info.visibleDisplayHeight, 2000);
  EXPECT_EQ(info.error, Utility::KeyboardError::OK);
}

}  // namespace
}  // namespace Orrin::Platform::Testing
