/*
 * Drives the frame: `RunFrame` calls starts, updates, routines, delayed calls, stage handlers and
 * due destructions in a fixed order. All of it works on one shared state, which components,
 * routines and scene code fill through the queue and add methods. Callbacks may change these lists
 * while they are being walked, so passes go by index up to a count taken at the start, or work on
 * a batch moved or copied out first. Slots of components that leave are only emptied, and
 * `Compact` removes them at the end of the frame.
 */
#include "engine/scene/runtime.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "core/event.h"
#include "core/log.h"
#include "core/registry.h"
#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

// A `FrameStage` is cast to an index into `State::stages`, so a new stage needs this count raised
// with it.
constexpr int kStageCount = 4;

struct Handler {
  int32_t id;
  std::function<void()> run;
};

struct Doomed {
  Ref<EngineObject> target;
  double at;  // scaled time
};

struct DelayedCall {
  Ref<Component> target;
  std::string method;
  double at;  // scaled time
};

// The runtime's state lives as long as the process: components and routines may still be released during static
// destruction, and must find it there.
struct State {
  std::vector<Ref<Component>> live;  // enabled components in the order they were enabled; null where one left
  // Filled by `QueueStart` and emptied by `RunPendingStarts`, which runs before each pass of
  // updates.
  std::vector<Ref<Component>> pendingStarts;
  std::vector<Ref<RoutineHandle>> routines;
  std::vector<Doomed> doomed;
  std::vector<DelayedCall> calls;
  std::vector<Handler> stages[kStageCount];
  Event<void()> lowMemory;
  int32_t nextHandlerId = 1;
  bool playing = true;
  bool editor = false;
  bool quitting = false;
  // Read by `BeginWait` to tell whether an end-of-frame wait can still be met in the current
  // frame.
  bool endOfFrameReached = false;
  // Published after `mainThread` is written, so a thread that reads true here also sees the id.
  std::atomic<bool> mainThreadKnown{false};
  std::thread::id mainThread;
};

State& S() {
  static State* state = new State;
  return *state;
}

void RunStage(FrameStage stage) {
  auto& handlers = S().stages[static_cast<int>(stage)];
  // Handlers may add or remove handlers, which would invalidate a loop over the list itself. Such
  // changes count from the next time the stage runs.
  std::vector<Handler> snapshot = handlers;
  for (const Handler& handler : snapshot) Runtime::Guard("a frame stage", nullptr, handler.run);
}

}  // namespace

/// Calls `call` on every live component that has started, as the list stood when the pass began.
template <class F>
void Runtime::ForEachStarted(const char* what, F&& call) {
  State& s = S();
  // Components enabled during the pass are appended beyond `count` and get their first call in a
  // later pass.
  size_t count = s.live.size();
  for (size_t i = 0; i < count && i < s.live.size(); ++i) {
    // The local reference holds the component for the length of its call, even if the call empties
    // its slot.
    Ref<Component> component = s.live[i];
    if (!component || !component->IsActiveAndEnabled()) continue;
    Runtime::Guard(what, component.Get(), [&] { call(*component); });
  }
}

// Takes the due calls out of the queue before running any, so a call that queues another with no
// delay has it run in the next frame instead of looping here.
void Runtime::RunDueCalls() {
  State& s = S();
  double now = Time::Scaled();
  std::vector<DelayedCall> due;
  // The partition is stable, so due calls run in the order they were queued, not by time. At time
  // 5, calls queued for 4, 6 and 5 leave the 6 waiting and run the 4, then the 5.
  auto split = std::stable_partition(s.calls.begin(), s.calls.end(), [&](const DelayedCall& c) { return c.at > now; });
  std::move(split, s.calls.end(), std::back_inserter(due));
  s.calls.erase(split, s.calls.end());
  for (DelayedCall& call : due) {
    if (!call.target) continue;
    Runtime::Guard("a delayed call", call.target.Get(), [&] { Component::CallByName(*call.target, call.method); });
  }
}

void Runtime::ResumeRoutines(RoutineStage stage) {
  State& s = S();
  // Routines started during the pass lie beyond `count`; they have already run to their first wait
  // when they were started.
  size_t count = s.routines.size();
  for (size_t i = 0; i < count && i < s.routines.size(); ++i) {
    Ref<RoutineHandle> routine = s.routines[i];
    if (routine && routine->IsAlive()) routine->Poll(stage);
  }
}

