// orrin-script [client options] FILE.lua [ARG...]: runs a Lua file in a headless client, as the tests do.
//
// Without --package the file runs in an empty scene with a script machine of its own. With --package (and --data)
// the client first boots as `orrin` does, through the start-up scene and the scripts' start, and the file then runs
// in the game's own script machine. Without --data the run's persistent folder is a fresh temporary one, removed
// when the program ends, so that whatever the run stores stays inside a folder of its own. The file runs as a coroutine
// with `arg` set (arg[0] the file, arg[1]... the arguments); each `coroutine.yield()` waits one frame. `print` goes to
// standard output and the log to standard error. Exit 0 when the file returns, 1 with the error and its traceback when
// it fails, 2 with one line for a bad option; `os.exit` ends the run as a return does, with the code it is given.
// SIGINT or SIGTERM ends it after the frame under way, the same way, and then by that signal; a second one ends a run
// that no longer reaches its frames at once.

#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shared/startup.h"
#include "app/shared/stop_signals.h"
#include "base/log_debug.h"
#include "bridge/lua_machine.h"
#include "bridge/script_error.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/device/application.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "script/lua_environment.h"

namespace {

using namespace Orrin;
using Bridge::LuaCoroutine;
using Bridge::LuaMachine;
using Bridge::LuaRef;

constexpr int kExitFailed = 1;
constexpr int kExitBadOption = 2;
/// On the real clock the headless loop paces itself to the target frame rate, or to this one without a target,
/// rather than spinning.
constexpr int kHeadlessFramesPerSecond = 60;
// The screen a screenshot is drawn on when no size is given.
constexpr int32_t kDefaultScreenWidth = 1280;
constexpr int32_t kDefaultScreenHeight = 720;
/// How long a start-up on a package may take on the wall clock, since it waits for transfers and disks.
constexpr std::chrono::seconds kBootPatience{120};

struct Options {
  std::optional<std::string> package;
  std::optional<std::string> data;
  bool headless = true;
  std::optional<std::string> size;
  std::optional<double> step;
  std::optional<int64_t> frames;
  std::optional<std::string> screenshot;
  std::vector<std::string> settings;
  std::string file;
  std::vector<std::string> arguments;
};

[[noreturn]] void BadOption(const std::string& line) {
  std::fprintf(stderr, "orrin-script: %s\n", line.c_str());
  std::exit(kExitBadOption);
}

/// The index of the Lua file in argv: the first word that is neither an option nor an option's value. What follows
/// it belongs to the script.
int FileIndex(int argc, char** argv) {
  static const std::set<std::string> kTakesValue = {"--package", "--data",       "--size", "--step",
                                                    "--frames",  "--screenshot", "--set"};
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.rfind("-", 0) != 0) return i;
    if (kTakesValue.contains(word)) ++i;
  }
  return argc;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int file = FileIndex(argc, argv);
  for (int i = file + 1; i < argc; ++i) options.arguments.push_back(argv[i]);
  argc = std::min(argc, file + 1);
  CLI::App app{"Runs a Lua file in a headless client, one coroutine step per frame.", "orrin-script"};
  app.add_option("--package", options.package, "boot the client on this application package first");
  app.add_option("--data", options.data,
                 "the persistent data folder (made when missing; needed with --package; without it a fresh "
                 "temporary one, removed at exit)");
  app.add_flag("--headless", options.headless, "run without a window (always so here)");
  app.add_option("--size", options.size, "the screen size, WxH");
  app.add_option("--step", options.step, "run on a stepped clock, SECONDS per frame")->check(CLI::PositiveNumber);
  app.add_option("--frames", options.frames, "fail when the file has not returned after N frames")
      ->check(CLI::PositiveNumber);
  app.add_option("--screenshot", options.screenshot, "write the last frame to FILE");
  app.add_option("--set", options.settings, "override one setting, KEY=VALUE");
  app.add_option("file", options.file, "the Lua file")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    std::exit(0);
  } catch (const CLI::ParseError& error) {
    BadOption(error.what());
  }

  for (const std::string& setting : options.settings)
    if (setting.find('=') == std::string::npos || setting.front() == '=')
      BadOption("--set wants KEY=VALUE, got \"" + setting + "\"");
  if (options.package && !options.data) BadOption("--package needs --data, the persistent data folder");
  return options;
}

