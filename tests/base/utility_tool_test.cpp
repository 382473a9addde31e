/*
 * Checks the base helpers on small inputs: string differences, scene paths, memory figures, field
 * filling, polygons, tap codes, language hooks and bundle folders. Several helpers rest on static
 * state, such as the memory file's path, the clock, the language hook and the editor flag, so the
 * tests set what they need before they call. The tap tests drive whole engine frames, feeding
 * input before a frame and polling after it.
 */
#include "base/utility_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/base_loader.h"
#include "base/fixture/embbed_panel.h"
#include "base/scratch.h"
#include "base/switches.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/input/input.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Base {
namespace {

using ::Common::MathUtil;
using ::Common::Vector2Extension;
using Engine::Vector2;

TEST(UtilityTool, DiffStrCutsTheCommonEnds) {
  // Holds the two inputs, the returned index of the first difference (-1 for equal strings) and
  // the two differing middles. When one string runs out inside the common beginning, as ab does in
  // abc, the result is 0 with both strings whole.
  struct Case {
    const char *v1, *v2;
    int32_t start;
    const char *o1, *o2;
  };
  for (const Case& c : {
           // For cdn1.x and cdn11.x the common beginning cdn1 takes 4 characters and the common
           // end 1.x would take 3, more than the 6 of the shorter string. The end is therefore
           // held to .x, which leaves an empty middle and 1.
           Case{"same", "same", -1, "", ""}, Case{"xbc", "ybc", 0, "x", "y"}, Case{"ab", "abc", 0, "ab", "abc"},
           Case{"a1-mirror/res", "a2-mirror/res", 1, "1", "2"}, Case{"abcX", "abcY", 3, "X", "Y"},
           Case{"cdn1.x", "cdn11.x", 4, "", "1"},  // the common end would overlap the beginning
           Case{"bc", "abc", 0, "bc", "abc"},      // one is the other's end: each cut runs to its end
       }) {
    // Starts from a mark, so that an empty result proves the output was written.
    std::string o1 = "?", o2 = "?";
    EXPECT_EQ(UtilityTool::GetDiffStr(c.v1, c.v2, o1, o2), c.start) << c.v1 << " " << c.v2;
    EXPECT_EQ(o1, c.o1) << c.v1 << " " << c.v2;
    EXPECT_EQ(o2, c.o2) << c.v1 << " " << c.v2;
  }
  List<std::string> out;
  UtilityTool::GetDiffStrs(List<std::string>{"http://a1.cdn/r", "http://a22.cdn/r", "http://a3.cdn/r"}, out);
  EXPECT_EQ(out.ToVector(), (std::vector<std::string>{"1", "22", "3"}));
  UtilityTool::GetDiffStrs(List<std::string>{"same", "same"}, out);
  EXPECT_EQ(out.ToVector(), (std::vector<std::string>{"same", "same"}));
  EXPECT_THROW(UtilityTool::GetDiffStrs(List<std::string>{}, out), ArgumentError);
  EXPECT_LT(UtilityTool::GetTickCount(), 1000);
}

TEST(UtilityTool, PathsOfSceneNodes) {
  const auto canvas = New<Engine::SceneObject>("Canvas");
  const auto panel = New<Engine::SceneObject>("Panel");
  const auto button = New<Engine::SceneObject>("Button");
  panel->SetParent(canvas);
  button->SetParent(panel);
  EXPECT_EQ(UtilityTool::CopyPathTo(button, nullptr), "Canvas/Panel/Button");
  EXPECT_EQ(UtilityTool::CopyPathTo(button, panel), "Panel/Button");
  EXPECT_EQ(UtilityTool::CopyPathTo(button, button), "Button");
  EXPECT_EQ(UtilityTool::CopyPathTo(panel, button), "Canvas/Panel");  // not an ancestor: from the top
  EXPECT_EQ(EmbbedUI::EscapePath("Title"), "Title");
  // Underscores become slashes and the last part is dropped; a name without an underscore, as
  // above, stays whole.
  EXPECT_EQ(EmbbedUI::EscapePath("Panel_Ok_Button"), "Panel/Ok");
  EXPECT_EQ(EmbbedUI::EscapePath("Close_Button"), "Close");
  EXPECT_EQ(EmbbedUI::EscapePath("Icon_"), "Icon");
}

TEST(UtilityTool, MemorySummary) {
  const Testing::ScratchFolder scratch{"meminfo"};
  const auto file = scratch.Path() / "meminfo";
  WriteAllText(file.string(), "MemTotal: 4000000 kB\nMemAvailable: 2048000 kB\nActive: 10 kB\nInactive(file): 99 kB\n");
  meminfo::path = file.string();
  // A leftover value that must survive: the text has an Inactive(file) line but no plain Inactive
  // one, so the field keeps 5.
  meminfo::minf.inactive = 5;
  ASSERT_TRUE(meminfo::getMemInfo(false));
  EXPECT_EQ(meminfo::minf.memavailable, 2048000);
  EXPECT_EQ(meminfo::minf.active, 10);
  EXPECT_EQ(meminfo::minf.inactive, 5);
  // 2048000 kB / 1024 = 2000, so the result is in MB.
  EXPECT_EQ(meminfo::getAvailableMem(), 2000);
  EXPECT_TRUE(meminfo::getMemInfo(true));
  EXPECT_EQ(meminfo::mVal("abc 12 34"), 12);
  std::filesystem::remove(file);
  EXPECT_FALSE(meminfo::getMemInfoAndroid());
}

TEST(EmbbedUI, FillsMarkedFieldsFromTheObjectsBelow) {
  const auto root = New<Engine::SceneObject>("Root");
  const auto add = [](const Ref<Engine::SceneObject>& parent, const char* name) {
    auto child = New<Engine::SceneObject>(name);
    child->SetParent(parent);
    return child;
  };
  const auto title = add(root, "Title");
  const auto ok = add(add(root, "Panel"), "Ok");
  ok->SetActive(false);                                            // inactive objects are found too
  const auto icon = add(add(add(root, "Group"), "Deep"), "Icon");  // found from a descendant, not the root
  const auto panel = root->AddComponent<BaseFixture::EmbbedPanel>();
  std::vector<std::string> warnings;
  const LogListener listener([&](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(message);
  });
  // The listener writes into the local warnings by reference, so it has to be removed before the
  // test ends.
  AddLogListener(listener);
  EmbbedUI::MakeEmbbedUI(Any(Ref<Object>(panel)), root);
  RemoveLogListener(listener);
  EXPECT_EQ(panel->Title, title);
  EXPECT_EQ(panel->Panel_Ok_Button, ok->GetTransform());  // a component field gets the component
  EXPECT_EQ(panel->icon, icon);
  EXPECT_FALSE(panel->Missing);
  EXPECT_FALSE(panel->unmarked);
  // Comparing the whole list also proves that the unmarked field raised no warning.
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{"object not found,from:Root typeName:SceneObject, goName:Missing,fielinfo:Missing"}));
}

