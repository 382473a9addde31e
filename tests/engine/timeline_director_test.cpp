// Directors playing timelines: the exact order of the behaviours' callbacks, the end of a timeline, callbacks that
// stop, replay or destroy their director, bindings handed over when the graph is built, and assets from content.

#include <memory>

#include "engine/assets/content_loader.h"
#include "engine/timeline/director.h"
#include "fixture.h"
#include "timeline_classes/notes.h"

namespace Engine::Testing {
namespace {

// Times are seconds on the timeline, and a clip covers start to start + duration: {"a", 0.15, 0.2}
// plays from 0.15 to 0.35.
struct ClipSpec {
  const char* name;
  double start;
  double duration;
};

// `mixer` is the name under which the track's own behaviour writes to the log, next to the names
// of its clips. `muted` stands last so that a spec can leave it out.
struct TrackSpec {
  const char* mixer;
  std::vector<ClipSpec> clips;
  bool muted = false;
};

// Turns the short form into a real asset. Tracks and clips keep the order given here, and the
// expected logs depend on it, since the graph is walked in that order. No total length is set: it
// follows from the clips. An empty list gives a timeline without tracks, which one case uses as
// its replacement asset.
Ref<TimelineAsset> MakeTimeline(const std::vector<TrackSpec>& wanted) {
  Ref<TimelineAsset> timeline = New<TimelineAsset>();
  for (const TrackSpec& shape : wanted) {
    Ref<NoteTrack> track = New<NoteTrack>();
    track->mixerName = shape.mixer;
    track->muted = shape.muted;
    for (const ClipSpec& clip : shape.clips) {
      Ref<NoteClip> asset = New<NoteClip>();
      // The name goes into the clip's template behaviour. Each graph plays a copy of that
      // template, so the copies write to the log under the same name.
      asset->behaviour->name = clip.name;
      track->AddClip(asset, clip.start, clip.duration);
    }
    timeline->tracks.Add(track);
  }
  return timeline;
}

// Ties the note classes to this test's log. `notes` and `onNote` are declared outside the fixture
// and shared by every behaviour, so they have to be in place before a director builds a graph:
// building already calls OnCreate and OnStart.
class DirectorTest : public EngineTest {
 protected:
  DirectorTest() {
    notes = &log;
    onNote = nullptr;
    director = New<SceneObject>("player")->AddComponent<Director>();
  }
  // The two hooks outlive the test. Clearing them keeps a late callback from writing through a
  // stale pointer or calling a lambda whose captured locals are gone.
  ~DirectorTest() override {
    notes = nullptr;
    onNote = nullptr;
  }
  /// Runs frames, marking the start of each in the log.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      // The mark goes in before the frame runs. Entries from building the graph therefore stand
      // ahead of the first "--", and a frame without callbacks leaves a bare "--".
      log.push_back("--");
      Runtime::RunFrame();
    }
  }
  Ref<Director> director;
};

/// What a case does from inside a callback, at the first entry equal to `when`.
enum class Act { Nothing, Stop, Replay, Destroy, Pause, ReplaceAsset };

// One row of the table. For the second row, clip a covers 0.12 to 0.15 and the frames fall on 0,
// 0.1, 0.2 and so on. The frame at 0.1 is too early and the one at 0.2 is already past the clip,
// so it logs a.OnPlay and a.OnPause(end) with no a.OnFrame between them.
struct Case {
  const char* title;
  std::vector<TrackSpec> tracks;
  // Decides what follows the last clip edge. None takes the graph down to OnDestroy, Hold ends the
  // clip but gives the mixer neither pause nor stop, and Loop carries the rest over: with a length
  // of 0.25, the frame that reaches 0.3 goes on at 0.05.
  DirectorWrapMode wrap;
  int frames;
  // The complete log, compared entry by entry, so an extra callback fails a case just as a missing
  // one does.
  std::vector<std::string> expected;
  // Must equal a whole entry, suffix included: "a.OnPause" would not match "a.OnPause(end)". The
  // last three members have defaults, so rows that do nothing from a callback end at `expected`.
  const char* when = "";
  Act act = Act::Nothing;
  // What IsPlaying() has to say right after Play() returns. It is false only for the row whose
  // m.OnCreate stops the director during the build.
  bool playsAtOnce = true;
};

