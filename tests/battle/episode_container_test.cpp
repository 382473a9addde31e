#include "battle/episode_container.h"

#include "battle/battle_event.h"
#include "engine/timeline/stock_tracks.h"
#include "episode_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

using EpisodeContainerTest = EpisodeTest;

TEST_F(EpisodeContainerTest, RoundStartHoldsBrieflyOnlyWithChildren) {
  std::vector<int32_t> rounds;
  BattleEvent::OnRoundBegin.Add([&](int32_t round) { rounds.push_back(round); });

  Ref<EpisodeRoundStart> bare = Make<EpisodeRoundStart>();
  bare->Play(true);
  EXPECT_FALSE(bare->IsPlaying());

  Ref<EpisodeRoundStart> round = Make<EpisodeRoundStart>();
  Ref<ProbeEpisode> child = Make<ProbeEpisode>();
  round->AppendSubEpisode(child, 7);
  EXPECT_EQ(child->parent.Lock(), round);
  round->Play(true);
  EXPECT_EQ(child->plays, 1);
  // A child that does not wait holds the round for 0.2 s of scaled time, and no longer.
  int frames = 0;
  while (round->IsPlaying() && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_GE(frames * kFrameStep, EpisodeRoundStart::kMinimumDuration - 1e-6);
  EXPECT_LE(frames * kFrameStep, EpisodeRoundStart::kMinimumDuration + kFrameStep + 1e-6);
  // A waiting child that plays holds it past that.
  child->waits = child->playing = true;
  EXPECT_TRUE(round->IsPlaying());
  EXPECT_EQ(rounds, (std::vector<int32_t>{1, 2}));
  BattleEvent::OnRoundBegin.Clear();
}

TEST_F(EpisodeContainerTest, RoundEndWaitsOnlyForWaitingChildren) {
  Ref<EpisodeRoundEnd> end = Make<EpisodeRoundEnd>();
  Ref<ProbeEpisode> child = Make<ProbeEpisode>();
  end->AppendSubEpisode(child, 0);
  child->playing = true;
  end->Play(true);
  EXPECT_FALSE(end->IsPlaying());
  child->waits = true;
  EXPECT_TRUE(end->IsPlaying());
  end->Stop();
  EXPECT_EQ(child->stops, 1);
}

TEST_F(EpisodeContainerTest, ContainerRunsItsActionOnceAndStopsTheEventDirector) {
  Ref<EpisodeContainer> container = Make<EpisodeContainer>();
  int actions = 0;
  container->action = [&] { ++actions; };
  container->Play(true);
  container->Play(true);
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(container->IsPlaying());

  // Without children the stop still reaches the player's event director.
  auto timeline = New<Engine::TimelineAsset>();
  auto track = New<Engine::PlayableTrack>();
  track->AddClip(New<Engine::PlayableAsset>(), 0.0, 5.0);
  timeline->tracks.Add(track);
  director->Play(timeline);
  ASSERT_TRUE(director->IsPlaying());
  container->Stop();
  EXPECT_FALSE(director->IsPlaying());

  // Every child counts while it plays, waiting or not.
  Ref<ProbeEpisode> child = Make<ProbeEpisode>();
  container->AppendSubEpisode(child, 3);
  child->playing = true;
  EXPECT_TRUE(container->IsPlaying());
}

TEST_F(EpisodeContainerTest, ClearGivesChildrenBackToTheirPool) {
  Ref<EpisodeRoundStart> round = Make<EpisodeRoundStart>();
  Ref<ProbeEpisode> child = Make<ProbeEpisode>();
  round->AppendSubEpisode(child, 0);
  List<Ref<LoadingTask>> tasks;
  round->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 0);  // the probe, like a plain episode, adds no task

  round->Clear();
  EXPECT_EQ(child->clears, 1);
  EXPECT_FALSE(child->parent.Lock());
  EXPECT_FALSE(child->player.Lock());
  EXPECT_EQ(round->actions.Count(), 0);
  // An emptied child list counts as none.
  round->Play(true);
  EXPECT_FALSE(round->IsPlaying());
  EXPECT_EQ(Make<ProbeEpisode>(), child);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