// Splits the list as `RunDueCalls` does, so that destroying one object may queue others without
// disturbing the loop.
void Runtime::DestroyDue() {
  State& s = S();
  double now = Time::Scaled();
  std::vector<Doomed> due;
  auto split = std::stable_partition(s.doomed.begin(), s.doomed.end(), [&](const Doomed& d) { return d.at > now; });
  std::move(split, s.doomed.end(), std::back_inserter(due));
  s.doomed.erase(split, s.doomed.end());
  for (Doomed& doomed : due) EngineObject::DestroyNow(doomed.target);
}

/// Drops the empty slots of the lists that passes walk; only between passes.
void Runtime::Compact() {
  State& s = S();
  std::erase_if(s.live, [](const Ref<Component>& c) { return !c.Get(); });
  // Each component's index must match its slot again after the erase, or `RemoveLive` would not
  // find it and the slot would stay filled.
  for (size_t i = 0; i < s.live.size(); ++i) s.live[i]->liveIndex_ = static_cast<int32_t>(i);
  std::erase_if(s.routines, [](const Ref<RoutineHandle>& r) { return !r->IsAlive(); });
}

void Runtime::RunFrame() {
  State& s = S();
  // The thread that runs the first frame becomes the main thread for good.
  if (!s.mainThreadKnown.load(std::memory_order_acquire)) {
    s.mainThread = std::this_thread::get_id();
    s.mainThreadKnown.store(true, std::memory_order_release);
  }
  s.endOfFrameReached = false;
  Time::BeginFrame();

  Dispatcher::RunPosted();

  RunPendingStarts();
  // Runs no, one or several fixed steps, as `Time` decides. Starts are run inside the loop too, so
  // a component enabled by one step is started before the next.
  while (Time::BeginFixedStep()) {
    RunPendingStarts();
    ForEachStarted("OnFixedUpdate", [](Component& c) { c.OnFixedUpdate(); });
    Time::EndFixedStep();
  }

  Input::BeginFrame();

  RunPendingStarts();
  ForEachStarted("OnUpdate", [](Component& c) { c.OnUpdate(); });

  RunPendingStarts();
  ResumeRoutines(RoutineStage::Update);
  RunDueCalls();

  RunStage(FrameStage::Animation);
  RunStage(FrameStage::Timelines);

  RunPendingStarts();
  ForEachStarted("OnLateUpdate", [](Component& c) { c.OnLateUpdate(); });

  RunStage(FrameStage::Canvas);
  RunStage(FrameStage::Drawing);

  // Set before the routines are polled: a routine that waits for the end of the frame again during
  // this stage must get the next frame's, not this one's.
  s.endOfFrameReached = true;
  ResumeRoutines(RoutineStage::EndOfFrame);

  // Comes after the last pass, so objects queued for destruction stay usable through the whole
  // frame. `Compact` follows to drop the slots this empties.
  DestroyDue();
  Compact();
}

int32_t Runtime::AddStageHandler(FrameStage stage, std::function<void()> handler) {
  State& s = S();
  // Ids are shared by all stages, which lets `RemoveStageHandler` find a handler by its id alone.
  // An unknown id removes nothing.
  int32_t id = s.nextHandlerId++;
  s.stages[static_cast<int>(stage)].push_back({id, std::move(handler)});
  return id;
}

void Runtime::RemoveStageHandler(int32_t id) {
  for (auto& handlers : S().stages) std::erase_if(handlers, [&](const Handler& h) { return h.id == id; });
}

bool Runtime::IsMainThread() {
  State& s = S();
  // Before the first frame every thread counts as the main one. The order of the test matters:
  // `mainThread` is read only once it has been published.
  return !s.mainThreadKnown.load(std::memory_order_acquire) || s.mainThread == std::this_thread::get_id();
}

bool Runtime::IsPlaying() { return S().playing; }
void Runtime::SetPlaying(bool playing) { S().playing = playing; }
bool Runtime::IsEditor() { return S().editor; }
void Runtime::SetEditor(bool editor) { S().editor = editor; }
bool Runtime::IsQuitting() { return S().quitting; }

void Runtime::Quit() {
  State& s = S();
  if (s.quitting) return;
  // Set before the callbacks, so that an `OnQuit` which calls `Quit` again returns at once.
  s.quitting = true;
  ForEachStarted("OnQuit", [](Component& c) { c.OnQuit(); });
}

void Runtime::NotifyPause(bool paused) {
  ForEachStarted("OnPause", [&](Component& c) { c.OnPause(paused); });
}

