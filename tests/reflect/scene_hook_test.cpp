/*
 * Runs a Blinker on a scene object and checks that hooks replace its routine and its update
 * callback. Each test sets a hook, drives frames by hand, then looks at the replacement's counter
 * and at Blinker's own, which must stay at zero while hooked.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/hook.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "reflect/scene_fixture/blinker.h"
#include "support/hook_target.h"

namespace Orrin::Fixture {
namespace {

using ::Orrin::Testing::LambdaTarget;

// Counts once before its wait and once after, so the count shows how far the routine has come.
Engine::Routine Twice(int* steps) {
  ++*steps;
  co_await Engine::NextFrame();
  ++*steps;
}

class SceneHooks : public ::testing::Test {
 protected:
  SceneHooks() { Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1)); }
  // Hooks are set on the class, not on one object, so one left behind would act on the next test's
  // Blinker and call a lambda that refers to locals of a finished test.
  ~SceneHooks() override {
    Hooks::Clear(Blinker::StaticClass(), "Blink");
    Hooks::Clear(Blinker::StaticClass(), "OnUpdate");
  }
};

TEST_F(SceneHooks, AHookedRoutineAwaitsTheReplacementInPlaceOfItsBody) {
  auto object = New<Engine::SceneObject>("blinker");
  Ref<Blinker> blinker = object->AddComponent<Blinker>();
  int steps = 0;
  Hooks::Set(Blinker::StaticClass(), "Blink", New<LambdaTarget>([&](CallFrame& frame) {
               EXPECT_EQ(frame.args[0].integer, 3);
               Engine::Routine replacement = Twice(&steps);
               frame.Push(*frame.signature->result, Arg::Pointer(&replacement));
             }));
  blinker->StartRoutine(blinker->Blink(3));
  EXPECT_EQ(steps, 1);  // ran to its first wait inside the start
  Engine::Runtime::RunFrame();
  Engine::Runtime::RunFrame();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(blinker->blinks, 0);
}

TEST_F(SceneHooks, AHookReplacesAnEngineCallback) {
  auto object = New<Engine::SceneObject>("blinker");
  Ref<Blinker> blinker = object->AddComponent<Blinker>();
  int hooked = 0;
  Hooks::Set(Blinker::StaticClass(), "OnUpdate", New<LambdaTarget>([&](CallFrame& frame) {
               EXPECT_EQ(frame.self.object, blinker.Get());
               ++hooked;
             }));
  Engine::Runtime::RunFrame();
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(blinker->updates, 0);
  Hooks::Clear(Blinker::StaticClass(), "OnUpdate");
  Engine::Runtime::RunFrame();
  // The first frame went to the hook and only the second reached the body, hence 1 and not 2.
  EXPECT_EQ(blinker->updates, 1);
}

}  // namespace
}  // namespace Orrin::Fixture
