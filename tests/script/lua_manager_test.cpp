/*
 * Boots the script manager from packed script bundles and checks how it hands chunks to require,
 * how the start-up bar moves while no chunk arrives, and how log lines get a Lua traceback. Each
 * test calls Pack first, then Boot, and then waits with Started or FramesUntil until start-up has
 * got far enough for its checks.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/res_key.h"
#include "core/text.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "script/host_links.h"
#include "script/lua_manager.h"
#include "script/main_loop.h"
#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using Chunks = std::vector<std::pair<std::string, std::string>>;

class LuaManagerTest : public Testing::PackedTest {
 protected:
  // Returns the rectangle, and callers go through Owner() to nest further objects under it. A null
  // parent makes a root object.
  Ref<Engine::RectTransform> Rect(const std::string& name, const Ref<Engine::SceneObject>& parent) {
    Ref<Engine::SceneObject> object = New<Engine::SceneObject>(name);
    if (parent) object->SetParent(parent, false);
    return object->AddComponent<Engine::RectTransform>();
  }
};

TEST_F(LuaManagerTest, ChunksAreHandedOutOnceAndAKeyStoreAddsMore) {
  Pack({{"init", "helper = require 'helper' started = true"},
        {"helper", "return {answer = 42}"},
        {"unused", "return 'from the bundle'"}});
  Boot();
  ASSERT_TRUE(Started());
  ASSERT_EQ(Eval<int64_t>("helper.answer"), 42);
  // Handing a chunk to require takes it out of this table, so of the three packed chunks only
  // unused is left.
  EXPECT_EQ(manager->m_ScriptTextBytes.Keys().Count(), 1);
  // Clearing package.loaded makes require ask for the chunk again, and that fails because its text
  // is gone.
  EXPECT_FALSE(Eval<bool>("(function() package.loaded.helper = nil return pcall(require, 'helper') end)()"));

  Ref<Common::ResKey> store = New<Common::ResKey>();
  for (const char* key : {"unused", "fresh"}) {
    Ref<Common::ResKey::KeyValuePair> pair = New<Common::ResKey::KeyValuePair>();
    pair->key = key;
    pair->value = Bytes::FromString(std::string("return '") + key + " from the store'");
    store->keys.Add(pair);
  }
  // The bundle's unused is still waiting, so the store's version draws an error and yet replaces
  // it; fresh is simply added.
  manager->AddRKLoader(store);
  EXPECT_TRUE(Contains(Logged(LogType::Error), "Error lua already loaded unused\n"));
  EXPECT_EQ(Eval<std::string>("require 'unused'"), "unused from the store");
  EXPECT_EQ(Eval<std::string>("require 'fresh'"), "fresh from the store");
}

TEST_F(LuaManagerTest, TheStartUpBarRunsToItsShareWhileNoChunkArrives) {
  Pack({});  // no script bundle: its load never answers

  // The manager is given no reference to these objects, so their names and nesting must stay as
  // they are for it to find them.
  Ref<Engine::RectTransform> canvas = Rect("StartupCanvas", nullptr);
  canvas->SetSizeDelta({720.0f, 1280.0f});
  Ref<Engine::RectTransform> content = Rect("content", Rect("Tips", canvas->Owner())->Owner());
  Ref<Engine::RectTransform> background = Rect("progressBg", content->Owner());
  // Starts hidden, so that the check below proves the manager shows it.
  background->Owner()->SetActive(false);
  Ref<Engine::RectTransform> fill = Rect("progressFill", background->Owner());
  Ref<Engine::Text> label = Rect("percent", content->Owner())->Owner()->AddComponent<Engine::Text>();
  Boot();
  EXPECT_FLOAT_EQ(manager->GetDecryptorPercent(), -1.0f);
  // The percentage is -1 until decrypting begins, so decryptorStartTime is read only after this
  // wait.
  ASSERT_TRUE(FramesUntil([&] { return manager->GetDecryptorPercent() >= 0.0f; }));
  const float began = manager->decryptorStartTime;

  EXPECT_TRUE(background->Owner()->IsActiveSelf());
  EXPECT_NEAR(background->SizeDelta().x, 720.0f * 0.9777778f, 0.01f);
  while (Engine::Time::Real() < began + 1.0f) Frames(1);
  // After 1 s the bar stands at 5%, and 22.9 is 5% of a full width of 458.
  EXPECT_NEAR(fill->SizeDelta().x, 22.9f, 0.01f);
  EXPECT_FLOAT_EQ(fill->SizeDelta().y, 19.0f);
  EXPECT_EQ(label->GetText(), "5%");
  // Twenty frames of 0.25 s add 5 s, and by then the bar has stopped at its share: 0.2 of 458 is
  // 91.6.
  Frames(20);
  EXPECT_NEAR(fill->SizeDelta().x, 91.6f, 0.01f);
  EXPECT_EQ(label->GetText(), "20%");
  EXPECT_FLOAT_EQ(manager->GetDecryptorPercent(), 0.2f);
  EXPECT_EQ(LuaEnvironment::LuaEnv() ? manager->luaEnv : nullptr, nullptr);  // the scripts never started
}

using LuaManagerThreaded = LuaManagerTest;

// The alias gives this test a suite name of its own, so it can be filtered apart from the others.
TEST_F(LuaManagerThreaded, LogLinesCarryTheCallersTracebackButNotOnAWorkerOutsideTheScripts) {
  Pack({{"init", "function Report() return Host.Orrin.Base.SceneObjectPool.PrintError('report') end started = true"}});
  Boot();
  ASSERT_TRUE(Started());
  Frames(1);
  // Report is called inside a coroutine, so finding its name in the line shows that the traceback
  // follows the running coroutine and not the main one.
  const std::string line = Lua().Run("return coroutine.wrap(function() return Report() end)()")[0].As<std::string>();
  EXPECT_TRUE(StartsWith(line, "report||stack traceback:")) << line;
  EXPECT_TRUE(Contains(line, "Report")) << line;

  // Starts as unset, so that an empty result is known to come from the worker. The join comes
  // before the read, so the threads do not use the string at the same time.
  std::string fromWorker = "unset";
  std::thread worker([&] { fromWorker = Links::InstalledTraceBack()(); });
  worker.join();
  EXPECT_EQ(fromWorker, "");
}

}  // namespace
}  // namespace Orrin::Script
