// Battle events from skill timelines: one shared asset cast by several actors, stops before and from inside the
// events, muted tracks, and a script's hook on the hookable behaviour.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle_player.h"
#include "battle/episode.h"
#include "core/files.h"
#include "core/hook.h"
#include "core/registry.h"
#include "engine/assets/bundle.h"
#include "engine/assets/content_loader.h"
#include "fixture.h"
#include "pack/pack.h"
#include "timeline/card_look_tracks.h"
#include "timeline/event_track.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

/// A battle player whose event entry writes "episode:event:param" down, and several casters with a director each.
class EventTrackTest : public TimelineTest {
 protected:
  // The hook is set on the class, so it catches the event entry of whichever BattlePlayer an
  // episode names. Its frame carries the event name in args[0], the param in args[1] and the
  // episode in args[2]; an "OnHit" with param "7" for the episode called "a" becomes "a:OnHit:7".
  EventTrackTest() {
    player = New<SceneObject>("battle")->AddComponent<Battle::BattlePlayer>();
    Hooks::Set(Battle::BattlePlayer::StaticClass(), "OnEventEpisode", New<LambdaTarget>([this](CallFrame& frame) {
                 auto* episode = static_cast<Battle::Episode*>(frame.args[2].object);
                 std::string line = NameOf(episode) + ":" + std::string(frame.args[0].text.View()) + ":" +
                                    std::string(frame.args[1].text.View());
                 // The line is stored before the handler runs, because a handler may stop a
                 // director and so re-enter this hook. Events raised by that stop then land after
                 // the one that caused them.
                 events.push_back(line);
                 if (onEvent) onEvent(line);
               }));
  }
  ~EventTrackTest() override {
    // The hook's target captures this fixture, and a test's onEvent may capture that test's
    // locals, which are already gone here. Clearing it first keeps anything raised while the
    // casters are destroyed from reaching either.
    Hooks::Clear(Battle::BattlePlayer::StaticClass(), "OnEventEpisode");
    for (const Ref<SceneObject>& caster : casters) EngineObject::DestroyNow(caster);
    EngineObject::DestroyNow(player->Owner());
  }

  Ref<Battle::Episode> Episode(const std::string& name) {
    Ref<Battle::Episode> episode = New<Battle::Episode>();
    episode->player = player;
    // Only the address is kept, to be compared in NameOf and never followed, so this list does not
    // keep an episode alive. The caller, or the track it is bound to, has to hold the returned
    // reference.
    names.emplace_back(episode.Get(), name);
    return episode;
  }
  std::string NameOf(const Battle::Episode* episode) const {
    // An episode that Episode() did not make comes out as "?", so a wrong binding shows up as a
    // mismatch in the expected lines instead of a crash.
    for (const auto& [known, name] : names)
      if (known == episode) return name;
    return "?";
  }
  // Each caster is its own object with its own director, so several can play one timeline at once
  // and be stopped separately. The fixture destroys them all at the end; tests only stop them.
  Ref<Director> Caster() {
    casters.push_back(New<SceneObject>("caster"));
    return casters.back()->AddComponent<Director>();
  }

  /// The shared skill: "OnHit" at 0.2 s and "OnDie" at 0.8 s.
  template <class Track, class Clip>
  Ref<Track> Skill() {
    // The track and clip classes are parameters so that the plain set and the Hotfix set are laid
    // out identically. The last clip ends at 0.9 s, which is where a cast ends by itself.
    Ref<Track> track = AddTrack<Track>();
    auto hit = AddClip<Clip>(track, 0.2, 0.1);
    hit->template_->eventName = "OnHit";
    hit->template_->param = "7";
    auto die = AddClip<Clip>(track, 0.8, 0.1);
    // This event gets its name through the setter and not through the field, and its param stays
    // empty, so its recorded line ends in a bare colon: "a:OnDie:".
    die->template_->SetconfigId("OnDie");
    return track;
  }

  Ref<Battle::BattlePlayer> player;
  std::vector<Ref<SceneObject>> casters;
  std::vector<std::pair<const Battle::Episode*, std::string>> names;
  std::vector<std::string> events;
  std::function<void(const std::string&)> onEvent;
};

