#pragma once
// Shared by the script host's tests: a stepped clock of a quarter second per frame, the one script machine, a
// scratch folder, and a way to run a shell command.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/lua_machine.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/assets/resources.h"
#include "engine/device/application.h"
#include "engine/device/settings.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "pack/pack.h"
#include "resources/asset_bundle_manager.h"
#include "resources/asset_loader.h"
#include "resources/hash_check.h"
#include "script/lua_environment.h"
#include "script/lua_manager.h"
#include "script/main_loop.h"

namespace Orrin::Script::Testing {

inline constexpr double kFrameStep = 0.25;

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("orrin-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    AddLogListener(listener);
  }
  ~ScriptTest() override {
    RemoveLogListener(listener);
    std::filesystem::remove_all(folder);
  }

  /// The log lines of a type so far, each a line of the result.
  std::string Logged(LogType type) {
    std::lock_guard hold(logLock);
    std::string lines;
    for (const auto& [at, line] : logged)
      if (at == type) lines += line + "\n";
    return lines;
  }

  Bridge::LuaMachine& Lua() { return *LuaEnvironment::LuaEnv(); }
  /// Runs `code` in the script machine and returns its first result.
  template <class T>
  T Eval(const std::string& code) {
    return Lua().Run("return " + code, "test")[0].As<T>();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  std::filesystem::path folder;
  std::mutex logLock;
  std::vector<std::pair<LogType, std::string>> logged;
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    std::lock_guard hold(logLock);
    logged.emplace_back(type, message);
  };
};

/// A client booted from content packed as the content pipeline packs it: the package, the data folder and the mirror
/// that start-up leaves behind, the bundle key "sample-key-0123456", packaged bundles inverted by stride 3.
class PackedTest : public ScriptTest {
 protected:
  static constexpr const char* kBundleKey = "sample-key-0123456";

  /// Writes a file of the content folder.
  void Put(const std::string& name, std::string_view text) {
    const std::string path = Path("source/" + name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, text);
  }
  /// Packs the content, with the script bundle's modules as given (name to text), and points the client at it.
  void Pack(const std::vector<std::pair<std::string, std::string>>& modules) {
    Put("settings.json", std::string(R"({"AssetBundleEncryptKey": ")") + kBundleKey + "\"}");
    Put("update.json", R"({"version": 1, "update_url": "http://127.0.0.1:9/cfg/update.json",
      "files_url": "http://127.0.0.1:9/resource/7/files.txt", "resource_url": "http://127.0.0.1:9/res/$platform/$file_ver/"})");
    Put("resources/bconfig.asset", R"({"class": "Orrin.Common.ResKey", "fields": {"keys": [
      {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "worker", "value": "3"}}]}})");
    Put("scenes/order.txt", "start\n");
    Put("scenes/start.scene", R"({"roots": []})");
    Put("bundles/luascript/bundle.json", "{}");
    for (const auto& [name, text] : modules) Put("bundles/luascript/" + name + ".lua", text);
    Orrin::Pack::PackContent(Path("source"), Path("out"));
    Engine::Application::SetFolders(Path("out/package"), Path("data"));
    Engine::Settings::Load(Path("out/package"));
    Engine::Resources::SetPackage(Path("out/package"));
    // What the start-up updater leaves behind: the remote description and catalogue.
    Base::AssetBundleManager::serverUpdateJson = ReadAllText(Path("out/mirror/cfg/update.json"));
    Base::AssetBundleManager::hashRemote = Base::hashCheck::Parse(ReadAllText(Path("out/mirror/resource/7/files.txt")));
  }
  /// The objects of the second scene: the asset loader, the frame loop, the machine's holder and start-up.
  void Boot() {
    node = New<Engine::SceneObject>("host");
    node->AddComponent<Base::AssetLoader>();
    node->AddComponent<MainLoop>();
    node->AddComponent<LuaEnvironment>();
    manager = node->AddComponent<LuaManager>();
  }
  /// Runs frames until `done`. Bundle opens run on the wall clock, so the limit is the wall clock's.
  template <class Predicate>
  bool FramesUntil(Predicate done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) Engine::Runtime::RunFrame();
    return done();
  }
  bool Started() {
    return FramesUntil([this] { return static_cast<bool>(manager->UpdateFunc) || Eval<bool>("started == true"); });
  }
  ~PackedTest() override {
    if (node) Engine::EngineObject::DestroyNow(node);
    if (Ref<Engine::SceneObject> bundles = Engine::Scene::FindObject("AssetBundleManager"))
      Engine::EngineObject::DestroyNow(bundles);
  }

  Ref<Engine::SceneObject> node;
  Ref<LuaManager> manager;
};

/// The standard output of a shell command.
inline std::string Shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    pclose(pipe);
  }
  return output;
}

/// The hexadecimal digits of a text's bytes, as the openssl tool takes keys.
inline std::string HexOf(const std::string& text) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace Orrin::Script::Testing
