/*
 * Places the child effects of a skill rig for one caster and one target, and brings them back to
 * their authored state for reuse. OnCreate records which effects are active and the transforms
 * needed later, so it must run before the other steps move or hide anything. Initialize then hides
 * what an extra rig does not keep, Tweak moves the effects that are still active, and Reset undoes
 * both. Tweak skips inactive effects, so one switched on afterwards stays where it was.
 */
#include "battle/presentation/particle_config.h"

#include <cmath>
#include <numbers>

#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/card.h"
#include "core/log.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

namespace {

using Flag = ParticleConfig::EffectTypeFlag;

constexpr float kHalfTurnDegrees = 180.0f;
constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;
/// Directions closer than this (as cosines) count as the same or the opposite.
constexpr float kParallel = 1e-6f;

bool ActiveSelf(const Ref<Engine::SceneObject>& effect) { return effect && effect->IsActiveSelf(); }

/// The rotation that turns the direction of `from` onto that of `to`: none for a zero vector, half a turn about z
/// for opposite directions.
Engine::Quaternion FromToRotation(Engine::Vector3 from, Engine::Vector3 to) {
  // A zero vector has no direction to normalize, so it is answered first.
  if (from.SqrMagnitude() == 0.0f || to.SqrMagnitude() == 0.0f) return Engine::Quaternion::Identity();
  Engine::Vector3 f = from.Normalized();
  Engine::Vector3 t = to.Normalized();
  float cosine = Engine::Dot(f, t);
  // Near 1 or -1 the cross product is almost zero and gives no usable axis, so both cases leave
  // early. This also keeps rounding from handing acos a value outside -1 to 1, which would yield
  // NaN.
  if (cosine >= 1.0f - kParallel) return Engine::Quaternion::Identity();
  if (cosine <= -1.0f + kParallel) return Engine::Quaternion::FromAxisAngle({0, 0, 1}, kHalfTurnDegrees);
  // For example, (0,1,0) to (1,0,0) has cosine 0 and cross product (0,0,-1), which makes 90
  // degrees about -z.
  return Engine::Quaternion::FromAxisAngle(Engine::Cross(f, t).Normalized(), std::acos(cosine) * kRadiansToDegrees);
}

Engine::Vector3 NodePosition(const Ref<BattleActorNode>& node) { return node->GetTransform()->Position(); }

}  // namespace

void ParticleConfig::OnCreate() {
  HOOK(OnCreate);
  // Captured before StretchFlyingEffect first moves the effect: the matrix must match the pose in
  // which sourcePoint was authored, and the local values are the base of every later stretch.
  if (flyingEffect) {
    Ref<Engine::Transform> flying = flyingEffect->GetTransform();
    oriPos = flying->LocalPosition();
    oriQuat = flying->LocalRotation();
    oriScale = flying->LocalScale();
    oriworldInvMat = flying->WorldToLocal();
  }
  CombineVisibleFlag(sourceEffect, Flag::Source);
  CombineVisibleFlag(sourceRowEffect, Flag::SourceRow);
  CombineVisibleFlag(sourceAreaEffect, Flag::SourceArea);
  CombineVisibleFlag(flyingEffect, Flag::Flying);
  CombineVisibleFlag(destEffect, Flag::Dest);
  CombineVisibleFlag(destRowEffect, Flag::DestRow);
  CombineVisibleFlag(destAreaEffect, Flag::DestArea);
  CombineVisibleFlag(centerEffect, Flag::Center);
  CombineVisibleFlag(centerFlipedEffect, Flag::CenterFliped);
  // FlipCenterEffect overwrites this effect's rotation as well as its position, so the whole local
  // transform is stored, not left to ResetEffect, which only zeroes the position.
  if (centerFlipedEffect) {
    Ref<Engine::Transform> flipped = centerFlipedEffect->GetTransform();
    if (effectTransformSet.IsNull()) effectTransformSet = Map<std::string, TransformInfo>();
    effectTransformSet.Set(kCenterFlipedName,
                           TransformInfo{flipped->LocalPosition(), flipped->LocalRotation(), flipped->LocalScale()});
  }
}

