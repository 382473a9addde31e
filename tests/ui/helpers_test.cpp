/*
 * Runs small UI helper components inside a live scene and checks what they leave behind on
 * objects, cameras and renderers. Tests build objects, set fields directly, then call Frames to
 * let the components update, because much of the behaviour shows only in a later frame. Objects
 * made with New have no parent under the fixture's root, so the tests destroy them at the end.
 * Callbacks write into local vectors and counters, which lets a test check how often and in what
 * order something was reported as well as the final state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "ui/controls/script_movers.h"
#include "ui/display_helpers.h"
#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

class Helpers : public Testing::UiTest {
 protected:
  // One frame passes before a test body begins, so what the body creates first updates in a later
  // Frames call.
  Helpers() { Frames(1); }
};

TEST_F(Helpers, UiElementsFollowWorldObjectsUntilTheyGo) {
  std::vector<std::string> warnings;
  const LogListener sink([&](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(text);
  });
  // The listener is attached only while the two components are added, so the vector holds just the
  // warnings raised by those calls. The second component is the one that warns, naming itself
  // first and the instance already in place after it.
  AddLogListener(sink);
  auto first = New<SceneObject>("first")->AddComponent<Script::PosASyn>();
  auto second = New<SceneObject>("second")->AddComponent<Script::PosASyn>();
  RemoveLogListener(sink);
  EXPECT_EQ(warnings, (std::vector<std::string>{"More than one PosAsyn:second:first"}));
  // The later component does not take over: the shared instance is still the first one.
  EXPECT_EQ(Script::PosASyn::Getinstance(), first);

  auto eye = New<SceneObject>("eye");
  auto camera = eye->AddComponent<Camera>();
  eye->GetTransform()->SetPosition({0, 0, -10});
  std::vector<Ref<SceneObject>> followed;
  std::vector<Ref<RectTransform>> labels;
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    followed.push_back(New<SceneObject>("actor"));
    labels.push_back(Cast<RectTransform>(Child("label", root, {0, 0, 10, 10})->GetTransform()));
    // The offsets are 0, 5 and 10 pixels to the right, so label 2 must end up at x = 10 while its
    // object is straight ahead of the camera.
    ids.push_back(first->SyncPosUI(followed.back()->GetTransform(), camera, nullptr, labels.back(), {5.0f * i, 0}));
  }
  EXPECT_NE(ids[0], ids[1]);
  first->RemoveId(-7);  // matches nothing
  first->RemoveId(ids[1]);
  // Three entries were added and only ids[1] matched a removal, which leaves two.
  EXPECT_EQ(first->updates.Count(), 2);
  Frames(1);
  // Over the camera's centre: the centre of the labels' parent, which is its origin, plus the offset.
  EXPECT_EQ(labels[0]->AnchoredPosition(), Vector2::Zero());
  EXPECT_EQ(labels[2]->AnchoredPosition(), (Vector2{10, 0}));
  // Nobody removes this entry by id. The next update must notice that its object is gone and drop
  // it, taking the count from 2 to 1 without disturbing the entry for label 2.
  EngineObject::DestroyNow(followed[0]);
  followed[2]->GetTransform()->SetPosition({1, 0, 0});
  Frames(1);
  EXPECT_EQ(first->updates.Count(), 1);
  EXPECT_GT(labels[2]->AnchoredPosition().x, 10.0f);
  EngineObject::DestroyNow(eye);
  EngineObject::DestroyNow(first->Owner());
  EngineObject::DestroyNow(second->Owner());
}

TEST_F(Helpers, GlidesFollowTheirHeightCurveAndLandOnTheTarget) {
  auto mover = New<SceneObject>("mover")->AddComponent<Script::SimpleMove>();
  // The curve ends at height 4, yet the landing is expected at y = 0, so the target and not the
  // curve's last value decides the final position.
  mover->heightCurve = Curve({CurveKey{0, 0}, CurveKey{1, 4}});
  int landed = 0;
  mover->MoveTo({10, 0, 0}, 1.0f, Callback<void()>([&] { ++landed; }));
  // Five frames must fall short of the one-second glide and fifteen must cover it, so these counts
  // depend on the time step the fixture uses.
  Frames(5);
  const Vector3 mid = mover->GetTransform()->Position();
  EXPECT_GT(mid.x, 0.0f);
  EXPECT_LT(mid.x, 10.0f);
  EXPECT_GT(mid.y, 0.0f);  // above the start: the curve's height plus the start's
  Frames(10);
  EXPECT_EQ(mover->GetTransform()->Position(), (Vector3{10, 0, 0}));
  EXPECT_EQ(landed, 1);
  mover->MoveTo({0, 0, 0}, 0.0f, Callback<void()>([&] { ++landed; }));  // no time: lands in the first step
  EXPECT_EQ(mover->GetTransform()->Position(), Vector3::Zero());
  // The extra frames leave room for the callback and also show that it is not repeated.
  Frames(3);
  EXPECT_EQ(landed, 2);
  // Comparisons with NaN are false, so a plain check for remaining time could go either way.
  // Position and callback are both checked here before another frame runs.
  mover->MoveTo({5, 5, 0}, std::nanf(""), Callback<void()>([&] { ++landed; }));  // nor does a time that is no number
  EXPECT_EQ(mover->GetTransform()->Position(), (Vector3{5, 5, 0}));
  EXPECT_EQ(landed, 3);
  EngineObject::DestroyNow(mover->Owner());
}

TEST_F(Helpers, EffectsShrinkOnNarrowScreensAndShareOneOrder) {
  // The expected factor matches the ratio of the two aspect ratios: 720/1600 is 0.45, 1080/1920 is
  // 0.5625, and 0.45 / 0.5625 = 0.8.
  for (const auto& [width, height, factor] : {std::tuple{720, 1600, 0.8f}, std::tuple{1080, 1920, 1.0f}}) {
    Input::SetScreen(width, height, 0);
    auto effect = New<SceneObject>("effect");
    auto child = New<SceneObject>("sparks");
    child->SetParent(effect, false);
    // The particle child is inactive, so the scaling has to reach inactive descendants too. Its
    // own scale of 2 is multiplied rather than replaced: 2 * 0.8 = 1.6 on the narrow screen.
    child->SetActive(false);
    child->AddComponent<ParticleSystem>();
    child->GetTransform()->SetLocalScale({2, 2, 2});
    effect->AddComponent<UIParticleScale>();
    Frames(1);
    EXPECT_NEAR(child->GetTransform()->LocalScale().x, 2 * factor, 1e-5f) << width;
    EngineObject::DestroyNow(effect);
  }

  auto effect = New<SceneObject>("effect");
  // The parts start with different orders of their own so that the two modes give different
  // results: with the increment 100 + 0, 100 + 2 and 100 + 5, without it a flat 100.
  for (int32_t own : {0, 2, 5}) {
    auto part = New<SceneObject>("part");
    part->SetParent(effect, false);
    part->AddComponent<SpriteRenderer>()->sortingOrder = own;
  }
  auto order = effect->AddComponent<ParticalOrder>();
  order->SetUseIncrement(true);
  order->SetOrder(100);
  auto orders = [&] {
    std::vector<int32_t> out;
    for (const Ref<SpriteRenderer>& r : effect->FindComponents<SpriteRenderer>(ComponentSearch::SelfAndDescendants))
      out.push_back(r->sortingOrder);
    return out;
  };
  EXPECT_EQ(orders(), (std::vector<int32_t>{100, 102, 105}));
  order->SetUseIncrement(false);
  order->ApplyOrder();
  EXPECT_EQ(orders(), (std::vector<int32_t>{100, 100, 100}));
  EngineObject::DestroyNow(effect);
}

TEST_F(Helpers, ChildCountCrossingsSwitchTheUiCamera) {
  auto container = Child("container", root, {0, 0, 10, 10});
  auto checker = container->AddComponent<ChildCountChecker>();
  auto camera = New<SceneObject>("ui camera");
  // The camera object starts switched off, so finding it active later proves that the switcher
  // turned it on.
  camera->SetActive(false);
  auto switcher = container->AddComponent<CanvasWithMeshChecker>();
  switcher->m_UICameraObject = camera;
  std::vector<bool> heard;
  // The test wires the checker to the switcher itself: the listener records the value first and
  // then passes it on.
  checker->m_OnHasExtraChild->AddListener(Callback<void(bool)>([&](bool extra) {
    heard.push_back(extra);
    switcher->OnHasExtraChild(extra);
  }));
  Frames(1);
  Child("one", container, {0, 0, 1, 1});
  Frames(1);
  // Neither an empty container nor a single child counts as a crossing.
  EXPECT_TRUE(heard.empty());
  auto two = Child("two", container, {0, 0, 1, 1});
  Frames(2);
  // Two frames passed with two children but only one report came, so the event marks a change and
  // not a state.
  EXPECT_EQ(heard, (std::vector<bool>{true}));
  EXPECT_TRUE(camera->IsActiveSelf());
  // Deactivating a child lowers the count just as removing it would, since only one active child
  // remains.
  two->SetActive(false);
  Frames(2);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_FALSE(camera->IsActiveSelf());
  EngineObject::DestroyNow(camera);

  // Three inactive children at start: the first frame hears false.
  auto full = Child("full", root, {0, 0, 10, 10});
  for (int i = 0; i < 3; ++i) Child("c", full, {0, 0, 1, 1})->SetActive(false);
  auto late = full->AddComponent<ChildCountChecker>();
  std::vector<bool> lateHeard;
  // The listener is added before the first frame, because the report expected here comes in that
  // frame.
  late->m_OnHasExtraChild->AddListener(Callback<void(bool)>([&](bool extra) { lateHeard.push_back(extra); }));
  Frames(1);
  EXPECT_EQ(lateHeard, (std::vector<bool>{false}));
}

// Also run under the thread sanitizer: workers log while the main thread hands messages over.
class LogReceiverThreaded : public Helpers {};

TEST_F(LogReceiverThreaded, TheLogReachesTheScriptOnTheMainThreadOnly) {
  auto receiver = New<SceneObject>("logs")->AddComponent<LogMessageReceiver>();
  std::vector<std::string> heard;
  // The handler logs a message itself. If that came back to it, each message would cause another,
  // and the exact list expected below would not hold.
  receiver->onRecive = [&](std::string text, std::string, LogType) {
    heard.push_back(text);
    LogInfo("handler says " + text);  // not fed back
  };
  Frames(1);
  LogInfo("main");
  std::thread worker([] { LogWarning("worker"); });
  // Joining before the next frame fixes the order: "main" was logged before the thread existed,
  // and "worker" is certainly in when the receiver updates.
  worker.join();
  EXPECT_TRUE(heard.empty());  // handed over in the receiver's next update
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"main", "worker"}));
  EngineObject::DestroyNow(receiver->Owner());
  // Once its owner is destroyed the receiver must no longer pass messages on, so the count stays
  // at two.
  LogInfo("after");
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Helpers, LayoutIsRebuiltUntilTheRectangleHasAWidth) {
  auto panel = Child("panel", root, {0, 0, 10, 10});
  auto rebuild = panel->AddComponent<::UI::LayoutRebuildImmediate>();
  rebuild->bNeedsUpdate = false;
  // The routine is started by hand. It must not finish within the starting call, and since the
  // panel is already 10 wide, one further frame is enough to set the flag.
  rebuild->StartRoutine(rebuild->UpdateLayout(Cast<RectTransform>(panel->GetTransform())));
  EXPECT_FALSE(rebuild->bNeedsUpdate);
  Frames(1);
  EXPECT_TRUE(rebuild->bNeedsUpdate);
}

TEST_F(Helpers, BackgroundCameraWaitsForTheFirstSceneChange) {
  auto solid = New<SceneObject>("solid");
  auto solidCamera = solid->AddComponent<Camera>();
  solidCamera->depth = -10;
  auto checker = New<SceneObject>("checker")->AddComponent<BackGroundCameraChecker>();
  checker->m_SolidCamera = solidCamera;
  // Frames alone do not start the checker, even with its camera assigned; it waits for the
  // scene-change callback.
  Frames(2);
  EXPECT_FALSE(checker->m_bStart);
  EXPECT_TRUE(solid->IsActiveSelf());
  auto main = New<SceneObject>("main");
  main->SetTag("MainCamera");
  main->AddComponent<Camera>();
  // An assertion rather than an expectation, because the next line calls through this callback.
  ASSERT_TRUE(checker->m_activeChanged);
  checker->m_activeChanged(nullptr, nullptr);  // as the scene loader tells of a change
  Frames(1);
  EXPECT_TRUE(checker->m_bStart);
  // The callback is dropped after its first use, so a later scene change does not start the
  // checker again.
  EXPECT_FALSE(checker->m_activeChanged);
  EXPECT_FALSE(solid->IsActiveSelf());
  // With the tagged camera's object inactive there is no main camera to find, and the solid one
  // has to come back within a frame.
  main->SetActive(false);
  Frames(1);
  EXPECT_TRUE(solid->IsActiveSelf());
  for (const Ref<SceneObject>& object : {solid, main, checker->Owner()}) EngineObject::DestroyNow(object);
}

}  // namespace
}  // namespace Orrin::UI
