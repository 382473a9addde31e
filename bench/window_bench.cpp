// A frame presented to a window against the same frame drawn headless, in one run: a 1280x720 screen of a backdrop
// and a thousand images, drawn on the surfaceless context, then on the client's window's own context on an Xvfb of
// the bench's own and swapped onto the window. Each frame waits until its pixels are done, so that a driver that
// draws later does not hide its work; the swap does not wait for the display's refreshes.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <exception>
#include <optional>

#include "app/orrin/window.h"
#include "engine/render/graphics.h"
#include "engine/scene/time.h"
#include "image_screen.h"
#include "support/peers.h"

namespace {

using namespace Engine;
using Bench::ImageScreen;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kFrames = 400;
constexpr int kWarmUpFrames = 2;  // textures uploaded, scratch buffers grown

void Measure(benchmark::State& state, const auto& frame) {
  Canvas::ForceUpdate();
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  for (auto _ : state) frame();
}

void FrameHeadless(benchmark::State& state) {
  ImageScreen screen(kWidth, kHeight, true);
  if (!Graphics::Start(kWidth, kHeight)) return state.SkipWithError("drawing cannot start headless");
  Measure(state, [] {
    Graphics::RenderFrame();
    glFinish();
  });
  Graphics::Stop();
}
BENCHMARK(FrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();

void FramePresented(benchmark::State& state) {
  std::optional<Orrin::Testing::VirtualDisplay> display;
  try {
    display.emplace(kWidth, kHeight);
  } catch (const std::exception& error) {
    return state.SkipWithError(error.what());
  }
  Orrin::App::Window window;
  if (!window.Open("bench", kWidth, kHeight, false)) return state.SkipWithError(window.Error().c_str());
  if (!Graphics::StartOn(window.Surface())) return state.SkipWithError("drawing cannot start on the window");
  Time::SetSyncCount(0);
  ImageScreen screen(kWidth, kHeight, true);
  Measure(state, [&] {
    window.PumpEvents();
    Graphics::RenderFrame();
    Graphics::Present();
    glFinish();
  });
  window.Close();
}
BENCHMARK(FramePresented)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();

}  // namespace
