/*
 * Fires animator triggers and eases the game's time scale from timeline clips. The trigger and
 * shake logic is written once, as templates in AnimatorLogic, and serves two sets of classes with
 * the same names: the root set, and the Hotfix set, whose playback methods pass a HOOK first. A
 * track's CreateMixer puts the bound animator on its clips, and CreatePlayable copies it to the
 * new behaviour, so the binding must reach the clip before the playable is made. Bullet time has
 * no binding: OnPlay records the starting scale, and OnFrame eases the global scale away from it.
 */
#include "timeline/animator_tracks.h"

#include <algorithm>

#include "engine/scene/time.h"

namespace Orrin::Timeline {

using Engine::Animator;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;

/// The animator, trigger and camera-shake logic of both sets.
struct AnimatorLogic {
  // Animation trigger.

  template <class Behaviour>
  static void ExeTrigger(Behaviour& self) {
    // Without an animator nothing happens, but TriggerPlay still counts the event as done.
    if (!self.animator) return;
    if (self.setOrReset) {
      self.animator->SetTrigger(self.trigger);
    } else {
      self.animator->ResetTrigger(self.trigger);
    }
  }

  // Fires on the first play only: `excuted` stays set, so a further OnPlay does not fire again.
  // The call goes through the behaviour's own ExeEvent and not straight to ExeTrigger, so that the
  // hookable set's HOOK on ExeEvent sees it.
  template <class Behaviour>
  static void TriggerPlay(Behaviour& self) {
    if (self.excuted) return;
    self.ExeEvent();
    self.excuted = true;
  }

  /// A trigger that playback never reached is applied when the graph stops.
  template <class Behaviour>
  static void TriggerStop(Behaviour& self) {
    if (!self.excuted) self.ExeEvent();
  }

  // The clips are written only when there is a binding, so an animator set on a clip by other
  // means survives an unbound track. The camera shake track differs: it hands over a null as well.
  template <class Mixer, class Clip>
  static Ref<Playable> TriggerMixer(const Engine::TrackAsset& track, const Ref<PlayableGraph>& graph,
                                    const Ref<SceneObject>& owner, int32_t inputCount) {
    if (Ref<Animator> bound = BindingOf<Animator>(owner, track))
      ForEachClip<Clip>(track, [&](const Ref<Clip>& clip) { SetClipAnimator(*clip, bound); });
    return MakeMixer<Mixer>(graph, inputCount);
  }

  // The root clip keeps its animator behind accessors, the Hotfix clip in a public field. These
  // overloads hide the difference, so that TriggerMixer and TriggerPlayable can be written once
  // for both.
  static void SetClipAnimator(::AnimationTriggerClip& clip, const Ref<Animator>& animator) {
    clip.Setanimator(animator);
  }
  static void SetClipAnimator(Hotfix::AnimationTriggerClip& clip, const Ref<Animator>& animator) {
    clip.animator = animator;
  }
  static Ref<Animator> ClipAnimator(const ::AnimationTriggerClip& clip) { return clip.Getanimator(); }
  static Ref<Animator> ClipAnimator(const Hotfix::AnimationTriggerClip& clip) { return clip.animator; }

  // Copies the clip's animator as it is at this moment; a later change to the clip does not reach
  // a behaviour already made.
  template <class Clip, class Behaviour>
  static Ref<Playable> TriggerPlayable(const Clip& clip, const Ref<PlayableGraph>& graph) {
    Ref<Behaviour> made;
    Ref<Playable> playable = MakePlayable(graph, clip.template_, made);
    made->animator = ClipAnimator(clip);
    return playable;
  }

  // Camera shake.

  template <class Behaviour>
  static void ShakePlay(Behaviour& self) {
    // An empty name is skipped here, whereas ExeTrigger passes even an empty one on. There is no
    // once-only flag either, so every OnPlay sets the trigger again.
    if (!self.trigger.empty() && self.animator) self.animator->SetTrigger(self.trigger);
  }

  // Both shake clips hold `animator` as a public field, so this needs no accessor overloads.
  template <class Clip, class Behaviour>
  static Ref<Playable> ShakePlayable(const Clip& clip, const Ref<PlayableGraph>& graph) {
    Ref<Behaviour> made;
    Ref<Playable> playable = MakePlayable(graph, clip.template_, made);
    made->animator = clip.animator;
    return playable;
  }
};

}  // namespace Orrin::Timeline

using Engine::Animator;
using Engine::EngineObject;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::ClassInfo;
using Orrin::Timeline::AnimatorLogic;
using Orrin::Timeline::HandBindingToClips;

// ---- root set -----------------------------------------------------------------------------------------------------

void AnimationTriggerBehaviour::ExeEvent() { AnimatorLogic::ExeTrigger(*this); }

void AnimationTriggerBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  AnimatorLogic::TriggerPlay(*this);
}

