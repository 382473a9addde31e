#pragma once
// The skill tracks' common shape. Each family is a track asset, a clip asset whose `template` behaviour holds the
// clip's settings, and the behaviour that one graph makes from that template. The track hands what it is bound to
// (read from the director when its mixer is made) to its clips; each clip then copies its references into the
// behaviour it makes, so a binder must set the bindings before the director plays.
//
// Every family exists twice with the same class names: in the global namespace, without hook slots, and in
// `Orrin::Hotfix`, with a hook slot on every method and every member open to scripts. A timeline is authored with
// one of the two, and binders match the exact track class, so the two never mix. Their logic is written once, as
// templates over the class, and calls the classes' own methods so that a script's hook is honoured.

#include <cstdint>
#include <string>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/curve.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/director.h"
#include "engine/timeline/playable.h"
#include "engine/timeline/timeline.h"

// The set without hook slots lives in the global namespace, and speaks of the core's references and lists by their
// plain names, as the rest of the client does inside its own namespaces.
using Orrin::Cast;
using Orrin::List;
using Orrin::Map;
using Orrin::New;
using Orrin::Ref;
using Orrin::Weak;

/// The mixer of every custom track: no fields and no work of its own; the clips' behaviours do it all.
class NO_HOOKS REACH_PUBLIC DefaultMixerBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(DefaultMixerBehaviour, Engine::PlayableBehaviour);

 public:
  DefaultMixerBehaviour() = default;
};

/// A clip setting edited by its id: the event clips' configuration is keyed by the event's name.
class iEditClip {
  ORRIN_INTERFACE(iEditClip);

 public:
  virtual ~iEditClip() = default;
  PROPERTY SCRIPT_NAME(configId) virtual std::string GetconfigId() const = 0;
  PROPERTY SCRIPT_NAME(configId) virtual void SetconfigId(std::string value) = 0;
};

/// A stored data asset that holds one clip configuration, a behaviour of class `T`.
template <class T>
class NO_HOOKS REACH_PUBLIC TimelineConfig : public Engine::DataAsset {
  ORRIN_CLASS(TimelineConfig, Engine::DataAsset);

 public:
  TimelineConfig() = default;
  Ref<T> config;
};

/// A clip asset edited through its configuration id. It makes no behaviour: its playable is the null playable.
/// `T` is a behaviour that implements `iEditClip`; `ConfigAsset` is the `TimelineConfig` that stores one.
template <class T, class ConfigAsset>
class NO_HOOKS REACH_PUBLIC EditClip : public Engine::PlayableAsset {
  ORRIN_CLASS(EditClip, Engine::PlayableAsset);

 public:
  EditClip() = default;

  PROPERTY Ref<T> GetTemplate() const { return template_; }
  PROPERTY void SetTemplate(const Ref<T>& value) { template_ = value; }
  /// The template's configuration id; throws `NullReferenceError` while there is no template.
  PROPERTY std::string GetConfigId() const { return template_->GetconfigId(); }
  PROPERTY void SetConfigId(std::string value) { template_->SetconfigId(std::move(value)); }
  std::string GroupId() const { return "default"; }

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override {
    return nullptr;
  }

 private:
  STORED Ref<T> template_;
};

/// File helpers of the timeline tools.
class NO_HOOKS REACH_PUBLIC ConfigUti : public Orrin::Object {
  ORRIN_CLASS(ConfigUti, Orrin::Object);

 public:
  ConfigUti() = default;
  /// Creates the folder of the file `path`, with its missing parents; an existing folder is left as it is.
  static void CheckDir(const std::string& path);
};

namespace Orrin::Hotfix {

/// The mixer of every custom track of the hookable set.
class DefaultMixerBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(DefaultMixerBehaviour, Engine::PlayableBehaviour);

 public:
  DefaultMixerBehaviour() = default;
};

}  // namespace Orrin::Hotfix

