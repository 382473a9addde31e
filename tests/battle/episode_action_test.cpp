/*
 * Checks how a skill episode holds its children and drives them: children are attached to hit
 * segments, to the vice list or to the every-hit list, then reached through Play, OnHit, Stop and
 * Clear. The fixture supplies the player, the actors and pooled episodes, and Frames advances
 * time. Probe children record what reaches them, so most checks read the probes rather than the
 * skill. BattleEvent handlers and Lua hooks outlive a single call, so each test that installs them
 * removes them at its end.
 */
#include "battle/episode_action.h"

#include "battle/battle_event.h"
#include "battle/battle_tracks_binding.h"
#include "battle/episode_dim.h"
#include "battle/episode_multi_segment_float_text.h"
#include "battle/role.h"
#include "bridge/lua_machine.h"
#include "core/registry_call.h"
#include "engine/timeline/stock_tracks.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

/// A timeline that plays for `seconds` and has no track the binder knows.
Ref<Engine::TimelineAsset> Timeline(double seconds) {
  auto timeline = New<Engine::TimelineAsset>();
  auto track = New<Engine::PlayableTrack>();
  track->AddClip(New<Engine::PlayableAsset>(), 0.0, seconds);
  timeline->tracks.Add(track);
  return timeline;
}

/// A child that throws when played.
class FaultyEpisode : public Episode {
 public:
  // The hit test searches the error log for this text, so the two strings must change together.
  void Play(bool) override { throw StateError("faulty child"); }
};

using EpisodeActionTest = EpisodeTest;

TEST_F(EpisodeActionTest, AppendsMakeSegmentListsAndTracksFollowThem) {
  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  // Without segment lists there is nothing to check against, so any index passes; once four lists
  // exist, 4 and 9 are refused.
  EXPECT_TRUE(skill->IsTrackValid(5));  // no segment lists at all
  Ref<ProbeEpisode> child = Make<ProbeEpisode>();
  // Appending to segment 3 fills the gap before it: lists 0, 1 and 2 are created empty and the
  // child lands in list 3, which makes four.
  skill->AppendSubEpisode(child, 3);
  ASSERT_EQ(skill->onHitAction.Count(), 4);
  EXPECT_EQ(skill->onHitAction[0].Count() + skill->onHitAction[1].Count() + skill->onHitAction[2].Count(), 0);
  EXPECT_EQ(skill->onHitAction[3][0], child);
  EXPECT_EQ(child->parent.Lock(), skill);
  // The negative index must be refused before any list is added, which the unchanged count of 4
  // confirms.
  EXPECT_THROW(skill->AppendSubEpisode(Make<ProbeEpisode>(), -1), RangeError);
  EXPECT_EQ(skill->onHitAction.Count(), 4);

  // With four lists the accepted range runs from -1 to 3, so 4 is the first index past the end.
  const struct {
    int32_t segment;
    bool valid;
  } cases[] = {{-1, true}, {0, true}, {3, true}, {4, false}, {9, false}};
  for (const auto& c : cases) EXPECT_EQ(skill->IsTrackValid(c.segment), c.valid) << c.segment;

  // Dim children are vice children too; neither these nor multi-segment ones get a parent.
  Ref<EpisodeDim> dim = Make<EpisodeDim>();
  Ref<ProbeEpisode> everyHit = Make<ProbeEpisode>();
  // One append enters the dim step in two lists. The every-hit child enters neither, or the vice
  // count below would be 2.
  skill->AppendDimEpisode(dim, 0);
  skill->AppendMultiSegmentEpisode(everyHit);
  EXPECT_EQ(skill->viceAction.Count(), 1);
  EXPECT_EQ(skill->episodeDimList.Count(), 1);
  EXPECT_FALSE(dim->parent.Lock());
  EXPECT_FALSE(everyHit->parent.Lock());
}

