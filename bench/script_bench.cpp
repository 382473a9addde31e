// Script objects: one frame of the object manager driving 1,000 objects, each with a per-frame function and a
// cycle timer that fires every frame; and a timer added from a script. "per_frame" and "per_add" are the times of
// one; "allocs_per_frame" and "allocs_per_add" count every operator new of the process while the iterations ran,
// once the pools of timer records and queues are warm. A warm frame promises to allocate nothing, so one that does
// is reported as an error; adding from a script also wraps the Lua function into a host callback, which the
// counter shows.

#include <benchmark/benchmark.h>

#include <memory>

#include "allocation_counter.h"
#include "bridge/lua_machine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "script/lua_environment.h"
#include "script/main_loop.h"
#include "script/object_manager.h"

namespace {

using namespace Orrin;
using Bench::allocations;

constexpr int kObjects = 1000;
constexpr float kFrameSeconds = 0.25f;
constexpr int kWarmFrames = 8;

constexpr const char* kObjectsScript = R"(
  local BaseObject = Host.Orrin.Script.BaseObject
  objects, fired = {}, 0
  for i = 1, ... do
    local object = BaseObject()
    object:SetUpdateTimer(function(dt) end)
    object:AddTimer(0.25, function(elapsed) fired = fired + 1 return 0.25 end)
    objects[i] = object
  end
)";

/// Each call adds a timer that stops when it first fires, in the frame that follows.
constexpr const char* kAddScript = R"(
  local probe = Host.Orrin.Script.BaseObject()
  probe:StartFrameUpdate()
  local function once(elapsed) return -1 end
  return function() probe:AddTimer(0, once) end
)";

/// The frame loop on a stepped clock, and the objects' manager it made.
struct Host {
  Host() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameSeconds));
    node = New<Engine::SceneObject>("host");
    node->AddComponent<Script::MainLoop>();
    manager = Script::ObjectManager::GetInstance();
  }
  ~Host() { Engine::EngineObject::DestroyNow(node); }
  Ref<Engine::SceneObject> node;
  Ref<Script::ObjectManager> manager;
};

void BM_ScriptObjectsFrame(benchmark::State& state) {
  Host host;
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  lua.Compile(kObjectsScript, "objects").Call(int64_t{kObjects});
  for (int i = 0; i < kWarmFrames; ++i) host.manager->Update(kFrameSeconds);

  const int64_t before = allocations.load(std::memory_order_relaxed);
  for (auto _ : state) host.manager->Update(kFrameSeconds);
  const int64_t made = allocations.load(std::memory_order_relaxed) - before;

  const auto frames = static_cast<double>(state.iterations());
  state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(made) / frames;
  state.counters["timers_fired"] = lua.Run("return fired")[0].As<double>();
  if (made != 0) state.SkipWithError("a warm frame of script objects allocated");
}
BENCHMARK(BM_ScriptObjectsFrame)->Iterations(200);

void BM_AddTimerFromScript(benchmark::State& state) {
  Host host;
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  Bridge::LuaRef add = lua.Run(kAddScript, "add")[0];
  auto addAndFire = [&] {
    add.Call();
    host.manager->Update(kFrameSeconds);
  };
  for (int i = 0; i < kWarmFrames; ++i) addAndFire();

  const int64_t before = allocations.load(std::memory_order_relaxed);
  for (auto _ : state) addAndFire();
  const int64_t made = allocations.load(std::memory_order_relaxed) - before;

  const auto adds = static_cast<double>(state.iterations());
  state.counters["per_add"] = benchmark::Counter(adds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_add"] = static_cast<double>(made) / adds;
}
BENCHMARK(BM_AddTimerFromScript)->Iterations(1000);

}  // namespace