void ApplyScreenSize(const std::optional<std::string>& size) {
  if (!size) return;
  int width = 0, height = 0;
  char separator = 0, rest = 0;
  if (std::sscanf(size->c_str(), "%d%c%d%c", &width, &separator, &height, &rest) != 3 || separator != 'x' ||
      width <= 0 || height <= 0)
    BadOption("--size wants WxH, got \"" + *size + "\"");
  Engine::Input::SetScreen(width, height, 0.0f);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) BadOption("cannot read \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The persistent folder of a run without --data: made fresh in the system's temporary folder and removed, with all
/// that the run stored in it, when the run ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orrin-script-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::fprintf(stderr, "orrin-script: cannot make a temporary data folder: %s\n", std::strerror(errno));
      std::exit(kExitFailed);
    }
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  /// For an exit that bypasses `EndRun`: only the files go, since the engine may be half gone by then.
  ~ScratchFolder() { Remove(); }

  const std::string& Path() const { return path_; }
  void Remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
  }

 private:
  std::string path_;
};

/// After a run that a signal stopped has ended: the process ends by that signal, so that whoever sent it sees so.
[[noreturn]] void EndBySignal(int signal) {
  std::fprintf(stderr, "orrin-script: stopped by signal %d (%s)\n", signal, strsignal(signal));
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action of both signals ends the process
}

/// A bare run's scratch folder, when it has one; it lives as long as the process, so that an exit from anywhere
/// still removes it.
std::optional<ScratchFolder> scratch;

/// Every way out of a run ends here: the file logger writes what it holds and stops, so that nothing writes under
/// the persistent folder any more, and then the scratch folder goes.
void EndRun() {
  try {
    Base::LogDebug::GetInstance()->Destroy();
  } catch (const std::exception& error) {  // a script's hook on it
    std::fprintf(stderr, "orrin-script: the file logger did not stop: %s\n", error.what());
  }
  if (scratch) scratch->Remove();
}

/// Lua's own `os.exit` would end the process under the file logger's feet, leaving its log short and its writer
/// free to make the removed folder again; this one takes the same codes (none or true 0, false 1, an integer itself)
/// and ends the run first. The state stays open, as the process ends at once.
void ReplaceExit(LuaMachine& machine) {
  machine.Global("os").Set("exit", machine.Function([](Bridge::LuaStack& stack) -> int {
    int code = EXIT_SUCCESS;
    if (stack.TypeAt(1) == Bridge::LuaType::Boolean) {
      code = stack.ToBoolean(1) ? EXIT_SUCCESS : EXIT_FAILURE;
    } else if (stack.TypeAt(1) != Bridge::LuaType::None && stack.TypeAt(1) != Bridge::LuaType::Nil) {
      const std::optional<int64_t> given = stack.ToInteger(1);
      if (!given) stack.RaiseError("bad argument #1 to 'exit' (an integer or a boolean expected)");
      code = static_cast<int>(*given);
    }
    EndRun();
    std::exit(code);
  }));
}

/// Steps the script's coroutine once per frame, from the update stage like the game's own scripts.
class ScriptDriver : public Engine::Component {
  ORRIN_CLASS(ScriptDriver, Engine::Component);

 public:
  LuaCoroutine* coroutine = nullptr;
  bool done = false;
  std::optional<std::string> failure;

  void OnUpdate() override {
    if (done) return;
    try {
      done = !coroutine->Resume();
    } catch (const std::exception& error) {  // a script error carries its traceback
      failure = error.what();
      done = true;
    }
  }
};

/// Runs frames until the package's scripts have run their module "init", and gives their machine; null when that
/// did not happen within `frames` frames (when given) or the boot patience.
LuaMachine* BootedMachine(std::optional<int64_t> frames) {
  const auto limit = std::chrono::steady_clock::now() + kBootPatience;
  for (int64_t frame = 0; !frames || frame < *frames; ++frame) {
    if (std::chrono::steady_clock::now() > limit || Engine::Runtime::IsQuitting() || App::StopSignal()) return nullptr;
    Engine::Runtime::RunFrame();
    LuaMachine* machine = Script::LuaEnvironment::LuaEnv();
    if (machine && machine->Run("return package.loaded.init ~= nil", "boot")[0].As<bool>()) return machine;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // transfers and bundle opens run on the wall clock
  }
  return nullptr;
}

