/*
 * Builds a graph of playables from a timeline asset and moves it through time, calling behaviours
 * as clips start, run and end. Play or Evaluate builds the graph when there is none; RunFrames
 * then ticks the playing directors, and Tick picks the time that EvaluateAt applies. Callbacks may
 * call back into the director and stop it mid-walk, so the walks hold their own references to the
 * graph and its slots, and give up once the graph is marked stopped.
 */
#include "engine/timeline/director.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

/// A clip in the graph, with its place in time as it was when the graph was built.
struct Director::ClipSlot {
  Ref<Playable> playable;
  double start = 0.0;
  double end = 0.0;
  double timeScale = 1.0;
  // True between OnPlay and the matching OnPause, so that neither is sent twice in a row.
  bool playing = false;
};

struct Director::TrackSlot {
  Ref<TrackAsset> track;
  // Taken from the bindings when the graph is built; a later SetBinding shows only in the next
  // graph.
  Ref<EngineObject> binding;
  Ref<Playable> mixer;  // null when the track made none
  bool mixerPlaying = false;
  // Clips without a playable are left out, so an index here need not equal the mixer's input
  // number.
  std::vector<ClipSlot> clips;
};

namespace {

/// Directors that hold a graph; the timelines stage moves the playing ones on.
std::vector<Ref<Director>>& WithGraphs() {
  // These are owning references: a director with a graph stays alive until Stop calls Forget.
  static std::vector<Ref<Director>> directors;
  return directors;
}

void Forget(const Director* director) {
  auto& directors = WithGraphs();
  directors.erase(std::remove_if(directors.begin(), directors.end(),
                                 [&](const Ref<Director>& held) { return held.Get() == director; }),
                  directors.end());
}

/// Calls one behaviour callback, logging what it throws; false once the graph has stopped, so that the walk ends.
template <class F>
bool Call(const Ref<PlayableGraph>& graph, const Director* director, const char* what, const Ref<Playable>& playable,
          F&& call) {
  // A missing playable or behaviour counts as success; only a stopped graph ends the caller's
  // walk.
  if (Ref<PlayableBehaviour> behaviour = playable ? playable->GetBehaviour() : nullptr)
    Runtime::Guard(what, director, [&] { call(*behaviour); });
  return !graph->IsStopped();
}

/// Tells every behaviour of a new graph that it starts; false once one of them has stopped the graph.
bool StartBehaviours(const Ref<PlayableGraph>& graph, const Director* director) {
  // Iterates over its own vector, so playables that an OnStart adds to the graph don't disturb the
  // loop.
  std::vector<Ref<Playable>> playables = graph->Playables();
  for (const Ref<Playable>& playable : playables)
    if (!Call(graph, director, "PlayableBehaviour.OnStart", playable,
              [&](PlayableBehaviour& behaviour) { behaviour.OnStart(playable); }))
      return false;
  return true;
}

}  // namespace

Director::~Director() = default;

void Director::SetPlayableAsset(const Ref<TimelineAsset>& asset) {
  if (asset.Get() == asset_.Get()) return;
  // Stops before the swap, so the old graph's OnStop and OnDestroy callbacks still see the old
  // asset.
  Stop();
  asset_ = asset;
}

double Director::Duration() const { return asset_ ? asset_->Duration() : 0.0; }

void Director::Play() {
  // An existing graph is resumed as it is, without rebuilding; changed tracks or bindings need a
  // Stop first.
  if (graph_) {
    Resume();
    return;
  }
  if (!asset_ || asset_->Outputs().Count() == 0) return;
  Build();
  if (!graph_ || graph_->IsStopped()) return;  // stopped from inside a track or clip while being built
  state_ = PlayState::Playing;
  time_ = lastTime_ = initialTime;
  // Makes the first Tick evaluate initialTime itself with a zero delta, instead of stepping past
  // it.
  fresh_ = true;
  // Passes a separate reference, because a Stop from inside OnStart nulls graph_ while the walk
  // still uses the graph.
  StartBehaviours(Ref<PlayableGraph>(graph_), this);
}

void Director::Play(const Ref<TimelineAsset>& asset) {
  SetPlayableAsset(asset);
  Play();
}

void Director::Pause() {
  if (!graph_ || state_ != PlayState::Playing) return;
  state_ = PlayState::Paused;
  Ref<PlayableGraph> graph = graph_;
  std::shared_ptr<std::vector<TrackSlot>> tracks = tracks_;
  // Clears the playing flags too, so the first evaluation after Resume sends OnPlay again to
  // whatever is active then.
  PauseActive(graph, *tracks);
}