TEST_F(EpisodeActionTest, HitsPlayTheirSegmentThenEveryHitChildren) {
  AddActor(1);
  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  skill->caster = 1;
  std::vector<std::string> played;
  auto probe = [&](const std::string& name) {
    Ref<ProbeEpisode> episode = Make<ProbeEpisode>();
    episode->name = name;
    episode->journal = &played;
    return episode;
  };
  skill->AppendSubEpisode(probe("a0"), 0);
  skill->AppendSubEpisode(New<FaultyEpisode>(), 0);
  skill->AppendSubEpisode(probe("b0"), 0);
  // Segment 2 is the highest used, so the skill has three lists; that is the 3 in the "battle
  // report count" warnings. Segment 1 exists only as the empty gap.
  skill->AppendSubEpisode(probe("a2"), 2);
  skill->AppendMultiSegmentEpisode(probe("every"));
  skill->Play(true);

  skill->OnHit(0);  // the faulty child is logged and the others still play
  skill->OnHit(1);  // an empty segment: only the every-hit child
  skill->OnHit(3);  // outside the report: a warning and nothing at all
  // OnHit is stricter than IsTrackValid: -1 passes as a track segment but is refused as a hit.
  skill->OnHit(-1);
  // Hit 0 gives a0, b0 and every; hit 1 gives every alone; 3 and -1 give nothing. "a2" is missing
  // because segment 2 is never hit, and Play itself adds no entry for these children.
  EXPECT_EQ(played, (std::vector<std::string>{"a0:child", "b0:child", "every:child", "every:child"}));
  EXPECT_NE(Logged(LogType::Error).find("faulty child"), std::string::npos);
  EXPECT_NE(Logged(LogType::Warning).find("anim hit segment;3,battle report count:3"), std::string::npos);
  EXPECT_NE(Logged(LogType::Warning).find("anim hit segment;-1,battle report count:3"), std::string::npos);
}

TEST_F(EpisodeActionTest, ABusyTargetSkipsItsReactionUnlessTheHitIsLethal) {
  AddActor(1);
  Ref<Role> target = AddActor(7);
  Ref<EpisodeAction> own = Make<EpisodeAction>();
  own->caster = 7;
  // No frame is advanced in this test, so the five seconds never run out and the target stays busy
  // with its own skill.
  own->skill = Timeline(5.0);
  own->Play(true);
  ASSERT_TRUE(target->IsPlayingSkill());

  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  skill->caster = 1;
  Ref<EpisodeAction> graze = Make<EpisodeAction>();
  graze->caster = 7;
  Ref<EpisodeAction> lethal = Make<EpisodeAction>();
  lethal->caster = 7;
  // A nonzero "die" property is what sets this reaction apart from the graze; both have the same
  // caster and segment.
  lethal->SetSkillProperty("die", 1);
  skill->AppendSubEpisode(graze, 0);
  skill->AppendSubEpisode(lethal, 0);
  std::vector<uint32_t> dead;
  BattleEvent::OnRoleDeadInfo.Add([&](uint32_t id) { dead.push_back(id); });
  skill->Play(true);
  // Both reactions belong to the busy role 7. The graze comes first in the segment, so it is
  // judged before the lethal one has moved the target to OnHit; appended the other way round, it
  // could meet a different state.
  skill->OnHit(0);
  EXPECT_EQ(graze->playState, EpisodePlayState::Stop);
  EXPECT_EQ(lethal->playState, EpisodePlayState::Play);
  EXPECT_TRUE(target->IsState(Role::State::OnHit));
  // Now in its OnHit state, the target takes the grazing reaction too.
  skill->OnHit(0);
  EXPECT_EQ(graze->playState, EpisodePlayState::Play);
  EXPECT_TRUE(dead.empty());  // the lethal reaction has no timeline, so no director plays and nothing is reported
  // The handler holds a reference to the local `dead`, so it must be gone before the test returns.
  BattleEvent::OnRoleDeadInfo.Clear();
}

TEST_F(EpisodeActionTest, PlayBindsTheTimelineAndReportsDeathsOfViceSkillsTwice) {
  AddActor(1);
  AddActor(2);
  std::vector<uint32_t> dead;
  std::vector<Ref<EpisodeAction>> bound;
  BattleEvent::OnRoleDeadInfo.Add([&](uint32_t id) { dead.push_back(id); });
  BattleEvent::OnRoundActionBind.Add(
      [&](Ref<Engine::Director>, Ref<Engine::TimelineAsset>, Ref<EpisodeAction> action) { bound.push_back(action); });

  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  skill->caster = 1;
  skill->skill = Timeline(0.5);
  Ref<EpisodeAction> vice = Make<EpisodeAction>();
  vice->caster = 2;
  vice->skill = Timeline(0.5);
  // This skill has both the property and a timeline, unlike the lethal reaction in the previous
  // test, so its death does get reported.
  vice->SetSkillProperty("die", 1);
  skill->AppendViceEpisode(vice);
  skill->Play(true);
  EXPECT_EQ(player->GetCurrentAction(), skill);
  // The skill binds its own timeline before its vice child binds, and each binds once.
  EXPECT_EQ(bound, (std::vector<Ref<EpisodeAction>>{skill, vice}));
  // Both reports for caster 2 have arrived by the time Play returns, since no frame has run yet. A
  // listener must therefore cope with the same id twice.
  EXPECT_EQ(dead, (std::vector<uint32_t>{2, 2}));

  // Playing while the caster's director plays; over once it ends.
  EXPECT_TRUE(skill->IsPlaying());
  // These frames have to cover the 0.5 s timelines; a shorter frame step would need more of them.
  Frames(40);
  EXPECT_FALSE(skill->IsPlaying());
  EXPECT_FALSE(skill->HasAnyEpisodePlaying());
  BattleEvent::OnRoleDeadInfo.Clear();
  BattleEvent::OnRoundActionBind.Clear();
}

