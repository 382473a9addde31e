/*
 * Binds timeline tracks to a skill's cast and checks which scene object each track gets, which
 * fields are filled and whether it is muted. Tracks are made by class name and read through
 * reflection, so their headers are not needed here. A track's `segment` picks one of the skill's
 * target lists, and its `bindingStamp` chooses between caster and targets. One track is often
 * bound several times with changed fields, so a bind must also undo what the previous one left.
 * The last test goes through the skill's own Bind instead, whose event reaches the binders of both
 * assistants.
 */
#include "battle/battle_tracks_binding.h"

#include "battle/battle_assistant.h"
#include "battle/battle_component_hub.h"
#include "battle/episode_action.h"
#include "battle/role.h"
#include "battle/track_binding_stamp.h"
#include "bridge/lua_machine.h"
#include "core/registry_call.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_track.h"
#include "engine/timeline/stock_tracks.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

/// A track of the presentation timelines, made by its class name as content makes it.
Ref<Engine::TrackAsset> Track(std::string_view className) {
  const ClassInfo* cls = Registry::FindClass(className);
  EXPECT_TRUE(cls) << className;
  // EXPECT_TRUE records a failure without stopping the test, so an unknown class has to be turned
  // into null here rather than dereferenced.
  return cls ? Cast<Engine::TrackAsset>(Reflect::Construct(*cls)) : nullptr;
}

// The cast is actor 1 acting on actor 7, with target lists {7} for segment 0 and {7, 99} for
// segment 1. No actor 99 is added, so segment 1 shows how ids without an actor are dropped.
class TracksBindingTest : public EpisodeTest {
 protected:
  TracksBindingTest() {
    caster = AddActor(1);
    target = AddActor(7);
    skill = Make<EpisodeAction>();
    skill->caster = 1;
    skill->role = caster;
    skill->targets.Add(List<uint32_t>{7});
    skill->targets.Add(List<uint32_t>{7, 99});
    skill->AppendSubEpisode(Make<ProbeEpisode>(), 1);  // per-hit steps for segments 0 and 1
  }
  // The time scale is global; a test that changes it would otherwise slow or speed up the next
  // one.
  ~TracksBindingTest() override { Engine::Time::SetTimeScale(1.0f); }

  Ref<Role> caster;
  Ref<Role> target;
  Ref<EpisodeAction> skill;
  // Made together with the fixture, before the test body runs, so it has no handler that a script
  // registers during the test.
  Ref<BattleTracksBinding> binder = New<BattleTracksBinding>();
};

// The skill has per-hit steps for segments 0 and 1 only, so segment 2 is muted. A segment of -1
// belongs to no hit and plays. It comes right after the muted case on the same track, which shows
// that a bind also lifts an earlier mute.
TEST_F(TracksBindingTest, SegmentTracksAreMutedWhenTheCastLacksTheirSegment) {
  Ref<Engine::TrackAsset> audio = Track("AudioExTrack");
  audio->AddClip(New<Engine::AudioPlayableAsset>(), 0.0, 1.0);
  const struct {
    int32_t segment;
    bool muted;
  } cases[] = {{0, false}, {1, false}, {2, true}, {-1, false}};
  Engine::Time::SetTimeScale(2.0f);
  for (const auto& c : cases) {
    Reflect::Set(audio, "segment", Any(c.segment));
    binder->Bind(director, audio, skill);
    EXPECT_EQ(audio->muted, c.muted) << c.segment;
  }
  EXPECT_EQ(director->GetBinding(audio), caster->audio);
  // The clips run at the time scale of the bind, not of a later moment.
  Engine::Time::SetTimeScale(0.5f);
  EXPECT_DOUBLE_EQ(audio->clips[0]->timeScale, 2.0);

  // A skill with no per-hit step at all plays every segment.
  Ref<EpisodeAction> plain = Make<EpisodeAction>();
  plain->role = caster;
  // Segment 2 was muted for the skill above. The new skill has no steps to compare it with, so the
  // same track plays.
  Reflect::Set(audio, "segment", Any(2));
  binder->Bind(director, audio, plain);
  EXPECT_FALSE(audio->muted);
}

