#pragma once
// A track, clip and behaviour family that writes down every callback it gets, for the timeline tests.

#include <functional>
#include <string>
#include <vector>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/director.h"
#include "engine/timeline/playable.h"
#include "engine/timeline/timeline.h"

namespace Engine::Testing {

/// Where the behaviours write ("a.OnPlay"), and what a test does on an entry.
inline std::vector<std::string>* notes = nullptr;
inline std::function<void(const std::string&)> onNote;

class NoteBehaviour : public PlayableBehaviour {
  ORRIN_CLASS(NoteBehaviour, PlayableBehaviour);

 public:
  NoteBehaviour() = default;

  std::string name;
  /// Mixers leave out their per-frame calls, so that tables stay short.
  bool quiet = false;
  List<int32_t> numbers;
  NOT_STORED Ref<SceneObject> target;

  void OnCreate(const Ref<Playable>&) override { Note("OnCreate"); }
  void OnDestroy(const Ref<Playable>&) override { Note("OnDestroy"); }
  void OnStart(const Ref<Playable>&) override { Note("OnStart"); }
  void OnStop(const Ref<Playable>&) override { Note("OnStop"); }
  void OnPlay(const Ref<Playable>&, const FrameInfo& info) override {
    Note(info.evaluationType == EvaluationType::Evaluate ? "OnPlay(evaluate)" : "OnPlay");
  }
  void OnPause(const Ref<Playable>& playable, const FrameInfo& info) override {
    // The end of a clip during playback is told by its delta; the tests check the local time it sees too.
    bool end = info.evaluationType == EvaluationType::Playback && info.deltaTime != 0.0f;
    if (end) lastEndTime = playable->LocalTime() / playable->Duration();
    Note(info.evaluationType == EvaluationType::Evaluate ? "OnPause(evaluate)" : end ? "OnPause(end)" : "OnPause");
  }
  void OnPrepareData(const Ref<Playable>&, const FrameInfo&) override {
    if (!quiet && verbose) Note("OnPrepareData");
  }
  void OnPrepareFrame(const Ref<Playable>&, const FrameInfo&) override {
    if (!quiet && verbose) Note("OnPrepareFrame");
  }
  void OnFrame(const Ref<Playable>&, const FrameInfo&, const Ref<EngineObject>& playerData) override {
    if (!quiet) Note("OnFrame");
    seenBinding = playerData;
  }

  /// Also write down the preparing calls.
  HOST_ONLY static inline bool verbose = false;
  NOT_STORED double lastEndTime = -1.0;
  NOT_STORED Ref<EngineObject> seenBinding;

 private:
  void Note(const char* what) {
    std::string entry = name + "." + what;
    if (notes) notes->push_back(entry);
    if (onNote) onNote(entry);
  }
};

class NoteClip : public PlayableAsset {
  ORRIN_CLASS(NoteClip, PlayableAsset);

 public:
  NoteClip() : behaviour(New<NoteBehaviour>()) {}

  Ref<NoteBehaviour> behaviour;
  /// Filled by the track's mixer from the director's binding; not authored.
  NOT_STORED Ref<SceneObject> target;

  Ref<Playable> CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) override {
    Ref<Playable> playable = graph->CreateFromTemplate(behaviour, 0);
    Cast<NoteBehaviour>(playable->GetBehaviour())->target = target;
    return playable;
  }
  int32_t Capabilities() const override { return static_cast<int32_t>(ClipCapabilities::Blending); }
};

class NoteTrack : public TrackAsset {
  ORRIN_CLASS(NoteTrack, TrackAsset);

 public:
  NoteTrack() = default;

  std::string mixerName = "m";

  const ClassInfo* BindingType() const override { return &SceneObject::StaticClass(); }
  /// Hands the director's binding to every note clip, then makes a quiet mixer.
  Ref<Playable> CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                            int32_t inputCount) override {
    Ref<SceneObject> bound = Cast<SceneObject>(owner->FindComponent<Director>()->GetBinding(Ref<TrackAsset>(this)));
    for (const Ref<TimelineClip>& clip : clips)
      if (Ref<NoteClip> note = Cast<NoteClip>(clip->asset)) note->target = bound;
    Ref<NoteBehaviour> mixer = New<NoteBehaviour>();
    mixer->name = mixerName;
    mixer->quiet = true;
    return graph->Create(mixer, inputCount);
  }
};

}  // namespace Engine::Testing
