// The UI timeline player: its binding table, its play routine and its events, through a real director and frames.

#include <string>
#include <vector>

#include "fixture.h"
#include "timeline/card_look_tracks.h"
#include "timeline/event_track.h"
#include "timeline/particle_tracks.h"
#include "timeline/ui_assistant.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;
using Battle::TrackBindingStamp;

class UIPlayer : public TimelineTest {
 protected:
  // The assistant gets its director and actor node by hand. The handler appends each event name to
  // `events`, so the tests can check both which events came and in what order.
  UIPlayer() {
    assistant = owner->AddComponent<::UIAssistant>();
    assistant->director = director;
    assistant->node = actor.node;
    assistant->RegisterHandler([this](std::string name) { events.push_back(name); });
  }
  Actor actor;
  Ref<::UIAssistant> assistant;
  std::vector<std::string> events;
};

TEST_F(UIPlayer, BindsByTheExactTrackClassAndTheStampsItAccepts) {
  // This local track hides the fixture's `events` list for the rest of the test.
  auto events = AddTrack<::EventTrack>();
  auto hud = AddTrack<::HudTrack>();
  auto color = AddTrack<::SpriteColorTrack>();
  // The stamp table below shows Binding_Dest refused by flash and spawn tracks. A colour track
  // that binds despite it shows that its stamp is not consulted.
  color->bindingStamp = TrackBindingStamp::Binding_Dest;
  auto attack = AddTrack<::ParticleAttackTrack>();
  // The target list is filled beforehand so that the check after Bind can see it being cleared.
  attack->dest = List<Ref<Battle::BattleActorNode>>{actor.node};
  auto hookable = AddTrack<Hotfix::CardDissolveTrack>();  // the other set's player binds it, not this one
  struct Stamped {
    TrackBindingStamp stamp;
    bool flash, spawn;
  };
  // Flash tracks accept the two source stamps, Src and SrcArea. Spawn tracks accept Default and
  // Src. Dest and DestArea bind neither.
  const Stamped stamps[] = {{TrackBindingStamp::Binding_Default, false, true},
                            {TrackBindingStamp::Binding_Src, true, true},
                            {TrackBindingStamp::Binding_Dest, false, false},
                            {TrackBindingStamp::Binding_SrcArea, true, false},
                            {TrackBindingStamp::Binding_DestArea, false, false}};
  std::vector<Ref<::FlashTrack>> flashes;
  std::vector<Ref<::ParticleSpawnTrack>> spawns;
  // Each row adds one flash and one spawn track, so index i means the same stamp in all three
  // sequences when the results are checked.
  for (const Stamped& stamped : stamps) {
    flashes.push_back(AddTrack<::FlashTrack>());
    flashes.back()->bindingStamp = stamped.stamp;
    spawns.push_back(AddTrack<::ParticleSpawnTrack>());
    spawns.back()->bindingStamp = stamped.stamp;
  }
  assistant->Bind(nullptr, timeline);

  EXPECT_FALSE(director->GetBinding(events));
  EXPECT_FALSE(director->GetBinding(hud));
  EXPECT_FALSE(director->GetBinding(hookable));
  EXPECT_EQ(director->GetBinding(color), actor.node) << "whatever its stamp";
  EXPECT_EQ(attack->source, actor.node);
  EXPECT_FALSE(attack->dest);
  // The attack track gets the actor through its own source field, while its director binding is
  // the director's transform.
  EXPECT_EQ(director->GetBinding(attack), director->GetTransform());
  for (size_t i = 0; i < std::size(stamps); ++i) {
    EXPECT_EQ(static_cast<bool>(director->GetBinding(flashes[i])), stamps[i].flash) << i;
    EXPECT_EQ(static_cast<bool>(director->GetBinding(spawns[i])), stamps[i].spawn) << i;
  }
  // The loop only tests that a binding exists. This checks its kind: a spawn track is bound to the
  // node's transform, where the colour track got the node itself.
  EXPECT_EQ(director->GetBinding(spawns[0]), actor.node->GetTransform());
}

TEST_F(UIPlayer, TellsItsListenersWhenThePlayBeginsAndEnds) {
  // A second handler is added beside the fixture's, not in its place, and each event reaches them
  // in the order of registration.
  assistant->RegisterHandler([this](std::string name) { events.push_back("again " + name); });
  AddClip<::CardDissolveClip>(AddTrack<::CardDissolveTrack>(), 0.0, 0.25);
  assistant->Play(timeline);
  // No frame has run yet, so PlayBegin is raised inside Play itself.
  EXPECT_EQ(events, (std::vector<std::string>{"PlayBegin", "again PlayBegin"}));
  EXPECT_TRUE(assistant->IsPlaying());
  // Six frames carry the director past the end of the 0.25 s clip, and the play routine then
  // notices that it has finished.
  Frames(6);
  EXPECT_FALSE(assistant->IsPlaying());
  EXPECT_EQ(events, (std::vector<std::string>{"PlayBegin", "again PlayBegin", "PlayEnd", "again PlayEnd"}));
  assistant->Stop();  // finished by itself: the asset stays
  EXPECT_EQ(director->GetPlayableAsset(), timeline);

  // Nothing to play: the end follows the beginning in the same frame.
  events.clear();
  assistant->Play(New<TimelineAsset>());
  EXPECT_EQ(events, (std::vector<std::string>{"PlayBegin", "again PlayBegin", "PlayEnd", "again PlayEnd"}));
}

TEST_F(UIPlayer, ASecondPlayRaisesItsOwnEventsAndAStopEndsWithoutPlayEnd) {
  AddClip<::CardDissolveClip>(AddTrack<::CardDissolveTrack>(), 0.0, 1.0);
  assistant->Play(timeline);
  Frames(2);
  Ref<TimelineAsset> other = New<TimelineAsset>();
  // AddTrack fills the fixture's own timeline, so the track for the second one is created and
  // added by hand.
  Ref<::GraynessTrack> gray = New<::GraynessTrack>();
  other->tracks.Add(gray);
  AddClip<::GraynessClip>(gray, 0.0, 0.3);
  assistant->Play(other);
  Frames(6);
  // The second Play does not cancel the first routine. When the 0.3 s timeline ends, both routines
  // see the director finished and each raises PlayEnd, although the first timeline had a 1 s clip.
  EXPECT_EQ(events, (std::vector<std::string>{"PlayBegin", "PlayBegin", "PlayEnd", "PlayEnd"}))
      << "both routines watch the one director";

  events.clear();
  assistant->Play(timeline);
  Frames(2);
  assistant->Stop();
  // These extra frames give a routine that survived Stop the chance to raise PlayEnd. None does,
  // so Stop ends the routine as well as the director.
  Frames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"PlayBegin"}));
  EXPECT_FALSE(director->IsPlaying());
  // A Stop in mid-play also clears the director's asset, unlike a Stop after the timeline has run
  // out.
  EXPECT_FALSE(director->GetPlayableAsset());
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
