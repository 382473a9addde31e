// orrin: the client.
//
//   orrin --package DIR --data DIR [--headless] [--size WxH] [--step SECONDS] [--frames N] [--screenshot FILE]
//         [--set KEY=VALUE]...
//
// Opens a window (or none, with --headless, through SDL's off-screen driver), loads the package's settings,
// resources and first scene, and runs frames until the window closes, the application quits, SIGINT or SIGTERM
// arrives, or --frames have run. Frames are drawn on the window's own OpenGL ES 3 context and swapped onto it
// (headless, on a surfaceless context, off screen); --screenshot writes the last one, as shown. The mouse acts as a
// touch too, Escape as the device's back key, and the window's focus and minimising reach the components as focus
// and pause. Exit 0 on a clean quit, 2 with one line for a bad option, a folder that is no package, or a window
// without an OpenGL ES 3 context.

#include <SDL.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/orrin/window.h"
#include "app/shared/startup.h"
#include "app/shared/stop_signals.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/assets/bundle_cache.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/java/desktop_java.h"
#include "engine/render/graphics.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "engine/web/transfer.h"

#ifndef ORRIN_VERSION
#define ORRIN_VERSION "0.0.0"
#endif

namespace {

using namespace Orrin;

constexpr int kExitClean = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadOption = 2;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
/// Frames a second on the real clock when nothing sets a target.
constexpr int kDefaultFramesPerSecond = 60;

struct Options {
  std::string package;
  std::string data;
  bool headless = false;
  std::optional<std::string> size;
  std::optional<double> step;
  std::optional<int64_t> frames;
  std::optional<std::string> screenshot;
  std::vector<std::string> settings;
};

[[noreturn]] void BadOption(const std::string& line) {
  std::fprintf(stderr, "orrin: %s\n", line.c_str());
  std::exit(kExitBadOption);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  CLI::App app{"The client: plays the package's game.", "orrin"};
  app.set_version_flag("--version", std::string("orrin ") + ORRIN_VERSION);
  app.add_option("--package", options.package, "the read-only application package")->required();
  app.add_option("--data", options.data, "the persistent data folder (made when missing)")->required();
  app.add_flag("--headless", options.headless, "run without a window");
  app.add_option("--size", options.size, "the screen size, WxH (1280x720)");
  app.add_option("--step", options.step, "run on a stepped clock, SECONDS per frame")->check(CLI::PositiveNumber);
  app.add_option("--frames", options.frames, "quit after N frames")->check(CLI::PositiveNumber);
  app.add_option("--screenshot", options.screenshot, "write the last frame to FILE");
  app.add_option("--set", options.settings, "override one setting, KEY=VALUE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    std::exit(kExitClean);
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << "\n";
    std::exit(kExitClean);
  } catch (const CLI::ParseError& error) {
    BadOption(error.what());
  }
  return options;
}

std::pair<int, int> ScreenSize(const std::optional<std::string>& size) {
  if (!size) return {kDefaultWidth, kDefaultHeight};
  int width = 0, height = 0;
  char separator = 0, rest = 0;
  if (std::sscanf(size->c_str(), "%d%c%d%c", &width, &separator, &height, &rest) != 3 || separator != 'x' ||
      width <= 0 || height <= 0)
    BadOption("--size wants WxH, got \"" + *size + "\"");
  return {width, height};
}

/// Reads the package's settings and applies --set; a folder without settings is no package.
void LoadSettings(const Options& options) {
  try {
    App::LoadPackage(options.package, options.data, options.settings);
  } catch (const std::exception& error) {
    BadOption(error.what());
  }
}

/// Waits for the next frame's time on the real clock: every sync count's refreshes of the display while the window
/// follows one, else the target frame rate; on a stepped clock only while transfers are under way, so that their
/// time-outs keep to the wall clock.
class Pacer {
 public:
  Pacer(std::optional<double> step, const App::Window& window) : step_(step), window_(window), next_(Clock::now()) {}

  void Wait() {
    if (step_) {
      if (Engine::Web::ActiveTransfers() > 0) std::this_thread::sleep_for(std::chrono::duration<double>(*step_));
      return;
    }
    next_ += std::chrono::microseconds(1'000'000 / FramesPerSecond());
    const auto now = Clock::now();
    if (next_ < now) next_ = now;  // a slow frame does not make the next ones rush
    std::this_thread::sleep_until(next_);
  }

 private:
  using Clock = std::chrono::steady_clock;

  int32_t FramesPerSecond() const {
    const int32_t refreshes = Engine::Time::SyncCount();
    if (refreshes > 0 && window_.FollowsDisplay()) return std::max(1, window_.RefreshRate() / refreshes);
    const int32_t target = Engine::Time::TargetFrameRate();
    return target > 0 ? target : kDefaultFramesPerSecond;
  }

  std::optional<double> step_;
  const App::Window& window_;
  Clock::time_point next_;
};

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop asked for at any moment after this ends the program cleanly.
  App::CatchStopSignals();
  const Options options = ParseOptions(argc, argv);
  const auto [width, height] = ScreenSize(options.size);
  LoadSettings(options);

  if (options.step) Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(*options.step));

  App::Window window;
  const std::string title = Engine::Application::ProductName().empty() ? "Orrin" : Engine::Application::ProductName();
  if (!window.Open(title, width, height, options.headless)) {
    std::fprintf(stderr, "orrin: %s\n", window.Error().c_str());
    return kExitBadOption;
  }
  if (const auto surface = window.Surface()) {
    // A window that showed black with the game running behind it would be worse than none.
    if (!Engine::Graphics::StartOn(surface))
      BadOption("drawing cannot start on the window; --headless plays without one");
  } else if (!Engine::Graphics::Start(width, height)) {
    // Headless, without drawing the game still runs, only unseen.
    if (options.screenshot) BadOption("--screenshot: drawing cannot start here");
    LogWarning("drawing cannot start here; the game runs without pictures");
  }
  App::StartServices();

  Pacer pacer(options.step, window);
  std::optional<bool> screenshotWritten;
  for (int64_t frame = 0;; ++frame) {
    window.PumpEvents();
    if (window.CloseAsked() || App::StopSignal()) break;
    Engine::Runtime::RunFrame();
    const bool last = Engine::Runtime::IsQuitting() || (options.frames && frame + 1 >= *options.frames);
    // Taken before the swap, while the window's back buffer holds the frame it is about to show.
    if (last && options.screenshot) screenshotWritten = Engine::Graphics::SaveScreenshot(*options.screenshot);
    Engine::Graphics::Present();
    if (last) break;
    pacer.Wait();
  }
  // Asked to stop between frames, the picture is the scene as the last frame left it.
  if (options.screenshot && !screenshotWritten)
    screenshotWritten = Engine::Graphics::SaveScreenshot(*options.screenshot);
  int exitCode = kExitClean;
  if (options.screenshot && !*screenshotWritten) {
    std::fprintf(stderr, "orrin: the screenshot could not be written to %s\n", options.screenshot->c_str());
    exitCode = kExitFailed;
  }
  if (!Engine::Runtime::IsQuitting()) Engine::Runtime::Quit();
  Engine::Preferences::Save();
  window.Close();
  return exitCode;
}
