/*
 * Checks callbacks, which wrap a lambda, a free function, an object with a method, or a script
 * target, and events, which keep an ordered list of callbacks. Equality between callbacks carries
 * much of the weight, since an event finds the entry to remove by it. Calls arrive either typed or
 * as a list of Any values, and both routes have to reach the same target. The event tests also
 * change or free the event from inside its own listeners.
 */
#include "core/callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event.h"

namespace Orrin {
namespace {

struct Counter : Object {
  int total = 0;
  void Add(int amount) { total += amount; }
  void Subtract(int amount) { total -= amount; }
  // Makes the protected marking step callable, so a test can end the object while references to it
  // still exist.
  void Destroy() { MarkDestroyed(); }
};

int Twice(int value) { return 2 * value; }
int Thrice(int value) { return 3 * value; }

/// A stand-in for the bridge's script functions: equal when they name the same function.
struct ScriptFunction : CallbackTarget {
  explicit ScriptFunction(int id) : id(id) {}
  Any InvokeAny(std::span<const Any> arguments) override {
    ++calls;
    // The result depends on both the argument and the id, so a test can tell that the right target
    // ran: id 100 called with 5 gives 105.
    return arguments.empty() ? Any() : Any(arguments[0].AsInteger() + id);
  }
  bool SameAs(const CallbackTarget& other) const override {
    // The cast yields null for a target of another kind, which then compares as different.
    auto* script = dynamic_cast<const ScriptFunction*>(&other);
    return script && script->id == id;
  }
  // Built from the id alone, the same value SameAs compares, so equal targets get equal hashes.
  size_t IdentityHash() const override { return static_cast<size_t>(id); }
  int id;
  int calls = 0;
};

TEST(Callback, EqualityFollowsWhatIsCalled) {
  Ref<Counter> counter = New<Counter>(), other = New<Counter>();
  Callback<int(int)> lambda = [](int value) { return value; };
  Callback<int(int)> sameLambda = [](int value) { return value; };
  Callback<void(int)> add(counter, &Counter::Add);
  // The comparisons run while the table is being built; the loop just checks the stored results
  // and uses the text to name a failing row.
  struct Case {
    bool equal;
    bool expected;
    const char* what;
  } cases[] = {
      {Callback<int(int)>() == Callback<int(int)>(nullptr), true, "two empty callbacks"},
      {lambda == Callback<int(int)>(lambda), true, "copies of a lambda"},
      {lambda == sameLambda, false, "two lambdas with the same body"},
      {Callback<int(int)>(&Twice) == Callback<int(int)>(&Twice), true, "one free function"},
      {Callback<int(int)>(&Twice) == Callback<int(int)>(&Thrice), false, "two free functions"},
      {add == Callback<void(int)>(counter, &Counter::Add), true, "one object and method"},
      {add == Callback<void(int)>(other, &Counter::Add), false, "another object"},
      {add == Callback<void(int)>(counter, &Counter::Subtract), false, "another method"},
      {add == nullptr, false, "a callback and null"},
      {Callback<int(int)>::FromTarget(New<ScriptFunction>(1)) == Callback<int(int)>::FromTarget(New<ScriptFunction>(1)),
       true, "one script function converted twice"},
  };
  for (const Case& test : cases) EXPECT_EQ(test.equal, test.expected) << test.what;
  // Two callbacks built separately from one object and method are equal, so their hashes must
  // agree or hashed containers would miss them.
  EXPECT_EQ(std::hash<Callback<void(int)>>()(add),
            std::hash<Callback<void(int)>>()(Callback<void(int)>(counter, &Counter::Add)));
}

TEST(Callback, CallsItsTargetAndHoldsItsObject) {
  Callback<void(int)> add;
  // A plain pointer that holds no reference. It stays valid after the inner block because the
  // callback owns one.
  Counter* seen = nullptr;
  {
    Ref<Counter> counter = New<Counter>();
    seen = counter.Get();
    add = Callback<void(int)>(counter, &Counter::Add);
  }
  add(5);  // the callback kept the counter alive
  EXPECT_EQ(seen->total, 5);
  seen->Destroy();
  // The object's memory is still held here, but it is marked destroyed, and a call must treat that
  // like null.
  EXPECT_THROW(add(1), NullReferenceError);
  EXPECT_THROW(Callback<void()>()(), NullReferenceError);
  Callback<int(int)> twice = &Twice;
  Callback<int(int)> taken = std::move(twice);
  EXPECT_EQ(taken(1), 2);
  EXPECT_THROW(twice(1), NullReferenceError);  // a moved-from callback is empty
  EXPECT_EQ(Callback<int(int)>(&Twice)(4), 8);
}

TEST(Callback, CrossesToAndFromScripts) {
  auto script = New<ScriptFunction>(100);
  auto fromScript = Callback<int(short)>::FromTarget(script);
  EXPECT_EQ(fromScript(5), 105);  // arguments and result converted
  EXPECT_EQ(script->calls, 1);
  EXPECT_THROW(Callback<std::string(int)>::FromTarget(script)(1), ArgumentError);  // 101 is no text

  Callback<std::string(int, std::string)> join = [](int count, std::string text) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  std::vector<Any> arguments{2, "ab"};
  EXPECT_EQ(join.InvokeAny(arguments), Any("abab"));
  std::vector<Any> tooFew{2};
  EXPECT_THROW(join.InvokeAny(tooFew), ArgumentError);
  // The count is right, but the text "2" must not be turned into the int parameter.
  std::vector<Any> wrong{"2", "ab"};
  EXPECT_THROW(join.InvokeAny(wrong), ArgumentError);

  Any held = join;
  EXPECT_EQ(held.As<Callback<std::string(int, std::string)>>(), join);
  EXPECT_THROW(Any(New<Counter>()).As<Callback<void()>>(), ArgumentError);
}

TEST(Event, CallsInOrderAndRemovesTheLastEqualEntry) {
  std::string heard;
  Callback<void(char)> a = [&](char c) {
    heard += 'a';
    heard += c;
  };
  Callback<void(char)> b = [&](char c) {
    heard += 'b';
    heard += c;
  };
  Event<void(char)> event;
  event.Add(a);
  event.Add(b);
  event.Add(a);
  // Adding null is ignored, which is why the count below is 3 and not 4.
  event.Add(nullptr);
  EXPECT_EQ(event.Count(), 3);
  event.Raise('1');
  // The list a, b, a loses its last entry and becomes a, b. Removing the first one instead would
  // make the second raise add "b2a2".
  EXPECT_TRUE(event.Remove(a));
  event.Raise('2');
  EXPECT_EQ(heard, "a1b1a1a2b2");
  EXPECT_TRUE(event.Remove(a));
  EXPECT_FALSE(event.Remove(a));
  EXPECT_FALSE(event.Contains(a));
  EXPECT_TRUE(event.Contains(b));

  // A copied event has its own list, so clearing the copy leaves b in the original.
  Event<void(char)> copy = event;
  copy.Clear();
  EXPECT_EQ(event.Count(), 1);
}

TEST(Event, RaisesOverASnapshot) {
  Event<void()> event;
  std::vector<std::string> heard;
  Callback<void()> late = [&] { heard.push_back("late"); };
  // Declared before it is assigned so that the lambda can capture the variable and remove itself
  // by equality.
  Callback<void()> once;
  once = [&] {
    heard.push_back("once");
    event.Remove(once);  // itself, during the raise
    event.Add(late);
  };
  Callback<void()> second = [&] {
    heard.push_back("second");
    event.Clear();
  };
  event.Add(once);
  event.Add(second);
  // The raise works on the list as it stood at the start: once and second. The removal does not
  // make it skip second, and late, added midway, is not called. The clear in second then leaves
  // nothing.
  event.Raise();
  EXPECT_EQ(heard, (std::vector<std::string>{"once", "second"}));
  EXPECT_EQ(event.Count(), 0);

  event.Add(late);
  event.Add([] { throw StateError("listener failed"); });
  event.Add(late);
  heard.clear();
  EXPECT_THROW(event.Raise(), StateError);
  EXPECT_EQ(heard, (std::vector<std::string>{"late"}));  // the raise stopped at the failure
}

TEST(Event, SurvivesAListenerThatFreesItsOwner) {
  struct Button : Object {
    Event<void()> onClick;
  };
  Ref<Button> button = New<Button>();
  int heard = 0;
  // The first listener destroys the button and its event while the raise is running. The second
  // must still be called, so the raise cannot depend on the event's own storage.
  button->onClick.Add([&] { button = nullptr; });  // the last reference: the event itself goes
  button->onClick.Add([&] { ++heard; });
  button->onClick.Raise();
  EXPECT_EQ(button, nullptr);
  EXPECT_EQ(heard, 1);
}

TEST(Event, TakesScriptListeners) {
  Event<void(int)> event;
  auto script = New<ScriptFunction>(1);
  EventBase& view = event;
  view.AddAny(script);
  event.Raise(3);
  std::vector<Any> arguments{4};
  view.RaiseAny(arguments);
  EXPECT_EQ(script->calls, 2);
  // A new object with the same id matches the stored listener through SameAs, so a script need not
  // keep the object it registered.
  EXPECT_TRUE(view.RemoveAny(New<ScriptFunction>(1)));  // the same function, converted again
  EXPECT_EQ(view.Count(), 0);
}

}  // namespace
}  // namespace Orrin