// Both casts run on one track object, so anything a cast changes while it plays must live in its
// own graph. If the fired state or the episode were shared, the second cast would lose events or
// report them under the wrong name.
TEST_F(EventTrackTest, EachCastOfASharedSkillGetsEachEventOnceAndAStopDeliversWhatWasLeft) {
  auto track = Skill<::EventTrack, ::EventClip>();
  Ref<Director> first = Caster(), second = Caster();
  // The binder writes the shared track just before each play; each graph keeps what it was built with.
  track->bindEpisode = Episode("a");
  first->Play(timeline);
  track->bindEpisode = Episode("b");
  second->Play(timeline);
  Frames(4);  // 0 to 0.3
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:7", "b:OnHit:7"}));

  Frames(2);  // 0.4, 0.5
  // The clock stands at 0.5 s, so "OnDie" at 0.8 s is still outstanding for the first cast and is
  // delivered during the stop. "OnHit" has already gone out and must not come again, and the
  // second cast must not notice.
  first->Stop();
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:7", "b:OnHit:7", "a:OnDie:"}));
  // These frames run from 0.6 to 1.1 s. They pass the second cast's "OnDie" and the end at 0.9 s,
  // so its director finishes without being stopped.
  Frames(6);  // on to the end of the second cast
  EXPECT_FALSE(second->IsPlaying());
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:7", "b:OnHit:7", "a:OnDie:", "b:OnDie:"}));
}

TEST_F(EventTrackTest, AHandlerThatStopsItsDirectorGetsNoSecondEvent) {
  auto track = Skill<::EventTrack, ::EventClip>();
  Ref<Director> caster = Caster();
  track->bindEpisode = Episode("a");
  // Stop is called while "OnHit" is still being raised. The stop delivers whatever has not fired,
  // so the clip has to count as fired before its handler runs, or "OnHit" would be raised again
  // from inside itself. "OnDie" arrives nested in the same call.
  onEvent = [&](const std::string& line) {
    if (line == "a:OnHit:7") caster->Stop();
  };
  caster->Play(timeline);
  Frames(4);
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:7", "a:OnDie:"}));
}

