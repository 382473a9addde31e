/*
 * Checks a group that plays several skill timelines at once for one owner. Play takes an idle
 * director or clones a new one, calls the bind action and moves the entry to the playing group;
 * LateUpdate returns finished entries to the idle group and marks the change. The tests follow
 * entries between those two groups, through C++ and from Lua, and end with misuse that is mostly
 * logged.
 */
#include "battle/episode_director_group.h"

#include "battle/episode_action.h"
#include "bridge/lua_machine.h"
#include "engine/timeline/stock_tracks.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

Ref<Engine::TimelineAsset> Timeline(double seconds) {
  auto timeline = New<Engine::TimelineAsset>();
  // std::to_string prints six decimals, so 0.1 becomes "skill-0.100000", the form the asset name
  // check expects.
  timeline->SetName("skill-" + std::to_string(seconds));
  auto track = New<Engine::PlayableTrack>();
  track->AddClip(New<Engine::PlayableAsset>(), 0.0, seconds);
  timeline->tracks.Add(track);
  return timeline;
}

class DirectorGroupTest : public EpisodeTest {
 protected:
  DirectorGroupTest() {
    hero = New<Engine::SceneObject>("Hero");
    // Clones are made beside the owner, so with the hero under `root` they can be found there by
    // name.
    hero->SetParent(root, false);
    own = hero->AddComponent<Engine::Director>();
  }
  Ref<EpisodeAction> Skill(double seconds) {
    Ref<EpisodeAction> skill = Make<EpisodeAction>();
    skill->skill = Timeline(seconds);
    return skill;
  }
  Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)> CountBinds() {
    // Records each bound timeline in call order; the callback captures the fixture, so it must not
    // outlive the test.
    return [this](Ref<Engine::Director>, Ref<Engine::TimelineAsset> timeline) { bound.push_back(timeline); };
  }

  Ref<Engine::SceneObject> hero;
  Ref<Engine::Director> own;
  std::vector<Ref<Engine::TimelineAsset>> bound;
};

TEST_F(DirectorGroupTest, ClonesOnlyWhenNoDirectorIsIdleAndTakesFinishedOnesBack) {
  // Set before the second Play makes the clone, so that the clone can be seen to take over the
  // owner's mode.
  own->extrapolationMode = Engine::DirectorWrapMode::Hold;
  auto group = New<EpisodeDirectorGroup>(hero);
  Ref<EpisodeAction> first = Skill(0.1);
  Ref<EpisodeAction> second = Skill(1.0);
  group->Play(first, SkillType::Unknown, CountBinds());
  group->Play(second, SkillType::OnHit, CountBinds());
  EXPECT_EQ(bound, (std::vector<Ref<Engine::TimelineAsset>>{first->skill, second->skill}));
  ASSERT_EQ(group->playingGroup.Count(), 2);
  // The first goes to the owner's own director, the second to a clone beside it, patterned on it.
  Ref<Engine::SceneObject> clone = root->Find("Hero_1");
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->FindComponent<Engine::Director>()->extrapolationMode, Engine::DirectorWrapMode::Hold);
  EXPECT_TRUE(group->IsExistSkillType(SkillType::OnHit));
  EXPECT_EQ(group->GetPlayingAssetName(), "Hero: skill-0.100000\nHero_1: skill-1.000000\n");

  own->extrapolationMode = Engine::DirectorWrapMode::None;
  // The types swap places, so OnHit now belongs to the first skill and the group must still find
  // it.
  group->SetSkillType(first, SkillType::OnHit);
  group->SetSkillType(second, SkillType::Unknown);
  EXPECT_TRUE(group->IsExistSkillType(SkillType::OnHit));
  group->LateUpdate();
  EXPECT_FALSE(group->IsSkillDirty());
  // Hold keeps a director playing at the end, so stop the first by hand and let the frame notice.
  Frames(12);
  own->Stop();
  group->LateUpdate();
  // The dirty mark lasts for one update: this LateUpdate returned an entry and sets it, and the
  // next one, with nothing to return, clears it.
  EXPECT_TRUE(group->IsSkillDirty());
  EXPECT_EQ(group->playingGroup.Count(), 1);
  EXPECT_EQ(group->idleGroup.Count(), 1);
  group->LateUpdate();
  EXPECT_FALSE(group->IsSkillDirty());

  // A prepared entry never goes back by itself, even with its director stopped.
  Ref<PlayableInfo> info = group->playingGroup.Values()[0];
  info->skillState = EpisodeState::Prepare;
  group->playingGroup.Keys()[0]->director->Stop();
  group->LateUpdate();
  EXPECT_EQ(group->playingGroup.Count(), 1);
  // Stopping by episode takes only skill episodes.
  group->Stop(Make<ProbeEpisode>());
  EXPECT_EQ(group->playingGroup.Count(), 1);
  // An explicit Stop returns the entry at once, without a LateUpdate and even while it is marked
  // Prepare. It also disables the director.
  group->Stop(second);
  EXPECT_FALSE(group->IsPlayingEpisode());
  EXPECT_EQ(group->idleGroup.Count(), 2);
  EXPECT_FALSE(clone->FindComponent<Engine::Director>()->IsEnabled());
}