// Frames are 0.1 s apart; the first frame evaluates at 0 with a delta of 0. Mixers write down only what is not
// per-frame. Clip edges lie off the frame grid so that no case rests on rounding.
const Case kCases[] = {
    {"a clip plays through and the timeline ends",
     {{"m", {{"a", 0.15, 0.2}}}},
     DirectorWrapMode::None,
     6,
     {"m.OnCreate", "a.OnCreate",     "m.OnStart",   "a.OnStart",  //
      "--",         "m.OnPlay",                                    // 0
      "--",                                                        // 0.1
      "--",         "a.OnPlay",       "a.OnFrame",                 // 0.2
      "--",         "a.OnFrame",                                   // 0.3
      "--",         "a.OnPause(end)", "m.OnPause",   "m.OnStop",
      "a.OnStop",   "m.OnDestroy",    "a.OnDestroy",  // 0.35: the end
      "--"}},
    {"a clip shorter than a frame plays and pauses in the frame that passes it; later clips start with the graph",
     {{"m", {{"a", 0.12, 0.03}, {"b", 0.25, 0.1}}}},
     DirectorWrapMode::None,
     5,
     {"m.OnCreate",  "a.OnCreate",     "b.OnCreate",
      "m.OnStart",   "a.OnStart",      "b.OnStart",       //
      "--",          "m.OnPlay",       "--",              // 0, 0.1
      "--",          "a.OnPlay",       "a.OnPause(end)",  // 0.2
      "--",          "b.OnPlay",       "b.OnFrame",       // 0.3
      "--",          "b.OnPause(end)", "m.OnPause",
      "m.OnStop",    "a.OnStop",       "b.OnStop",
      "m.OnDestroy", "a.OnDestroy",    "b.OnDestroy"}},
    {"a muted track is left out; tracks are walked in order",
     {{"m", {{"a", 0.05, 0.1}}}, {"n", {{"x", 0.05, 0.1}}, true}, {"o", {{"b", 0.05, 0.1}}}},
     DirectorWrapMode::None,
     3,
     {"m.OnCreate",  "a.OnCreate",     "o.OnCreate",     "b.OnCreate", "m.OnStart",
      "a.OnStart",   "o.OnStart",      "b.OnStart",      "--",         "m.OnPlay",
      "o.OnPlay",                                                                    // 0
      "--",          "a.OnPlay",       "b.OnPlay",       "a.OnFrame",  "b.OnFrame",  // 0.1
      "--",          "a.OnPause(end)", "b.OnPause(end)", "m.OnPause",  "o.OnPause",  // 0.15: the end
      "m.OnStop",    "a.OnStop",       "o.OnStop",       "b.OnStop",   "m.OnDestroy",
      "a.OnDestroy", "o.OnDestroy",    "b.OnDestroy"}},
    {"hold stays at the end, playing",
     {{"m", {{"a", 0.05, 0.1}}}},
     DirectorWrapMode::Hold,
     4,
     {"m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart", "--", "m.OnPlay", "--", "a.OnPlay", "a.OnFrame",  //
      "--", "a.OnPause(end)", "--"}},
    {"loop plays the clip again",
     {{"m", {{"a", 0.05, 0.2}}}},
     DirectorWrapMode::Loop,
     5,
     {"m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart", "--", "m.OnPlay",  // 0
      "--", "a.OnPlay", "a.OnFrame",                                           // 0.1
      "--", "a.OnFrame",                                                       // 0.2
      "--", "a.OnPause(end)", "a.OnPlay", "a.OnFrame",                         // 0.25, then 0.05
      "--", "a.OnFrame"}},                                                     // 0.15
    {"a stop from inside a callback reaches every behaviour once, and the frame goes no further",
     {{"m", {{"a", 0.05, 0.5}}}, {"n", {{"b", 0.05, 0.5}}}},
     DirectorWrapMode::None,
     3,
     {"m.OnCreate",  "a.OnCreate",  "n.OnCreate", "b.OnCreate", "m.OnStart",   "a.OnStart",
      "n.OnStart",   "b.OnStart",   "--",         "m.OnPlay",   "n.OnPlay",  //
      "--",          "a.OnPlay",    "b.OnPlay",   "a.OnFrame",  // a stops the director here: b gets no frame
      "a.OnPause",   "m.OnPause",   "b.OnPause",  "n.OnPause",  //
      "m.OnStop",    "a.OnStop",    "n.OnStop",   "b.OnStop",   "m.OnDestroy", "a.OnDestroy",
      "n.OnDestroy", "b.OnDestroy", "--"},
     "a.OnFrame",
     Act::Stop},
    {"a replay from inside a callback stops the old graph and builds a new one",
     {{"m", {{"a", 0.05, 0.5}}}},
     DirectorWrapMode::None,
     3,
     {"m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart", "--",          "m.OnPlay",     //
      "--",         "a.OnPlay",                                                            // replays here
      "a.OnPause",  "m.OnPause",  "m.OnStop",  "a.OnStop",  "m.OnDestroy", "a.OnDestroy",  //
      "m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart",                                //
      "--",         "m.OnPlay"},  // the new graph's first frame
     "a.OnPlay",
     Act::Replay},
    {"destroying the director from inside a callback stops its graph",
     {{"m", {{"a", 0.05, 0.5}}}},
     DirectorWrapMode::None,
     3,
     {"m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart", "--", "m.OnPlay",  //
      "--", "a.OnPlay", "a.OnFrame",                                           //
      "a.OnPause", "m.OnPause", "m.OnStop", "a.OnStop", "m.OnDestroy", "a.OnDestroy", "--"},
     "a.OnFrame",
     Act::Destroy},
    {"a pause holds the graph; a clip that never played gets no pause",
     {{"m", {{"a", 0.05, 0.5}, {"b", 0.4, 0.1}}}},
     DirectorWrapMode::None,
     3,
     {"m.OnCreate", "a.OnCreate", "b.OnCreate", "m.OnStart", "a.OnStart", "b.OnStart", "--", "m.OnPlay",  //
      "--", "a.OnPlay", "a.OnFrame", "a.OnPause", "m.OnPause", "--"},
     "a.OnFrame",
     Act::Pause},
    {"a stop while the graph is being built ends the build",
     {{"m", {{"a", 0.05, 0.5}}}},
     DirectorWrapMode::None,
     2,
     {"m.OnCreate", "m.OnStop", "m.OnDestroy", "--", "--"},
     "m.OnCreate",
     Act::Stop,
     false},
    {"a new asset stops the graph that runs",
     {{"m", {{"a", 0.05, 0.5}}}},
     DirectorWrapMode::None,
     3,
     {"m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart", "--", "m.OnPlay",  //
      "--", "a.OnPlay", "a.OnFrame",                                           //
      "a.OnPause", "m.OnPause", "m.OnStop", "a.OnStop", "m.OnDestroy", "a.OnDestroy", "--"},
     "a.OnFrame",
     Act::ReplaceAsset},
};

