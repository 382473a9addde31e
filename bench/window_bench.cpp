// A frame presented to a window against the same frame drawn headless, in one run: a 1280x720 screen of a backdrop
// and a thousand images, drawn on the surfaceless context, and on the client's window's own context on an Xvfb of
// the bench's own and swapped onto the window. Each frame waits until its pixels are done, so that a driver that
// draws later does not hide its work; the swap does not wait for the display's refreshes.
//
// The machine's other work shifts a run by more than presenting costs, so the two alternate, a round of frames
// each, and the figures are the medians of their rounds: "presented_ms" against "headless_ms".

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/orrin/window.h"
#include "engine/render/graphics.h"
#include "engine/scene/time.h"
#include "image_screen.h"
#include "support/peers.h"

namespace {

using namespace Engine;
using Bench::ImageScreen;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kRounds = 9;
constexpr int kFramesARound = 40;
constexpr int kWarmUpFrames = 2;  // textures uploaded, scratch buffers grown

/// Milliseconds a frame over a round, after the warm-up.
template <class F>
double RoundOf(F&& frame) {
  Canvas::ForceUpdate();
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  const auto began = Clock::now();
  for (int i = 0; i < kFramesARound; ++i) frame();
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count() / kFramesARound;
}

/// A round headless; nullopt, with the reason, when drawing cannot start.
std::optional<double> HeadlessRound(const ImageScreen&, std::string& failure) {
  if (!Graphics::Start(kWidth, kHeight)) {
    failure = "drawing cannot start headless";
    return std::nullopt;
  }
  const double milliseconds = RoundOf([] {
    Graphics::RenderFrame();
    glFinish();
  });
  Graphics::Stop();
  return milliseconds;
}

/// A round on a window, which closes again, so that the headless context is the only one during its rounds.
std::optional<double> PresentedRound(const ImageScreen&, std::string& failure) {
  Orrin::App::Window window;
  if (!window.Open("bench", kWidth, kHeight, false)) {
    failure = window.Error();
    return std::nullopt;
  }
  if (!Graphics::StartOn(window.Surface())) {
    failure = "drawing cannot start on the window";
    return std::nullopt;
  }
  return RoundOf([&] {
    window.PumpEvents();
    Graphics::RenderFrame();
    Graphics::Present();
    glFinish();
  });
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PresentedAgainstHeadless(benchmark::State& state) {
  std::optional<Orrin::Testing::VirtualDisplay> display;
  try {
    display.emplace(kWidth, kHeight);
  } catch (const std::exception& error) {
    return state.SkipWithError(error.what());
  }
  Time::SetSyncCount(0);
  ImageScreen screen(kWidth, kHeight, true);
  std::vector<double> headless, presented;
  std::string failure;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const std::optional<double> alone = HeadlessRound(screen, failure);
      const std::optional<double> shown = alone ? PresentedRound(screen, failure) : std::nullopt;
      if (!shown) return state.SkipWithError(failure.c_str());
      headless.push_back(*alone);
      presented.push_back(*shown);
    }
  }
  state.counters["headless_ms"] = Median(headless);
  state.counters["presented_ms"] = Median(presented);
}
BENCHMARK(PresentedAgainstHeadless)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
