#pragma once
// Director: the component that plays a timeline asset on its scene object, on the engine's clock.
//
// Playing builds the graph at once and the director reports playing from then on: each track that is not muted
// makes its mixer, then each of its clips makes its playable, and every behaviour hears `OnStart`. So a binder sets
// the bindings (and the track fields it owns) before `Play`; what it writes into the shared assets afterwards
// concerns the next graph only, and two directors may play one asset in the same frame.
//
// Each frame, in the timelines stage, a playing director moves its time on by the frame's delta (scaled or
// unscaled, by its update mode) and evaluates the graph: first, track by track, the mixer and then each clip get
// their transitions (`OnPlay` when a clip's time is reached, `OnPause` when it is left) and `OnPrepareData` and
// `OnPrepareFrame` while active; then, track by track, each active clip and then the mixer get `OnFrame` with the
// track's binding. The frame in which a director starts evaluates at its initial time with a delta of 0. A clip
// that lies wholly between two evaluations gets `OnPlay` and `OnPause` in the frame that passes it.
//
// At the end of the timeline the wrap mode decides: `None` evaluates the end (clips pause as played through) and
// stops; `Hold` evaluates the end and stays there, playing; `Loop` evaluates the end and goes on from the start.
//
// Stopping (by `Stop`, at the natural end, on a new asset, when the component is disabled or destroyed) pauses the
// active clips and the mixers (delta 0), then every behaviour hears `OnStop` once and `OnDestroy`, synchronously.
// Any callback may stop, replay or destroy the director that calls it: the graph being walked is marked stopped and
// the walk ends.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/timeline/playable.h"
#include "engine/timeline/timeline.h"

namespace Engine {

enum class PlayState : int32_t { Paused = 0, Playing = 1 };

/// Which clock moves a playing director on.
enum class DirectorUpdateMode : int32_t {
  GameTime = 0,          // scaled time
  UnscaledGameTime = 1,  // time that the time scale does not touch
  Manual = 2,            // only `Evaluate` and setting `time`
};

/// What a director does when its time reaches the timeline's end.
enum class DirectorWrapMode : int32_t { Hold = 0, Loop = 1, None = 2 };

class Director : public Component {
  ORRIN_CLASS(Director, Component);

 public:
  Director() = default;
  ~Director() override;

  /// Starts at `initialTime` when played.
  double initialTime = 0.0;
  DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
  DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
  /// Plays the asset when the component is created (a template's copy that carries an asset starts by itself).
  bool playOnCreate = true;

  /// The timeline it plays. Replacing it (null too) stops a graph that is running; setting the asset it has already
  /// changes nothing, so a caller that wants to start over stops first.
  PROPERTY Ref<TimelineAsset> GetPlayableAsset() const { return asset_; }
  PROPERTY void SetPlayableAsset(const Ref<TimelineAsset>& asset);

  /// Playing while a graph runs and is not paused.
  PlayState State() const { return state_; }
  bool IsPlaying() const { return state_ == PlayState::Playing; }

  /// The time on the timeline in seconds. Setting it makes the next evaluation jump there.
  PROPERTY double GetTime() const { return time_; }
  PROPERTY void SetTime(double time) { time_ = time; }
  /// The asset's duration; 0 without one.
  double Duration() const;

  /// Builds the graph and plays from `initialTime`; resumes a paused graph; does nothing while playing or without
  /// an asset.
  void Play();
  /// Sets the asset, then plays.
  void Play(const Ref<TimelineAsset>& asset);
  /// Holds the graph where it is: active clips pause.
  void Pause();
  /// Plays a paused graph on from where it stood.
  void Resume();
  /// Stops the graph and lets it go; the time returns to `initialTime`.
  void Stop();
  /// Evaluates the graph at `time` now, as a manual evaluation (building the graph, not playing, when there is
  /// none).
  void Evaluate();

  /// The object a track is bound to. Bindings are kept per director, keyed by the track.
  void SetBinding(const Ref<TrackAsset>& track, const Ref<EngineObject>& value);
  Ref<EngineObject> GetBinding(const Ref<TrackAsset>& track) const;
  void ClearBinding(const Ref<TrackAsset>& track);

  /// Exposed references: objects that clips name, kept with the director and resolved when a clip's playable is
  /// made.
  void SetReferenceValue(const std::string& name, const Ref<EngineObject>& value);
  /// The value of `name`, with `valid` false when it has none.
  Ref<EngineObject> GetReferenceValue(const std::string& name, OUT bool& valid) const;
  void ClearReferenceValue(const std::string& name);

  /// The graph of the current play, or null.
  Ref<PlayableGraph> GetGraph() const { return graph_; }

  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  void ReleaseReferences() override;

 private:
  struct ClipSlot;
  struct TrackSlot;
  struct Walk;

  /// Moves a playing director on by one frame; called by the timelines stage.
  void Tick();
  void Build();
  void EvaluateAt(double time, float delta, EvaluationType type);
  /// Pauses what is active, then stops every behaviour once; the graph is already detached from the director.
  static void StopGraph(const Ref<PlayableGraph>& graph, std::vector<TrackSlot>& tracks);
  static void PauseActive(const Ref<PlayableGraph>& graph, std::vector<TrackSlot>& tracks);
  static void RunFrames();

  STORED Ref<TimelineAsset> asset_;
  STORED Map<std::string, Ref<EngineObject>> references_;
  std::vector<std::pair<Ref<TrackAsset>, Ref<EngineObject>>> bindings_;  // a handful per director
  Ref<PlayableGraph> graph_;
  std::shared_ptr<std::vector<TrackSlot>> tracks_;
  PlayState state_ = PlayState::Paused;
  double time_ = 0.0;
  double lastTime_ = 0.0;
  bool fresh_ = false;  // the next evaluation is the graph's first: at the initial time, with delta 0
};

}  // namespace Engine