void AnimationTriggerBehaviour::OnStop(const Ref<Playable>& playable) { AnimatorLogic::TriggerStop(*this); }

AnimationTriggerClip::AnimationTriggerClip() : template_(New<AnimationTriggerBehaviour>()) {}

Ref<Playable> AnimationTriggerClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return AnimatorLogic::TriggerPlayable<AnimationTriggerClip, AnimationTriggerBehaviour>(*this, graph);
}

const ClassInfo* AnimationTriggerTrack::BindingType() const { return &Animator::StaticClass(); }

const ClassInfo* AnimationTriggerTrack::ClipType() const { return &AnimationTriggerClip::StaticClass(); }

Ref<Playable> AnimationTriggerTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                                 int32_t inputCount) {
  return AnimatorLogic::TriggerMixer<DefaultMixerBehaviour, AnimationTriggerClip>(*this, graph, owner, inputCount);
}

void CameraShakeBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  AnimatorLogic::ShakePlay(*this);
}

CameraShakeClip::CameraShakeClip() : template_(New<CameraShakeBehaviour>()) {}

Ref<Playable> CameraShakeClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return AnimatorLogic::ShakePlayable<CameraShakeClip, CameraShakeBehaviour>(*this, graph);
}

const ClassInfo* CameraShakeTrack::BindingType() const { return &Animator::StaticClass(); }

const ClassInfo* CameraShakeTrack::ClipType() const { return &CameraShakeClip::StaticClass(); }

Ref<Playable> CameraShakeTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                            int32_t inputCount) {
  // The member pointer tells the helper which field of the clip to fill; ShakePlayable later reads
  // that same field.
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &CameraShakeClip::animator);
}

// Taken at each play, so the ease starts from whatever scale is in force then, even one that
// another clip has left behind.
void BulletTimePlayable::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  _originalTimeScale = Engine::Time::TimeScale();
}

void BulletTimePlayable::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                 const Ref<EngineObject>& playerData) {
  // At local time 0 the scale is left alone; it is still the value the ease starts from.
  if (playable->LocalTime() <= 0.0) return;
  // The clamp holds the scale at the target once the local time passes the duration. From 1
  // towards 0.2 over 2 seconds, a local time of 0.5 gives t = 0.25 and a scale of 1 - 0.8 * 0.25 =
  // 0.8.
  float t = std::clamp(static_cast<float>(playable->LocalTime() / playable->Duration()), 0.0f, 1.0f);
  Engine::Time::SetTimeScale(_originalTimeScale + (BulletTimeTimeScale - _originalTimeScale) * t);
}

BulletTimeClip::BulletTimeClip() : template_(New<BulletTimePlayable>()) {}

Ref<Playable> BulletTimeClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return graph->CreateFromTemplate(template_, 0);
}

// ---- hookable set -------------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

// Reached from both OnPlay and OnStop, so one hook here sees the event whichever of the two caused
// it.
void AnimationTriggerBehaviour::ExeEvent() {
  HOOK(ExeEvent);
  AnimatorLogic::ExeTrigger(*this);
}

void AnimationTriggerBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  AnimatorLogic::TriggerPlay(*this);
}

void AnimationTriggerBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  AnimatorLogic::TriggerStop(*this);
}

AnimationTriggerClip::AnimationTriggerClip() : template_(New<AnimationTriggerBehaviour>()) {}

Ref<Playable> AnimationTriggerClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return AnimatorLogic::TriggerPlayable<AnimationTriggerClip, AnimationTriggerBehaviour>(*this, graph);
}

const ClassInfo* AnimationTriggerTrack::BindingType() const { return &Animator::StaticClass(); }

const ClassInfo* AnimationTriggerTrack::ClipType() const { return &AnimationTriggerClip::StaticClass(); }

Ref<Playable> AnimationTriggerTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                                 int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  // The clip named here is the Hotfix one, so ForEachClip looks for Hotfix clips and the field
  // overload of SetClipAnimator is chosen.
  return AnimatorLogic::TriggerMixer<DefaultMixerBehaviour, AnimationTriggerClip>(*this, graph, owner, inputCount);
}

void CameraShakeBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  AnimatorLogic::ShakePlay(*this);
}

CameraShakeClip::CameraShakeClip() : template_(New<CameraShakeBehaviour>()) {}

Ref<Playable> CameraShakeClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return AnimatorLogic::ShakePlayable<CameraShakeClip, CameraShakeBehaviour>(*this, graph);
}

const ClassInfo* CameraShakeTrack::BindingType() const { return &Animator::StaticClass(); }

const ClassInfo* CameraShakeTrack::ClipType() const { return &CameraShakeClip::StaticClass(); }

Ref<Playable> CameraShakeTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                            int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &CameraShakeClip::animator);
}

}  // namespace Orrin::Hotfix