namespace Orrin::Timeline {

/// The engine's value for a clip that blends with its neighbours.
inline constexpr int32_t kBlendingCapability = static_cast<int32_t>(Engine::ClipCapabilities::Blending);
/// A layer mask with every layer in it.
inline constexpr int32_t kAllLayers = -1;

/// A two-key curve from (0, `from`) to (1, `to`) with flat tangents: the engine's ease in and out, which for 0 to 1
/// is the smooth step 3t² - 2t³.
inline Engine::Curve EaseInOut(float from, float to) {
  return Engine::Curve{{0.0f, from, 0.0f, 0.0f}, {1.0f, to, 0.0f, 0.0f}};
}

/// The director's binding for `track` on `owner`, when it is a live object of class `T`; null otherwise.
template <class T>
Ref<T> BindingOf(const Ref<Engine::SceneObject>& owner, const Engine::TrackAsset& track) {
  if (!owner) return nullptr;
  Ref<Engine::Director> director = owner->FindComponent<Engine::Director>();
  if (!director) return nullptr;
  Ref<T> bound = Cast<T>(director->GetBinding(Ref<Engine::TrackAsset>(const_cast<Engine::TrackAsset*>(&track))));
  return bound ? bound : nullptr;
}

/// Calls `visit` with each live clip asset of class `Clip` (derived classes too) on `track`; others are skipped.
template <class Clip, class F>
void ForEachClip(const Engine::TrackAsset& track, F&& visit) {
  if (!track.clips) return;
  List<Ref<Engine::TimelineClip>> clips = track.clips;
  for (const Ref<Engine::TimelineClip>& clip : clips) {
    if (!clip) continue;
    if (Ref<Clip> asset = Cast<Clip>(clip->asset)) visit(asset);
  }
}

/// The track's mixer: a `Mixer` behaviour with `inputCount` inputs.
template <class Mixer>
Ref<Engine::Playable> MakeMixer(const Ref<Engine::PlayableGraph>& graph, int32_t inputCount) {
  return graph->Create(New<Mixer>(), inputCount);
}

/// A clip's playable, whose behaviour is a copy of `templ`, and that behaviour.
template <class Behaviour>
Ref<Engine::Playable> MakePlayable(const Ref<Engine::PlayableGraph>& graph, const Ref<Behaviour>& templ,
                                   Ref<Behaviour>& made) {
  Ref<Engine::Playable> playable = graph->CreateFromTemplate(templ, 0);
  made = Cast<Behaviour>(playable->GetBehaviour());
  return playable;
}

/// The mixer of a track that hands the director's binding, when it is a live `Binding` (null otherwise), to `field`
/// of every clip, null included.
template <class Mixer, class Clip, class Binding>
Ref<Engine::Playable> HandBindingToClips(const Engine::TrackAsset& track, const Ref<Engine::PlayableGraph>& graph,
                                         const Ref<Engine::SceneObject>& owner, int32_t inputCount,
                                         Ref<Binding> Clip::*field) {
  Ref<Binding> bound = BindingOf<Binding>(owner, track);
  ForEachClip<Clip>(track, [&](const Ref<Clip>& clip) { (*clip).*field = bound; });
  return MakeMixer<Mixer>(graph, inputCount);
}

/// A clip's playable whose behaviour, a copy of the clip's template, also takes the clip's `node`.
template <class Clip>
Ref<Engine::Playable> MakeNodePlayable(const Clip& clip, const Ref<Engine::PlayableGraph>& graph) {
  using Behaviour = typename decltype(clip.template_)::element_type;
  Ref<Behaviour> made;
  Ref<Engine::Playable> playable = MakePlayable(graph, clip.template_, made);
  made->node = clip.node;
  return playable;
}

/// The clip's time normalised to [0, 1], as local time over duration in double precision.
inline float NormalisedTime(const Ref<Engine::Playable>& playable) {
  return static_cast<float>(playable->LocalTime() / playable->Duration());
}

/// The same in single precision throughout, as the colour families compute it.
inline float NormalisedTimeSingle(const Ref<Engine::Playable>& playable) {
  return static_cast<float>(playable->LocalTime()) / static_cast<float>(playable->Duration());
}

/// A pause during playback with time moving on: the clip has reached its end. A scrub, a manual evaluation or a
/// pause with no time passing is not an end.
inline bool ClipEnded(const Engine::FrameInfo& info) {
  return info.evaluationType == Engine::EvaluationType::Playback && info.deltaTime != 0.0f;
}

}  // namespace Orrin::Timeline
