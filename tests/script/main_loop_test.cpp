/*
 * Tests the main loop from the enciphered script bundle to the functions called in each frame.
 * Packed tests write an init chunk, boot, and read back the tables in which its functions record
 * their arguments. The remaining tests create the components by hand to check pause handlers and
 * what survives when a component is destroyed. The system's openssl tool serves as an independent
 * check on the decryptor.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/files.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "script/host_links.h"
#include "script/script_fixture.h"
#include "script/setting_keys.h"

namespace Orrin::Script {
namespace {

using Testing::HexOf;
using Testing::Shell;

constexpr const char* kInit = R"(
  updates, backs, late = {}, {}, 0
  function Update(delta) updates[#updates + 1] = delta end
  function ClickBackBtn(double) backs[#backs + 1] = double end
  function LateUpdate() late = late + 1 end
)";

class MainLoopTest : public Testing::PackedTest {
 protected:
  // Steps until the next frame would reach the given time, then feeds key down and key up
  // together, so the whole press falls into that one frame. A time between two frames is rounded
  // up to the later one.
  void PressBackAt(float seconds) {
    while (Engine::Time::Real() + Testing::kFrameStep < seconds) Frames(1);
    Engine::Input::FeedKey(Engine::Key::Escape, true);
    Engine::Input::FeedKey(Engine::Key::Escape, false);
    Frames(1);
  }
  /// The served (enciphered, not inverted) script bundle of the mirror.
  std::string ServedScripts() {
    // An empty result means that no bundle was found, and the caller must test for it before
    // reading.
    const std::vector<std::string> served =
        ListFiles(Path("out/mirror/res/Android"), "luascript.zip", SearchDepth::AllFolders);
    return served.empty() ? std::string() : served.front();
  }
};

TEST_F(MainLoopTest, TheDecryptorUndoesTheStandardCipherAndTheScriptsBootFromTheBundle) {
  Pack({{"init", kInit}});
  Boot();
  ASSERT_EQ(MainLoop::GetAssetBundleEncryptKey(), "36bbdc01680617fdcaa62ca54a7657cf");
  // What the decryptor makes of the served bundle, enciphered again by the system's openssl tool, is that bundle:
  // the key and vector are the ASCII of the two digest texts.
  const std::string served = ServedScripts();
  ASSERT_FALSE(served.empty());
  // The name luascript matters, because the initialisation vector depends on it.
  WriteAllBytes(Path("plain"), Links::InstalledDecryptor()(ReadAllBytes(served), "luascript"));
  // Given a key and a vector, openssl writes no salt header and adds its default padding. The two
  // files therefore match only if the decryptor strips exactly that padding.
  Shell("openssl enc -aes-256-cbc -K " + HexOf("36bbdc01680617fdcaa62ca54a7657cf") + " -iv " +
        HexOf("f8bd445e05707c8a") + " -in " + Path("plain") + " -out " + Path("again"));
  EXPECT_EQ(ReadAllBytes(Path("again")), ReadAllBytes(served));

  ASSERT_TRUE(Started());
  EXPECT_EQ(manager->m_ScriptTextBytes.Count(), 0);  // the one chunk was handed out

  // The loop holds on to the function it fetched at start-up, so replacing the global afterwards
  // has no effect.
  Lua().Run("Update = function() error('reassigned') end");
  Engine::Time::SetTimeScale(0.5f);
  Frames(1);
  // A frame of 0.25 s at half speed gives 0.125, so Update receives scaled time.
  EXPECT_DOUBLE_EQ(Eval<double>("updates[#updates]"), 0.125);
  EXPECT_GT(Eval<int64_t>("late"), 0);

  // Start-up took as many frames as the machine needed, so the presses are timed from now.
  Engine::Time::SetTimeScale(1.0f);
  const float from = Engine::Time::Real() + 1.0f;
  // The second press comes 0.25 s after the first and counts as double; the third comes 0.5 s
  // after the second and does not.
  for (float after : {0.0f, 0.25f, 0.75f}) PressBackAt(from + after);
  EXPECT_EQ(Eval<std::string>("tostring(backs[1]) .. tostring(backs[2]) .. tostring(backs[3])"), "falsetruefalse");
}

TEST_F(MainLoopTest, AnErrorInInitStopsStartUpAndTheFrameFunctionsStayUncalled) {
  // The error comes last, so the frame functions already exist as globals when init fails, and
  // still they must not be taken up.
  Pack({{"init", std::string(kInit) + "\nstarted = true\nerror('broken')"}});
  Boot();
  ASSERT_TRUE(Started());
  Frames(3);
  EXPECT_FALSE(manager->UpdateFunc);
  EXPECT_EQ(Eval<int64_t>("#updates"), 0);
}

using MainLoopAloneTest = Testing::ScriptTest;

TEST_F(MainLoopAloneTest, TheDecryptorOutlivesItsComponentAndTheSecondEnvironmentGoes) {
  Engine::Settings::Override(SettingKeys::kBundleKey, "sample-key-0123456");
  Ref<Engine::SceneObject> node = New<Engine::SceneObject>("host");
  node->AddComponent<MainLoop>();
  node->AddComponent<LuaEnvironment>();
  const std::string plain = "plain bundle bytes";
  WriteAllText(Path("plain"), plain);
  Shell("openssl enc -aes-256-cbc -K " + HexOf("36bbdc01680617fdcaa62ca54a7657cf") + " -iv " +
        HexOf("f8bd445e05707c8a") + " -in " + Path("plain") + " -out " + Path("enciphered"));

  std::vector<bool> heard;
  MainLoop::ApplicationPauseHandler listener = [&](bool paused) { heard.push_back(paused); };
  MainLoop::RegisterApplicationPauseHandler(listener);
  // Registering twice counts twice, and one removal takes away one entry, so the first notice is
  // heard twice and the second once.
  MainLoop::RegisterApplicationPauseHandler(listener);
  Engine::Runtime::NotifyPause(true);
  MainLoop::UnRegisterApplicationPauseHandler(listener);
  Engine::Runtime::NotifyPause(false);
  EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));

  Bridge::LuaMachine* machine = LuaEnvironment::LuaEnv();
  Ref<LuaEnvironment> first = LuaEnvironment::GetInstance();
  // The surplus environment is gone within a frame. A Ref to a destroyed engine object tests as
  // false, while the first environment stays the instance.
  Ref<LuaEnvironment> second = New<Engine::SceneObject>("other")->AddComponent<LuaEnvironment>();
  Frames(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(LuaEnvironment::GetInstance(), first);

  // Fetched before the node is destroyed, so that the call below shows it works without a live
  // MainLoop. The Lua machine must outlast the node too.
  Links::Decryptor decryptor = Links::InstalledDecryptor();
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(LuaEnvironment::LuaEnv(), machine);
  EXPECT_EQ(decryptor(ReadAllBytes(Path("enciphered")), "luascript").ToString(), plain);
  // Another name gives another vector: the first block comes out wrong, or the padding fails.
  try {
    EXPECT_NE(decryptor(ReadAllBytes(Path("enciphered")), "configs").ToString(), plain);
  } catch (const std::exception&) {
  }
}

// Nothing asks for LuaEnv() before the destruction, so asking afterwards must give null and not
// make a machine late.
TEST(LuaEnvironmentTest, DestroyedBeforeAnyUseNoMachineIsEverMade) {
  Ref<Engine::SceneObject> node = New<Engine::SceneObject>("host");
  node->AddComponent<LuaEnvironment>();
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(LuaEnvironment::LuaEnv(), nullptr);
}

}  // namespace
}  // namespace Orrin::Script
