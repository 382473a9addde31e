#include "platform/device_probes.h"

#include "engine/input/input.h"
#include "engine/java/desktop_java.h"
#include "engine/scene/scene_object.h"
#include "platform/fps_utility.h"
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

// A window closes on the first frame strictly after its half second, and reports twice its frame count whatever
// its real length; `Clean` restarts the statistics but not the running window.
TEST_F(DeviceProbesTest, FrameRateWindows) {
  auto owned = std::make_unique<Engine::SteppedClock>(kFrameStep);
  Engine::SteppedClock* clock = owned.get();
  Engine::Time::SetClock(std::move(owned));
  auto meter = New<Utility::FPSUtility>();
  meter->Start();
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) meter->Update();
  };
  frames(30);
  clock->Advance(0.5);
  frames(1);
  EXPECT_EQ(meter->GetFpsCount(), 0u) << "a window at exactly its end is still open";
  clock->Advance(0.1);
  frames(1);
  EXPECT_EQ(meter->currentFps, 64u);
  clock->Advance(0.2);
  frames(19);
  clock->Advance(0.4);
  frames(1);
  EXPECT_EQ(meter->currentFps, 40u);
  EXPECT_EQ(meter->GetMinFps(), 40u);
  EXPECT_EQ(meter->GetMaxFps(), 64u);
  EXPECT_EQ(meter->GetFpsCount(), 2u);
  EXPECT_EQ(meter->GetTotalFps(), 104u);

  frames(4);
  meter->Clean();
  EXPECT_EQ(meter->GetFpsCount(), 0u);
  EXPECT_EQ(meter->GetMinFps(), 0u);
  EXPECT_EQ(meter->GetMaxFps(), 0u);
  EXPECT_EQ(meter->GetTotalFps(), 0u);
  EXPECT_EQ(meter->currentFps, 40u) << "Clean leaves the last rate";
  clock->Advance(0.6);
  frames(1);
  EXPECT_EQ(meter->currentFps, 10u) << "the frames before Clean still count in their window";
  EXPECT_EQ(meter->GetMinFps(), 10u);
  EXPECT_EQ(meter->GetMaxFps(), 10u);
  EXPECT_EQ(meter->GetFpsCount(), 1u);
}

// The component starts its meter with itself and counts every frame the engine runs.
TEST_F(DeviceProbesTest, FrameRateCounterComponent) {
  auto object = New<Engine::SceneObject>("fps");
  Ref<Utility::FPSCounter> counter = object->AddComponent<Utility::FPSCounter>();
  int frames = 0;
  while (counter->GetFpsCount() == 0 && frames < 100) {
    Engine::Runtime::RunFrame();
    ++frames;
  }
  // Frames of 1/30 s: the window that opened in the first frame closes in the 17th or 18th.
  EXPECT_GE(frames, 16);
  EXPECT_LE(frames, 18);
  EXPECT_EQ(counter->GetcurrentFps(), static_cast<uint32_t>(2 * frames));
  EXPECT_EQ(counter->GetMinFps(), counter->GetcurrentFps());
  EXPECT_EQ(counter->GetTotalFps(), counter->GetcurrentFps());
  counter->Clean();
  EXPECT_EQ(counter->GetFpsCount(), 0u);
  EXPECT_EQ(counter->GetcurrentFps(), static_cast<uint32_t>(2 * frames));
}

}  // namespace
}  // namespace Orrin::Platform::Testing