TEST_F(EventTrackTest, MutedOrUnboundTracksRaiseNothingNew) {
  auto track = Skill<::EventTrack, ::EventClip>();
  Ref<Director> caster = Caster();
  track->muted = true;
  track->bindEpisode = Episode("a");
  caster->Play(timeline);
  // Twelve frames reach 1.1 s, past both events and the end, so the empty list covers delivery on
  // time as well as delivery at the end.
  Frames(12);
  EXPECT_TRUE(events.empty());

  // Unbound, the clips keep the episode of the last build, which gets the events; one without a player gets none.
  track->muted = false;
  // No frame runs between play and stop here, so both events are still outstanding and the stop
  // delivers them at once. Clearing the binding after the play shows that the running graph holds
  // on to the episode it was built with. The second pair comes from a build made with no episode
  // bound.
  caster->Play(timeline);
  track->bindEpisode = nullptr;
  caster->Stop();
  caster->Play(timeline);
  caster->Stop();
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:7", "a:OnDie:", "a:OnHit:7", "a:OnDie:"}));

  Ref<Battle::Episode> orphan = Episode("orphan");
  // Binding the orphan replaces "a" in the clips, so the events have no player to go to. The count
  // staying at four shows that neither the orphan nor the earlier episode receives them.
  orphan->player = nullptr;
  track->bindEpisode = orphan;
  caster->Play(timeline);
  caster->Stop();
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(EventTrackTest, TheHookableSetHonoursAHookOnItsEventAndFiresOncePerPlay) {
  auto track = Skill<Hotfix::EventTrack, Hotfix::EventClip>();
  Ref<Director> caster = Caster();
  track->bindEpisode = Episode("a");
  std::vector<std::string> hooked;
  // The hook takes the place of the method body and reads the event name from the behaviour it was
  // called on. It captures a local list by reference, so it must be cleared before this test
  // returns.
  Hooks::Set(Hotfix::EventBehaviour::StaticClass(), "ExeEvent", New<LambdaTarget>([&](CallFrame& frame) {
               hooked.push_back(static_cast<Hotfix::EventBehaviour*>(frame.self.object)->eventName);
             }));
  caster->Play(timeline);
  Frames(4);
  // "OnHit" was raised on time at 0.2 s and "OnDie" is raised by this stop, so the hook sees both
  // ways of delivery, once each.
  caster->Stop();
  Hooks::Clear(Hotfix::EventBehaviour::StaticClass(), "ExeEvent");
  EXPECT_EQ(hooked, (std::vector<std::string>{"OnHit", "OnDie"}));
  EXPECT_TRUE(events.empty()) << "the hook replaced the raising";

  // With the hook cleared the method's own body runs again. Both events come although the same
  // clips fired in the previous play, so the fired state must start afresh with each play.
  caster->Play(timeline);
  caster->Stop();
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:7", "a:OnDie:"}));
}

TEST_F(EventTrackTest, SkillTimelinesLoadFromContentWithEachSetsOwnClasses) {
  // The class names in the text choose between the two sets: a bare "EventTrack" gives the global
  // class, while "Orrin.Hotfix.HudTrack" gives the hookable one. The binding stamp is written by
  // its enumerator's name, and curve keys are pairs of time and value, so [1, 0.5] evaluates to
  // 0.5 at time 1.
  Ref<EngineObject> loaded = ContentLoader::Load(R"({"class": "Engine.TimelineAsset", "fields": {"tracks": [
      {"class": "EventTrack", "fields": {"segment": 1, "clips": [
        {"class": "Engine.TimelineClip", "fields": {"start": 0.2, "duration": 0.1, "asset":
          {"class": "EventClip", "fields": {"template":
            {"class": "EventBehaviour", "fields": {"eventName": "OnHit", "param": "3"}}}}}}]}},
      {"class": "SpriteColorTrack", "fields": {"bindingStamp": "Binding_Dest", "mask": 256, "segment": 1, "clips": [
        {"class": "Engine.TimelineClip", "fields": {"start": 0.0, "duration": 1.0, "asset":
          {"class": "SpriteColorClip", "fields": {"template":
            {"class": "SpriteColorBehaviour", "fields": {"curve": [[0, 0], [1, 0.5]]}}}}}}]}},
      {"class": "Orrin.Hotfix.HudTrack", "fields": {}}]}})",
                                                 "skills/slash");
  Ref<TimelineAsset> skill = Cast<TimelineAsset>(loaded);
  ASSERT_TRUE(skill);
  ASSERT_EQ(skill->tracks.Count(), 3);
  // This local hides the fixture's list of recorded lines, which is why the last check goes
  // through this->events.
  Ref<::EventTrack> events = Cast<::EventTrack>(skill->tracks[0]);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->segment, 1);
  Ref<::SpriteColorTrack> color = Cast<::SpriteColorTrack>(skill->tracks[1]);
  ASSERT_TRUE(color);
  EXPECT_EQ(color->bindingStamp, Battle::TrackBindingStamp::Binding_Dest);
  EXPECT_EQ(color->mask, 256);
  auto colorClip = Cast<::SpriteColorClip>(color->clips[0]->asset);
  EXPECT_FLOAT_EQ(colorClip->template_->curve.Evaluate(1.0f), 0.5f);
  EXPECT_FALSE(Cast<::HudTrack>(skill->tracks[2])) << "the hookable set's class is a type of its own";
  EXPECT_TRUE(Cast<Hotfix::HudTrack>(skill->tracks[2]));

  // Cast by two actors at once.
  Ref<Director> first = Caster(), second = Caster();
  events->bindEpisode = Episode("a");
  first->Play(skill);
  events->bindEpisode = Episode("b");
  second->Play(skill);
  Frames(4);
  EXPECT_EQ(this->events, (std::vector<std::string>{"a:OnHit:3", "b:OnHit:3"}));
}

/// A skill as content delivers it: "OnHit" at 0.2 s and "OnDie" at 0.8 s on one event track, and a muted track
/// with a script callback at 0.5 s.
constexpr const char* kBundledSkill = R"({"class": "Engine.TimelineAsset", "fields": {"tracks": [
    {"class": "EventTrack", "fields": {"clips": [
      {"class": "Engine.TimelineClip", "fields": {"start": 0.2, "duration": 0.1, "asset": {"class": "EventClip",
        "fields": {"template": {"class": "EventBehaviour", "fields": {"eventName": "OnHit", "param": "1"}}}}}},
      {"class": "Engine.TimelineClip", "fields": {"start": 0.8, "duration": 0.1, "asset": {"class": "EventClip",
        "fields": {"template": {"class": "EventBehaviour", "fields": {"eventName": "OnDie", "param": "2"}}}}}}]}},
    {"class": "EventTrack", "fields": {"muted": true, "clips": [
      {"class": "Engine.TimelineClip", "fields": {"start": 0.5, "duration": 0.1, "asset": {"class": "EventClip",
        "fields": {"template": {"class": "EventBehaviour", "fields": {"eventName": "OnLuaCallback"}}}}}}]}}]}})";

