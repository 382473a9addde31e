/*
 * Checks that a target stored in a method's hook slot takes over calls to that method. Hooks::Set
 * fills the slots a name stands for, a later C++ call hands its arguments to the target in a
 * CallFrame, and the target answers with Push: the result first, then the out values in parameter
 * order. A hook on "new" differs in that it runs after the constructor's body instead of in its
 * place. Slots outlive a test, so each test must leave them cleared.
 */
#include "core/hook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "reflect/fixture/gauge.h"
#include "support/hook_target.h"

namespace Orrin::Fixture {
namespace {

using ::Orrin::Testing::LambdaTarget;

Ref<HookTarget> Target(std::function<void(CallFrame&)> body) { return New<LambdaTarget>(std::move(body)); }

const TypeInfo& ResultType(CallFrame& frame) { return *frame.signature->result; }

/// Empties the slots a test filled, so that no test sees another's hooks.
class Hooked : public ::testing::Test {
 protected:
  void TearDown() override {
    // Only these names are cleared here; a test that fills another slot clears it itself, as the
    // one with Title and Self does.
    for (const char* name : {"Animate", "Split", "Twice", "new", "Total", "Follow"}) {
      Hooks::Clear(Gauge::StaticClass(), name);
    }
  }
};

TEST_F(Hooked, AFilledSlotReplacesTheBodyForEveryOverload) {
  Ref<Gauge> gauge = New<Gauge>();
  std::vector<double> seen;
  std::vector<Object*> selves;
  // Set returns how many slots it filled, one for each of the two overloads. The target answers
  // count * 100, so 100 or 200 tells which overload was called: Animate(2.0, 3) has two arguments
  // and gives 200.
  EXPECT_EQ(Hooks::Set(Gauge::StaticClass(), "Animate", Target([&](CallFrame& frame) {
                         selves.push_back(frame.self.object);
                         seen.push_back(frame.args[0].number);
                         frame.Push(ResultType(frame), Arg::Number(frame.count * 100.0));
                       })),
            2u);
  EXPECT_EQ(gauge->Animate(1.0), 100.0);
  EXPECT_EQ(gauge->Animate(2.0, 3), 200.0);
  EXPECT_EQ(seen, (std::vector<double>{1.0, 2.0}));
  // A host-to-host call is replaced too.
  Ref<Dial> dial = New<Dial>();
  // Spin calls Animate with two arguments, hence 200, and the slot on Gauge receives the Dial as
  // self.
  EXPECT_EQ(dial->Spin(1.0), 200.0);
  EXPECT_EQ(selves, (std::vector<Object*>{gauge.Get(), gauge.Get(), dial.Get()}));

  Hooks::Clear(Gauge::StaticClass(), "Animate");
  EXPECT_EQ(gauge->Animate(2.0), 2.0);
}

TEST_F(Hooked, OutAndInOutValuesComeBackFromTheHook) {
  Ref<Gauge> gauge = New<Gauge>();
  Hooks::Set(Gauge::StaticClass(), "Split", Target([](CallFrame& frame) {
               EXPECT_EQ(frame.args[0].text.View(), "a b");
               // args keeps a place for the out parameter too, so the count is at 2, not 1.
               EXPECT_EQ(frame.args[2].integer, 1);  // the in-out value as passed
               const auto& params = frame.signature->params;
               frame.Push(ResultType(frame), Arg::Boolean(true));
               frame.Push(*params[1].type, Arg::Text(std::string_view("hooked")));
               frame.Push(*params[2].type, Arg::Integer(9));
             }));
  std::string head;
  int count = 1;
  EXPECT_TRUE(gauge->Split("a b", head, count));
  EXPECT_EQ(head, "hooked");
  EXPECT_EQ(count, 9);
}

TEST_F(Hooked, StaticMethodsObjectsAndMissingResults) {
  Hooks::Set(Gauge::StaticClass(), "Twice", Target([](CallFrame& frame) {
               EXPECT_EQ(frame.self.object, nullptr);
               frame.Push(ResultType(frame), Arg::Integer(frame.args[0].integer + 1));
             }));
  EXPECT_EQ(Gauge::Twice(4), 5);

  Ref<Gauge> gauge = New<Gauge>();
  Ref<Gauge> other = New<Gauge>();
  Hooks::Set(Gauge::StaticClass(), "Follow", Target([&](CallFrame& frame) {
               EXPECT_EQ(frame.args[0].object, other.Get());
               frame.Push(ResultType(frame), Arg::ObjectRef(gauge.Get()));
             }));
  EXPECT_EQ(gauge->Follow(*other), gauge);
  EXPECT_FALSE(gauge->next);  // the body did not run

  // A target that pushes nothing for a method with a result leaves the caller without a value to
  // return, which is an error rather than a default.
  Hooks::Set(Gauge::StaticClass(), "Total", Target([](CallFrame&) {}));
  EXPECT_THROW(gauge->Total(), StateError);
}

TEST_F(Hooked, MethodsThatReturnReferences) {
  Ref<Gauge> gauge = New<Gauge>();
  Ref<Gauge> other = New<Gauge>();
  Hooks::Set(Gauge::StaticClass(), "Title", Target([](CallFrame& frame) {
               frame.Push(*frame.signature->result, Arg::Text(std::string_view("kept")));
             }));
  Hooks::Set(Gauge::StaticClass(), "Self",
             Target([&](CallFrame& frame) { frame.Push(*frame.signature->result, Arg::ObjectRef(other.Get())); }));
  EXPECT_EQ(gauge->Title(), "kept");
  EXPECT_EQ(&gauge->Self(), other.Get());  // the object itself, not a copy
  Hooks::Set(Gauge::StaticClass(), "Self",
             Target([&](CallFrame& frame) { frame.Push(*frame.signature->result, Arg::ObjectRef(nullptr)); }));
  // A reference cannot be null, so a null object raises an error at the call.
  EXPECT_THROW(gauge->Self(), NullReferenceError);
  Hooks::Clear(Gauge::StaticClass(), "Title");
  Hooks::Clear(Gauge::StaticClass(), "Self");
}

TEST_F(Hooked, TheConstructorHookRunsOnTheWholeObjectWithItsArguments) {
  std::vector<int64_t> starts;
  Hooks::Set(Gauge::StaticClass(), "new", Target([&](CallFrame& frame) {
               auto* made = static_cast<Gauge*>(frame.self.object);
               EXPECT_EQ(made->GetLevel(), static_cast<float>(frame.args[0].integer));  // the body ran first
               starts.push_back(frame.args[0].integer);
               made->title = "hooked";
             }));
  Ref<Gauge> gauge = New<Gauge>(6);
  EXPECT_EQ(gauge->title, "hooked");
  EXPECT_EQ(starts, std::vector<int64_t>{6});
  // The other constructor's arguments arrive as its own: a text and a float.
  Hooks::Set(Gauge::StaticClass(), "new", Target([&](CallFrame& frame) {
               // The name new covers both constructors; the parameter count shows which one ran.
               EXPECT_EQ(frame.signature->params.size(), 2u);
               EXPECT_EQ(frame.args[0].text.View(), "named");
               EXPECT_EQ(frame.args[1].number, 1.5);
               static_cast<Gauge*>(frame.self.object)->mood = Mood::Angry;
             }));
  std::string name = "named";
  Ref<Gauge> named = New<Gauge>(std::move(name), 1.5f);
  EXPECT_EQ(named->title, "named");  // the hook saw the argument before the constructor moved from it
  EXPECT_EQ(named->mood, Mood::Angry);
  // A class that derives without a constructor hook of its own does not run its base's.
  Ref<Gauge> dial = New<Dial>();
  // The hook from above is still set and would have turned the mood Angry.
  EXPECT_EQ(dial->mood, Mood::Calm);
}

TEST_F(Hooked, UnknownNamesAndUnhookableClassesAreErrors) {
  auto target = Target([](CallFrame&) {});
  EXPECT_THROW(Hooks::Set(Gauge::StaticClass(), "Nope", target), ArgumentError);
  EXPECT_THROW(Hooks::Set(Gauge::StaticClass(), "Plain", target), ArgumentError);  // NO_HOOK
  EXPECT_THROW(Hooks::Set(Point::StaticClass(), "Scaled", target), ArgumentError);
}

// This is a plain TEST, without the Hooked teardown, so it clears the slot itself. With speed 1 a
// call gives 2.0 from the body or -1.0 from the hook; another value means a call mixed the two.
TEST(HookThreaded, WorkersMeetASlotThatIsFilledAndClearedUnderThem) {
  Ref<Gauge> gauge = New<Gauge>();
  gauge->speed = 1.0f;
  std::atomic<int> hooked{0};
  std::atomic<bool> done{false};
  auto target = Target([&](CallFrame& frame) {
    hooked.fetch_add(1, std::memory_order_relaxed);
    frame.Push(*frame.signature->result, Arg::Number(-1.0));
  });
  std::vector<std::thread> workers;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&] {
      while (!done.load(std::memory_order_acquire)) {
        double result = gauge->Animate(2.0);
        if (result != 2.0 && result != -1.0) wrong.fetch_add(1);
      }
    });
  }
  constexpr int kRounds = 2000;
  for (int round = 0; round < kRounds; ++round) {
    Hooks::Set(Gauge::StaticClass(), "Animate", target);
    Hooks::Clear(Gauge::StaticClass(), "Animate");
  }
  // The rounds may pass without a worker catching the slot filled, so it is filled once more and
  // left until a hooked call is counted; otherwise the test could end with the hook never run.
  Hooks::Set(Gauge::StaticClass(), "Animate", target);
  while (hooked.load() == 0) std::this_thread::yield();
  done.store(true, std::memory_order_release);
  // Joining comes before the reference count is read: a call still running could hold a reference
  // to the target. After Clear only the local variable holds one.
  for (auto& worker : workers) worker.join();
  Hooks::Clear(Gauge::StaticClass(), "Animate");
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(target->ReferenceCount(), 1u);  // every call let go of its reference
}

}  // namespace
}  // namespace Orrin::Fixture