TEST_F(EpisodeActionTest, WaitingChildrenHoldTheSkillAndTheNextOne) {
  AddActor(1);
  AddActor(2);
  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  skill->caster = 1;
  Ref<ProbeEpisode> hit = Make<ProbeEpisode>();
  Ref<ProbeEpisode> vice = Make<ProbeEpisode>();
  skill->AppendSubEpisode(hit, 0);
  skill->AppendViceEpisode(vice);
  Ref<EpisodeAction> sameCaster = Make<EpisodeAction>();
  sameCaster->caster = 1;
  Ref<EpisodeAction> otherCaster = Make<EpisodeAction>();
  otherCaster->caster = 2;

  // With nothing playing, the caster decides: the same caster is refused and another is let
  // through. An episode that is not a skill, or null, is refused too.
  EXPECT_FALSE(skill->ValidateEarlyPlay(sameCaster));
  EXPECT_TRUE(skill->ValidateEarlyPlay(otherCaster));
  EXPECT_FALSE(skill->ValidateEarlyPlay(Make<ProbeEpisode>()));
  EXPECT_FALSE(skill->ValidateEarlyPlay(nullptr));
  // This setting lifts the refusal for the same caster only because no child is holding the skill
  // at this point.
  player->SetEnableInterruptSkillBySelf(true);
  EXPECT_TRUE(skill->ValidateEarlyPlay(sameCaster));

  // A vice child that plays without waiting keeps only "anything playing" true.
  vice->playing = true;
  EXPECT_FALSE(skill->IsPlaying());
  EXPECT_TRUE(skill->HasAnyEpisodePlaying());
  EXPECT_TRUE(skill->ValidateEarlyPlay(otherCaster));
  // A waiting hit child holds the skill and keeps the next one back.
  hit->playing = hit->waits = true;
  EXPECT_TRUE(skill->IsPlaying());
  EXPECT_FALSE(skill->ValidateEarlyPlay(otherCaster));
  // Stop reaches the children in the segment lists and those in the vice list, once each.
  skill->Stop();
  EXPECT_EQ(hit->stops, 1);
  EXPECT_EQ(vice->stops, 1);
}

TEST_F(EpisodeActionTest, ClearGivesEverythingBackButLeavesTheBuildersLists) {
  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  skill->res = "skills/slash";
  skill->caster = 4;
  skill->isMain = true;
  List<uint32_t> targets{7, 8};
  skill->targets.Add(targets);
  Ref<ProbeEpisode> hit = Make<ProbeEpisode>();
  Ref<ProbeEpisode> vice = Make<ProbeEpisode>();
  skill->AppendSubEpisode(hit, 1);
  skill->AppendViceEpisode(vice);
  skill->SetSkillProperty("die", 1);
  skill->Clear();
  EXPECT_EQ(hit->clears + vice->clears, 2);
  EXPECT_EQ(skill->caster, 0u);
  EXPECT_EQ(skill->targets.Count(), 0);
  // Clear may drop its entry for this list but must not empty the list itself, which still belongs
  // to whoever built it.
  EXPECT_EQ(targets.Count(), 2);
  EXPECT_EQ(skill->onHitAction.Count(), 0);
  EXPECT_EQ(skill->GetSkillProperty("die"), 0);
  // The resource path and the main flag survive a Clear, so code that reuses the episode has to
  // set them again itself.
  EXPECT_EQ(skill->res, "skills/slash");
  EXPECT_TRUE(skill->isMain);
  // Both children went back to their pool; the two probes come out in the reverse order.
  EXPECT_EQ(Make<ProbeEpisode>(), vice);
  EXPECT_EQ(Make<ProbeEpisode>(), hit);
}