/// A run without a package still stores things (preferences, bundles, log files) under its persistent folder: the
/// one --data names, or else `scratch`, made here. Its settings are the --set ones alone, and its Java side is the
/// desktop's, as in a run on a package.
void PrepareBareRun(const Options& options) {
  try {
    for (const std::string& setting : options.settings) Engine::Settings::ApplyOverride(setting);
  } catch (const std::exception& error) {
    BadOption(error.what());
  }
  if (!options.data) {
    scratch.emplace();
    LogInfo("orrin-script: no --data, so the persistent folder is the fresh temporary " + scratch->Path() +
            ", removed at exit");
  }
  const std::string data = options.data ? *options.data : scratch->Path();
  try {
    CreateDirectories(data);
    Engine::Application::SetFolders("", data);
  } catch (const std::exception& error) {
    BadOption(error.what());
  }
  App::StandInJavaSide();
}

/// Sets up what the options ask for before anything runs, so that a bad one ends the program with its line alone.
void ApplyOptions(const Options& options) {
  // Nobody hears a headless run: its sound goes to the silent driver unless the environment names another.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ApplyScreenSize(options.size);
  // Drawing starts only when a picture is wanted; without a size the screen is the default window's.
  if (options.screenshot) {
    int32_t width = Engine::Input::ScreenWidth() > 0 ? Engine::Input::ScreenWidth() : kDefaultScreenWidth;
    int32_t height = Engine::Input::ScreenHeight() > 0 ? Engine::Input::ScreenHeight() : kDefaultScreenHeight;
    if (!Engine::Graphics::Start(width, height)) BadOption("--screenshot: drawing cannot start here");
  }
  if (options.step) Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(*options.step));
}

/// Boots on the package when there is one, then runs the file to its end; the exit code.
int Run(const Options& options, const std::string& text) {
  LuaMachine* game = nullptr;
  if (options.package) {
    try {
      App::LoadPackage(*options.package, *options.data, options.settings);
    } catch (const std::exception& error) {
      BadOption(error.what());
    }
    App::StartServices();
    game = BootedMachine(options.frames);
    if (!game && App::StopSignal()) return kExitFailed;
    if (!game) {
      std::fprintf(stderr, "orrin-script: the package did not boot: its scripts never ran \"init\"\n");
      return kExitFailed;
    }
  }
  std::optional<LuaMachine> own;
  if (!game) own.emplace();
  LuaMachine& machine = game ? *game : *own;
  ReplaceExit(machine);
  machine.SetPrint([](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  try {
    LuaRef arg = machine.NewTable();
    arg.Set(int64_t{0}, options.file);
    for (size_t i = 0; i < options.arguments.size(); ++i) arg.Set(static_cast<int64_t>(i + 1), options.arguments[i]);
    machine.SetGlobal("arg", arg);
    LuaRef chunk = machine.Compile(text, "@" + options.file);
    LuaCoroutine coroutine(chunk);

    Ref<Engine::SceneObject> host = New<Engine::SceneObject>("orrin-script");
    Ref<ScriptDriver> driver = host->AddComponent<ScriptDriver>();
    driver->coroutine = &coroutine;

    using Clock = std::chrono::steady_clock;
    auto nextFrame = Clock::now();
    for (int64_t frame = 0; !driver->done && !App::StopSignal(); ++frame) {
      if (options.frames && frame >= *options.frames) {
        driver->failure = "the file did not return within " + std::to_string(*options.frames) + " frames";
        break;
      }
      Engine::Runtime::RunFrame();
      machine.Tick();
      if (!options.step) {
        int32_t rate = Engine::Time::TargetFrameRate() > 0 ? Engine::Time::TargetFrameRate() : kHeadlessFramesPerSecond;
        nextFrame += std::chrono::microseconds(1000000 / rate);
        std::this_thread::sleep_until(nextFrame);
      }
    }
    if (options.screenshot && !driver->failure && !App::StopSignal() &&
        !Engine::Graphics::SaveScreenshot(*options.screenshot))
      driver->failure = "the screenshot could not be written to " + *options.screenshot;
    Engine::Runtime::Quit();
    if (driver->failure) {
      std::fprintf(stderr, "orrin-script: %s\n", driver->failure->c_str());
      return kExitFailed;
    }
  } catch (const std::exception& error) {  // a syntax error, or the machine failing to start
    std::fprintf(stderr, "orrin-script: %s\n", error.what());
    return kExitFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for at any moment after this still ends the run and removes its folder.
  App::CatchStopSignals();
  const Options options = ParseOptions(argc, argv);
  ApplyOptions(options);
  const std::string text = ReadFile(options.file);
  if (!options.package) PrepareBareRun(options);
  const int exitCode = Run(options, text);
  EndRun();
  if (const int signal = App::StopSignal()) EndBySignal(signal);
  return exitCode;
}
