/*
 * Lets a timeline play sound by driving an AudioSource. The asset creates a playable whose
 * behaviour waits for its first frame, copies the clip and its settings to the bound source and
 * starts it there; from then on the source runs on its own clock until the behaviour is paused.
 */
#include "engine/audio/audio_track.h"

namespace Engine {

namespace {

/// Starts the bound source at its first frame, since only frames carry the binding, and stops what it started.
class AudioClipBehaviour final : public PlayableBehaviour {
 public:
  explicit AudioClipBehaviour(Ref<AudioPlayableAsset> asset) : asset_(std::move(asset)) {}

  void OnPlay(const Ref<Playable>& playable, const FrameInfo& info) override { due_ = true; }

  void OnFrame(const Ref<Playable>& playable, const FrameInfo& info, const Ref<EngineObject>& playerData) override {
    // The flag is cleared even when there is nothing to play, so each OnPlay leads to one attempt
    // at most.
    if (!std::exchange(due_, false) || !asset_ || !asset_->clip) return;
    source_ = Cast<AudioSource>(playerData);
    if (!source_) return;
    source_->clip = asset_->clip;
    source_->loop = asset_->loop;
    source_->volume = asset_->volume;
    // The clip has to be assigned first, since SetTime limits the time to the length of the
    // source's current clip.
    source_->SetTime(static_cast<float>(playable->LocalTime()));
    source_->Play();
  }

  void OnPause(const Ref<Playable>& playable, const FrameInfo& info) override {
    due_ = false;
    // If something else has since given the source another clip, that sound is left playing.
    if (source_ && source_->clip == asset_->clip) source_->Stop();
    source_ = nullptr;
  }

 private:
  Ref<AudioPlayableAsset> asset_;
  Ref<AudioSource> source_;
  bool due_ = false;
};

}  // namespace

Ref<Playable> AudioPlayableAsset::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return graph->Create(New<AudioClipBehaviour>(Ref<AudioPlayableAsset>(this)), 0);
}

int32_t AudioPlayableAsset::Capabilities() const {
  return static_cast<int32_t>(ClipCapabilities::Looping) | static_cast<int32_t>(ClipCapabilities::ClipIn) |
         static_cast<int32_t>(ClipCapabilities::SpeedMultiplier) | static_cast<int32_t>(ClipCapabilities::Blending);
}

const ClassInfo* AudioTrack::BindingType() const { return &AudioSource::StaticClass(); }

const ClassInfo* AudioTrack::ClipType() const { return &AudioPlayableAsset::StaticClass(); }

}  // namespace Engine
