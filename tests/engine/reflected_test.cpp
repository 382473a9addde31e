/*
 * Tests the features that find classes, methods and fields through the class registry: delayed
 * calls by name, adding and finding components by class, dropping references on destruction, and
 * copying trees. The components come from the reflected header and record what happened to them in
 * plain counters, which the tests read back after running frames or destroying objects. Hooks are
 * set on a class rather than on an object, so a test that sets one clears it again before going
 * on.
 */
#include "core/hook.h"
#include "engine/reflected/components.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

using Reflected = EngineTest;

/// A replacement body for a hooked method, as a script would put in its slot.
class CountingHook : public HookTarget {
 public:
  int calls = 0;
  // Does not pass the call on to the hooked body, so a test can tell from the two counters which
  // of them ran.
  void Invoke(CallFrame&) override { ++calls; }
};

TEST_F(Reflected, DelayedCallsGoByNameThroughTheHookAndCanBeCancelled) {
  auto object = New<SceneObject>("button");
  auto clicker = object->AddComponent<Clicker>();
  // Each frame advances 0.1 s, so this call waits for the third frame (0.3 s), the first at or
  // past 0.25 s. The zero delay below is due in the first frame, though it was queued second.
  clicker->CallLater("SingleClick", 0.25f);
  clicker->CallLater("SingleClick", 0.0f);
  EXPECT_TRUE(clicker->IsCallPending("SingleClick"));
  Frames(1);
  EXPECT_EQ(clicker->clicks, 1);
  Frames(2);
  EXPECT_EQ(clicker->clicks, 2);  // at 0.3 s
  EXPECT_FALSE(clicker->IsCallPending("SingleClick"));

  clicker->CallLater("SingleClick", 0.1f);
  clicker->CallLater("SingleClick", 0.1f);
  // One cancel drops both calls waiting under the name; if either survived, clicks would reach 3
  // within the two frames.
  clicker->CancelCall("SingleClick");
  clicker->CallLater("NoSuchMethod", 0.0f);  // logged when due; the frame goes on
  Frames(2);
  EXPECT_EQ(clicker->clicks, 2);

  auto hook = New<CountingHook>();
  Hooks::Set(Clicker::StaticClass(), "SingleClick", hook);
  clicker->SetEnabled(false);  // delayed calls do not mind
  clicker->CallLater("SingleClick", 0.0f);
  Frames(1);
  Hooks::Clear(Clicker::StaticClass(), "SingleClick");
  EXPECT_EQ(hook->calls, 1);
  EXPECT_EQ(clicker->clicks, 2);  // the replacement ran instead of the body

  clicker->CallLater("SingleClick", 1.0f);
  EngineObject::DestroyNow(object);
  // The destroyed component is still held by clicker, so the raw pointer can ask it whether the 1
  // s call went with it.
  EXPECT_FALSE(clicker.Get()->IsCallPending("SingleClick"));
}

TEST_F(Reflected, ComponentsByClassAndInterface) {
  auto object = New<SceneObject>("a");
  Ref<Component> made = object->AddComponent(&Clicker::StaticClass());
  ASSERT_TRUE(Cast<Clicker>(made));
  EXPECT_EQ(object->FindComponent(&Clicker::StaticClass()), made);
  // A base class matches the components derived from it, and the object's own transform comes
  // before the Clicker added later. That is also why the next line counts two.
  EXPECT_EQ(object->FindComponent(&Component::StaticClass()), object->GetTransform());
  EXPECT_EQ(object->FindComponents(&Component::StaticClass()).Count(), 2);
  EXPECT_EQ(Scene::FindComponentOfType(&Clicker::StaticClass()), made);
  EXPECT_EQ(Scene::FindComponentsOfType(&Linked::StaticClass()).Count(), 0);
  EXPECT_THROW(object->AddComponent(&SceneObject::StaticClass()), ArgumentError);
  // A second plain Transform is refused, yet a RectTransform is accepted below on an object that
  // already has its transform.
  EXPECT_THROW(object->AddComponent(&Transform::StaticClass()), ArgumentError);
  EXPECT_THROW(object->AddComponent(nullptr), ArgumentError);
  EXPECT_TRUE(Cast<RectTransform>(object->AddComponent(&RectTransform::StaticClass())));
  EXPECT_THROW(object->FindComponent(nullptr), ArgumentError);
}

TEST_F(Reflected, ADestroyedComponentLetsGoOfItsReferencesSoCyclesFreeWhole) {
  // Declared outside the block because the destructors of both components write to it through a
  // raw pointer, when the last references go.
  int deaths = 0;
  {
    auto left = New<SceneObject>("left");
    auto right = New<SceneObject>("right");
    auto a = left->AddComponent<Linked>();
    auto b = right->AddComponent<Linked>();
    a->deaths = b->deaths = &deaths;
    a->partner = b;  // components that hold each other, across two trees
    b->partner = a;
    // Another cycle: the component holds the object that owns it.
    a->others.Add(left);
    a->onPoke = Callback<void()>(Ref<Linked>(a), &Linked::OnStart);  // a callback that holds its own component
    a->poked.Add(a->onPoke);
    EngineObject::DestroyNow(left);
    EXPECT_EQ(a.Get()->partner, nullptr);
    EXPECT_EQ(a.Get()->poked.Count(), 0);
    EXPECT_EQ(b->partner.Get(), a.Get());  // the living one keeps its reference, to a destroyed component
    // Until now b->partner still holds a. Destroying this tree makes b let go as well, so once the
    // locals end nothing keeps either component and both destructors run.
    EngineObject::DestroyNow(right);
  }
  EXPECT_EQ(deaths, 2);
}