void Runtime::NotifyFocus(bool focused) {
  ForEachStarted("OnFocus", [&](Component& c) { c.OnFocus(focused); });
}

void Runtime::NotifyLowMemory() {
  Guard("the low-memory listeners", nullptr, [] { S().lowMemory.Raise(); });
}

void Runtime::AddLowMemoryListener(Callback<void()> listener) { S().lowMemory.Add(std::move(listener)); }
void Runtime::RemoveLowMemoryListener(const Callback<void()>& listener) { S().lowMemory.Remove(listener); }

void Runtime::LogCallbackError(const char* what, const EngineObject* who, const std::exception& error) {
  // "OnUpdate of Orrin.Script.Net on \"hud\": message"
  std::string line = std::string(what);
  if (auto* component = dynamic_cast<const Component*>(who)) {
    line += std::string(" of ") + ClassOf(*component).fullName;
    if (SceneObject* owner = component->owner_) line += " on \"" + owner->Name() + "\"";
  } else if (auto* object = dynamic_cast<const SceneObject*>(who)) {
    line += " of \"" + object->Name() + "\"";
  }
  line += ": ";
  line += error.what();
  LogMessage(LogType::Exception, line);
}

void Runtime::AddLive(Component& component) {
  State& s = S();
  component.liveIndex_ = static_cast<int32_t>(s.live.size());
  s.live.emplace_back(&component);
}

void Runtime::RemoveLive(Component& component) {
  State& s = S();
  // Setting the index to -1 makes a second removal do nothing. The slot is emptied, not erased,
  // because a pass may be walking the list and the other components' indices must hold.
  int32_t index = std::exchange(component.liveIndex_, -1);
  if (index >= 0 && index < static_cast<int32_t>(s.live.size()) && s.live[index].Get() == &component)
    s.live[index] = nullptr;
}

void Runtime::QueueStart(Component& component) {
  component.startPending_ = true;
  S().pendingStarts.emplace_back(&component);
}

void Runtime::CancelStart(Component& component) {
  if (!std::exchange(component.startPending_, false)) return;
  // Reaches only starts still in the queue; for a component already moved into the current batch,
  // just the cleared flag tells.
  std::erase_if(S().pendingStarts, [&](const Ref<Component>& c) { return c.Get() == &component; });
}

void Runtime::RunPendingStarts() {
  State& s = S();
  // Starting a component may queue more, so batches are taken until none is left. Each is moved
  // out first, because a start that appends to the list would break a loop over it.
  while (!s.pendingStarts.empty()) {
    std::vector<Ref<Component>> batch = std::move(s.pendingStarts);
    s.pendingStarts.clear();
    for (const Ref<Component>& component : batch) Component::StartPending(*component);
  }
}

void Runtime::AddRoutine(const Ref<RoutineHandle>& routine) { S().routines.push_back(routine); }

void Runtime::QueueDestroy(EngineObject& target, float delaySeconds) {
  // A negative delay counts as zero. With zero the time equals now, which is already due, so the
  // object goes the next time `DestroyDue` runs.
  S().doomed.push_back({Ref<EngineObject>(&target), Time::Scaled() + std::max(0.0f, delaySeconds)});
}

bool Runtime::EndOfFrameReached() { return S().endOfFrameReached; }

void Runtime::QueueCall(Component& target, std::string method, float delaySeconds) {
  S().calls.push_back({Ref<Component>(&target), std::move(method), Time::Scaled() + std::max(0.0f, delaySeconds)});
}

void Runtime::CancelCalls(const Component& target, std::string_view method, bool all) {
  // With `all` set the method name is ignored and every call queued for the component is dropped.
  std::erase_if(S().calls,
                [&](const DelayedCall& c) { return c.target.Get() == &target && (all || c.method == method); });
}

bool Runtime::HasCall(const Component& target, std::string_view method) {
  for (const DelayedCall& c : S().calls)
    if (c.target.Get() == &target && c.method == method) return true;
  return false;
}

void Runtime::StopRoutines(const Component& owner) {
  State& s = S();
  size_t count = s.routines.size();
  for (size_t i = 0; i < count && i < s.routines.size(); ++i) {
    Ref<RoutineHandle> routine = s.routines[i];
    // A routine that has ended has no owner, so it never matches. One that is running right now is
    // only marked, and is finished when it next suspends.
    if (routine && routine->Owner() == &owner) routine->Stop();
  }
}

}  // namespace Engine
