#pragma once
// Timeline assets: tracks in order, each holding clips laid out in time. They are content, loadable through the
// content format (`{"class": "Engine.TimelineAsset", "fields": {"tracks": [{"class": ..., "fields": ...}]}}`), and
// shared by every director that plays them: what a binder writes into a track or a clip, every director sees.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/timeline/playable.h"

namespace Engine {

class Director;

/// What a clip lets the timeline do with it, as bit flags.
enum class ClipCapabilities : int32_t {
  None = 0,
  Looping = 1,
  Extrapolation = 2,
  ClipIn = 4,
  SpeedMultiplier = 8,
  Blending = 16,
};

/// An asset that makes a playable: what a clip holds, and what client clip classes derive from.
class PlayableAsset : public DataAsset {
  ORRIN_CLASS(PlayableAsset, DataAsset);

 public:
  PlayableAsset() = default;

  /// The playable of one clip in `graph`, played on `owner`; null (the default) for a clip that makes none.
  virtual Ref<Playable> CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner);
  /// The capabilities, as `ClipCapabilities` bits; none here.
  virtual int32_t Capabilities() const { return static_cast<int32_t>(ClipCapabilities::None); }
  /// The natural length in seconds, which a new clip takes; 0 when it has none.
  virtual double NaturalDuration() const { return 0.0; }
};

/// One clip on a track: where it lies in time, how fast it runs, and the asset that makes its playable.
class TimelineClip : public Object {
  ORRIN_CLASS(TimelineClip, Object);

 public:
  TimelineClip() = default;

  std::string displayName;
  /// Seconds from the timeline's start.
  double start = 0.0;
  double duration = 0.0;
  /// Local time runs this many times as fast as the timeline's: a clip's playable lasts duration × timeScale.
  double timeScale = 1.0;
  Ref<PlayableAsset> asset;

  double End() const { return start + duration; }
  /// The asset's capabilities, or none without an asset.
  int32_t Capabilities() const;
};

/// What tracks report of the members their clips drive, so that a content tool can put them back after a preview.
class PropertyCollector : public Object {
  ORRIN_CLASS(PropertyCollector, Object);

 public:
  PropertyCollector() = default;

  /// Notes that a clip drives `member` of `target`; a pair already noted is not added again.
  void AddProperty(const Ref<EngineObject>& target, const std::string& member);
  int32_t Count() const { return static_cast<int32_t>(properties_.size()); }

 private:
  std::vector<std::pair<Weak<EngineObject>, std::string>> properties_;
};

/// A track: clips of one kind, bound to one kind of object. Client tracks derive from it and override
/// `CreateMixer` and `BindingType`.
class TrackAsset : public PlayableAsset {
  ORRIN_CLASS(TrackAsset, PlayableAsset);

 public:
  TrackAsset() = default;

  /// A muted track is left out of the graphs built while it is muted.
  bool muted = false;
  List<Ref<TimelineClip>> clips;

  /// The class of the object the track is bound to (what a binder should give the director), or null when the
  /// track takes no binding.
  virtual const ClassInfo* BindingType() const { return nullptr; }
  /// The class of clip asset the track holds, or null for any.
  virtual const ClassInfo* ClipType() const { return nullptr; }
  /// The track's mixer in `graph`, with `inputCount` inputs, made before the playables of its clips: the place to
  /// hand the director's binding to the clips. The default is a playable with no behaviour.
  virtual Ref<Playable> CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner, int32_t inputCount);
  /// Reports the members the track's clips drive when played by `director`; directors ask before building a graph
  /// inside content tools only. Nothing here.
  virtual void GatherProperties(const Ref<Director>& director, const Ref<PropertyCollector>& collector) {}

  /// Adds a clip of `asset` at `start` lasting `duration` and returns it.
  Ref<TimelineClip> AddClip(const Ref<PlayableAsset>& asset, double start, double duration);
  /// The end of the last clip; 0 without clips.
  double End() const;
};

/// A timeline: tracks in their output order.
class TimelineAsset : public PlayableAsset {
  ORRIN_CLASS(TimelineAsset, PlayableAsset);

 public:
  TimelineAsset() = default;

  List<Ref<TrackAsset>> tracks;

  /// The outputs a binder walks: every track, muted ones too, in track order. A director's bindings are keyed by
  /// these tracks.
  List<Ref<TrackAsset>> Outputs() const;
  /// The end of the last clip of any track; 0 for an empty timeline.
  double Duration() const;
  double NaturalDuration() const override { return Duration(); }
};

}  // namespace Engine
