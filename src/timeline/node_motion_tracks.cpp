/*
 * Plays two motions on battle nodes: a scale bounce, and an animation clip laid over the node, its
 * mask and its HUD. Each exists in a root class set and in one under Orrin::Hotfix, whose HOOK
 * lines come before the method's own work; both sets share the templates in NodeMotionLogic. The
 * bounce takes its node from the track binding during frames, while the animation needs it on the
 * clip beforehand, because its start records the resting poses. Frames build on those poses, and
 * the end of the clip or the stop of the graph puts them back. The logic calls the animation's
 * steps through the behaviour's methods, so that the hookable set's HOOK lines run for them too.
 */
#include "timeline/node_motion_tracks.h"

#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/card.h"
#include "core/errors.h"
#include "engine/scene/runtime.h"

namespace Orrin::Timeline {

using Battle::BattleActorNode;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;

namespace {

constexpr const char* kZeroDuration = "A shrink clip cannot have a duration of zero.";
constexpr const char* kDummyName = "TransformAnimationDummy";

// Makes a curve from times and values alone, with the other two fields of each key zero. Times run
// from 0 to 1, since ShrinkFrame evaluates at the normalised time.
Engine::Curve Bounce(std::initializer_list<std::pair<float, float>> keys) {
  Engine::Curve curve;
  for (const auto& [time, value] : keys) curve.AddKey({time, value, 0.0f, 0.0f});
  return curve;
}

// Gives exactly -1, 0 or 1, which ApplySign relies on: -0.3 becomes -1, and zero stays 0.
float SignOf(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// Null when the node has no mask, which callers take as nothing to move. The node itself must not
// be null; HudTransform works the same way.
Ref<Transform> MaskTransform(const Ref<BattleActorNode>& node) {
  return node->Mask ? node->Mask->GetTransform() : nullptr;
}

Ref<Transform> HudTransform(const Ref<BattleActorNode>& node) {
  return node->Hud ? node->Hud->GetTransform() : nullptr;
}

}  // namespace

/// The node-motion logic of both sets.
struct NodeMotionLogic {
  // Two quick dips to about 0.89 in the first third, a rest at full size, then one deeper dip to
  // about 0.86 at time 0.73. It begins and ends at 1, the scale ShrinkRestore sets, so the node
  // does not jump when the clip ends.
  static Engine::Curve AttackCurve() {
    return Bounce({{0.0f, 1.0f},
                   {0.078125f, 0.8925696f},
                   {0.15625f, 1.0f},
                   {0.234375f, 0.8925696f},
                   {0.3125f, 1.0f},
                   {0.6875f, 1.0f},
                   {0.734375f, 0.862918f},
                   {1.0f, 1.0f}});
  }
  // Drops to about 0.77, swings past full size to 1.09, dips again to 0.85 and settles at 1.
  static Engine::Curve SufferCurve() {
    return Bounce(
        {{0.0f, 1.0f}, {0.12820514f, 0.77472f}, {0.33333334f, 1.08878f}, {0.5641026f, 0.85357f}, {1.0f, 1.0f}});
  }

  // Shrink.

  template <class Behaviour>
  static void ShrinkStart(Behaviour& self, const Ref<Playable>& playable) {
    // Thrown before a curve is chosen; the frame and restore steps test the duration again for
    // themselves.
    if (playable->Duration() == 0.0) throw StateError(kZeroDuration);
    using Type = typename Behaviour::ShrinkType;
    // The two presets replace whatever curve the behaviour carried; with another shrink type its
    // own `animation` is played.
    if (self.shrink == Type::suffer) self.animation = Behaviour::sufferCurve;
    if (self.shrink == Type::attack) self.animation = Behaviour::attackCurve;
  }

  /// A clip of no duration was reported at the start and leaves the node's scale alone.
  template <class Behaviour>
  static void ShrinkFrame(Behaviour& self, const Ref<Playable>& playable, const Ref<Engine::EngineObject>& playerData) {
    if (playable->Duration() == 0.0) return;
    // The binding arrives only with a frame, so it is kept for ShrinkRestore, which is given none.
    // If the cast fails, the next frame tries again.
    if (!self.node) self.node = Cast<BattleActorNode>(playerData);
    if (self.node) self.node->SetScale(self.animation.Evaluate(NormalisedTime(playable)));
  }

  template <class Behaviour>
  static void ShrinkRestore(Behaviour& self, const Ref<Playable>& playable) {
    if (playable->Duration() == 0.0) return;
    // Sets plain full size and not the scale found before the clip. It may run twice, at the end
    // of the clip and again at the stop, with the same result; if no frame ever ran there is no
    // node and nothing happens.
    if (self.node) self.node->SetScale(1.0f);
  }

