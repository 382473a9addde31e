// Drawing a screen of images: the canvas update and the frame's drawing, with a thousand images that share one
// texture. Reports the draw calls of a frame and the allocations of a frame in which nothing changed.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "allocation_counter.h"
#include "engine/render/graphics.h"
#include "image_screen.h"

namespace {

using namespace Engine;
using Bench::allocations;
using Bench::ImageScreen;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

void UnchangedFrame(benchmark::State& state) {
  ImageScreen screen(kWidth, kHeight, false);
  bool drawing = Graphics::Start(kWidth, kHeight);
  auto frame = [&] {
    Canvas::ForceUpdate();
    if (drawing) Graphics::RenderFrame();
  };
  frame();
  frame();  // every scratch buffer has its size now
  int64_t before = allocations.load();
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(frames));
  state.counters["draw_calls"] = Graphics::DrawCallsLastFrame();
  state.counters["batches"] = screen.root->FindComponent<Canvas>()->BatchCount();
  state.counters["mesh_rebuilds"] = static_cast<double>(Canvas::MeshRebuilds());
  Graphics::Stop();
}
BENCHMARK(UnchangedFrame)->Unit(benchmark::kMillisecond);

void CanvasUpdateAfterOneChange(benchmark::State& state) {
  ImageScreen screen(kWidth, kHeight, false);
  Canvas::ForceUpdate();
  Ref<Image> first = screen.root->GetChild(0)->FindComponent<Image>();
  float alpha = 1.0f;
  for (auto _ : state) {
    alpha = alpha == 1.0f ? 0.5f : 1.0f;
    first->SetColor(Color(1, 1, 1, alpha));
    Canvas::ForceUpdate();
  }
}
BENCHMARK(CanvasUpdateAfterOneChange)->Unit(benchmark::kMicrosecond);

}  // namespace