// Runs each row on a director of its own. The hook acts from inside a behaviour's callback, while
// the director is still building or walking its graph, and that is the point of these cases: the
// walk must cope with its graph being stopped, replaced or destroyed under it.
TEST_F(DirectorTest, CallbackSequences) {
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.title);
    // Also drops what the previous row's closing Stop() wrote, so each comparison starts from an
    // empty log.
    log.clear();
    director = New<SceneObject>("player")->AddComponent<Director>();
    director->extrapolationMode = test.wrap;
    Ref<Director> target = director;
    bool acted = false;
    onNote = [&](const std::string& entry) {
      // Acts once per row. In the replay row the new graph plays clip a again, so without `acted`
      // a longer run would replay at every a.OnPlay.
      if (acted || entry != test.when) return;
      // Set before the action, because Stop, Play and the others call behaviours, whose entries
      // come back into this lambda before the switch is left.
      acted = true;
      switch (test.act) {
        case Act::Nothing: break;
        case Act::Stop: target->Stop(); break;
        case Act::Replay:
          target->Stop();
          target->Play();
          break;
        case Act::Destroy: EngineObject::DestroyNow(target->Owner()); break;
        case Act::Pause: target->Pause(); break;
        // The replacement has no tracks, so whatever follows in the log belongs to the graph that
        // was running.
        case Act::ReplaceAsset: target->SetPlayableAsset(MakeTimeline({})); break;
      }
    };
    director->Play(MakeTimeline(test.tracks));
    // Checked before any frame has run: Play() builds the graph at once and does not wait for the
    // next frame.
    EXPECT_EQ(director->IsPlaying(), test.playsAtOnce) << "playing as soon as the graph is built";
    Run(test.frames);
    EXPECT_EQ(log, test.expected);
    // Taken down before the closing Stop(), whose callbacks must not trigger the action, and
    // before `test`, `target` and `acted` go out of scope, as the lambda holds them by reference.
    onNote = nullptr;
    // The Destroy row has already destroyed its director by now, hence the check. For Hold, Loop
    // and Pause rows this is what ends the graph.
    if (director) director->Stop();
  }
}