// An event track gets the skill itself in its bindEpisode field instead of a scene object as
// binding. The field is filled even when the track is muted, here for segment 2; segment 1 then
// lifts the mute.
TEST_F(TracksBindingTest, EventTracksReportToTheCastTheyBelongTo) {
  Ref<Engine::TrackAsset> events = Track("EventTrack");
  Reflect::Set(events, "segment", Any(2));
  binder->Bind(director, events, skill);
  EXPECT_EQ(Reflect::Get(events, "bindEpisode").AsObject(), Ref<Object>(skill));
  EXPECT_TRUE(events->muted);
  EXPECT_FALSE(director->GetBinding(events));
  Reflect::Set(events, "segment", Any(1));
  binder->Bind(director, events, skill);
  EXPECT_FALSE(events->muted);
}

TEST_F(TracksBindingTest, TracksBindToTheCastersObjectsByExactClass) {
  auto animation = New<Engine::AnimationTrack>();
  auto sound = New<Engine::AudioTrack>();
  Ref<Engine::TrackAsset> shake = Track("CameraShakeTrack");
  Ref<Engine::TrackAsset> trigger = Track("AnimationTriggerTrack");
  auto plain = New<Engine::PlayableTrack>();
  // A binding is set beforehand so that "left alone" can be told from "cleared": a plain
  // PlayableTrack must still have it after the bind.
  director->SetBinding(plain, root);
  for (const Ref<Engine::TrackAsset>& track : {Ref<Engine::TrackAsset>(animation), Ref<Engine::TrackAsset>(sound),
                                               shake, trigger, Ref<Engine::TrackAsset>(plain)})
    binder->Bind(director, track, skill);
  EXPECT_EQ(director->GetBinding(animation), caster->node->card->animator);
  EXPECT_EQ(director->GetBinding(trigger), caster->node->card->animator);
  EXPECT_EQ(director->GetBinding(sound), caster->audio);
  // The camera shake is the one track in this group that does not belong to the caster: it gets
  // the animator on the hub's object.
  EXPECT_EQ(director->GetBinding(shake), hub->Owner()->FindComponent<Engine::Animator>());
  EXPECT_EQ(director->GetBinding(plain), root);  // no handler: the binding stays
  for (const char* name : {"AnimationSpeedTrack", "CardDissolveTrack", "GraynessTrack", "HudTrack", "JumpoutTrack",
                           "ShrinkTrack", "TransformAnimationTrack"}) {
    if (!Registry::FindClass(name)) continue;  // a track of the presentation timelines not in this build
    Ref<Engine::TrackAsset> track = Track(name);
    binder->Bind(director, track, skill);
    EXPECT_EQ(director->GetBinding(track), caster->node) << name;
  }

  // Without a card, the animator tracks are left alone, muting included.
  caster->node->card = nullptr;
  Reflect::Set(trigger, "segment", Any(5));
  // The earlier bind gave this track the card's animator. It is cleared so that a binding found
  // afterwards could only come from the next call. Segment 5 lies past the cast's segments, so a
  // mute would show that the handler went on without a card.
  director->ClearBinding(trigger);
  binder->Bind(director, trigger, skill);
  EXPECT_FALSE(director->GetBinding(trigger));
  EXPECT_FALSE(trigger->muted);
}

// The tracks below belong to the presentation timelines, which this program links; the binder reaches them by name.
#define REQUIRE_TRACK(name) ASSERT_TRUE(Registry::FindClass(name)) << name << " is not linked into this program"

// Gives null when the field holds no object, which the attack test uses to tell an unset list from
// an empty one.
Ref<Object> Field(const Ref<Object>& object, std::string_view name) { return Reflect::Get(object, name).AsObject(); }

// The stamp decides which nodes the flash clips light up, while the track's own binding is the
// caster's node even when the targets flash. The nodes are stored in the clip's asset and read
// again after each bind.
TEST_F(TracksBindingTest, FlashesFollowTheStamp) {
  REQUIRE_TRACK("FlashTrack");
  Ref<Engine::TrackAsset> flash = Track("FlashTrack");
  flash->AddClip(Cast<Engine::PlayableAsset>(Reflect::Construct(*Registry::FindClass("FlashClip"))), 0.0, 1.0);
  Reflect::Set(flash, "segment", Any(1));
  Reflect::Set(flash, "bindingStamp", Any(TrackBindingStamp::Binding_SrcArea));
  binder->Bind(director, flash, skill);
  auto nodes = [&] {
    return List<Ref<BattleActorNode>>::FromObject(Field(flash->clips[0]->asset, "nodes")).ToVector();
  };
  EXPECT_EQ(nodes(), std::vector<Ref<BattleActorNode>>{caster->node});
  Reflect::Set(flash, "bindingStamp", Any(TrackBindingStamp::Binding_Dest));
  binder->Bind(director, flash, skill);
  EXPECT_EQ(nodes(), std::vector<Ref<BattleActorNode>>{target->node});  // 99 is nobody
  EXPECT_EQ(director->GetBinding(flash), caster->node);
}

