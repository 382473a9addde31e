#include "battle/episode.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "battle/battle_player.h"
#include "battle/factory.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {
namespace {

class TwoStep : public Episode {
 public:
  int plays = 0;
  void Play(bool) override { ++plays; }
};
class ThreeStep : public TwoStep {};

/// Early start switched on for one test, back to the defaults after it.
class EpisodeProtocol : public ::testing::Test {
 protected:
  EpisodeProtocol() { Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0)); }
  ~EpisodeProtocol() override {
    Episode::CanExecuteBeforeResLoad = false;
    Episode::loadResourceTimeOut = 5.0f;
    Episode::playEpisodeTimeOut = nullptr;
  }
};

TEST_F(EpisodeProtocol, APlainEpisodeIsLoadedAndNeverPlays) {
  auto episode = New<Episode>();
  auto tasks = List<Ref<LoadingTask>>();
  episode->CollectLoadingTask(tasks);
  episode->Load();
  episode->Play(true);
  EXPECT_EQ(tasks.Count(), 0);
  EXPECT_TRUE(episode->IsLoaded());
  EXPECT_FALSE(episode->IsPlaying());
  EXPECT_FALSE(episode->HasAnyEpisodePlaying());
  EXPECT_FALSE(episode->ShouldWait());
  EXPECT_FALSE(episode->ValidateEarlyPlay(New<Episode>()));
  EXPECT_EQ(episode->GetResourceName(), std::nullopt);
  // Appends to a type without children drop the child silently.
  auto child = New<Episode>();
  child->parent = episode;
  episode->AppendSubEpisode(child, 0);
  child->Clear();
  EXPECT_FALSE(child->parent.Lock());
}

TEST_F(EpisodeProtocol, TheResourceTimeOutNeedsEarlyStartAStampAndMoreThanTheLimit) {
  Engine::Runtime::RunFrame();  // the stepped clock above 0
  auto episode = New<Episode>();
  episode->waitResourceLoad = false;
  episode->loadStartTime = Episode::LoadClock();
  EXPECT_GT(episode->loadStartTime, 0.0f);
  // Switched off, every episode waits for its resource and none times out, whatever its own fields say.
  static_cast<Engine::SteppedClock&>(Engine::Time::GetClock()).Advance(60);
  EXPECT_TRUE(episode->ShouldWaitResourceLoad());
  EXPECT_FALSE(episode->IsLoadResourceTimeOut());

  Episode::CanExecuteBeforeResLoad = true;
  EXPECT_FALSE(episode->ShouldWaitResourceLoad());
  EXPECT_TRUE(episode->IsLoadResourceTimeOut());
  Episode::loadResourceTimeOut = Engine::Time::Real() - episode->loadStartTime;  // exactly the limit is not late
  EXPECT_FALSE(episode->IsLoadResourceTimeOut());
  Episode::loadResourceTimeOut = 5.0f;
  episode->loadStartTime = 0.0f;  // abandoned: never late
  EXPECT_FALSE(episode->IsLoadResourceTimeOut());
  episode->waitResourceLoad = true;
  EXPECT_TRUE(episode->ShouldWaitResourceLoad());
}

TEST_F(EpisodeProtocol, TimeOutCallbackTellsTheStoredCallbackOnly) {
  Episode::TimeOutCallback(New<Episode>(), "skills/slash");  // nothing stored: nothing happens
  Ref<Episode> told;
  std::optional<std::string> what;
  Episode::playEpisodeTimeOut = [&](Ref<Episode> episode, std::optional<std::string> des) {
    told = episode;
    what = des;
  };
  auto episode = New<Episode>();
  Episode::TimeOutCallback(episode, "skills/slash");
  EXPECT_EQ(told, episode);
  EXPECT_EQ(what, "skills/slash");
}

TEST(Factory, PoolsHandOutTheLastReturnedOfExactlyTheirType) {
  auto owner = New<Engine::SceneObject>("battle");
  auto player = owner->AddComponent<BattlePlayer>();
  auto factory = New<Factory>();
  auto first = factory->CreateEpisode<TwoStep>(player);
  auto second = factory->CreateEpisode<TwoStep>(player);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->player.Lock(), player);
  second->plays = 3;  // the pool keeps what the object holds
  factory->DestroyEpisode(first);
  factory->DestroyEpisode(Ref<Episode>(second));
  EXPECT_FALSE(second->player.Lock());
  auto again = factory->CreateEpisode<TwoStep>(player);
  EXPECT_EQ(again, second);
  EXPECT_EQ(again->plays, 3);
  EXPECT_EQ(again->player.Lock(), player);
  EXPECT_EQ(factory->CreateEpisode<TwoStep>(player), first);

  // An episode filed by its own type goes back to that type's pool; filed under a base, the base hands it out.
  auto derived = factory->CreateEpisode<ThreeStep>(player);
  factory->DestroyEpisode(Ref<Episode>(derived));
  EXPECT_EQ(factory->CreateEpisode<ThreeStep>(player), derived);
  factory->DestroyEpisode<TwoStep>(derived);
  EXPECT_EQ(factory->CreateEpisode<TwoStep>(player), derived);
  Engine::EngineObject::DestroyNow(owner);
}

}  // namespace
}  // namespace Orrin::Battle