TEST(MathUtil, ConvexOrientationAndContainment) {
  const List<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  List<Vector2> reversed = square;
  reversed = List<Vector2>{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  EXPECT_TRUE(MathUtil::IsConvexCCW(square));
  EXPECT_FALSE(MathUtil::IsConvexCCW(reversed));
  EXPECT_FALSE(MathUtil::IsConvexCCW(List<Vector2>{{0, 0}, {1, 0}}));
  // Containment works for either winding, though IsConvexCCW accepts only the first.
  for (const auto& polygon : {square, reversed}) {
    EXPECT_TRUE(MathUtil::IsInConvex({0.5f, 0.5f}, polygon));
    EXPECT_FALSE(MathUtil::IsInConvex({2.0f, 0.5f}, polygon));
    EXPECT_FALSE(MathUtil::IsInConvex({0.0f, 5.0f}, polygon));  // beyond the far edge of the last wedge
    // On the line of the bottom edge but past its corner at (1, 0), so lying on an edge's line is
    // not enough to be inside.
    EXPECT_FALSE(MathUtil::IsInConvex({5.0f, 0.0f}, polygon));
  }
  EXPECT_THROW(MathUtil::IsInConvex({0, 0}, List<Vector2>{{0, 0}, {1, 0}}), ArgumentError);
  EXPECT_EQ(Vector2Extension::Cross({1, 0}, {0, 1}), 1.0f);
}

TEST(AnimEventComponent, RaisesTheTextEvent) {
  const auto node = New<Engine::SceneObject>("actor");
  const auto events = node->AddComponent<Common::AnimEvent>();
  std::vector<std::string> heard;
  // With no handler added the event is dropped, not kept for later: heard ends up with hit alone.
  events->SenAnimEvent("nobody");
  events->animEvent.Add([&](std::string msg) { heard.push_back(msg); });
  events->SenAnimEvent("hit");
  EXPECT_EQ(heard, (std::vector<std::string>{"hit"}));
}

class DebugSecretTest : public testing::Test {
 protected:
  DebugSecretTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Engine::Input::SetScreen(300, 100, 0);
  }
  /// A frame in which a touch at `x` went down, then a poll.
  bool Tap(DebugSecret& secret, float x) {
    Engine::Input::FeedTouch(finger, {x, 50}, Engine::TouchPhase::Began);
    Engine::Runtime::RunFrame();
    // Polled between the two frames, while the press is new. The release frame after it lets the
    // next tap count as another press.
    const bool matched = secret.Check();
    Engine::Input::FeedTouch(finger++, {x, 50}, Engine::TouchPhase::Ended);
    Engine::Runtime::RunFrame();
    return matched;
  }
  int32_t finger = 1;
};