void Director::Resume() {
  if (graph_ && state_ == PlayState::Paused) state_ = PlayState::Playing;
}

void Director::Stop() {
  if (!graph_) return;
  Ref<Director> self(this);
  // Detaches the graph before any callback runs: a nested Stop finds none and returns, and a
  // nested Play builds a fresh one.
  Ref<PlayableGraph> graph = std::exchange(graph_, nullptr);
  std::shared_ptr<std::vector<TrackSlot>> tracks = std::exchange(tracks_, nullptr);
  state_ = PlayState::Paused;
  time_ = lastTime_ = initialTime;
  fresh_ = false;
  // Must precede the callbacks and the return to any walk further up the stack, which reads this
  // flag to know it has to end.
  graph->stopped_ = true;
  Forget(this);
  StopGraph(graph, *tracks);
}

void Director::Evaluate() {
  if (!graph_) {
    if (!asset_ || asset_->Outputs().Count() == 0) return;
    Build();
    if (!graph_ || graph_->IsStopped()) return;
    if (!StartBehaviours(Ref<PlayableGraph>(graph_), this)) return;
  }
  // Leaves state_ alone, so evaluating by hand doesn't start playback. The Evaluate type also
  // keeps EvaluateAt from firing clips that were jumped over.
  lastTime_ = time_;
  EvaluateAt(time_, 0.0f, EvaluationType::Evaluate);
}

void Director::SetBinding(const Ref<TrackAsset>& track, const Ref<EngineObject>& value) {
  if (!track) throw ArgumentError("a binding needs a track");
  for (auto& [bound, object] : bindings_)
    if (bound.Get() == track.Get()) {
      object = value;
      return;
    }
  bindings_.emplace_back(track, value);
}

Ref<EngineObject> Director::GetBinding(const Ref<TrackAsset>& track) const {
  for (const auto& [bound, object] : bindings_)
    if (bound.Get() == track.Get()) return object;
  return nullptr;
}

void Director::ClearBinding(const Ref<TrackAsset>& track) {
  std::erase_if(bindings_, [&](const auto& entry) { return entry.first.Get() == track.Get(); });
}

void Director::SetReferenceValue(const std::string& name, const Ref<EngineObject>& value) {
  if (!references_) references_ = Map<std::string, Ref<EngineObject>>();
  references_.Set(name, value);
}

Ref<EngineObject> Director::GetReferenceValue(const std::string& name, bool& valid) const {
  const Ref<EngineObject>* found = references_ ? references_.TryGet(name) : nullptr;
  // Lets the caller tell a name stored with a null value from a name that isn't there.
  valid = found != nullptr;
  return found ? *found : nullptr;
}

void Director::ClearReferenceValue(const std::string& name) {
  if (references_) references_.Remove(name);
}

void Director::OnCreate() {
  if (playOnCreate && asset_) Play();
}

void Director::OnDisable() { Stop(); }

void Director::OnDestroy() { Stop(); }

void Director::ReleaseReferences() {
  Stop();
  bindings_.clear();
  Component::ReleaseReferences();
}