/// Packs a content folder whose bundle "skills" holds `kBundledSkill` as "slash", and opens that bundle as the
/// mirror serves it.
class BundledSkillTest : public EventTrackTest {
 protected:
  BundledSkillTest() {
    // The process id keeps test processes running side by side out of each other's folder. The
    // delete that follows removes leftovers of an earlier run that had the same id.
    folder = (std::filesystem::temp_directory_path() / ("orrin-bundled-skill-" + std::to_string(::getpid()))).string();
    DeleteDirectory(folder);
    const std::string source = JoinPath(folder, "source");
    Put(source, "settings.json", "{}");
    Put(source, "update.json", R"({"version": 1, "update_url": "http://127.0.0.1:9/cfg/update.json",
      "files_url": "http://127.0.0.1:9/resource/1/files.txt", "resource_url": "http://127.0.0.1:9/res/$platform/$file_ver/"})");
    Put(source, "scenes/order.txt", "start\n");
    Put(source, "scenes/start.scene", R"({"roots": []})");
    Put(source, "bundles/skills/bundle.json", R"({"packaged": false})");
    // The names used later come from this path: the folder "skills" names the bundle file opened
    // below, and the file's stem "slash" is the name the asset is loaded by.
    Put(source, "bundles/skills/slash.asset", kBundledSkill);
    const std::string out = JoinPath(folder, "out");
    Pack::PackContent(source, out);
    bundle = Engine::Bundle::LoadFromFile(JoinPath(out, "mirror/res/Android/1/skills"));
  }
  ~BundledSkillTest() override {
    // The bundle is null when opening it failed, and this destructor still runs after a failed
    // assertion. It is unloaded before the folder holding its file is deleted.
    if (bundle) bundle->Unload(true);
    DeleteDirectory(folder);
  }
  static void Put(const std::string& root, const std::string& name, std::string_view text) {
    const std::string path = JoinPath(root, name);
    CreateDirectories(ParentPath(path));
    WriteAllText(path, text);
  }

  std::string folder;
  Ref<Engine::Bundle> bundle;
};

TEST_F(BundledSkillTest, TwoCastsOfOneBundledSkillEachGetEveryEventOnce) {
  ASSERT_TRUE(bundle);
  Ref<TimelineAsset> skill = Cast<TimelineAsset>(bundle->LoadAsset("slash"));
  ASSERT_TRUE(skill);
  ASSERT_EQ(skill->tracks.Count(), 2);
  Ref<::EventTrack> hits = Cast<::EventTrack>(skill->tracks[0]);
  Ref<::EventTrack> muted = Cast<::EventTrack>(skill->tracks[1]);
  ASSERT_TRUE(hits && muted);
  ASSERT_TRUE(muted->muted);

  // The binder writes the shared tracks before each cast; both casts start in the same frame.
  Ref<Director> first = Caster(), second = Caster();
  // Episode() is called once and both tracks get the same object. The muted track is bound as
  // well, so its silence comes from being muted and not from lacking an episode.
  hits->bindEpisode = muted->bindEpisode = Episode("a");
  first->Play(skill);
  hits->bindEpisode = muted->bindEpisode = Episode("b");
  second->Play(skill);
  // The second caster's handler stops its own director at its last event.
  onEvent = [&](const std::string& line) {
    // "OnDie" is the last event, so this stop finds nothing outstanding, and a repeat could only
    // be the event now being raised. Lines of the first cast do not match and leave the second one
    // running.
    if (line == "b:OnDie:2") second->Stop();
  };
  // The sixth frame is at 0.5 s, the start of the muted track's callback, so that callback would
  // be due in both casts if muting did not hold.
  Frames(6);  // 0 to 0.5
  first->Stop();
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:1", "b:OnHit:1", "a:OnDie:2"}))
      << "the stopped cast gets its second event during the stop";
  Frames(6);
  EXPECT_FALSE(second->IsPlaying());
  EXPECT_EQ(events, (std::vector<std::string>{"a:OnHit:1", "b:OnHit:1", "a:OnDie:2", "b:OnDie:2"}))
      << "no duplicate from the stop inside the handler, nothing from the muted track";
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