TEST_F(EpisodeActionTest, AResultRequestedBeforeAClearIsOnlyGivenBack) {
  // The asset loader is replaced by the test: requests wait until the script delivers them.
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  // Requests are numbered in the order they are made, so `deliver(1, ...)` answers the load of
  // skills/a and `deliver(2, ...)` that of skills/b.
  lua.Run(R"(
    pending, released = {}, {}
    Host.SetHook('Orrin.Base.AssetLoader', 'LoadAssetAsync', function(bundle, asset, callback)
      pending[#pending + 1] = { bundle = bundle, callback = callback }
    end)
    Host.SetHook('Orrin.Base.AssetLoader', 'UnloadAssetBundle', function(bundle, all)
      released[bundle] = (released[bundle] or 0) + 1
    end)
    function deliver(index, timeline) pending[index].callback(timeline) end
  )",
          "hooks");
  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  skill->res = "skills/a";
  skill->Load();
  // The first request is still unanswered here, so its callback will arrive at an episode that has
  // since moved on to another resource.
  skill->Clear();
  skill->res = "skills/b";
  skill->Load();
  Ref<Engine::TimelineAsset> a = Timeline(1.0);
  Ref<Engine::TimelineAsset> b = Timeline(1.0);
  lua.SetGlobal("a", a);
  lua.SetGlobal("b", b);
  // The outdated answer comes first. If it were accepted, `skill` would hold `a`, or the bundle of
  // `a` would never be released.
  lua.Run("deliver(1, a); deliver(2, b)", "deliver");
  EXPECT_EQ(skill->skill, b);
  EXPECT_TRUE(skill->IsLoaded());
  Ref<Role> caster = AddActor(1);
  skill->caster = 1;
  skill->Play(true);
  EXPECT_EQ(caster->director->GetPlayableAsset(), b);
  skill->Stop();
  skill->Unload();
  // A repeated Unload must do nothing, which the count of 1 for skills/b confirms.
  skill->Unload();
  EXPECT_EQ(lua.Run("return released['skills/a']", "count")[0].As<int64_t>(), 1);
  EXPECT_EQ(lua.Run("return released['skills/b']", "count")[0].As<int64_t>(), 1);
  lua.Run(
      "Host.ClearHook('Orrin.Base.AssetLoader', 'LoadAssetAsync'); "
      "Host.ClearHook('Orrin.Base.AssetLoader', 'UnloadAssetBundle')",
      "clear");
}

TEST_F(EpisodeActionTest, ABattleSceneThatGoesUnclearedLetsGoOfItsCasts) {
  // The skill's event track reports to the cast it was last bound to, and the cast holds the skill: the battle's
  // end must break that circle even when nobody cleared the battle.
  AddActor(1);
  // Weak references let the test see whether the objects are gone without keeping them alive.
  Weak<EpisodeAction> cast;
  Weak<Engine::TimelineAsset> timeline;
  {
    // The strong local references end with this scope, so afterwards only the battle's own objects
    // can hold the cast.
    Ref<EpisodeAction> skill = Make<EpisodeAction>();
    skill->caster = 1;
    skill->skill = Timeline(0.5);
    const ClassInfo* eventTrack = Registry::FindClass("EventTrack");
    ASSERT_TRUE(eventTrack);
    Ref<Engine::TrackAsset> events = Cast<Engine::TrackAsset>(Reflect::Construct(*eventTrack));
    skill->skill->tracks.Add(events);
    BattleTracksBinding::BindingEventTrack(director, events, skill);
    // This confirms that the circle is closed: skill to timeline, timeline to event track, event
    // track back to skill.
    ASSERT_EQ(Reflect::Get(events, "bindEpisode").AsObject(), Ref<Object>(skill));
    player->episodes.Add(skill);
    skill->Play(true);
    cast = skill;
    timeline = skill->skill;
  }
  // Destruction is immediate and no Clear comes before it, so the teardown alone has to break the
  // circle.
  Engine::EngineObject::DestroyNow(root);
  // The fixture's `root` would otherwise still refer to the destroyed object.
  root = New<Engine::SceneObject>("Next");
  EXPECT_FALSE(cast.Lock());
  EXPECT_FALSE(timeline.Lock());
}

}  // namespace
}  // namespace Orrin::Battle::Testing
