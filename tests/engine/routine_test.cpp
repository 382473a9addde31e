/*
 * Tests how routines, coroutines started on a component, run, wait and end. The tests start them,
 * step whole frames with Frames and compare what they wrote to a log or counter. StartRoutine runs
 * the body at once up to its first wait, so checks right after it already see the first step.
 * Later steps depend on how many frames have run, so adding or removing a Frames call shifts the
 * expected values. The last test tears a component's object down from inside an event.
 */
#include <stdexcept>

#include "engine/scene/routine.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

using Routines = EngineTest;

// The name is taken by value because the coroutine outlives the call and keeps its own copy; log
// is only a pointer, so the log has to outlive the routine.
Routine Steps(Log* log, std::string name) {
  log->push_back(name + " 1");
  co_await NextFrame();
  log->push_back(name + " 2");
  co_await EndOfFrame();
  log->push_back(name + " 3");
  co_await Seconds(0.25f);
  log->push_back(name + " 4");
}

class Door : public WaitObject {
 public:
  bool open = false;
  bool IsDone() override { return open; }
};

TEST_F(Routines, RunToTheFirstWaitThenResumeInTheirStages) {
  auto object = New<SceneObject>("a");
  auto recorder = object->AddComponent<Recorder>();
  log.clear();
  Ref<RoutineHandle> routine = recorder->StartRoutine(Steps(&log, "r"));
  EXPECT_EQ(log, (Log{"r 1"}));
  Frames(1);  // after the updates of the next frame, then at the end of that same frame
  // "r 2" stands between the update and the late update because NextFrame resumes there, and "r 3"
  // follows the late update because EndOfFrame resumes after it.
  EXPECT_EQ(log, (Log{"r 1", "a.OnStart", "a.OnUpdate", "r 2", "a.OnLateUpdate", "r 3"}));
  log.clear();
  Frames(2);  // 0.2 s of the 0.25 s
  EXPECT_TRUE(Only(log, "4").empty());
  EXPECT_TRUE(routine->IsAlive());
  Time::SetTimeScale(0.0f);
  Frames(3);
  EXPECT_TRUE(Only(log, "4").empty()) << "scaled time stands still";
  Time::SetTimeScale(1.0f);
  // The 0.25 s began at the end of the first frame: two frames give 0.2 s, the three at scale 0
  // add nothing, and this one reaches 0.3 s.
  Frames(1);
  EXPECT_EQ(Only(log, "4"), (Log{"r 4"}));
  EXPECT_FALSE(routine->IsAlive());
  recorder->StopRoutine(routine);  // a stale handle is harmless
  routine->Stop();
}

TEST_F(Routines, WaitForPredicatesObjectsAndOtherRoutines) {
  auto object = New<SceneObject>("a");
  auto component = object->AddComponent<Recorder>();
  bool ready = false;
  auto door = New<Door>();
  auto child = [](Log* log) -> Routine {
    co_await NextFrame();
    log->push_back("child done");
  };
  auto failing = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("child failed");
  };
  // The captures live in this named closure, not in the coroutine, so the closure must outlive the
  // routine; started from a temporary lambda, the body would read dead captures.
  auto parent = [&]() -> Routine {
    co_await Until([&] { return ready; });
    log.push_back("ready");
    co_await Ref<WaitObject>(door);
    log.push_back("door");
    co_await child(&log);
    log.push_back("after child");
    try {
      co_await failing();
    } catch (const std::runtime_error& error) {
      log.push_back(error.what());
    }
  };
  log.clear();
  Ref<RoutineHandle> routine = component->StartRoutine(parent());
  Frames(2);
  ready = true;
  Frames(1);
  door->open = true;
  Frames(1);
  // Recorder entries such as "a.OnUpdate" contain a dot and the routine's own do not, which is
  // what separates them.
  auto steps = [&] {
    Log kept;
    for (const std::string& entry : log)
      if (entry.find('.') == std::string::npos) kept.push_back(entry);
    return kept;
  };
  EXPECT_EQ(steps(), (Log{"ready", "door"}));
  Frames(1);
  EXPECT_EQ(steps(), (Log{"ready", "door", "child done", "after child"}))
      << "the parent goes on in the frame in which its child ends";
  Frames(1);
  EXPECT_EQ(steps(), (Log{"ready", "door", "child done", "after child", "child failed"}));
  EXPECT_FALSE(routine->IsAlive());
}

