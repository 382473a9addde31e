#pragma once
// Playables: the nodes of the graph that a director builds from a timeline when it plays, and the behaviours that
// give them their work.
//
// A graph holds, for each track that is not muted, the track's mixer playable and one playable per clip. The mixer
// is made first, so that a track can hand its binding to its clips before their playables copy it. Each playable
// carries its own local time and duration (seconds, as doubles) and, usually, a behaviour. The director calls the
// behaviours; see engine/timeline/director.h for the order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/scene/engine_object.h"

namespace Engine {

class Director;
class Playable;
class PlayableGraph;
class SceneObject;

/// Why a graph is being evaluated: as time plays on, or at a time set by hand (a scrub or a manual evaluation).
enum class EvaluationType : int32_t { Evaluate = 0, Playback = 1 };

/// What a behaviour learns of the frame in which it is called.
struct FrameInfo {
  ORRIN_VALUE(FrameInfo);
  EvaluationType evaluationType = EvaluationType::Playback;
  /// Seconds of timeline time since the last evaluation; 0 for the first, for a pause and for a manual evaluation.
  float deltaTime = 0.0f;
  /// How much this playable counts in its mixer; the stock tracks give every active clip 1.
  float weight = 1.0f;
};

/// The work of one playable: what client tracks and clips derive from. Every callback does nothing here. A
/// behaviour made from a clip's template is a copy of the template's stored fields (its class must be reflected),
/// so settings are authored once per clip and run-time state starts fresh for each graph.
class PlayableBehaviour : public Object {
  ORRIN_CLASS(PlayableBehaviour, Object);

 public:
  PlayableBehaviour() = default;

  /// The playable was made, inside `PlayableGraph::Create`.
  virtual void OnCreate(const Ref<Playable>& playable) {}
  /// The graph is being let go of, after `OnStop`.
  virtual void OnDestroy(const Ref<Playable>& playable) {}
  /// The graph starts; every behaviour hears it, also those whose clips lie later.
  virtual void OnStart(const Ref<Playable>& playable) {}
  /// The graph stops: on the director's stop, at its natural end and when its asset is replaced. Once per graph,
  /// whether or not the clip ever played.
  virtual void OnStop(const Ref<Playable>& playable) {}
  /// The clip becomes active (the mixer: the director plays or resumes).
  virtual void OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {}
  /// The clip becomes inactive: at its end (playback, delta above 0), or because the director pauses or stops
  /// (delta 0), or because a scrub left it (evaluate). A clip that never played is never paused.
  virtual void OnPause(const Ref<Playable>& playable, const FrameInfo& info) {}
  /// The playable's start is held back. Timelines start their clips on time, so directors never call it.
  virtual void OnDelay(const Ref<Playable>& playable, const FrameInfo& info) {}
  /// Each evaluation while active, before `OnPrepareFrame`: the moment to gather what the frame will need.
  virtual void OnPrepareData(const Ref<Playable>& playable, const FrameInfo& info) {}
  /// Each evaluation while active, before any playable of the graph gets `OnFrame`.
  virtual void OnPrepareFrame(const Ref<Playable>& playable, const FrameInfo& info) {}
  /// Each evaluation while active. `playerData` is what the track is bound to, or null.
  virtual void OnFrame(const Ref<Playable>& playable, const FrameInfo& info, const Ref<EngineObject>& playerData) {}
};

/// One node of a graph: a behaviour (or none), its local time and duration, and its inputs.
class Playable : public Object {
  ORRIN_CLASS(Playable, Object);

 public:
  Playable() = default;

  /// The behaviour, or null for a playable that carries none.
  Ref<PlayableBehaviour> GetBehaviour() const { return behaviour_; }
  Ref<PlayableGraph> GetGraph() const;

  /// Seconds since the playable's start, in its own (scaled) time.
  double LocalTime() const { return time_; }
  void SetLocalTime(double time) { time_ = time; }
  /// Length in its own time: a clip's duration times its time scale.
  double Duration() const { return duration_; }
  void SetDuration(double duration) { duration_ = duration; }

  int32_t InputCount() const { return static_cast<int32_t>(inputs_.size()); }
  /// The playable fed into input `index`, or null when none is connected. Throws `RangeError` outside
  /// [0, InputCount()).
  Ref<Playable> GetInput(int32_t index) const;
  /// Connects `input` to input `index` (null disconnects). Throws `RangeError` outside [0, InputCount()).
  void SetInput(int32_t index, const Ref<Playable>& input);

 private:
  friend class PlayableGraph;
  Ref<PlayableBehaviour> behaviour_;
  Weak<PlayableGraph> graph_;
  double time_ = 0.0;
  double duration_ = 0.0;
  std::vector<Ref<Playable>> inputs_;
};

/// The playables a director made for one play of its asset. It lives until the director stops it, and is marked
/// stopped, never freed, while someone walks it.
class PlayableGraph : public Object {
  ORRIN_CLASS(PlayableGraph, Object);

 public:
  /// Made by the director; tests may make one on its own.
  PlayableGraph() = default;

  /// A playable that runs `behaviour` (null: none) with `inputCount` empty inputs. The behaviour hears `OnCreate`.
  Ref<Playable> Create(const Ref<PlayableBehaviour>& behaviour, int32_t inputCount);
  /// A playable whose behaviour is a copy of `templ`'s stored fields. Throws `ArgumentError` for a null template and
  /// `StateError` for one whose class is not reflected (its copy would lose its class).
  Ref<Playable> CreateFromTemplate(const Ref<PlayableBehaviour>& templ, int32_t inputCount);

  /// The director that plays this graph, and its scene object; null once gone.
  Ref<Director> GetDirector() const;
  Ref<SceneObject> Owner() const;
  /// The director's exposed reference `name` as it is now, or null.
  Ref<EngineObject> Resolve(std::string_view name) const;

  /// True once the graph has stopped; a stopped graph calls no more behaviours.
  bool IsStopped() const { return stopped_; }

  /// Every playable made, in the order made.
  HOST_ONLY const std::vector<Ref<Playable>>& Playables() const { return playables_; }

 private:
  friend class Director;
  Weak<Director> director_;
  std::vector<Ref<Playable>> playables_;
  bool stopped_ = false;
};

}  // namespace Engine