  // Transform animation.

  template <class Behaviour>
  static typename Behaviour::TransformSnapshot Snapshot(const Ref<Transform>& transform) {
    return {transform->LocalPosition(), transform->LocalRotation(), transform->LocalScale()};
  }

  template <class Snapshot>
  static void Restore(const Ref<Transform>& transform, const Snapshot& shot) {
    transform->SetLocalPosition(shot.pos);
    transform->SetLocalRotation(shot.rotate);
    transform->SetLocalScale(shot.scale);
  }

  // Works from the recorded pose and never from the current one, so frames do not pile up and any
  // time can be sampled in any order. Position is added, rotation is applied on top, and scale is
  // multiplied per axis: a recorded scale of (2, 2, 2) with a sampled (0.5, 1, 1) gives (1, 2, 2).
  template <class Snapshot>
  static void Compose(const Ref<Transform>& transform, const Snapshot& shot, Vector3 offset,
                      const Ref<Transform>& animation) {
    Vector3 scale = animation->LocalScale();
    transform->SetLocalPosition(shot.pos + offset);
    transform->SetLocalRotation(shot.rotate * animation->LocalRotation());
    transform->SetLocalScale({shot.scale.x * scale.x, shot.scale.y * scale.y, shot.scale.z * scale.z});
  }

  /// The root set signs the offset by the node's facing when asked; the hookable one takes it as sampled.
  template <class Behaviour>
  static Vector3 Offset(Behaviour& self, const Ref<Transform>& animation) {
    Vector3 offset = animation->LocalPosition();
    // Decided at compile time by whether the class has the field, so a class without it needs no
    // sign-taking ApplySign for vectors.
    if constexpr (requires { self.shouldDistinguishNodeFoward; }) {
      if (self.shouldDistinguishNodeFoward && self.node) self.ApplySign(self.node->torward, offset);
    }
    return offset;
  }

  // Flips the parts of the offset whose facing component is negative. Facing (-0.3, 0.8, 0) turns
  // an offset of (2, 1, 5) into (-2, 1, 5), and into (-2, -1, 5) with the Y axis inverted. A zero
  // component flips nothing, and inverting it has no effect.
  static void SignVector(::TransformAnimationBehaviour& self, Vector3 dir, Vector3& value) {
    float y = SignOf(dir.y);
    if (self.shouldInvertYAxis) y = -y;
    self.ApplySign(SignOf(dir.x), value.x);
    self.ApplySign(y, value.y);
    self.ApplySign(SignOf(dir.z), value.z);
  }

  template <class Behaviour>
  static void AnimationStart(Behaviour& self) {
    // Without a node there are neither poses nor a dummy, and both the frame and the clean-up step
    // return at once.
    if (!self.node) return;
    // Must happen before the first frame changes the transforms, since these poses are both the
    // base of each frame and what the clean-up returns to.
    self.node_shot = self.TakeSnapshot(self.node->GetTransform());
    if (Ref<Transform> mask = MaskTransform(self.node)) self.mask_shot = self.TakeSnapshot(mask);
    if (Ref<Transform> hud = HudTransform(self.node)) self.hud_shot = self.TakeSnapshot(hud);
    // The clip is sampled onto this separate object, so it never overwrites the node, and one
    // sample can serve node, mask and HUD.
    if (!self.dummy) self.dummy = New<SceneObject>(kDummyName);
  }

  /// A frame after the clean-up (playback returning into the clip) finds no dummy and is skipped.
  template <class Behaviour>
  static void AnimationFrame(Behaviour& self, const Ref<Playable>& playable) {
    if (!self.node || !self.node->card || !self.dummy) return;
    // Sampled at the local time itself, not at the 0 to 1 fraction that the shrink curves use.
    if (self.clip) self.clip->SampleAnimation(self.dummy, static_cast<float>(playable->LocalTime()));
    Ref<Transform> animation = self.dummy->GetTransform();
    self.ApplyAnimation(self.node->GetTransform(), self.node_shot, animation);
    // The mask gets the sideways offset mirrored, while the HUD moves along with the node.
    if (Ref<Transform> mask = MaskTransform(self.node)) self.ApplyAnimationRevert(mask, self.mask_shot, animation);
    if (Ref<Transform> hud = HudTransform(self.node)) self.ApplyAnimation(hud, self.hud_shot, animation);
  }