void ParticleConfig::Reset() {
  HOOK(Reset);
  // Visibility comes first because ResetEffect and ResetFlyingEffect skip inactive effects; one
  // hidden by Initialize would otherwise keep its last position.
  ResetVisible(sourceEffect, Flag::Source);
  ResetVisible(sourceRowEffect, Flag::SourceRow);
  ResetVisible(sourceAreaEffect, Flag::SourceArea);
  ResetVisible(flyingEffect, Flag::Flying);
  ResetVisible(destEffect, Flag::Dest);
  ResetVisible(destRowEffect, Flag::DestRow);
  ResetVisible(destAreaEffect, Flag::DestArea);
  ResetVisible(centerEffect, Flag::Center);
  ResetVisible(centerFlipedEffect, Flag::CenterFliped);
  ResetEffect(sourceEffect);
  ResetEffect(sourceRowEffect);
  ResetEffect(sourceAreaEffect);
  ResetEffect(destEffect);
  ResetEffect(destRowEffect);
  ResetEffect(destAreaEffect);
  ResetEffect(centerEffect);
  ResetEffect(centerFlipedEffect);
  // Must follow ResetEffect, which has just zeroed this effect's local position; the stored one
  // replaces it.
  ResetTransform(kCenterFlipedName, centerFlipedEffect);
  ResetFlyingEffect(flyingEffect);
}

void ParticleConfig::Initialize(bool isMain) {
  HOOK(Initialize, isMain);
  // The main rig keeps its current visibility. Effects hidden by an earlier use as an extra rig
  // come back through Reset, not here.
  if (isMain) return;
  ActiveEffect(sourceEffect, Flag::Source);
  ActiveEffect(sourceRowEffect, Flag::SourceRow);
  ActiveEffect(sourceAreaEffect, Flag::SourceArea);
  ActiveEffect(flyingEffect, Flag::Flying);
  ActiveEffect(destEffect, Flag::Dest);
  ActiveEffect(destRowEffect, Flag::DestRow);
  ActiveEffect(destAreaEffect, Flag::DestArea);
  ActiveEffect(centerEffect, Flag::Center);
  ActiveEffect(centerFlipedEffect, Flag::CenterFliped);
}

// Each position is worked out even if its effect is hidden. A null source or dest gives the origin
// for the positions taken from it.
void ParticleConfig::Tweak(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest) {
  HOOK(Tweak, source, dest);
  Engine::Vector3 start = GetShifaPosClamped(source);
  Engine::Vector3 end = GetShoujiPosClamped(dest);
  Engine::Vector3 center = GetCenterPosClamped(source);
  UpdateEffect(sourceEffect, start);
  UpdateEffect(sourceRowEffect, GetRowPosClamped(source));
  UpdateEffect(sourceAreaEffect, GetAreaPosClamped(source));
  UpdateEffect(destEffect, end);
  UpdateEffect(destRowEffect, GetRowPosClamped(dest));
  UpdateEffect(destAreaEffect, GetAreaPosClamped(dest));
  UpdateEffect(centerEffect, center);
  FlipCenterEffect(source, dest, center);
  StretchFlyingEffect(start, end);
}

void ParticleConfig::CombineVisibleFlag(const Ref<Engine::SceneObject>& effect, EffectTypeFlag flag) {
  HOOK(CombineVisibleFlag, effect, flag);
  if (ActiveSelf(effect)) visibleFlag |= static_cast<int32_t>(flag);
}

void ParticleConfig::ResetVisible(const Ref<Engine::SceneObject>& effect, EffectTypeFlag flag) {
  HOOK(ResetVisible, effect, flag);
  if (!effect) return;
  bool visible = (visibleFlag & static_cast<int32_t>(flag)) != 0;
  if (effect->IsActiveSelf() != visible) effect->SetActive(visible);
}