TEST_F(DebugSecretTest, TheTapCodeUnlocksWithinTheWindow) {
  // On a screen 300 wide each third is 100 wide: x 10 gives step 1, 250 is third 3 where 2 is due,
  // 100 gives step 2 and 299 step 3.
  DebugSecret secret(List<int32_t>{1, 2, 3});
  EXPECT_FALSE(secret.Check());  // no press
  Tap(secret, 10);
  Tap(secret, 250);  // wrong third: neither counts nor resets
  EXPECT_EQ(secret.rate, 1);
  Tap(secret, 100);  // x = width / 3 is the middle third
  Tap(secret, 299);
  EXPECT_FALSE(secret.IsChecked());
  EXPECT_TRUE(secret.Check());  // the poll after the last step
  secret.Reset();
  EXPECT_FALSE(secret.IsChecked());

  DebugSecret slow(List<int32_t>{1, 1});
  Tap(slow, 10);
  // The cast holds because the fixture installed a SteppedClock. Moving it by 1.2 outlasts the
  // window without any real waiting.
  static_cast<Engine::SteppedClock&>(Engine::Time::GetClock()).Advance(1.2);
  Tap(slow, 10);  // too late: progress goes and the press does not count
  EXPECT_EQ(slow.rate, 0);
  Tap(slow, 10);
  EXPECT_EQ(slow.rate, 1);

  // An empty code has no step to wait for, so the first poll matches without a press.
  EXPECT_TRUE(DebugSecret(List<int32_t>{}).Check());
}

TEST(LanguageHooks, NullWithoutAHookEvenWithADefault) {
  // The hook is static, so these checks have to come before it is assigned below; it stays set
  // after the test.
  EXPECT_EQ(Common::GameSchemeProxy::Lang::Get(1, "en", "default"), std::nullopt);
  EXPECT_EQ(Common::GameSchemeProxy::Lang::GetUseLang(), std::nullopt);
  Common::GameSchemeProxy::OnGetLang = [](int32_t id, std::optional<std::string> lang,
                                          std::optional<std::string>) -> std::optional<std::string> {
    return *lang + std::to_string(id);
  };
  EXPECT_EQ(Common::GameSchemeProxy::Lang::Get(7, "en", std::nullopt), "en7");
  Common::GameSchemeProxy::LangUtil::TranslateSceneObject(nullptr);  // no hook: nothing happens
  EXPECT_FALSE(Config::EnableDimEffect);
}

TEST(BaseLoader, BundleFoldersPerPlatform) {
  Engine::Application::SetFolders("/pkg", "/data");
  EXPECT_EQ(BaseLoader::GetPlatformFolderForAssetBundles(), "Android");
  EXPECT_EQ(BaseLoader::GetPlatformFolderForAssetBundles(Engine::RuntimePlatform::IPhone), "iOS");
  // Linux gets no folder name of its own and shares Android's.
  EXPECT_EQ(BaseLoader::GetPlatformFolderForAssetBundles(Engine::RuntimePlatform::Linux), "Android");
  EXPECT_EQ(BaseLoader::GetBasePersistentUrl(), "file:///data/AssetBundles/Android/");
  EXPECT_EQ(BaseLoader::GetStreamingAssetsPath(), "/pkg/streaming/AssetBundles/Android/");
  Engine::Runtime::SetEditor(true);
  EXPECT_EQ(BaseLoader::GetPlatformFolderForAssetBundles(), "Android");
  EXPECT_EQ(BaseLoader::GetPersistentRelativeUrl(), "file://" + std::filesystem::current_path().string());
  // The editor flag is global, so it is put back for later tests; a failed EXPECT does not leave
  // the test, so this line is still reached.
  Engine::Runtime::SetEditor(false);
}

}  // namespace
}  // namespace Orrin::Base