  // Runs at the end of the clip and again at the stop. The second run restores the same poses and
  // finds no dummy left.
  template <class Behaviour>
  static void CleanUp(Behaviour& self, bool checkPooled) {
    if (!self.node) return;
    self.Restore(self.node->GetTransform(), self.node_shot);
    if (Ref<Transform> mask = MaskTransform(self.node)) self.Restore(mask, self.mask_shot);
    if (Ref<Transform> hud = HudTransform(self.node)) self.Restore(hud, self.hud_shot);
    // The field is emptied before the object is destroyed, so later frames see no dummy and cannot
    // sample onto a destroyed one.
    if (Ref<SceneObject> dummy = std::exchange(self.dummy, nullptr)) {
      if (Engine::Runtime::IsPlaying()) {
        Engine::EngineObject::Destroy(dummy);
      } else {
        // Reached only outside play and only for the hookable set, which passes true; the check
        // has to see the dummy before it is destroyed.
        if (checkPooled) Base::SceneObjectPool::CheckRef(dummy);
        Engine::EngineObject::DestroyNow(dummy);
      }
    }
  }
};

}  // namespace Orrin::Timeline

using Engine::EngineObject;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;
using Orrin::ClassInfo;
using Orrin::Battle::BattleActorNode;
using Orrin::Timeline::ClipEnded;
using Orrin::Timeline::HandBindingToClips;
using Orrin::Timeline::MakeNodePlayable;
using Orrin::Timeline::NodeMotionLogic;

// ---- root set -----------------------------------------------------------------------------------------------------

const Engine::Curve ShrinkBehaviour::attackCurve = NodeMotionLogic::AttackCurve();
const Engine::Curve ShrinkBehaviour::sufferCurve = NodeMotionLogic::SufferCurve();

void ShrinkBehaviour::OnStart(const Ref<Playable>& playable) { NodeMotionLogic::ShrinkStart(*this, playable); }

void ShrinkBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  // A pause that ClipEnded does not accept leaves the node at its current scale.
  if (ClipEnded(info)) NodeMotionLogic::ShrinkRestore(*this, playable);
}

void ShrinkBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                              const Ref<EngineObject>& playerData) {
  NodeMotionLogic::ShrinkFrame(*this, playable, playerData);
}

void ShrinkBehaviour::OnStop(const Ref<Playable>& playable) { NodeMotionLogic::ShrinkRestore(*this, playable); }

ShrinkClip::ShrinkClip() : template_(New<ShrinkBehaviour>()) {}

Ref<Playable> ShrinkClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return graph->CreateFromTemplate(template_, 0);
}

const ClassInfo* ShrinkTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* ShrinkTrack::ClipType() const { return &ShrinkClip::StaticClass(); }

// Hands no node to the clips, because the shrink behaviour picks it up from the player data of its
// frames.
Ref<Playable> ShrinkTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                       int32_t inputCount) {
  return Orrin::Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

TransformAnimationBehaviour::TransformSnapshot TransformAnimationBehaviour::TakeSnapshot(
    const Ref<Transform>& transform) {
  return NodeMotionLogic::Snapshot<TransformAnimationBehaviour>(transform);
}

void TransformAnimationBehaviour::Restore(const Ref<Transform>& transform, TransformSnapshot& shot) {
  NodeMotionLogic::Restore(transform, shot);
}

void TransformAnimationBehaviour::ApplyAnimation(const Ref<Transform>& transform, TransformSnapshot& shot,
                                                 const Ref<Transform>& animation) {
  NodeMotionLogic::Compose(transform, shot, NodeMotionLogic::Offset(*this, animation), animation);
}

void TransformAnimationBehaviour::ApplyAnimationRevert(const Ref<Transform>& transform, TransformSnapshot& shot,
                                                       const Ref<Transform>& animation) {
  // The offset is signed by the facing first and mirrored afterwards. A sampled x of 2 on a node
  // facing left becomes -2 for the node and 2 for the mask. Rotation and scale are not mirrored.
  Vector3 offset = NodeMotionLogic::Offset(*this, animation);
  offset.x = -offset.x;
  NodeMotionLogic::Compose(transform, shot, offset, animation);
}

// Passes false, so the dummy is destroyed without the pool check.
void TransformAnimationBehaviour::CleanUp() { NodeMotionLogic::CleanUp(*this, false); }

void TransformAnimationBehaviour::ApplySign(Vector3 dir, Vector3& value) {
  NodeMotionLogic::SignVector(*this, dir, value);
}

void TransformAnimationBehaviour::ApplySign(float dir, float& value) {
  if (dir == -1.0f) value = -value;
}

void TransformAnimationBehaviour::OnStart(const Ref<Playable>& playable) { NodeMotionLogic::AnimationStart(*this); }

void TransformAnimationBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  // Destroys the dummy as well, and OnStart is the only place that makes a new one.
  if (ClipEnded(info)) CleanUp();
}

void TransformAnimationBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                          const Ref<EngineObject>& playerData) {
  NodeMotionLogic::AnimationFrame(*this, playable);
}

void TransformAnimationBehaviour::OnStop(const Ref<Playable>& playable) { CleanUp(); }

TransformAnimationClip::TransformAnimationClip() : template_(New<TransformAnimationBehaviour>()) {}

Ref<Playable> TransformAnimationClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* TransformAnimationTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* TransformAnimationTrack::ClipType() const { return &TransformAnimationClip::StaticClass(); }

// Puts the bound node on the clips through the member pointer. OnStart is given no player data, so
// the behaviour could not find its node in time otherwise.
Ref<Playable> TransformAnimationTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                                   int32_t inputCount) {
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &TransformAnimationClip::node);
}

// ---- hookable set -------------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

// This set needs curves of its own, because ShrinkStart looks them up on the behaviour's type.
const Engine::Curve ShrinkBehaviour::attackCurve = NodeMotionLogic::AttackCurve();
const Engine::Curve ShrinkBehaviour::sufferCurve = NodeMotionLogic::SufferCurve();

void ShrinkBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  NodeMotionLogic::ShrinkStart(*this, playable);
}

void ShrinkBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  if (ClipEnded(info)) NodeMotionLogic::ShrinkRestore(*this, playable);
}

void ShrinkBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                              const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  NodeMotionLogic::ShrinkFrame(*this, playable, playerData);
}

void ShrinkBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  NodeMotionLogic::ShrinkRestore(*this, playable);
}

ShrinkClip::ShrinkClip() : template_(New<ShrinkBehaviour>()) {}

Ref<Playable> ShrinkClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return graph->CreateFromTemplate(template_, 0);
}

const ClassInfo* ShrinkTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* ShrinkTrack::ClipType() const { return &ShrinkClip::StaticClass(); }

Ref<Playable> ShrinkTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                       int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

TransformAnimationBehaviour::TransformSnapshot TransformAnimationBehaviour::TakeSnapshot(
    const Ref<Transform>& transform) {
  HOOK(TakeSnapshot, transform);
  return NodeMotionLogic::Snapshot<TransformAnimationBehaviour>(transform);
}

void TransformAnimationBehaviour::Restore(const Ref<Transform>& transform, TransformSnapshot& shot) {
  HOOK(Restore, transform, shot);
  NodeMotionLogic::Restore(transform, shot);
}

void TransformAnimationBehaviour::ApplyAnimation(const Ref<Transform>& transform, TransformSnapshot& shot,
                                                 const Ref<Transform>& animation) {
  HOOK(ApplyAnimation, transform, shot, animation);
  NodeMotionLogic::Compose(transform, shot, NodeMotionLogic::Offset(*this, animation), animation);
}

void TransformAnimationBehaviour::ApplyAnimationRevert(const Ref<Transform>& transform, TransformSnapshot& shot,
                                                       const Ref<Transform>& animation) {
  HOOK(ApplyAnimationRevert, transform, shot, animation);
  // This class has no facing switch, so the sampled offset is mirrored as it is: x = 2 always
  // becomes -2 for the mask.
  Vector3 offset = NodeMotionLogic::Offset(*this, animation);
  offset.x = -offset.x;
  NodeMotionLogic::Compose(transform, shot, offset, animation);
}

void TransformAnimationBehaviour::CleanUp() {
  HOOK(CleanUp);
  // Passes true, so outside play the dummy goes through the pool check before it is destroyed.
  NodeMotionLogic::CleanUp(*this, true);
}

void TransformAnimationBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  NodeMotionLogic::AnimationStart(*this);
}

void TransformAnimationBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  // Goes through the method and not straight to the shared logic, so CleanUp's own HOOK runs here
  // as it does from OnStop.
  if (ClipEnded(info)) CleanUp();
}

void TransformAnimationBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                          const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  NodeMotionLogic::AnimationFrame(*this, playable);
}

void TransformAnimationBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  CleanUp();
}

TransformAnimationClip::TransformAnimationClip() : template_(New<TransformAnimationBehaviour>()) {}

Ref<Playable> TransformAnimationClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* TransformAnimationTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* TransformAnimationTrack::ClipType() const { return &TransformAnimationClip::StaticClass(); }

Ref<Playable> TransformAnimationTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                                   int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &TransformAnimationClip::node);
}

}  // namespace Orrin::Hotfix
