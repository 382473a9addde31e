#pragma once
// Shared by the platform tests: a recording Java side, a stepped clock, a package whose built-in resources hold
// the game configuration and the channel list, one script machine, and the log.

#include <gtest/gtest.h>

#include <unistd.h>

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
#include "engine/java/recording_java.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "pack/pack.h"

namespace Orrin::Platform::Testing {

inline constexpr double kFrameStep = 1.0 / 30;

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("orrin-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Engine::Java::SetBackend(java);
    AddLogListener(listener);
  }
  ~PlatformTest() override {
    RemoveLogListener(listener);
    std::filesystem::remove_all(folder);
  }

  /// Packs a package with these built-in resources (name to JSON text) and installs it.
  void Package(const std::vector<std::pair<std::string, std::string>>& resources) {
    const std::string source = Path("source");
    Put(source, "settings.json", "{}");
    Put(source, "update.json", R"({"version": 1, "update_url": "http://127.0.0.1:9/cfg/update.json",
      "files_url": "http://127.0.0.1:9/resource/1/files.txt", "resource_url": "http://127.0.0.1:9/res/$platform/$file_ver/"})");
    Put(source, "scenes/order.txt", "start\n");
    Put(source, "scenes/start.scene", R"({"roots": []})");
    for (const auto& [name, text] : resources) Put(source, "resources/" + name + ".json", text);
    Pack::PackContent(source, Path("out"));
    ASSERT_TRUE(Engine::Resources::SetPackage(Path("out") + "/package"));
  }
  /// The usual package: channel `channel`, the debug switch, and a channel list holding `listed`.
  void Package(int64_t channel, bool debug = false, const std::string& listed = "900") {
    Package({{"game_config", "{\"CHANNEL_ID\":" + std::to_string(channel) +
                                 ",\"ENABLE_Tarn_DEBUG_MODE\":" + (debug ? "true" : "false") + "}"},
             {"distrib_channels", "{\"" + listed + "\":\"x\"}"}});
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  /// The log lines of a type so far, each a line of the result.
  std::string Logged(LogType type) {
    std::lock_guard hold(logLock);
    std::string lines;
    for (const auto& [at, line] : logged)
      if (at == type) lines += line + "\n";
    return lines;
  }
  std::string AllLogged() {
    std::lock_guard hold(logLock);
    std::string lines;
    for (const auto& entry : logged) lines += entry.second + "\n";
    return lines;
  }

  std::shared_ptr<Engine::RecordingJava> java = std::make_shared<Engine::RecordingJava>();
  std::filesystem::path folder;
  std::mutex logLock;
  std::vector<std::pair<LogType, std::string>> logged;
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    std::lock_guard hold(logLock);
    logged.emplace_back(type, message);
  };

 private:
  static void Put(const std::string& source, const std::string& name, const std::string& text) {
    const std::string path = JoinPath(source, name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, text);
  }
};

}  // namespace Orrin::Platform::Testing
