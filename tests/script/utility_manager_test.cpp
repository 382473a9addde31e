/*
 * Exercises the manager that slows a paused application, switches listed components by type and
 * reports the frame rate, and also the base that gives a type its single instance. The manager's
 * tests share a fixture that puts one manager on a scene object under the stepped clock, then
 * drive it through pause notices, direct calls or whole frames. The last test uses no fixture and
 * works on a type of its own.
 */
#include <gtest/gtest.h>

#include "base/log_debug.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "script/hotfix_components.h"
#include "script/script_fixture.h"
#include "script/singleton.h"
#include "script/utility_manager.h"

namespace Orrin::Script {
namespace {

class UtilityManagerTest : public Testing::ScriptTest {
 protected:
  UtilityManagerTest() {
    node = New<Engine::SceneObject>("utility");
    manager = node->AddComponent<UtilityManager>();
  }
  Ref<Engine::SceneObject> node;
  Ref<UtilityManager> manager;
};

TEST_F(UtilityManagerTest, APausedApplicationRunsSlowAndResumesAtItsRate) {
  Engine::Runtime::NotifyPause(false);  // a resume without a pause
  EXPECT_EQ(Engine::Time::TargetFrameRate(), 60);
  // A resume brings back the rate from before the pause, but no less than 30: 300 returns as 300,
  // while 10 and -1 both return as 30.
  for (const auto& [before, after] : std::vector<std::pair<int32_t, int32_t>>{{300, 300}, {10, 30}, {-1, 30}}) {
    Engine::Time::SetTargetFrameRate(before);
    Engine::Runtime::NotifyPause(true);
    EXPECT_EQ(Engine::Time::TargetFrameRate(), 2);
    Engine::Runtime::NotifyPause(false);
    EXPECT_EQ(Engine::Time::TargetFrameRate(), after) << before;
  }
}

TEST_F(UtilityManagerTest, AComponentTypeIsSwitchedAsAWhole) {
  Ref<Engine::SceneObject> other = New<Engine::SceneObject>("reserves");
  Ref<Hotfix::HotfixComponent7> first = other->AddComponent<Hotfix::HotfixComponent7>();
  Ref<Hotfix::HotfixComponent7> second = other->AddComponent<Hotfix::HotfixComponent7>();
  Ref<Hotfix::HotfixComponent8> unlisted = other->AddComponent<Hotfix::HotfixComponent8>();
  manager->AddComponent(first);
  manager->AddComponent(second);
  manager->AddComponent(first);
  const ClassInfo* type = &Hotfix::HotfixComponent7::StaticClass();
  manager->EnableComponentType(type, false);
  EXPECT_FALSE(first->IsEnabled());
  EXPECT_FALSE(second->IsEnabled());
  // While its type is off, a listed component that asks to be enabled is refused; one of an
  // unlisted type gets back whatever it asked for.
  EXPECT_FALSE(manager->OnEnabledComponent(first, true));
  EXPECT_TRUE(manager->OnEnabledComponent(unlisted, true));
  EXPECT_FALSE(manager->OnEnabledComponent(unlisted, false));
  manager->RemoveComponent(second);
  // The second component left the list while it was off, so switching the type on no longer
  // reaches it.
  manager->EnableComponentType(type, true);
  EXPECT_TRUE(first->IsEnabled());
  EXPECT_FALSE(second->IsEnabled());
  EXPECT_TRUE(manager->OnEnabledComponent(first, true));
}

TEST_F(UtilityManagerTest, FrameRateWindowsAndTheRejectedDuplicate) {
  int heard = 0;
  Callback<void()> listener = [&] { ++heard; };
  manager->RegisterFPSListener(listener);
  manager->RegisterFPSListener(listener);
  // Quarter-second frames: the first window closes in frame 4, once real time has passed its end, then every third.
  Frames(10);
  // Windows close in frames 4, 7 and 10, and a listener registered twice is called twice: 3 x 2 =
  // 6.
  EXPECT_EQ(heard, 6);
  EXPECT_EQ(manager->GetCurrentFps(), 6u);

  Ref<UtilityManager> duplicate = New<Engine::SceneObject>("again")->AddComponent<UtilityManager>();
  Frames(1);
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(UtilityManager::GetInstance(), manager);
  // The duplicate's end left the logger listening.
  LogListener logger(Base::LogDebug::GetInstance(), &Base::LogDebug::HandleLog);
  // The listener is built anew from the same object and method, and is found because the two
  // compare equal. The check takes it out, so it is put back afterwards.
  EXPECT_TRUE(RemoveLogListener(logger));
  AddLogListener(logger);
}

/// A component that leaves its manager's set when it is switched off, as components that track themselves do.
class SelfRemoving : public Engine::Component {
 public:
  // Runs inside EnableComponentType, so the manager's set shrinks while the manager is still
  // working through it.
  void OnDisable() override { UtilityManager::GetInstance()->RemoveComponent(Ref<Engine::Component>(this)); }
};

TEST_F(UtilityManagerTest, ComponentsMayLeaveTheirSetWhileItIsSwitched) {
  Ref<Engine::SceneObject> other = New<Engine::SceneObject>("trackers");
  std::vector<Ref<SelfRemoving>> trackers;
  for (int i = 0; i < 8; ++i) {
    trackers.push_back(other->AddComponent<SelfRemoving>());
    manager->AddComponent(trackers.back());
  }
  manager->EnableComponentType(&trackers.front()->GetClass(), false);
  for (const Ref<SelfRemoving>& tracker : trackers) EXPECT_FALSE(tracker->IsEnabled());
  manager->EnableComponentType(&trackers.front()->GetClass(), true);  // the set is empty now
  for (const Ref<SelfRemoving>& tracker : trackers) EXPECT_FALSE(tracker->IsEnabled());
}

class Lonely : public Singleton<Lonely> {};

// Once the instance is destroyed, GetInstance stays null even though another component of the type
// is added, so no other test should count on this type.
TEST(SingletonTest, FoundOrMadeOnceAndGoneForGoodAfterADestruction) {
  Ref<Lonely> first = Lonely::GetInstance();
  ASSERT_TRUE(first);
  EXPECT_EQ(Lonely::GetInstanceThreadSafe(), first);
  Engine::EngineObject::DestroyNow(first->Owner());
  New<Engine::SceneObject>("another")->AddComponent<Lonely>();
  EXPECT_FALSE(Lonely::GetInstance());
}

}  // namespace
}  // namespace Orrin::Script
