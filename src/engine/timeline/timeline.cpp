/*
 * Gives timeline assets their defaults and works out lengths from the bottom up: clip ends give a
 * track's end, and the latest track end gives the timeline's duration. Null clips and tracks are
 * skipped on the way.
 */
#include "engine/timeline/timeline.h"

#include <algorithm>

namespace Engine {

Ref<Playable> PlayableAsset::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return nullptr;
}

void PropertyCollector::AddProperty(const Ref<EngineObject>& target, const std::string& member) {
  for (const auto& [object, name] : properties_)
    if (object.Lock() == target && name == member) return;
  properties_.emplace_back(Weak<EngineObject>(target), member);
}

int32_t TimelineClip::Capabilities() const { return asset ? asset->Capabilities() : 0; }

Ref<Playable> TrackAsset::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                      int32_t inputCount) {
  return graph->Create(nullptr, inputCount);
}

Ref<TimelineClip> TrackAsset::AddClip(const Ref<PlayableAsset>& asset, double start, double duration) {
  Ref<TimelineClip> clip = New<TimelineClip>();
  clip->asset = asset;
  clip->start = start;
  clip->duration = duration;
  // The list is made with the first clip; clips stay in the order added, not sorted by start.
  if (!clips) clips = List<Ref<TimelineClip>>();
  clips.Add(clip);
  return clip;
}

double TrackAsset::End() const {
  // Clips may lie in any order: spans 0 to 5 and 1 to 3 give 5.
  double end = 0.0;
  if (clips)
    for (const Ref<TimelineClip>& clip : clips)
      if (clip) end = std::max(end, clip->End());
  return end;
}

List<Ref<TrackAsset>> TimelineAsset::Outputs() const {
  List<Ref<TrackAsset>> outputs;
  if (tracks)
    for (const Ref<TrackAsset>& track : tracks)
      if (track) outputs.Add(track);
  return outputs;
}

// Muted tracks count too, so muting one does not shorten the timeline.
double TimelineAsset::Duration() const {
  double end = 0.0;
  if (tracks)
    for (const Ref<TrackAsset>& track : tracks)
      if (track) end = std::max(end, track->End());
  return end;
}

}  // namespace Engine
