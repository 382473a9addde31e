// The animation speed track.

#include "battle/battle_actor_node.h"
#include "battle/presentation/card.h"
#include "timeline/animator_tracks.h"

namespace Orrin::Timeline {

/// The animation speed logic of both sets.
struct AnimationSpeedLogic {
  // Works out the reciprocal once, so that each frame multiplies by it instead of dividing. It has
  // to run before Frame samples the curve. A duration of 4 gives 0.25, and a local time of 3 then
  // samples the curve at 0.75.
  template <class Behaviour>
  static void Start(Behaviour& self, const Ref<Engine::Playable>& playable) {
    self.inverseDuration = 1.0f / static_cast<float>(playable->Duration());
  }

  /// Takes the card's animator over at the first frame that finds one, then drives it.
  template <class Behaviour>
  static void Frame(Behaviour& self, const Ref<Engine::Playable>& playable,
                    const Ref<Engine::EngineObject>& playerData) {
    // Player data without a node, card or animator leaves this empty, and the next frame tries
    // again.
    if (!self.animator) {
      Ref<Battle::BattleActorNode> node = Cast<Battle::BattleActorNode>(playerData);
      if (node && node->card && node->card->animator) {
        self.animator = node->card->animator;
        // Read before the speed is written below: a later read would save the clip's own speed,
        // and Stop would then restore that.
        self.oldSpeed = self.animator->speed;
        node->card->MarkResetting(Battle::CardResetting::AnimationSpeed);
      }
    }
    if (!self.animator) return;
    // The curve takes over as soon as it has one key; `speed` is then ignored.
    if (self.speedCurve.KeyCount() == 0) {
      self.animator->speed = self.speed;
    } else {
      self.animator->speed = self.speedCurve.Evaluate(self.inverseDuration * static_cast<float>(playable->LocalTime()));
    }
  }

  // Acts only on an animator that Frame took over, so a clip that never had a frame leaves the
  // speed alone. An animator that ran at 1.5 before goes back to 1.5, not to 1.
  template <class Behaviour>
  static void Stop(Behaviour& self) {
    if (self.revertWhenEnd && self.animator) self.animator->speed = self.oldSpeed;
  }
};

}  // namespace Orrin::Timeline

using Engine::EngineObject;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::ClassInfo;
using Orrin::Battle::BattleActorNode;
using Orrin::Timeline::AnimationSpeedLogic;

void AnimationSpeedBehaviour::OnStart(const Ref<Playable>& playable) { AnimationSpeedLogic::Start(*this, playable); }

void AnimationSpeedBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                      const Ref<EngineObject>& playerData) {
  AnimationSpeedLogic::Frame(*this, playable, playerData);
}

void AnimationSpeedBehaviour::OnStop(const Ref<Playable>& playable) { AnimationSpeedLogic::Stop(*this); }

AnimationSpeedClip::AnimationSpeedClip() : template_(New<AnimationSpeedBehaviour>()) {}

Ref<Playable> AnimationSpeedClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return graph->CreateFromTemplate(template_, 0);
}

// Frame casts its player data to this class, so the two must change together; data of another
// class yields no node, and nothing is driven.
const ClassInfo* AnimationSpeedTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* AnimationSpeedTrack::ClipType() const { return &AnimationSpeedClip::StaticClass(); }

Ref<Playable> AnimationSpeedTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                               int32_t inputCount) {
  return Orrin::Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

namespace Orrin::Hotfix {

// HOOK stands before the shared logic here and in the methods below that have one, so a hook sees
// the behaviour before the step has changed it.
void AnimationSpeedBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  AnimationSpeedLogic::Start(*this, playable);
}

void AnimationSpeedBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                      const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  AnimationSpeedLogic::Frame(*this, playable, playerData);
}

void AnimationSpeedBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  AnimationSpeedLogic::Stop(*this);
}

// Within this namespace the name means the Hotfix behaviour, so the clip's template belongs to the
// hookable set too.
AnimationSpeedClip::AnimationSpeedClip() : template_(New<AnimationSpeedBehaviour>()) {}

Ref<Playable> AnimationSpeedClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return graph->CreateFromTemplate(template_, 0);
}

int32_t AnimationSpeedClip::Capabilities() const {
  HOOK(Capabilities);
  return Timeline::kBlendingCapability;
}

const ClassInfo* AnimationSpeedTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* AnimationSpeedTrack::ClipType() const { return &AnimationSpeedClip::StaticClass(); }

Ref<Playable> AnimationSpeedTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                               int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

}  // namespace Orrin::Hotfix
