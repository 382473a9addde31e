#pragma once
// Shared by the script host's tests: a stepped clock of a quarter second per frame, the one script machine, a
// scratch folder, and a way to run a shell command.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/lua_machine.h"
#include "core/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "script/lua_environment.h"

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
