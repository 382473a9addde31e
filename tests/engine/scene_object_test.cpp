/*
 * Exercises the life of scene objects and their components: parenting, lookup, deferred and
 * immediate destruction, and survival across scene loads. The tests build small trees, act on them
 * and check the callback log written by Recorder components or the references still held. A Ref to
 * a destroyed object can still be compared, but it tests false and throws when a member is reached
 * through it, so several checks are simply EXPECT_FALSE on a reference. Destroy takes effect
 * during a later Frames call, DestroyNow before it returns.
 */
#include "fixture.h"

namespace Engine::Testing {
namespace {

using SceneObjects = EngineTest;

/// Counts its own deaths, to show what a destroyed tree frees.
class Counted : public Component {
  ORRIN_CLASS(Counted, Component);

 public:
  explicit Counted(int* deaths) : deaths_(deaths) {}
  // Runs when the last reference goes, not when the component is destroyed in the engine's sense,
  // so it tells a freed component from one that is merely dead.
  ~Counted() override { ++*deaths_; }
  Ref<SceneObject> other;  // a reference into the same tree

 private:
  int* deaths_;
};

// Not a Component itself: it lets the tests look up a component by an interface it implements.
class Speaker {
  ORRIN_INTERFACE(Speaker);
  virtual ~Speaker() = default;
};
class Loud : public Component, public Speaker {
  ORRIN_CLASS(Loud, Component);
};

TEST_F(SceneObjects, DestroyWaitsForTheFrameEndAndTearsDownTopDownWithChildrenAlive) {
  auto root = New<SceneObject>("root");
  auto child = New<SceneObject>("child");
  child->SetParent(root);
  root->AddComponent<Recorder>();
  auto childRecorder = child->AddComponent<Recorder>();
  bool childAliveInParentsDestroy = false;
  // Runs in the root's OnDestroy and records that the child and its recorder still exist then,
  // though the recorder is already disabled.
  root->FindComponent<Recorder>()->onDestroy = [&](Recorder&) {
    childAliveInParentsDestroy =
        static_cast<bool>(child) && childRecorder->IsActiveAndEnabled() == false && static_cast<bool>(childRecorder);
  };
  auto lonely = New<SceneObject>("never active");
  // Has to come before AddComponent: on an active object the recorder would be created, and its
  // OnDestroy would raise the count below from 2 to 3.
  lonely->SetActive(false);
  lonely->AddComponent<Recorder>();
  log.clear();

  EngineObject::Destroy(root);
  EngineObject::Destroy(root);  // twice is harmless
  EngineObject::Destroy(lonely);
  EXPECT_TRUE(root);
  Frames(1);
  EXPECT_EQ(Only(log, "OnDestroy").size(), 2u);
  // Both OnDisable calls come before the first OnDestroy, parent first in each stage; the frame
  // still starts and updates both objects because destruction waits for its end.
  EXPECT_EQ(log, (Log{"root.OnStart", "child.OnStart", "root.OnUpdate", "child.OnUpdate", "root.OnLateUpdate",
                      "child.OnLateUpdate", "root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"}))
      << "and no OnDestroy for a component that was never created";
  EXPECT_TRUE(childAliveInParentsDestroy);
  EXPECT_FALSE(root);
  EXPECT_FALSE(child);
  EXPECT_FALSE(childRecorder);
  EXPECT_EQ(root.Get()->InstanceId(), root.Get()->InstanceId());
  Ref<SceneObject> same = root;
  EXPECT_TRUE(same == root);  // identity stays
  EXPECT_THROW(root->Name(), NullReferenceError);
  EXPECT_EQ(Scene::Active()->RootCount(), 0);
  EXPECT_EQ(root.Get()->ReferenceCount(), 2u);  // ours only: the tree let go
}

TEST_F(SceneObjects, DestroyNowAndDestroyingOneComponent) {
  auto object = New<SceneObject>("a");
  auto first = object->AddComponent<Recorder>("first");
  auto second = object->AddComponent<Recorder>("second");
  log.clear();
  EngineObject::DestroyNow(second);
  EXPECT_EQ(log, (Log{"second.OnDisable", "second.OnDestroy"}));
  EXPECT_EQ(object->ComponentCount(), 2);  // the transform and the first
  EXPECT_THROW(EngineObject::Destroy(object->GetTransform()), ArgumentError);
  // At 0.1 s a frame, two frames give 0.2 s and leave the component alive; the third passes 0.25
  // s.
  EngineObject::Destroy(first, 0.25f);
  Frames(2);
  EXPECT_TRUE(first);
  Frames(1);
  EXPECT_FALSE(first);
  EXPECT_TRUE(object);
  EngineObject::DestroyNow(object);
  EXPECT_FALSE(object);
  EXPECT_THROW(object->AddComponent<Recorder>(), NullReferenceError);
}

TEST_F(SceneObjects, ADestroyedTreeWithMutualReferencesIsFreedWhole) {
  int deaths = 0;
  {
    auto root = New<SceneObject>("root");
    auto left = New<SceneObject>("left");
    auto right = New<SceneObject>("right");
    left->SetParent(root);
    right->SetParent(root);
    left->AddComponent<Counted>(&deaths)->other = right;
    right->AddComponent<Counted>(&deaths)->other = left;
    root->AddComponent<Counted>(&deaths)->other = root;  // itself
    EngineObject::DestroyNow(root);
  }
  // Left and right hold each other and root holds itself, so reference counts alone would never
  // reach zero; three deaths show that destruction breaks these links. The check stands outside
  // the block so that the local references are gone too.
  EXPECT_EQ(deaths, 3);
}

TEST_F(SceneObjects, CallbacksThatDestroyTheirOwnObjectAreSafe) {
  auto object = New<SceneObject>("a");
  auto child = New<SceneObject>("child");
  child->SetParent(object);
  auto recorder = object->AddComponent<Recorder>();
  // This function destroys the component that stores it, so the component has to stay valid until
  // the call returns, although the test drops its own references before the frame runs.
  recorder->onUpdate = [](Recorder& self) {
    EngineObject::DestroyNow(self.Owner());
    EXPECT_FALSE(self.Owner());
  };
  child->AddComponent<Recorder>()->onDestroy = [](Recorder& self) {
    EngineObject::DestroyNow(self.Owner());  // already on its way
    EngineObject::Destroy(self.Owner());
  };
  object = nullptr;
  child = nullptr;
  recorder = nullptr;
  Frames(2);
  EXPECT_EQ(Only(log, "OnDestroy"), (Log{"a.OnDestroy", "child.OnDestroy"}));
  EXPECT_EQ(Only(log, "OnUpdate"), (Log{"a.OnUpdate"}));  // the child's update never came
}

TEST_F(SceneObjects, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
  auto parent = New<SceneObject>("parent");
  parent->GetTransform()->SetPosition({10, 0, 0});
  parent->GetTransform()->SetEulerAngles({0, 90, 0});
  parent->GetTransform()->SetLocalScale({2, 2, 2});
  auto kept = New<SceneObject>("kept");
  kept->GetTransform()->SetPosition({1, 2, 3});
  kept->SetParent(parent);
  Vector3 world = kept->GetTransform()->Position();
  EXPECT_NEAR(world.x, 1, 1e-4);
  EXPECT_NEAR(world.y, 2, 1e-4);
  EXPECT_NEAR(world.z, 3, 1e-4);
  // The parent's scale is 2, so keeping a world scale of 1 means a local scale of 0.5.
  EXPECT_NEAR(kept->GetTransform()->LossyScale().x, 1, 1e-5);

  auto local = New<SceneObject>("local");
  local->GetTransform()->SetPosition({0, 0, 1});
  local->SetParent(parent, false);
  world = local->GetTransform()->Position();  // 10 + forward turned right and doubled
  // The local (0, 0, 1) doubles to (0, 0, 2), turns by 90 degrees about y to (2, 0, 0) and is
  // moved by 10 to (12, 0, 0).
  EXPECT_NEAR(world.x, 12, 1e-4);
  EXPECT_NEAR(world.z, 0, 1e-4);
  EXPECT_EQ(local->GetTransform()->LocalPosition(), Vector3(0, 0, 1));

  // A descendant or the object itself as parent would close a loop; both are refused, and the
  // child count afterwards is still 2.
  EXPECT_THROW(parent->SetParent(local), ArgumentError);
  EXPECT_THROW(parent->SetParent(parent), ArgumentError);
  EXPECT_EQ(parent->ChildCount(), 2);
  local->SetSiblingIndex(0);
  EXPECT_EQ(parent->GetChild(0), local);
  EXPECT_THROW(parent->GetChild(2), RangeError);
  local->SetParent(nullptr);
  EXPECT_EQ(local->GetParent(), nullptr);
  EXPECT_EQ(Scene::Active()->Roots()[Scene::Active()->RootCount() - 1], local);
}

TEST_F(SceneObjects, FindsByPathNameAndComponentType) {
  auto root = New<SceneObject>("root");
  auto arm = New<SceneObject>("arm");
  auto hand = New<SceneObject>("hand");
  arm->SetParent(root);
  hand->SetParent(arm);
  // Makes hand inactive too, although nothing is set on hand itself; the searches below depend on
  // it.
  arm->SetActive(false);
  auto loud = hand->AddComponent<Loud>();
  auto recorder = root->AddComponent<Recorder>();

  EXPECT_EQ(root->Find("arm/hand"), hand);  // through an inactive child
  EXPECT_EQ(root->Find("arm/finger"), nullptr);
  EXPECT_EQ(root->Find(""), nullptr);
  EXPECT_EQ(Scene::FindObject("hand"), nullptr) << "inactive objects are not found by name";
  EXPECT_EQ(Scene::FindObject("root"), root);

  struct Case {
    Ref<SceneObject> from;
    ComponentSearch where;
    bool includeInactive;
    bool finds;
  } cases[] = {
      {root, ComponentSearch::SelfAndDescendants, true, true},
      {root, ComponentSearch::SelfAndDescendants, false, false},
      {root, ComponentSearch::Self, true, false},
      {hand, ComponentSearch::Self, true, true},
      {hand, ComponentSearch::Self, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<bool>(c.from->FindComponent<Speaker>(c.where, c.includeInactive)), c.finds)
        << c.from->Name() << " " << static_cast<int>(c.where) << " " << c.includeInactive;
  EXPECT_EQ(hand->FindComponent<Recorder>(ComponentSearch::SelfAndAncestors), recorder);
  // The hand is inactive here, so this search includes inactive objects by default, whereas the
  // scene-wide search below finds nothing unless it is passed true.
  EXPECT_EQ(hand->FindComponents<Component>().Count(), 2);  // the transform and the speaker
  EXPECT_EQ(Scene::FindComponentOfType<Loud>(true), loud);
  EXPECT_EQ(Scene::FindComponentOfType<Loud>(), nullptr);
  arm->SetActive(true);
  EXPECT_EQ(root->FindComponents<Speaker>(ComponentSearch::SelfAndDescendants, false).Count(), 1);
}

TEST_F(SceneObjects, KeptObjectsSurviveASceneChange) {
  int loads = 0;
  Scene::SetBuilder([&](const Ref<Scene>& scene) {
    ++loads;
    New<SceneObject>(scene->Name() + " content");
  });
  Ref<Scene> first = Scene::Load("first");
  auto kept = New<SceneObject>("kept");
  auto keptChild = New<SceneObject>("kept child");
  keptChild->SetParent(kept);
  keptChild->KeepAlive();  // keeps its root
  auto dropped = New<SceneObject>("dropped");
  // The two roots are the builder's "first content" and dropped; kept has left this scene together
  // with its child.
  EXPECT_EQ(first->RootCount(), 2);
  EXPECT_EQ(dropped->GetScene(), first);

  Ref<Scene> second = Scene::Load("second");
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(keptChild);
  EXPECT_FALSE(first->IsLoaded());
  EXPECT_EQ(Scene::Active(), second);
  EXPECT_EQ(Scene::Loaded().Count(), 1);
  EXPECT_EQ(Scene::Loaded()[0], second);
  EXPECT_EQ(Scene::FindObject("second content")->GetScene(), second);
  EXPECT_EQ(Scene::FindObject("kept child"), keptChild);
  // With true the new scene joins second instead of replacing it, so two scenes are loaded until
  // the Unload.
  Ref<Scene> extra = Scene::Load("extra", true);
  EXPECT_EQ(Scene::Loaded().Count(), 2);
  Scene::Unload(extra);
  EXPECT_EQ(Scene::Active(), second);
  EXPECT_EQ(loads, 3);
}

TEST_F(SceneObjects, NamesTagsLayersAndIds) {
  auto a = New<SceneObject>("a");
  auto b = New<SceneObject>();
  EXPECT_NE(a->InstanceId(), b->InstanceId());
  EXPECT_NE(a->GetTransform()->InstanceId(), a->InstanceId());
  EXPECT_EQ(b->Name(), "");
  EXPECT_EQ(a->Tag(), "Untagged");
  a->SetLayer(31);
  EXPECT_EQ(a->Layer(), 31);
  // Layer 31 is the highest accepted and 32 the first refused.
  EXPECT_THROW(a->SetLayer(32), ArgumentError);
  EXPECT_EQ(a->GetTransform()->Owner(), a);
}

}  // namespace
}  // namespace Engine::Testing
