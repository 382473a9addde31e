#pragma once
// Shared by the engine's tests: a stepped clock, and a component that writes down the callbacks it gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine::Testing {

inline constexpr double kFrameStep = 0.1;

using Log = std::vector<std::string>;
/// Where recorders write: the running test's log.
inline Log* recorded = nullptr;

/// Every test starts from the first frame on a clock that moves 0.1 s per frame, with fixed steps of a second
/// so that they stay out of the way of tests about other things.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    Time::SetClock(std::make_unique<SteppedClock>(kFrameStep));
    Time::SetFixedStep(1.0f);
    recorded = &log;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Runtime::RunFrame();
  }
  std::vector<std::string> log;
};

/// Writes "name.Callback" into a log for each callback; `onUpdate` and friends let a test act from inside one.
class Recorder : public Component {
  ORRIN_CLASS(Recorder, Component);

 public:
  explicit Recorder(std::string name = "") : name_(std::move(name)) {}

  std::function<void(Recorder&)> onCreate, onUpdate, onDestroy, onStart;
  int updates = 0;

  void OnCreate() override { Note("OnCreate", onCreate); }
  void OnEnable() override { Note("OnEnable"); }
  void OnStart() override { Note("OnStart", onStart); }
  void OnFixedUpdate() override { Note("OnFixedUpdate"); }
  void OnUpdate() override {
    ++updates;
    Note("OnUpdate", onUpdate);
  }
  void OnLateUpdate() override { Note("OnLateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy", onDestroy); }
  void OnPause(bool paused) override { Note(paused ? "OnPause(true)" : "OnPause(false)"); }
  void OnFocus(bool focused) override { Note(focused ? "OnFocus(true)" : "OnFocus(false)"); }
  void OnQuit() override { Note("OnQuit"); }

 private:
  void Note(const char* what, const std::function<void(Recorder&)>& then = nullptr) {
    recorded->push_back((name_.empty() ? Owner()->Name() : name_) + "." + what);
    if (then) then(*this);
  }
  std::string name_;
};

/// The entries of `log` that end in `suffix`, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& suffix) {
  std::vector<std::string> kept;
  for (const std::string& entry : log)
    if (entry.size() >= suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
      kept.push_back(entry);
  return kept;
}

}  // namespace Engine::Testing