// The number of ids in the segment's list decides between parents and binding, not the number of
// actors found. So {7, 99} still takes the path for several targets and ends with one parent and
// no binding.
TEST_F(TracksBindingTest, SpawnsGoUnderTheirTargets) {
  REQUIRE_TRACK("ParticleSpawnTrack");
  AddActor(8);
  skill->targets.Add(List<uint32_t>{7, 8, 1});
  // Several targets give the spawn track its parents and no binding; one target binds it, with no parents left.
  Ref<Engine::TrackAsset> spawn = Track("ParticleSpawnTrack");
  Reflect::Set(spawn, "bindingStamp", Any(TrackBindingStamp::Binding_Dest));
  Reflect::Set(spawn, "segment", Any(2));
  binder->Bind(director, spawn, skill);
  EXPECT_EQ(List<Ref<Engine::Transform>>::FromObject(Field(spawn, "parents")).Count(), 3);
  EXPECT_FALSE(director->GetBinding(spawn));
  // Two ids of which one names nobody: still parents, holding the one that exists.
  Reflect::Set(spawn, "segment", Any(1));
  binder->Bind(director, spawn, skill);
  EXPECT_EQ(List<Ref<Engine::Transform>>::FromObject(Field(spawn, "parents")).Count(), 1);
  EXPECT_FALSE(director->GetBinding(spawn));
  // Segment 0 lists only id 7, so the track is bound to that role's object. The parents left by
  // the bind before must be emptied, or the spawn would have both.
  Reflect::Set(spawn, "segment", Any(0));
  binder->Bind(director, spawn, skill);
  EXPECT_EQ(director->GetBinding(spawn), target->roleGO->GetTransform());
  EXPECT_EQ(List<Ref<Engine::Transform>>::FromObject(Field(spawn, "parents")).Count(), 0);
  Reflect::Set(spawn, "bindingStamp", Any(TrackBindingStamp::Binding_Src));
  binder->Bind(director, spawn, skill);
  EXPECT_EQ(director->GetBinding(spawn), caster->roleGO->GetTransform());
}

// A colour track takes a single node. With {7, 99} or {7} that is actor 7; if no id of the list
// names an actor, as with {99}, it falls back to the caster, the same node that Binding_Src gives.
TEST_F(TracksBindingTest, SpriteColoursFollowTheFirstTargetThatExists) {
  REQUIRE_TRACK("SpriteColorTrack");
  Ref<Engine::TrackAsset> colour = Track("SpriteColorTrack");
  Reflect::Set(colour, "bindingStamp", Any(TrackBindingStamp::Binding_Dest));
  binder->Bind(director, colour, skill);
  EXPECT_EQ(director->GetBinding(colour), target->node);
  // This becomes the target list of segment 2, selected by the next line.
  skill->targets.Add(List<uint32_t>{99});
  Reflect::Set(colour, "segment", Any(2));
  binder->Bind(director, colour, skill);
  EXPECT_EQ(director->GetBinding(colour), caster->node);
  Reflect::Set(colour, "bindingStamp", Any(TrackBindingStamp::Binding_Src));
  Reflect::Set(colour, "segment", Any(0));
  binder->Bind(director, colour, skill);
  EXPECT_EQ(director->GetBinding(colour), caster->node);
}