void ParticleConfig::ResetEffect(const Ref<Engine::SceneObject>& effect) {
  HOOK(ResetEffect, effect);
  if (ActiveSelf(effect)) effect->GetTransform()->SetLocalPosition(Engine::Vector3::Zero());
}

void ParticleConfig::ResetTransform(const std::string& effectName, const Ref<Engine::SceneObject>& effect) {
  HOOK(ResetTransform, effectName, effect);
  if (effectName.empty() || !effect || effectTransformSet.IsNull()) return;
  const TransformInfo* info = effectTransformSet.TryGet(effectName);
  if (!info) return;
  Ref<Engine::Transform> transform = effect->GetTransform();
  transform->SetLocalPosition(info->localPosition);
  transform->SetLocalRotation(info->localRotation);
  transform->SetLocalScale(info->localScale);
}

void ParticleConfig::ResetFlyingEffect(const Ref<Engine::SceneObject>& effect) {
  HOOK(ResetFlyingEffect, effect);
  if (!ActiveSelf(effect)) return;
  Ref<Engine::Transform> transform = effect->GetTransform();
  transform->SetLocalPosition(oriPos);
  transform->SetLocalRotation(oriQuat);
  transform->SetLocalScale(oriScale);
}

void ParticleConfig::ActiveEffect(const Ref<Engine::SceneObject>& effect, EffectTypeFlag flag) {
  HOOK(ActiveEffect, effect, flag);
  // Only ever hides. With the default cloneFlag 24 (8 + 16), DestRow (32) shares no bit and is
  // switched off, while Dest (16) is left as it is.
  if (effect && !(cloneFlag & static_cast<int32_t>(flag)) && effect->IsActiveSelf()) effect->SetActive(false);
}

void ParticleConfig::UpdateEffect(const Ref<Engine::SceneObject>& effect, Engine::Vector3 position) {
  HOOK(UpdateEffect, effect, position);
  if (ActiveSelf(effect)) effect->GetTransform()->SetPosition(position);
}

// Nothing is clamped to the edge of the bounds: a cast point just outside the grid is dropped
// altogether for the slot's position. A slot without a card also gives its own position.
Engine::Vector3 ParticleConfig::GetShifaPosClamped(const Ref<BattleActorNode>& node) {
  HOOK(GetShifaPosClamped, node);
  if (!node) return Engine::Vector3::Zero();
  if (node->card) {
    Engine::Vector3 point = node->card->GetAvatarCard()->GetShifaPoint(nullptr);
    if (!overrideSourcePoint && node->GetgridBounds().Contains(point)) return point;
  }
  return NodePosition(node);
}

Engine::Vector3 ParticleConfig::GetShoujiPosClamped(const Ref<BattleActorNode>& node) {
  HOOK(GetShoujiPosClamped, node);
  if (!node || !node->card) return Engine::Vector3::Zero();
  Engine::Vector3 point = node->card->GetAvatarCard()->GetShoujiPoint(nullptr);
  if (!overrideDestPoint && node->GetgridBounds().Contains(point)) return point;
  return NodePosition(node);
}

Engine::Vector3 ParticleConfig::GetRowPosClamped(const Ref<BattleActorNode>& node) {
  HOOK(GetRowPosClamped, node);
  if (!node) return Engine::Vector3::Zero();
  return node->row ? node->row->Position() : NodePosition(node);
}

Engine::Vector3 ParticleConfig::GetAreaPosClamped(const Ref<BattleActorNode>& node) {
  HOOK(GetAreaPosClamped, node);
  if (!node) return Engine::Vector3::Zero();
  return node->area ? node->area->Position() : NodePosition(node);
}

Engine::Vector3 ParticleConfig::GetCenterPosClamped(const Ref<BattleActorNode>& node) {
  HOOK(GetCenterPosClamped, node);
  if (!node) return Engine::Vector3::Zero();
  if (node->manager && node->manager->center) return node->manager->center->Position();
  return NodePosition(node);
}