TEST_F(Reflected, CopiesRemapInnerReferencesShareOuterOnesAndLeaveRunTimeFieldsOut) {
  auto outside = New<SceneObject>("outside");
  auto thing = New<SharedThing>();
  auto root = New<SceneObject>("root");
  auto child = New<SceneObject>("child");
  child->SetParent(root);
  // Being inactive keeps OnCreate from running in the child's copy, which the checks on created
  // depend on.
  child->SetActive(false);
  child->SetTag("Finger");
  child->GetTransform()->SetLocalPosition({1, 2, 3});
  auto top = root->AddComponent<Linked>();
  auto low = child->AddComponent<Linked>();
  top->target = child;
  top->partner = low;
  top->shared = thing;
  top->others.Add(child);
  // The list mixes a reference into the copied tree with one out of it, so remapping has to be
  // decided entry by entry.
  top->others.Add(outside);
  top->count = 7;
  top->label = "top";
  top->runtime = 99;
  top->offset = {4, 5, 6};
  low->target = outside;
  low->SetEnabled(false);

  // The new parent is also the object that top and low refer to, but it is not under root, so
  // those references must stay as they are.
  Ref<SceneObject> copy = SceneObject::Copy(root, outside);

  ASSERT_EQ(copy->ChildCount(), 1);
  Ref<SceneObject> copiedChild = copy->GetChild(0);
  EXPECT_EQ(copy->GetParent(), outside);
  EXPECT_EQ(copy->Name(), "root");
  EXPECT_FALSE(copiedChild->IsActiveSelf());
  EXPECT_EQ(copiedChild->Tag(), "Finger");
  EXPECT_EQ(copiedChild->GetTransform()->LocalPosition(), Vector3(1, 2, 3));

  auto copiedTop = copy->FindComponent<Linked>();
  auto copiedLow = copiedChild->FindComponent<Linked>();
  ASSERT_TRUE(copiedTop && copiedLow);
  EXPECT_NE(copiedTop, top);
  EXPECT_EQ(copiedTop->target, copiedChild);  // inner references point into the copy
  EXPECT_EQ(copiedTop->partner, copiedLow);
  EXPECT_EQ(copiedTop->shared, thing);  // outer ones are shared
  EXPECT_EQ(copiedLow->target, outside);
  ASSERT_EQ(copiedTop->others.Count(), 2);
  EXPECT_EQ(copiedTop->others[0], copiedChild);
  EXPECT_EQ(copiedTop->others[1], outside);
  EXPECT_NE(copiedTop->others, top->others);  // a list of its own
  EXPECT_EQ(copiedTop->count, 7);
  EXPECT_EQ(copiedTop->label, "top");
  EXPECT_EQ(copiedTop->offset, Vector3(4, 5, 6));
  EXPECT_EQ(copiedTop->runtime, 0);  // not stored
  EXPECT_FALSE(copiedLow->IsEnabled());
  EXPECT_EQ(copiedTop->created, 2) << "OnCreate ran once every component of the copy existed";
  EXPECT_EQ(copiedLow->created, 0) << "an inactive part waits for its activation";
  // Activation runs OnCreate even though the copied component is disabled. It has no partner, so
  // created becomes 1 rather than 2.
  copiedChild->SetActive(true);
  EXPECT_EQ(copiedLow->created, 1);
  EXPECT_THROW(SceneObject::Copy(nullptr), NullReferenceError);
}

/// A constructor hook that refuses, as a failing script would.
class FailingHook : public HookTarget {
 public:
  // The exception has to travel out of the constructor's hook and through Copy to reach the
  // caller.
  void Invoke(CallFrame&) override { throw StateError("refused"); }
};

TEST_F(Reflected, AFailingCopyLeavesNothingBehind) {
  auto root = New<SceneObject>("root");
  auto child = New<SceneObject>("child");
  child->SetParent(root);
  child->AddComponent<Fragile>();
  int rootsBefore = Scene::Active()->RootCount();
  // Set only after the original Fragile exists, so the copy's is the one that fails. It sits on
  // the child, which means the failure comes from inside the tree and not from its root.
  Hooks::Set(Fragile::StaticClass(), "new", New<FailingHook>());
  EXPECT_THROW(SceneObject::Copy(root), StateError);
  Hooks::Clear(Fragile::StaticClass(), "new");
  // A half-built copy left in the scene would show up as one more root.
  EXPECT_EQ(Scene::Active()->RootCount(), rootsBefore);
  EXPECT_EQ(Scene::FindObject("child"), child);
}

}  // namespace
}  // namespace Engine::Testing