void Director::Build() {
  // The static initializer registers RunFrames once, at the first build of any director.
  static const int32_t stage = Runtime::AddStageHandler(FrameStage::Timelines, &Director::RunFrames);
  (void)stage;
  Ref<Director> self(this);
  Ref<PlayableGraph> graph = New<PlayableGraph>();
  graph->director_ = self;
  auto tracks = std::make_shared<std::vector<TrackSlot>>();
  // Published before the tracks are asked for anything, so that a Stop from inside CreateMixer or
  // CreatePlayable reaches this graph; the loops below check for that.
  graph_ = graph;
  tracks_ = tracks;
  WithGraphs().push_back(self);
  Ref<SceneObject> owner = Owner();
  Ref<TimelineAsset> asset = asset_;  // a callback may replace it while the graph is built
  if (Runtime::IsEditor()) {
    Ref<PropertyCollector> collector = New<PropertyCollector>();
    for (const Ref<TrackAsset>& track : asset->Outputs())
      Runtime::Guard("TrackAsset.GatherProperties", this, [&] { track->GatherProperties(self, collector); });
  }
  for (const Ref<TrackAsset>& track : asset->Outputs()) {
    if (graph->IsStopped()) return;
    if (track->muted) continue;
    // The reference stays valid through this pass, since the vector grows only at the start of the
    // next one.
    TrackSlot& slot = tracks->emplace_back();
    slot.track = track;
    slot.binding = GetBinding(track);
    List<Ref<TimelineClip>> clips = track->clips ? track->clips : List<Ref<TimelineClip>>();
    Runtime::Guard("TrackAsset.CreateMixer", this,
                   [&] { slot.mixer = track->CreateMixer(graph, owner, clips.Count()); });
    if (slot.mixer) slot.mixer->SetDuration(asset->Duration());
    int32_t index = 0;
    for (const Ref<TimelineClip>& clip : clips) {
      if (graph->IsStopped()) return;
      // Counts skipped clips as well, to match the input count given to CreateMixer: with clips A,
      // null, C, the last is still input 2.
      int32_t input = index++;
      if (!clip || !clip->asset) continue;
      Ref<Playable> playable;
      Runtime::Guard("PlayableAsset.CreatePlayable", this,
                     [&] { playable = clip->asset->CreatePlayable(graph, owner); });
      if (!playable) continue;  // a clip that makes no playable takes no part
      // Local time runs timeScale times as fast as the director's, so a 2 second clip at scale 1.5
      // lasts 3 local seconds.
      playable->SetDuration(clip->duration * clip->timeScale);
      if (slot.mixer && input < slot.mixer->InputCount()) slot.mixer->SetInput(input, playable);
      slot.clips.push_back(ClipSlot{playable, clip->start, clip->End(), clip->timeScale});
    }
  }
}

void Director::Tick() {
  float delta = timeUpdateMode == DirectorUpdateMode::UnscaledGameTime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
  if (fresh_) {
    fresh_ = false;
    EvaluateAt(time_, 0.0f, EvaluationType::Playback);
    return;
  }
  double duration = Duration();
  double next = time_ + delta;
  if (next < duration) {
    EvaluateAt(next, delta, EvaluationType::Playback);
    return;
  }
  Ref<Director> self(this);
  Ref<PlayableGraph> graph = graph_;
  // Lands exactly on the end first, so clips ending there get their OnPause before the wrap mode
  // acts. The callbacks may stop, restart or pause the director, hence the check that follows.
  EvaluateAt(duration, delta, EvaluationType::Playback);
  if (graph_ != graph || graph->IsStopped() || state_ != PlayState::Playing) return;
  switch (extrapolationMode) {
    // Stays Playing with time_ at the duration, so later ticks evaluate the end again.
    case DirectorWrapMode::Hold: break;
    case DirectorWrapMode::Loop:
      // A zero duration would make fmod return NaN. With duration 5, time 4.9 and delta 0.2, next
      // is 5.1 and the new pass starts at 0.1, with 0.1 as its delta.
      if (duration > 0.0) {
        time_ = std::fmod(next, duration);
        lastTime_ = -std::numeric_limits<double>::infinity();  // everything before the new time was passed
        EvaluateAt(time_, static_cast<float>(time_), EvaluationType::Playback);
      }
      break;
    case DirectorWrapMode::None: Stop(); break;
  }
}

