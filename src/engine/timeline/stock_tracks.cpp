/*
 * Plays animation clips on a timeline: the asset puts a behaviour into the graph, and that
 * behaviour poses the object of the animator bound to the track. Forward playback advances the
 * clip from the last shown time to the current one; a scrub or a backward step samples a single
 * pose instead.
 */
#include "engine/timeline/stock_tracks.h"

#include "engine/animation/animator.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

/// Samples one animation clip on the bound animator's object.
class AnimationClipBehaviour final : public PlayableBehaviour {
 public:
  explicit AnimationClipBehaviour(Ref<AnimationClip> clip) : clip_(std::move(clip)) {}

  void OnPlay(const Ref<Playable>& playable, const FrameInfo& info) override {
    last_ = static_cast<float>(playable->LocalTime());
    fresh_ = true;
  }

  void OnPause(const Ref<Playable>& playable, const FrameInfo& info) override {
    // A clip that ends during playback shows its last pose and calls the events it had still to pass.
    if (info.evaluationType == EvaluationType::Playback && info.deltaTime != 0.0f) Show(playable, info);
  }

  void OnFrame(const Ref<Playable>& playable, const FrameInfo& info, const Ref<EngineObject>& playerData) override {
    // Kept because OnPause gets no binding and may still have a last pose to show.
    animator_ = Cast<Animator>(playerData);
    Show(playable, info);
  }

 private:
  void Show(const Ref<Playable>& playable, const FrameInfo& info) {
    if (!clip_ || !animator_) return;
    Ref<SceneObject> target = animator_->Owner();
    float time = static_cast<float>(playable->LocalTime());
    // The span runs from last_ to time, say 0.5 to 0.6, and fresh_ is true only for the first
    // Advance after OnPlay. A time behind last_ has no forward span.
    if (info.evaluationType == EvaluationType::Playback && time >= last_) {
      clip_->Advance(target, last_, time, std::exchange(fresh_, false));
    } else {
      // A looping clip of length 2 at local time 5 is sampled at 1; the length check keeps a zero
      // out of fmod's divisor.
      clip_->SampleAnimation(target, clip_->loop && clip_->length > 0.0f ? std::fmod(time, clip_->length) : time);
    }
    last_ = time;
  }

  Ref<AnimationClip> clip_;
  Ref<Animator> animator_;
  float last_ = 0.0f;
  bool fresh_ = false;
};

}  // namespace

Ref<Playable> AnimationPlayableAsset::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return graph->Create(New<AnimationClipBehaviour>(clip), 0);
}

int32_t AnimationPlayableAsset::Capabilities() const {
  return static_cast<int32_t>(ClipCapabilities::Looping) | static_cast<int32_t>(ClipCapabilities::Extrapolation) |
         static_cast<int32_t>(ClipCapabilities::ClipIn) | static_cast<int32_t>(ClipCapabilities::SpeedMultiplier) |
         static_cast<int32_t>(ClipCapabilities::Blending);
}

const ClassInfo* AnimationTrack::BindingType() const { return &Animator::StaticClass(); }

const ClassInfo* AnimationTrack::ClipType() const { return &AnimationPlayableAsset::StaticClass(); }

}  // namespace Engine