TEST_F(DirectorGroupTest, ClearStopsTheOwnersDirectorAndDestroysTheClones) {
  auto group = New<EpisodeDirectorGroup>(hero);
  group->Play(Skill(1.0), SkillType::Unknown, CountBinds());
  group->Play(Skill(1.0), SkillType::Unknown, CountBinds());
  Ref<Engine::SceneObject> clone = root->Find("Hero_1");
  group->Clear();
  Frames(1);
  EXPECT_FALSE(clone);  // a destroyed object tests as null
  EXPECT_TRUE(hero);
  EXPECT_FALSE(own->IsPlaying());
  EXPECT_EQ(group->idleGroup.Count() + group->playingGroup.Count(), 0);
  // The pool is empty, the owner's director included: the next director is a new clone.
  Ref<PlayableDirectorInfo> next = group->GetPlayableDirector(Timeline(1.0));
  // Clear does not restart the numbering: Hero_1 was used before, so the next clone is Hero_2.
  EXPECT_EQ(next->name, "Hero_2");
}

TEST_F(DirectorGroupTest, ScriptsMakeAndDriveAGroup) {
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  lua.SetGlobal("hero", hero);
  // The ten frames run further down must cover these 0.05 s for LateUpdate to find the skill
  // finished.
  lua.SetGlobal("skill", Skill(0.05));
  const auto results = lua.Run(R"(
    local group = Host.Orrin.Battle.EpisodeDirectorGroup(hero)
    local bound = 0
    group:Play(skill, Host.Orrin.Battle.SkillType.OnHit, function(director, timeline) bound = bound + 1 end)
    return group, bound, group.template == hero, group:IsExistSkillType(Host.Orrin.Battle.SkillType.OnHit)
  )",
                               "group");
  ASSERT_EQ(results.size(), 4u);
  // The bind callback given from Lua ran once, during Play.
  EXPECT_EQ(results[1].As<int64_t>(), 1);
  EXPECT_TRUE(results[2].As<bool>());
  EXPECT_TRUE(results[3].As<bool>());
  Frames(10);
  Ref<EpisodeDirectorGroup> group = results[0].As<Ref<EpisodeDirectorGroup>>();
  group->LateUpdate();
  EXPECT_TRUE(group->IsSkillDirty());
  EXPECT_FALSE(group->IsPlayingEpisode());
}

TEST_F(DirectorGroupTest, MisuseIsLoggedNotFatal) {
  auto group = New<EpisodeDirectorGroup>(New<Engine::SceneObject>("NoDirector"));
  EXPECT_FALSE(group->template_);
  EXPECT_EQ(group->idleGroup.Count(), 0);
  // A null timeline yields a null director and a log line, not an exception.
  EXPECT_FALSE(group->GetPlayableDirector(nullptr));
  // Without a pattern, the first clone is "_1" and stands at the root.
  Ref<PlayableDirectorInfo> clone = group->CreateDirector();
  EXPECT_EQ(clone->name, "_1");
  EXPECT_FALSE(clone->owner->GetParent());
  clone->Bind(CountBinds());
  clone->SetPlayableAsset(Timeline(1.0));
  clone->Bind(nullptr);
  // An entry without a director must accept each of these calls, logging where needed and
  // reporting that it is not playing.
  auto empty = New<PlayableDirectorInfo>(nullptr, nullptr);
  empty->SetPlayableAsset(Timeline(1.0));
  empty->Stop();
  EXPECT_FALSE(empty->IsPlaying());
  const std::string errors = Logged(LogType::Error);
  for (const char* line : {"playableAsset is null", "Init director first", "bindAction is null", "director is null"})
    EXPECT_NE(errors.find(line), std::string::npos) << line;
  // None of the calls above got as far as running a bind action.
  EXPECT_TRUE(bound.empty());
  // Playing a skill that has no timeline is the exception here: it throws instead of logging.
  EXPECT_THROW(group->Play(Make<EpisodeAction>(), SkillType::Unknown, CountBinds()), StateError);
  // The clone has no parent, so tearing down the fixture's `root` would not take it along.
  Engine::EngineObject::DestroyNow(clone->owner);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