TEST_F(Routines, StopSinglyOrAllAndEndWithTheirObject) {
  auto object = New<SceneObject>("a");
  auto component = object->AddComponent<Recorder>();
  auto forever = [](int* ticks) -> Routine {
    for (;;) {
      ++*ticks;
      co_await NextFrame();
    }
  };
  int a = 0, b = 0, c = 0, d = 0;
  Ref<RoutineHandle> first = component->StartRoutine(forever(&a));
  Ref<RoutineHandle> second = component->StartRoutine(forever(&b));
  Frames(1);
  component->StopRoutine(first);
  EXPECT_FALSE(first->IsAlive());
  Frames(1);
  // Each counter gets one tick on starting and one per frame: a is stopped after one frame at 2, b
  // runs for two and reaches 3.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  component->StopAllRoutines();
  EXPECT_FALSE(second->IsAlive());

  Ref<RoutineHandle> third = component->StartRoutine(forever(&c));
  object->SetActive(false);
  EXPECT_FALSE(third->IsAlive()) << "deactivation ends routines";
  // The refused routine never runs its body: d is still 0 afterwards, which the count of 2 further
  // down relies on.
  EXPECT_THROW(component->StartRoutine(forever(&d)), StateError);
  object->SetActive(true);
  Ref<RoutineHandle> fourth = component->StartRoutine(forever(&d));
  component->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(d, 2) << "a disabled component's routines go on";
  EngineObject::DestroyNow(object);
  EXPECT_FALSE(fourth->IsAlive());
  EXPECT_EQ(fourth->Owner(), nullptr);
}

TEST_F(Routines, ARoutineThatStopsItselfOrDestroysItsObjectIsFreedOnlyWhenItSuspends) {
  auto object = New<SceneObject>("a");
  auto component = object->AddComponent<Recorder>();
  Ref<RoutineHandle> self;
  int after = 0;
  auto stopper = [&]() -> Routine {
    // This wait lets StartRoutine return and fill self before the body uses it.
    co_await NextFrame();
    self->Stop();
    ++after;  // still running: the frame is only freed when it suspends
    co_await NextFrame();
    ++after;
  };
  self = component->StartRoutine(stopper());
  Frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(self->IsAlive());

  int deaths = 0;
  // Lives in the coroutine's frame, so its destructor counts how often that frame is freed.
  struct Witness {
    int* deaths;
    ~Witness() { ++*deaths; }
  };
  auto destroyer = [](Ref<Component> owner, int* deaths) -> Routine {
    Witness witness{deaths};
    co_await NextFrame();
    EngineObject::DestroyNow(owner->Owner());
    EXPECT_FALSE(owner);
    co_await NextFrame();
    ADD_FAILURE() << "resumed after its object was destroyed";
  };
  component->StartRoutine(destroyer(component, &deaths));
  component = nullptr;
  object = nullptr;
  Frames(2);
  EXPECT_EQ(deaths, 1);
}

TEST_F(Routines, AnExceptionInARoutineIsLoggedAndEndsOnlyThatRoutine) {
  auto object = New<SceneObject>("a");
  auto component = object->AddComponent<Recorder>();
  auto thrower = []() -> Routine {
    throw std::runtime_error("at once");
    // Never reached, but without it the lambda would be no coroutine and would throw at the call,
    // before StartRoutine could handle the exception.
    co_return;
  };
  Ref<RoutineHandle> failed = component->StartRoutine(thrower());
  EXPECT_FALSE(failed->IsAlive());
  Frames(1);
  EXPECT_EQ(component->updates, 1);
  EXPECT_THROW(component->StartRoutine(Routine()), ArgumentError);
}

}  // namespace
}  // namespace Engine::Testing

namespace Engine::Testing {
namespace {

/// Listens to an event with a routine running; when the event fires, it takes everything down from inside.
class Selfish : public Component {
  ORRIN_CLASS(Selfish, Component);

 public:
  // Not owned; it has to be set before the first frame, since OnStart dereferences it.
  Event<void()>* event = nullptr;
  Callback<void()> listener;
  Ref<RoutineHandle> routine;
  bool heard = false;

  void OnStart() override {
    routine = StartRoutine(Wait());
    listener = Callback<void()>(Ref<Selfish>(this), &Selfish::Heard);  // holds the component for the call
    event->Add(listener);
  }

 private:
  Routine Wait() {
    for (;;) co_await NextFrame();
  }
  void Heard() {
    heard = true;
    event->Remove(listener);  // the event being raised
    StopRoutine(routine);
    EngineObject::DestroyNow(Owner());
    listener = nullptr;  // its own callback would hold it forever; the raise holds a copy meanwhile
  }
};

TEST_F(Routines, ACallbackThatTearsDownItsOwnWorldIsSafe) {
  Event<void()> event;
  int others = 0;
  event.Add([&] { ++others; });
  auto object = New<SceneObject>("a");
  auto selfish = object->AddComponent<Selfish>();
  selfish->event = &event;
  Frames(1);
  // Added after OnStart has run, so Selfish's listener sits between two counting ones and its
  // removal during the raise must not skip this one.
  event.Add([&] { ++others; });
  Ref<RoutineHandle> routine = selfish->routine;
  selfish = nullptr;
  object = nullptr;
  event.Raise();
  EXPECT_EQ(others, 2);  // the raise went on past the listener that left
  EXPECT_EQ(event.Count(), 2);
  EXPECT_FALSE(routine->IsAlive());
  Frames(1);
  event.Raise();
  EXPECT_EQ(others, 4);
}

}  // namespace
}  // namespace Engine::Testing
