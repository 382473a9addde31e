/*
 * Runs LuaBehaviour components whose script arrives by different routes, and checks which module
 * functions are called, in what order, and what is logged. The fixture lays out package and data
 * folders, and its builder fills in the component on an inactive object before activating it. The
 * script module appends an entry to the global log table for each call, which the tests read back
 * with Eval. The last test covers the editor variant, which keeps a Lua machine apart from the
 * game's.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/device/application.h"
#include "engine/scene/scene_object.h"
#include "script/host_links.h"
#include "script/lua_behaviour.h"
#include "script/lua_behaviour_in_editor.h"
#include "script/main_loop.h"
#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

// The module's methods come from metatables, on the module and on the object.
constexpr const char* kModule = R"(
  local methods = {}
  function methods.New(module) log[#log + 1] = "New" return setmetatable({}, {__index = module}) end
  function methods.Awake(self, node)
    log[#log + 1] = "Awake:" .. node:Name()
    if failAwake then error("awake failed") end
  end
  function methods.Init(self, a, b) log[#log + 1] = "Init:" .. a .. "," .. b end
  function methods.Start(self) log[#log + 1] = "Start" end
  function methods.OnDestroy(self) log[#log + 1] = "OnDestroy" end
  return setmetatable({}, {__index = methods})
)";

// Copies the characters alone, without a closing zero, into the byte vector that a bundle entry
// takes.
std::vector<uint8_t> Data(std::string_view text) { return {text.begin(), text.end()}; }

// Where the script text comes from: set on the component, in a packaged bundle, behind a lookup
// table in another bundle, or in a bundle in the download cache.
enum class Road { Direct, Packaged, AssetTable, DownloadCache };

// Behaviour takes the road as an argument instead of calling GetParam itself, because the TEST_F
// tests on this fixture have no parameter and GetParam would fail there.
class LuaBehaviourTest : public Testing::ScriptTest, public ::testing::WithParamInterface<Road> {
 protected:
  // The subfolders lua and ui are needed because the bundle names contain a slash, so lua/hero is
  // a file inside a folder.
  LuaBehaviourTest() {
    CreateDirectories(Path("package/streaming/AssetBundles/Android"));
    for (const char* made : {"package/streaming/AssetBundles/Android/lua", "package/streaming/AssetBundles/Android/ui",
                             "data/NewCaching/lua"})
      CreateDirectories(Path(made));
    Engine::Application::SetFolders(Path("package"), Path("data"));
    // The module's functions append to log without checking that it exists, so it must be there
    // before a component wakes.
    Lua().Run("log = {}");
  }
  std::string Packaged(const std::string& name) { return Path("package/streaming/AssetBundles/Android/" + name); }

  // Builds the component on an inactive object, so that its script fields are filled in before it
  // wakes. Activating the object at the end sets the calls going, so a caller must have set its
  // own globals, such as failAwake, beforehand.
  Ref<LuaBehaviour> Behaviour(Road road) {
    node = New<Engine::SceneObject>("hero");
    node->SetActive(false);
    Ref<LuaBehaviour> behaviour = node->AddComponent<LuaBehaviour>();
    behaviour->luaInitFncName = "Init";
    behaviour->strParams = List<std::string>{"a", "b"};
    const std::vector<Engine::BundleEntry> script = {{"hero", Engine::AssetKind::Text, "", Data(kModule)}};
    switch (road) {
      case Road::Direct: behaviour->luaScript = New<Engine::TextAsset>(Bytes::FromString(kModule)); break;
      case Road::Packaged:
        WriteAllBytes(Packaged("lua/hero"), Engine::WriteBundle("lua/hero", script));
        behaviour->luaScriptAssetBundleName = "lua/hero";
        break;
      case Road::DownloadCache: {
        // The folder to create is derived from the cache path itself, so the test does not depend
        // on how NewCachingPath lays out its folders.
        const std::string cached = Links::NewCachingPath("lua/hero");
        CreateDirectories(std::string(ParentPath(cached)));
        WriteAllBytes(cached, Engine::WriteBundle("lua/hero", script));
      }
        behaviour->luaScriptAssetBundleName = "lua/hero";
        break;
      // names and monos run in parallel: Hero is at index 1 of names, so index 1 of monos gives
      // the script, the text asset hero in the same bundle. The bundle name never_taken is set as
      // well, to show that the table comes first; no such bundle is written.
      case Road::AssetTable: {
        const std::string table =
            R"({"template": {"name": "db", "components": [{"class": "UI.CanvasExtend.ScrollRectItem",
          "fields": {"names": ["Other", "Hero"], "monos": [null, {"asset": "ui/db:hero"}]}}]}})";
        const std::vector<Engine::BundleEntry> entries = {{"db", Engine::AssetKind::Content, "", Data(table)},
                                                          script[0]};
        WriteAllBytes(Packaged("ui/db"), Engine::WriteBundle("ui/db", entries));
        behaviour->templateDatabase = "ui/db";
        behaviour->doTextDocName = "Hero";
        behaviour->luaScriptAssetBundleName = "never_taken";
        break;
      }
    }
    node->SetActive(true);
    return behaviour;
  }

  // Kept in the fixture so that a test can destroy the object after Behaviour has returned.
  Ref<Engine::SceneObject> node;
};

TEST_P(LuaBehaviourTest, TheModuleSeesItsCallsOnceAndInOrder) {
  Ref<LuaBehaviour> behaviour = Behaviour(GetParam());
  // The download cache's file opens on a worker, which a loaded machine may start late: wait on the wall clock.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Eval<int64_t>("#log") < 4 && std::chrono::steady_clock::now() < limit) Frames(1);
  // The wait ends at four entries or at the time limit, so comparing the whole text is what
  // catches calls that are lost, repeated or out of order.
  EXPECT_EQ(Eval<std::string>("table.concat(log, ' ')"), "New Awake:hero Init:a,b Start");
  // Destruction must add exactly one entry, OnDestroy, at the end.
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(Eval<std::string>("table.concat(log, ' ')"), "New Awake:hero Init:a,b Start OnDestroy");
  EXPECT_FALSE(Contains(Logged(LogType::Error), "Load")) << Logged(LogType::Error);
}

INSTANTIATE_TEST_SUITE_P(Roads, LuaBehaviourTest,
                         ::testing::Values(Road::Direct, Road::Packaged, Road::AssetTable, Road::DownloadCache));

// The module writes its entry before it raises the error, so Awake:hero still shows. The error
// must reach the exception log without stopping Init or Start.
TEST_F(LuaBehaviourTest, AnErrorInAwakeIsLoggedAndInitStillRuns) {
  Lua().Run("failAwake = true");
  Behaviour(Road::Direct);
  Frames(1);
  EXPECT_EQ(Eval<std::string>("table.concat(log, ' ')"), "New Awake:hero Init:a,b Start");
  EXPECT_TRUE(Contains(Logged(LogType::Exception), "awake failed"));
}

TEST_F(LuaBehaviourTest, TextsThatGiveNoObjectAndBundlesThatLackTheAsset) {
  // A module without New: nothing is called, ever.
  node = New<Engine::SceneObject>("plain");
  node->SetActive(false);
  Ref<LuaBehaviour> plain = node->AddComponent<LuaBehaviour>();
  plain->luaScript = New<Engine::TextAsset>(Bytes::FromString("return {Start = function() log[1] = 'Start' end}"));
  node->SetActive(true);
  Frames(1);
  // Destruction is part of the check: no object was made, so there is none to receive OnDestroy
  // and log stays empty.
  Engine::EngineObject::DestroyNow(node);
  EXPECT_EQ(Eval<int64_t>("#log"), 0);

  // The bundle file exists but holds no entries, so the failure lies in finding the asset. The
  // message must name both the bundle and its full path.
  WriteAllBytes(Packaged("lua_empty"), Engine::WriteBundle("lua_empty", {}));
  node = New<Engine::SceneObject>("empty");
  node->SetActive(false);
  node->AddComponent<LuaBehaviour>()->luaScriptAssetBundleName = "lua_empty";
  node->SetActive(true);
  Frames(1);
  EXPECT_TRUE(
      Contains(Logged(LogType::Error), "Can not load asset bundle:lua_empty, asset path:" + Packaged("lua_empty")))
      << Logged(LogType::Error);
  EXPECT_FALSE(Engine::Bundle::FindLoaded("lua_empty"));  // released
}

// The script reports by appending to the name of the injected object, because its own globals
// cannot be read from the game's machine.
TEST_F(LuaBehaviourTest, TheEditorComponentRunsInAMachineOfItsOwn) {
  node = New<Engine::SceneObject>("tool");
  node->SetActive(false);
  Ref<LuaBehaviourInEditor> tool = node->AddComponent<LuaBehaviourInEditor>();
  tool->luaScript = New<Engine::TextAsset>(Bytes::FromString(R"(
    local function note(what) target:SetName(target:Name() .. "+" .. what) end
    function awake() note("awake:" .. self.chunk) end
    function start() note("start") end
    function update() note("update") end
    calls = true
  )"));
  // The asset's name becomes self.chunk in the script, which is where the tool in awake:tool comes
  // from.
  tool->luaScript->SetName("tool");
  Ref<LuaBehaviourInEditor::Injection> injection = New<LuaBehaviourInEditor::Injection>();
  injection->name = "target";
  injection->value = New<Engine::SceneObject>("injected");
  // Added before activation, because awake already uses target.
  tool->injections.Add(injection);
  node->SetActive(true);
  Frames(1);
  EXPECT_EQ(injection->value->Name(), "injected+awake:tool+start+update");
  // Running a text sets the component up afresh first.
  EXPECT_EQ(tool->ExeScript("return 1 + 1").at(0).As<int64_t>(), 2);
  // No frame has passed since the call, so the fresh set-up adds awake but neither start nor
  // update.
  EXPECT_EQ(injection->value->Name(), "injected+awake:tool+start+update+awake:tool");
  EXPECT_TRUE(Lua().Global("calls").IsNil());  // the game's machine saw nothing
}

}  // namespace
}  // namespace Orrin::Script
