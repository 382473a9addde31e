/*
 * Checks how a prelude episode drives its timeline on the player's event director while its
 * sub-episodes run beside it, and what clearing it takes down.
 */
#include "battle/episode_ludus.h"

#include "engine/animation/animator.h"
#include "engine/timeline/stock_tracks.h"
#include "episode_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

using StructuralEpisodesTest = EpisodeTest;

TEST_F(StructuralEpisodesTest, APreludeTimelinePlaysOnTheEventDirectorBoundToTheScene) {
  Ref<EpisodeLudus> prelude = Make<EpisodeLudus>();
  EXPECT_TRUE(prelude->IsLoaded());  // no bundle: only the children play
  auto timeline = New<Engine::TimelineAsset>();
  auto animation = New<Engine::AnimationTrack>();
  animation->AddClip(New<Engine::AnimationPlayableAsset>(), 0.0, 0.5);
  auto plain = New<Engine::PlayableTrack>();
  timeline->tracks.Add(animation);
  timeline->tracks.Add(plain);
  prelude->timeline = timeline;
  Ref<ProbeEpisode> child = Make<ProbeEpisode>();
  prelude->AppendSubEpisode(child, 0);
  EXPECT_FALSE(child->parent.Lock());
  prelude->Play(true);
  EXPECT_EQ(director->GetBinding(animation), hub->Owner()->FindComponent<Engine::Animator>());
  EXPECT_FALSE(director->GetBinding(plain));
  EXPECT_EQ(child->plays, 1);
  EXPECT_TRUE(prelude->IsPlaying());
  // 40 frames of 1/60 s make about 0.67 s, past the clip's end at 0.5 s, so the timeline no longer
  // counts as playing.
  Frames(40);
  EXPECT_FALSE(prelude->IsPlaying());
  // A child that is still playing keeps the prelude playing after its own timeline has ended.
  child->playing = true;
  EXPECT_TRUE(prelude->IsPlaying());
  prelude->Clear();
  EXPECT_FALSE(director->GetPlayableAsset());
  EXPECT_EQ(child->clears, 1);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