TEST_F(DirectorTest, EachEvaluationPreparesEverythingBeforeAnyFrameCall) {
  // `verbose` is static and adds the prepare calls to the log. It is switched back before the
  // comparison so that the setting does not reach later tests.
  NoteBehaviour::verbose = true;
  director->Play(MakeTimeline({{"m", {{"a", 0.05, 0.5}}}, {"n", {{"b", 0.05, 0.5}}}}));
  // The frame at 0 only starts the mixers, as both clips begin at 0.05. Its entries are cleared,
  // which leaves the frame at 0.1, where both clips start together.
  Frames(1);
  log.clear();
  Frames(1);
  NoteBehaviour::verbose = false;
  // Clip a plays and prepares, then b does the same, and only then come the frame calls. A walk
  // that finished one track at a time would put a.OnFrame before b.OnPlay.
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnPlay", "a.OnPrepareData", "a.OnPrepareFrame", "b.OnPlay",
                                           "b.OnPrepareData", "b.OnPrepareFrame", "a.OnFrame", "b.OnFrame"}));
}

TEST_F(DirectorTest, ClipTimesAreLocalAndScaledAndTheEndIsSeenAtOne) {
  Ref<TimelineAsset> timeline = MakeTimeline({{"m", {{"a", 0.05, 0.2}}}});
  Ref<TimelineClip> clip = timeline->tracks[0]->clips[0];
  // Has to be set before Play(), which builds the graph from the clip. At timeline time 0.1 the
  // clip has run 0.1 - 0.05 = 0.05, which the scale of 2 makes 0.1 of local time; its length of
  // 0.2 becomes 0.4 in the same way.
  clip->timeScale = 2.0;
  director->Play(timeline);
  Frames(2);  // 0, then 0.1
  Ref<PlayableGraph> graph = director->GetGraph();
  // Playables stand in the order of their creation: the track's mixer at 0, its first clip at 1.
  // Other tests here index the graph in the same way.
  Ref<Playable> playable = graph->Playables()[1];
  EXPECT_NEAR(playable->LocalTime(), 0.1, 1e-6);
  EXPECT_DOUBLE_EQ(playable->Duration(), 0.4);
  EXPECT_EQ(graph->Playables()[0]->GetInput(0), playable) << "the clip feeds its mixer";
  // Held in a Ref of its own, because the next frames pass the end of the timeline at 0.25 and the
  // value is read after that.
  auto behaviour = Cast<NoteBehaviour>(playable->GetBehaviour());
  Frames(2);
  // The end time is a share of the clip and not seconds: 1.0 means all of it, although the local
  // length is 0.4.
  EXPECT_DOUBLE_EQ(behaviour->lastEndTime, 1.0);
  EXPECT_EQ(clip->Capabilities(), 16);
}