// Both attack tracks start from the caster but differ past the last segment: the move attack loses
// `dest` and `targetPosSet` and stays unmuted, while the particle attack gets an empty list and is
// muted.
TEST_F(TracksBindingTest, AttacksAimAtTheSegmentsTargetsFromTheCastersRoot) {
  REQUIRE_TRACK("MoveAttackTrack");
  REQUIRE_TRACK("ParticleAttackTrack");
  REQUIRE_TRACK("CrazingTrack");
  Ref<Engine::TrackAsset> move = Track("MoveAttackTrack");
  Reflect::Set(move, "segment", Any(1));
  binder->Bind(director, move, skill);
  EXPECT_EQ(Field(move, "source"), Ref<Object>(caster->node));
  EXPECT_EQ(List<Ref<BattleActorNode>>::FromObject(Field(move, "dest")).Count(), 1);
  // The position set holds ids, and 99 is left out of it just as it is left out of `dest`.
  EXPECT_EQ(List<int32_t>::FromObject(Field(move, "targetPosSet")).ToVector(), std::vector<int32_t>{7});
  EXPECT_EQ(director->GetBinding(move), caster->GetRoleTransform());
  Reflect::Set(move, "segment", Any(5));
  binder->Bind(director, move, skill);
  EXPECT_FALSE(Field(move, "dest"));
  EXPECT_FALSE(Field(move, "targetPosSet"));
  EXPECT_TRUE(Field(move, "source"));
  EXPECT_FALSE(move->muted);

  // Past the cast's segments: an empty target list, and muted.
  Ref<Engine::TrackAsset> attack = Track("ParticleAttackTrack");
  Reflect::Set(attack, "segment", Any(2));
  binder->Bind(director, attack, skill);
  EXPECT_EQ(List<Ref<BattleActorNode>>::FromObject(Field(attack, "dest")).Count(), 0);
  EXPECT_TRUE(attack->muted);

  // A caster without a director of its own: the error line, and the binding director's own placement.
  caster->director = nullptr;
  Ref<Engine::TrackAsset> crazing = Track("CrazingTrack");
  binder->Bind(director, crazing, skill);
  EXPECT_EQ(director->GetBinding(crazing), director->GetTransform());
  EXPECT_NE(Logged(LogType::Error).find("BindCrazingTrack can not find role's root transform"), std::string::npos);
}

// Registration has to come before the assistants are made, because the built-in binder takes its
// copy of the script handlers only once.
TEST_F(TracksBindingTest, ScriptHandlersReachBothBinders) {
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  lua.Run(R"(
    calls = 0
    Host.Orrin.Hotfix.BattleTracksBinding.GetAllBindings()['Engine.PlayableTrack'] =
        function(director, track, action) calls = calls + 1 end
  )",
          "register");
  // The built-in binder copies the handlers it finds when it is made; the scripts' binder sees them at once.
  auto timeline = New<Engine::TimelineAsset>();
  // One track is served by a script handler and one by a built-in handler, so a single Bind shows
  // both kinds at work.
  timeline->tracks.Add(New<Engine::PlayableTrack>());
  timeline->tracks.Add(Track("CameraShakeTrack"));
  Ref<BattleAssistant> builtIn = root->AddComponent<BattleAssistant>();
  Ref<Hotfix::BattleAssistant> scripted = root->AddComponent<Hotfix::BattleAssistant>();
  EXPECT_EQ(builtIn->player, player);
  // Subscribed once, however often activated.
  builtIn->SetEnabled(false);
  builtIn->SetEnabled(true);
  scripted->SetEnabled(false);
  scripted->SetEnabled(true);
  skill->Bind(director, timeline);
  // One bind and one PlayableTrack, handled once by each of the two assistants' binders: 1 + 1 =
  // 2.
  EXPECT_EQ(lua.Run("return calls", "count")[0].As<int64_t>(), 2);
  EXPECT_EQ(director->GetBinding(timeline->tracks[1]), hub->Owner()->FindComponent<Engine::Animator>());
  // Scripts reach each kind's one binder by its field's name.
  lua.Run(R"(
    assert(Host.Orrin.Battle.BattleAssistant.trackbinding.bindings['CameraShakeTrack'] ~= nil)
    assert(Host.Orrin.Hotfix.BattleAssistant.trackbinding ~= nil)
  )",
          "binders");

  // A script handler for a built-in class makes the built-in binder fail to build.
  lua.Run("Host.Orrin.Hotfix.BattleTracksBinding.GetAllBindings()['CameraShakeTrack'] = function() end", "clash");
  EXPECT_THROW(New<BattleTracksBinding>(), ArgumentError);
  // As long as the clashing entry stays in the table, making a BattleTracksBinding throws, and the
  // fixture makes one for each test.
  lua.Run("Host.Orrin.Hotfix.BattleTracksBinding.GetAllBindings():Clear()", "clear");
  Engine::EngineObject::DestroyNow(scripted);
  Engine::EngineObject::DestroyNow(builtIn);
  // Destroying both assistants must take their handlers off the static event, which would
  // otherwise keep calling them.
  EXPECT_EQ(BattleEvent::OnRoundActionBind.Count(), 0);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
