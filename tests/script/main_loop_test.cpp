#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/files.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "script/host_links.h"
#include "script/lua_manager.h"
#include "script/main_loop.h"
#include "script/script_fixture.h"
#include "script/setting_keys.h"

namespace Orrin::Script {
namespace {

using Testing::HexOf;
using Testing::Shell;

constexpr const char* kBundleKey = "sample-key-0123456";

constexpr const char* kInit = R"(
  updates, backs, fixed, late = {}, {}, 0, 0
  function Update(delta) updates[#updates + 1] = delta end
  function ClickBackBtn(double) backs[#backs + 1] = double end
  function FixedUpdate(step) fixed = fixed + 1 end
  function LateUpdate() late = late + 1 end
)";

class MainLoopTest : public Testing::ScriptTest {
 protected:
  MainLoopTest() { Engine::Settings::Override(SettingKeys::kBundleKey, kBundleKey); }

  /// The script bundle, enciphered by the system's openssl tool as the content pipeline does.
  Bytes EncipheredBundle(const std::string& init) {
    std::vector<Engine::BundleEntry> entries = {
        {"init", Engine::AssetKind::Text, "", std::vector<uint8_t>(init.begin(), init.end())}};
    WriteAllBytes(Path("plain"), Engine::WriteBundle("luascript", entries));
    // The key and the vector are texts, used as their ASCII bytes.
    const std::string key = "36b1d746475cc7d37d6ccdf685e06f34";
    const std::string iv = "f8bd445e05707c8a";
    Shell("openssl enc -aes-256-cbc -K " + HexOf(key) + " -iv " + HexOf(iv) + " -in " + Path("plain") + " -out " +
          Path("enciphered"));
    return ReadAllBytes(Path("enciphered"));
  }

  void Boot() {
    node = New<Engine::SceneObject>("host");
    node->AddComponent<MainLoop>();
    node->AddComponent<LuaEnvironment>();
    node->AddComponent<LuaManager>();
  }

  void PressBackAt(float seconds) {
    while (Engine::Time::Real() + Testing::kFrameStep < seconds) Frames(1);
    Engine::Input::FeedKey(Engine::Key::Escape, true);
    Engine::Input::FeedKey(Engine::Key::Escape, false);
    Frames(1);
  }

  Ref<Engine::SceneObject> node;
};

TEST_F(MainLoopTest, BootsFromTheEncipheredBundleAndDrivesTheScripts) {
  Boot();
  ASSERT_EQ(MainLoop::GetAssetBundleEncryptKey(), "36b1d746475cc7d37d6ccdf685e06f34");
  const Bytes enciphered = EncipheredBundle(kInit);
  ASSERT_GT(enciphered.Size(), 0u);
  const Bytes plain = Links::InstalledDecryptor()(enciphered, "luascript");
  ASSERT_EQ(plain, ReadAllBytes(Path("plain")));
  ASSERT_TRUE(Engine::Bundle::LoadFromMemory(plain));

  Frames(3);
  Ref<LuaManager> manager = LuaManager::GetInstance();
  ASSERT_TRUE(manager->UpdateFunc);
  // The bundle is released and its one chunk handed out.
  EXPECT_FALSE(Engine::Bundle::FindLoaded("luascript"));
  EXPECT_EQ(manager->m_ScriptTextBytes.Count(), 0);

  Lua().Run("Update = function() error('reassigned') end");
  Engine::Time::SetTimeScale(0.5f);
  Frames(1);
  EXPECT_DOUBLE_EQ(Eval<double>("updates[#updates]"), 0.125);
  EXPECT_GT(Eval<int64_t>("late"), 0);

  Engine::Time::SetTimeScale(1.0f);
  for (float at : {10.0f, 10.25f, 10.75f}) PressBackAt(at);
  EXPECT_EQ(Eval<std::string>("tostring(backs[1]) .. tostring(backs[2]) .. tostring(backs[3])"), "falsetruefalse");
}

TEST_F(MainLoopTest, TheDecryptorOutlivesItsComponentAndRefusesAWrongName) {
  Boot();
  const Bytes enciphered = EncipheredBundle(kInit);
  Links::Decryptor decryptor = Links::InstalledDecryptor();
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(decryptor(enciphered, "luascript"), ReadAllBytes(Path("plain")));
  // Another name gives another vector: the first block comes out wrong (or the padding fails).
  try {
    EXPECT_NE(decryptor(enciphered, "configs"), ReadAllBytes(Path("plain")));
  } catch (const std::exception&) {
  }
}

TEST_F(MainLoopTest, AnErrorInInitStopsStartUpAndTheFrameFunctionsStayUncalled) {
  Boot();
  ASSERT_TRUE(Engine::Bundle::LoadFromMemory(
      Links::InstalledDecryptor()(EncipheredBundle(std::string(kInit) + "\nerror('broken')"), "luascript")));
  Frames(4);
  EXPECT_FALSE(LuaManager::GetInstance()->UpdateFunc);
  EXPECT_EQ(Eval<int64_t>("#updates"), 0);
}

TEST_F(MainLoopTest, PauseListenersAndTheSecondEnvironment) {
  Boot();
  std::vector<bool> heard;
  MainLoop::ApplicationPauseHandler listener = [&](bool paused) { heard.push_back(paused); };
  MainLoop::RegisterApplicationPauseHandler(listener);
  MainLoop::RegisterApplicationPauseHandler(listener);
  Engine::Runtime::NotifyPause(true);
  MainLoop::UnRegisterApplicationPauseHandler(listener);
  Engine::Runtime::NotifyPause(false);
  EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));

  Bridge::LuaMachine* machine = LuaEnvironment::LuaEnv();
  Ref<LuaEnvironment> first = LuaEnvironment::GetInstance();
  Ref<LuaEnvironment> second = New<Engine::SceneObject>("other")->AddComponent<LuaEnvironment>();
  Frames(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(LuaEnvironment::GetInstance(), first);
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(LuaEnvironment::LuaEnv(), machine);
}

TEST(LuaEnvironmentTest, DestroyedBeforeAnyUseNoMachineIsEverMade) {
  Ref<Engine::SceneObject> node = New<Engine::SceneObject>("host");
  node->AddComponent<LuaEnvironment>();
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(LuaEnvironment::LuaEnv(), nullptr);
}

}  // namespace
}  // namespace Orrin::Script