TEST_F(DirectorTest, ScrubsEvaluateWithoutEndingClips) {
  // In manual mode frames leave the director alone. The three frames below add nothing to the
  // expected log; only Evaluate() and Stop() do.
  director->timeUpdateMode = DirectorUpdateMode::Manual;
  director->SetPlayableAsset(MakeTimeline({{"m", {{"a", 0.2, 0.2}}}}));
  director->SetTime(0.3);
  director->Evaluate();
  EXPECT_FALSE(director->IsPlaying()) << "an evaluation builds the graph without playing it";
  Frames(3);
  // 0.5 lies behind the clip, which ends at 0.4. Since the time was set and not played through,
  // the pause is marked (evaluate) and not (end). The later Stop() pauses only the mixer, as the
  // clip is paused already.
  director->SetTime(0.5);
  director->Evaluate();
  director->Stop();
  EXPECT_EQ(log, (std::vector<std::string>{"m.OnCreate", "a.OnCreate", "m.OnStart", "a.OnStart", "m.OnPlay(evaluate)",
                                           "a.OnPlay(evaluate)", "a.OnFrame", "a.OnPause(evaluate)", "m.OnPause",
                                           "m.OnStop", "a.OnStop", "m.OnDestroy", "a.OnDestroy"}));
}

TEST_F(DirectorTest, UnscaledDirectorsIgnoreTheTimeScale) {
  // A clip of ten seconds keeps the timeline from ending during the eight frames of this test.
  Ref<TimelineAsset> timeline = MakeTimeline({{"m", {{"a", 0.05, 10}}}});
  Ref<Director> unscaled = New<SceneObject>("unscaled")->AddComponent<Director>();
  unscaled->timeUpdateMode = DirectorUpdateMode::UnscaledGameTime;
  Time::SetTimeScale(0.5f);
  director->Play(timeline);
  unscaled->Play(timeline);
  Frames(5);
  // Five frames make four steps, because the first evaluates at 0: 4 x 0.1 x 0.5 = 0.2 with the
  // scale, and 4 x 0.1 = 0.4 without it.
  EXPECT_NEAR(director->GetTime(), 0.2, 1e-5);
  EXPECT_NEAR(unscaled->GetTime(), 0.4, 1e-5);
  director->Pause();
  Frames(2);
  EXPECT_NEAR(director->GetTime(), 0.2, 1e-5) << "paused";
  director->Resume();
  Frames(1);
  // The two paused frames are not made up for: resuming adds one scaled step, 0.2 + 0.05 = 0.25.
  EXPECT_NEAR(director->GetTime(), 0.25, 1e-5);
}

TEST_F(DirectorTest, TwoDirectorsPlayOneAssetInOneFrameEachWithItsOwnBinding) {
  // The clip starts at 0, so a single frame is enough for its frame call, which is what fills
  // `seenBinding`.
  Ref<TimelineAsset> timeline = MakeTimeline({{"m", {{"a", 0.0, 1.0}}}});
  Ref<TrackAsset> track = timeline->tracks[0];
  Ref<SceneObject> first = New<SceneObject>("first"), second = New<SceneObject>("second");
  Ref<Director> other = New<SceneObject>("other")->AddComponent<Director>();
  director->SetPlayableAsset(timeline);
  // Bindings are handed over while the graph is built, so this has to come before Play().
  director->SetBinding(track, first);
  director->Play();
  other->SetPlayableAsset(timeline);
  other->SetBinding(track, second);
  other->Play();  // writes `second` into the shared clip
  Frames(1);
  auto behaviourOf = [](const Ref<Director>& d) {
    return Cast<NoteBehaviour>(d->GetGraph()->Playables()[1]->GetBehaviour());
  };
  // The second director has overwritten the shared clip's target by now. The first still sees its
  // own, because its behaviour was copied from the template before that.
  EXPECT_EQ(behaviourOf(director)->target, first);
  EXPECT_EQ(behaviourOf(other)->target, second);
  EXPECT_EQ(behaviourOf(director)->seenBinding, first) << "the frame call gets the track's binding";
  EXPECT_EQ(Cast<NoteClip>(track->clips[0]->asset)->target, second) << "the clip keeps the last binding";
}