void ParticleConfig::FlipCenterEffect(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest,
                                      Engine::Vector3 center) {
  HOOK(FlipCenterEffect, source, dest, center);
  if (!ActiveSelf(centerFlipedEffect)) return;
  Ref<Engine::Transform> transform = centerFlipedEffect->GetTransform();
  transform->SetPosition(center);
  // Strictly higher, so equal heights or a missing node leave the effect unturned.
  bool casterHigher = source && dest && NodePosition(source).y > NodePosition(dest).y;
  transform->SetLocalEulerAngles({0.0f, 0.0f, casterHigher ? kHalfTurnDegrees : 0.0f});
}

// Works from the authored pose, not the current one, so repeated calls do not add up. Example with
// the effect at the origin, unrotated, at scale 1: authored points (0,-1,0) and (0,3,0), start
// (2,0,0), end (8,0,0). The lengths 6 and 4 give ratio 1.5 on y, and the turn is 90 degrees about
// -z. The start point becomes offset (-1.5,0,0), so the effect stands at (3.5,0,0) and its end
// point lands on (8,0,0).
void ParticleConfig::StretchFlyingEffect(Engine::Vector3 start, Engine::Vector3 end) {
  HOOK(StretchFlyingEffect, start, end);
  if (!ActiveSelf(flyingEffect)) return;
  Engine::Vector3 span = end - start;
  Engine::Vector3 authored = destPoint - sourcePoint;
  // The authored start in the effect's own space, where it no longer depends on where the effect
  // stands now.
  Engine::Vector3 authoredStart = oriworldInvMat.MultiplyPoint3x4(sourcePoint);
  float ratio = 1.0f;
  // Equal authored points would divide by zero; the ratio then stays 1 and the effect is still
  // placed at the start. Equal start and end give ratio 0, which flattens the stretched axis.
  if (authored.Magnitude() > 0.0f) {
    ratio = span.Magnitude() / authored.Magnitude();
  } else {
    LogError("StretchFlyingEffect:" + Owner()->Name() + ",请检查 sourcePoint, destPoint. 未正确初始化");
  }
  Engine::Vector3 scale = oriScale;
  switch (stretch) {
    case StretchMode::Stretch_Z: scale.z *= ratio; break;
    case StretchMode::Stretch_X: scale.x *= ratio; break;
    case StretchMode::Stretch_XYZ: scale = scale * ratio; break;
    // Stretch_Default and Stretch_Y both end here.
    default: scale.y *= ratio; break;
  }
  // The right-hand factor applies first: the authored rotation, then the turn from the authored
  // direction to the wanted one.
  Engine::Quaternion rotation = FromToRotation(authored, span) * oriQuat;
  // How far the start point lies from the effect's origin once scaled and turned. Subtracting it
  // from start below puts that point, not the origin, on start, so it needs the final rotation and
  // scale.
  Engine::Vector3 offset =
      Engine::Matrix4::FromTrs(Engine::Vector3::Zero(), rotation, scale).MultiplyPoint3x4(authoredStart);
  Ref<Engine::Transform> transform = flyingEffect->GetTransform();
  transform->SetPosition(start - offset);
  transform->SetRotation(rotation);
  transform->SetLocalScale(scale);
}

// Re-aims the flying effect alone, with the same two points that Tweak uses, and leaves the other
// effects where they are.
void ParticleConfig::StretchFlyingEffect(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest) {
  HOOK(StretchFlyingEffect, source, dest);
  StretchFlyingEffect(GetShifaPosClamped(source), GetShoujiPosClamped(dest));
}

void ParticleConfig::DebugEffectPos(const std::string& tag, const Ref<Engine::SceneObject>& effect,
                                    const std::string& position) {
  HOOK(DebugEffectPos, tag, effect, position);
}

}  // namespace Orrin::Battle
