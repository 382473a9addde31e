/*
 * Pins down the order in which components receive their callbacks, from creation through frames to
 * quitting. Tests put Recorder components on scene objects, step the clock with Frames, and
 * compare the lines the recorders leave in the shared log, each made of a name and a callback. The
 * log keeps growing during a test, so a test clears it when only the next phase matters.
 */
#include <stdexcept>

#include "core/log.h"

#include "fixture.h"

namespace Engine::Testing {
namespace {

using Lifecycle = EngineTest;

TEST_F(Lifecycle, CreateAndEnableRunInsideAddThenStartBeforeTheFirstFrameCall) {
  Time::SetFixedStep(0.02f);
  auto object = New<SceneObject>("a");
  object->AddComponent<Recorder>();
  // No frame has run yet, so both calls came from inside AddComponent.
  EXPECT_EQ(log, (Log{"a.OnCreate", "a.OnEnable"}));
  Frames(2);
  Log frame{
      "a.OnFixedUpdate", "a.OnFixedUpdate", "a.OnFixedUpdate", "a.OnFixedUpdate",
      "a.OnFixedUpdate", "a.OnUpdate",      "a.OnLateUpdate"};  // a frame of 0.1 s holds five fixed steps of 0.02 s
  // OnStart stands outside the repeated frame list because it comes once, ahead of even the first
  // fixed update.
  Log expected{"a.OnCreate", "a.OnEnable", "a.OnStart"};
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(log, expected);
}

TEST_F(Lifecycle, InactiveObjectsCreateAtFirstActivationAndParentsStartFirst) {
  auto parent = New<SceneObject>("parent");
  auto child = New<SceneObject>("child");
  child->AddComponent<Recorder>();  // the child is made and enabled first...
  parent->SetActive(false);
  // The parent is already inactive when it gets its recorder, so its OnCreate waits until
  // activation.
  parent->AddComponent<Recorder>();
  // Moving an active child under an inactive parent disables it, which gives the OnDisable below.
  child->SetParent(parent);
  EXPECT_EQ(log, (Log{"child.OnCreate", "child.OnEnable", "child.OnDisable"}));

  log.clear();
  parent->SetActive(true);
  // The child was created earlier, so activation only enables it again, after its parent.
  EXPECT_EQ(log, (Log{"parent.OnCreate", "parent.OnEnable", "child.OnEnable"}));
  log.clear();
  Frames(1);
  EXPECT_EQ(Only(log, "OnStart"), (Log{"parent.OnStart", "child.OnStart"}));  // ...but starts after its parent

  log.clear();
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(log, (Log{"parent.OnDisable", "child.OnDisable", "parent.OnEnable", "child.OnEnable"}));
  Frames(1);
  EXPECT_TRUE(Only(log, "OnStart").empty()) << "OnStart runs once";
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsBeforeItsFirstLateUpdate) {
  auto object = New<SceneObject>("a");
  auto adder = object->AddComponent<Recorder>("adder");
  Ref<Recorder> added;
  adder->onUpdate = [&](Recorder& self) {
    // The guard adds the component once, however many updates follow.
    if (!added) added = self.Owner()->AddComponent<Recorder>("added");
  };
  Frames(1);
  // The new component joins in the middle of the frame: it misses this OnUpdate, but is started in
  // time for OnLateUpdate.
  EXPECT_EQ(log, (Log{"adder.OnCreate", "adder.OnEnable", "adder.OnStart", "adder.OnUpdate", "added.OnCreate",
                      "added.OnEnable", "added.OnStart", "adder.OnLateUpdate", "added.OnLateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentsGetNoFrameCallsAndStartWhenEnabled) {
  auto object = New<SceneObject>("a");
  auto recorder = object->AddComponent<Recorder>();
  // Disabled before the first frame, so OnStart is held back until the component is enabled again.
  recorder->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(log, (Log{"a.OnCreate", "a.OnEnable", "a.OnDisable"}));
  EXPECT_FALSE(recorder->IsActiveAndEnabled());
  // With false as the last argument the search passes over disabled components.
  EXPECT_EQ(object->FindComponent<Recorder>(ComponentSearch::Self, false), nullptr);
  recorder->SetEnabled(true);
  log.clear();
  Frames(1);
  EXPECT_EQ(Only(log, "OnStart"), (Log{"a.OnStart"}));
  // Two frames ran, but the first found the component disabled and did not count.
  EXPECT_EQ(recorder->updates, 1);
}

TEST_F(Lifecycle, AnExceptionInOneCallbackIsLoggedAndTheFrameGoesOn) {
  auto object = New<SceneObject>("a");
  auto failing = object->AddComponent<Recorder>("failing");
  auto other = object->AddComponent<Recorder>("other");
  failing->onUpdate = [](Recorder&) { throw std::runtime_error("broken update"); };
  failing->onCreate = [](Recorder&) { throw std::runtime_error("never seen"); };  // set after creation
  Log logged;
  // Kept in a variable because the same listener is needed again to remove it.
  LogListener listener = [&](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Exception) logged.push_back(message);
  };
  AddLogListener(listener);
  Frames(2);
  RemoveLogListener(listener);
  // Recorder is not reflected: the log names its nearest reflected class.
  EXPECT_EQ(logged, (Log{"OnUpdate of Engine.Component on \"a\": broken update",
                         "OnUpdate of Engine.Component on \"a\": broken update"}));
  // The failing component is not switched off: it is called again in the second frame, and its
  // throw does not keep the other component from updating.
  EXPECT_EQ(failing->updates, 2);
  EXPECT_EQ(other->updates, 2);
  EXPECT_EQ(Only(log, "OnLateUpdate"),
            (Log{"failing.OnLateUpdate", "other.OnLateUpdate", "failing.OnLateUpdate", "other.OnLateUpdate"}));
}

TEST_F(Lifecycle, PauseFocusAndQuitReachLiveComponents) {
  auto object = New<SceneObject>("a");
  object->AddComponent<Recorder>();
  auto sleeping = New<SceneObject>("b");
  sleeping->AddComponent<Recorder>();
  sleeping->SetActive(false);
  Frames(1);
  log.clear();
  int lowMemory = 0;
  Callback<void()> listener = [&] { ++lowMemory; };
  // Removed before the second notice, so of the two notices one is counted.
  Runtime::AddLowMemoryListener(listener);
  Runtime::NotifyPause(true);
  Runtime::NotifyFocus(false);
  Runtime::NotifyLowMemory();
  Runtime::RemoveLowMemoryListener(listener);
  Runtime::NotifyLowMemory();
  EXPECT_FALSE(Runtime::IsQuitting());
  Runtime::Quit();
  // A second Quit changes nothing, and OnQuit appears once in the log.
  Runtime::Quit();
  EXPECT_TRUE(Runtime::IsQuitting());
  // The inactive object "b" has no line here: pause, focus and quit pass it by.
  EXPECT_EQ(log, (Log{"a.OnPause(true)", "a.OnFocus(false)", "a.OnQuit"}));
  EXPECT_EQ(lowMemory, 1);
  EXPECT_TRUE(Runtime::IsPlaying());
  EXPECT_FALSE(Runtime::IsEditor());
}

TEST_F(Lifecycle, StageHandlersRunBetweenTheFramesCalls) {
  auto object = New<SceneObject>("a");
  object->AddComponent<Recorder>();
  // Drawing is registered before Animation on purpose of order: the log shows that the stage
  // decides when a handler runs, not the registration.
  Runtime::AddStageHandler(FrameStage::Drawing, [&] { log.push_back("drawing"); });
  Runtime::AddStageHandler(FrameStage::Animation, [&] { log.push_back("animation"); });
  // The handler throws, yet the rest of the frame still appears in the log. The returned number is
  // what RemoveStageHandler takes.
  int failing = Runtime::AddStageHandler(FrameStage::Canvas, [] { throw std::runtime_error("canvas"); });
  Frames(1);
  Runtime::RemoveStageHandler(failing);
  EXPECT_EQ(log,
            (Log{"a.OnCreate", "a.OnEnable", "a.OnStart", "a.OnUpdate", "animation", "a.OnLateUpdate", "drawing"}));
}

}  // namespace
}  // namespace Engine::Testing