TEST_F(DirectorTest, BehavioursAreCopiesOfTheirTemplates) {
  Ref<TimelineAsset> timeline = MakeTimeline({{"m", {{"a", 0.0, 1.0}}}});
  Ref<NoteClip> clip = Cast<NoteClip>(timeline->tracks[0]->clips[0]->asset);
  // Added before Play(), so the copy begins with the 7. The 8 then goes to the copy alone and the
  // template still counts one entry; a shared list would count two.
  clip->behaviour->numbers.Add(7);
  director->Play(timeline);
  auto copy = Cast<NoteBehaviour>(director->GetGraph()->Playables()[1]->GetBehaviour());
  EXPECT_NE(copy, clip->behaviour);
  EXPECT_EQ(copy->name, "a");
  copy->numbers.Add(8);
  EXPECT_EQ(clip->behaviour->numbers.Count(), 1) << "lists are copied, not shared";
  PlayableGraph graph;
  // A missing template and a negative second argument are both refused with an ArgumentError.
  EXPECT_THROW(graph.CreateFromTemplate(nullptr, 0), ArgumentError);
  EXPECT_THROW(graph.CreateFromTemplate(New<PlayableBehaviour>(), -1), ArgumentError);
}

TEST_F(DirectorTest, PlaysOnCreationAndStopsWhenDisabled) {
  Ref<SceneObject> owner = New<SceneObject>("owner");
  // Switched off before the director is added, so that it gets its asset first and starts only
  // when the owner becomes active.
  owner->SetActive(false);
  Ref<Director> created = owner->AddComponent<Director>();
  created->SetPlayableAsset(MakeTimeline({{"m", {{"a", 0.0, 1.0}}}}));
  owner->SetActive(true);
  EXPECT_TRUE(created->IsPlaying());
  owner->SetActive(false);
  EXPECT_FALSE(created->IsPlaying());
  // Switching the owner off ends the graph with OnStop for mixer and clip. A mere pause would
  // leave this list empty.
  EXPECT_EQ(Only(log, "OnStop"), (std::vector<std::string>{"m.OnStop", "a.OnStop"}));
}

TEST_F(DirectorTest, ExposedReferencesResolveThroughTheGraph) {
  Ref<SceneObject> target = New<SceneObject>("target");
  director->SetReferenceValue("parent", target);
  // Starts as false and is true before the second lookup, so both checks show that
  // GetReferenceValue writes the flag itself, for a hit and for a miss.
  bool valid = false;
  EXPECT_EQ(director->GetReferenceValue("parent", valid), target);
  EXPECT_TRUE(valid);
  director->Play(MakeTimeline({{"m", {{"a", 0.0, 1.0}}}}));
  EXPECT_EQ(director->GetGraph()->Resolve("parent"), target);
  director->ClearReferenceValue("parent");
  EXPECT_EQ(director->GetReferenceValue("parent", valid), nullptr);
  EXPECT_FALSE(valid);
}

// With no tracks, or no asset at all, Play() returns without an error and leaves the director not
// playing.
TEST_F(DirectorTest, AnEmptyTimelineDoesNotPlay) {
  director->Play(New<TimelineAsset>());
  EXPECT_FALSE(director->IsPlaying());
  director->Play(nullptr);
  EXPECT_FALSE(director->IsPlaying());
}

TEST_F(DirectorTest, TimelinesLoadFromContent) {
  Ref<EngineObject> loaded = ContentLoader::Load(R"({"class": "Engine.TimelineAsset", "fields": {"tracks": [
      {"class": "Engine.Testing.NoteTrack", "fields": {"mixerName": "m", "clips": [
        {"class": "Engine.TimelineClip", "fields": {"start": 0.05, "duration": 0.1, "asset":
          {"class": "Engine.Testing.NoteClip", "fields": {"behaviour":
            {"class": "Engine.Testing.NoteBehaviour", "fields": {"name": "a"}}}}}}]}}]}})",
                                                 "skills/slash");
  Ref<TimelineAsset> timeline = Cast<TimelineAsset>(loaded);
  // Stops the test here if the loaded object is not a timeline, since the lines below dereference
  // it.
  ASSERT_TRUE(timeline);
  EXPECT_DOUBLE_EQ(timeline->Duration(), 0.15);
  director->Play(timeline);
  // Three frames are needed: 0 starts the mixer, 0.1 lies inside the clip, and the third passes
  // the end at 0.05 + 0.1 = 0.15.
  Frames(3);
  EXPECT_EQ(Only(log, "(end)"), (std::vector<std::string>{"a.OnPause(end)"}));
}

}  // namespace
}  // namespace Engine::Testing