void Director::EvaluateAt(double time, float delta, EvaluationType type) {
  if (!graph_) return;
  Ref<Director> self(this);
  Ref<PlayableGraph> graph = graph_;
  std::shared_ptr<std::vector<TrackSlot>> tracks = tracks_;
  // Read before the next line overwrites it; the test for skipped clips needs the previous time.
  double last = lastTime_;
  time_ = lastTime_ = time;
  const FrameInfo info{type, delta, 1.0f};
  auto play = [&](const Ref<Playable>& playable) {
    return Call(graph, this, "PlayableBehaviour.OnPlay", playable,
                [&](PlayableBehaviour& behaviour) { behaviour.OnPlay(playable, info); });
  };
  auto pause = [&](const Ref<Playable>& playable) {
    return Call(graph, this, "PlayableBehaviour.OnPause", playable,
                [&](PlayableBehaviour& behaviour) { behaviour.OnPause(playable, info); });
  };
  auto prepare = [&](const Ref<Playable>& playable) {
    return Call(graph, this, "PlayableBehaviour.OnPrepareData", playable,
                [&](PlayableBehaviour& behaviour) { behaviour.OnPrepareData(playable, info); }) &&
           Call(graph, this, "PlayableBehaviour.OnPrepareFrame", playable,
                [&](PlayableBehaviour& behaviour) { behaviour.OnPrepareFrame(playable, info); });
  };
  for (TrackSlot& track : *tracks) {
    if (track.mixer) {
      track.mixer->SetLocalTime(time);
      if (!track.mixerPlaying) {
        // Set before the callback: if OnPlay stops the graph, PauseActive still sees the mixer as
        // playing and sends its OnPause.
        track.mixerPlaying = true;
        if (!play(track.mixer)) return;
      }
      if (!prepare(track.mixer)) return;
    }
    for (ClipSlot& clip : track.clips) {
      const Ref<Playable>& playable = clip.playable;
      const double length = playable->Duration();
      // The end is exclusive, so of two clips meeting at 3 only the later one is active at 3.
      if (time >= clip.start && time < clip.end) {
        playable->SetLocalTime((time - clip.start) * clip.timeScale);
        if (!clip.playing) {
          clip.playing = true;
          if (!play(playable)) return;
        }
        if (!prepare(playable)) return;
      } else if (clip.playing) {
        // Leaves the clip at its beginning if time moved back before it, otherwise at its end.
        playable->SetLocalTime(time < clip.start ? 0.0 : length);
        clip.playing = false;
        if (!pause(playable)) return;
      } else if (type == EvaluationType::Playback && last < clip.start && time >= clip.end) {
        playable->SetLocalTime(0.0);
        clip.playing = true;
        if (!play(playable)) return;
        playable->SetLocalTime(length);
        clip.playing = false;
        if (!pause(playable)) return;
      }
    }
  }
  // A second pass, so all clips and mixers are prepared before the first OnFrame. Within a track,
  // clips come before their mixer.
  for (TrackSlot& track : *tracks) {
    auto frame = [&](const Ref<Playable>& playable) {
      return Call(graph, this, "PlayableBehaviour.OnFrame", playable,
                  [&](PlayableBehaviour& behaviour) { behaviour.OnFrame(playable, info, track.binding); });
    };
    for (ClipSlot& clip : track.clips)
      if (clip.playing && !frame(clip.playable)) return;
    if (track.mixer && track.mixerPlaying && !frame(track.mixer)) return;
  }
}

void Director::PauseActive(const Ref<PlayableGraph>& graph, std::vector<TrackSlot>& tracks) {
  const FrameInfo info{EvaluationType::Playback, 0.0f, 1.0f};
  Ref<Director> director = graph->GetDirector();
  auto pause = [&](const Ref<Playable>& playable) {
    // Doesn't use Call, which reports a stopped graph: while stopping, the remaining behaviours
    // must still get their OnPause.
    if (Ref<PlayableBehaviour> behaviour = playable->GetBehaviour())
      Runtime::Guard("PlayableBehaviour.OnPause", director.Get(), [&] { behaviour->OnPause(playable, info); });
  };
  for (TrackSlot& track : tracks) {
    for (ClipSlot& clip : track.clips)
      if (std::exchange(clip.playing, false)) pause(clip.playable);
    if (track.mixer && std::exchange(track.mixerPlaying, false)) pause(track.mixer);
  }
}

void Director::StopGraph(const Ref<PlayableGraph>& graph, std::vector<TrackSlot>& tracks) {
  PauseActive(graph, tracks);
  Ref<Director> director = graph->GetDirector();
  std::vector<Ref<Playable>> playables = graph->Playables();
  // OnStop goes to all playables of the graph before the first OnDestroy, including those whose
  // clips never became active.
  for (const Ref<Playable>& playable : playables)
    if (Ref<PlayableBehaviour> behaviour = playable->GetBehaviour())
      Runtime::Guard("PlayableBehaviour.OnStop", director.Get(), [&] { behaviour->OnStop(playable); });
  for (const Ref<Playable>& playable : playables)
    if (Ref<PlayableBehaviour> behaviour = playable->GetBehaviour())
      Runtime::Guard("PlayableBehaviour.OnDestroy", director.Get(), [&] { behaviour->OnDestroy(playable); });
}

void Director::RunFrames() {
  // Works on a copy, since a Tick can start or stop directors and so change the list. One stopped
  // earlier in the round is skipped below by its null graph_.
  std::vector<Ref<Director>> directors = WithGraphs();
  for (const Ref<Director>& director : directors) {
    if (!director) {  // destroyed without its callbacks (never created)
      Forget(director.Get());
      continue;
    }
    if (!director->graph_ || director->state_ != PlayState::Playing || !director->IsActiveAndEnabled() ||
        director->timeUpdateMode == DirectorUpdateMode::Manual)
      continue;
    Runtime::Guard("Director.Tick", director.Get(), [&] { director->Tick(); });
  }
}

}  // namespace Engine
