/*
 * Carries one rush of a node's snapshot plane from the track down to the finished frame. Creating
 * the track's mixer hands the attacker, targets and slots to the clips, and a clip's playable then
 * gets its own behaviour with the first target. The behaviour forwards its callbacks to
 * MoveAttackLogic, which holds no data itself and works on the behaviour's private fields. Start
 * must come first: it fixes both end positions, the curve set and the snapshot, and Frame does
 * nothing without them. Restore puts plane and mesh back from the values kept in the snapshot.
 */
#include "timeline/move_attack_track.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/switches.h"
#include "battle/presentation/card.h"
#include "engine/math/quaternion.h"

namespace Orrin::Timeline {

using Battle::BattleActorNode;
using Battle::MoveAttackConfig;
using Engine::Quaternion;
using Engine::Renderer;
using Engine::Transform;
using Engine::Vector2;
using Engine::Vector3;

namespace {

constexpr const char* kJumpoutSortingLayer = "Jumpout";
constexpr const char* kLightIntensity = "_LightIntensity";
constexpr const char* kBlurFactor = "_BlurFactor";
/// Directions closer than this (as the dot of unit vectors) count as the same or as opposite.
constexpr float kParallel = 0.999999f;
constexpr float kDegreesPerRadian = 57.29577951308232f;

// Read afresh on each call and not latched at the start, so a change during playback acts on the
// very next Frame or Restore.
bool Enabled() { return Base::Config::EnableMoveAttackBehaviour; }

/// The shortest rotation that takes direction `from` to direction `to`; identity when either is zero. Opposite
/// directions turn half round an axis across `from`.
Quaternion FromTo(Vector3 from, Vector3 to) {
  Vector3 a = from.Normalized(), b = to.Normalized();
  if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Quaternion::Identity();
  // Rounding can push the dot of two unit vectors slightly past 1, where acos would give NaN.
  float cosine = std::clamp(Engine::Dot(a, b), -1.0f, 1.0f);
  if (cosine >= kParallel) return Quaternion::Identity();
  Vector3 axis = Engine::Cross(a, b);
  if (cosine <= -kParallel) {
    // Opposite directions have a cross product of nearly zero, which gives no usable axis.
    // Crossing with the X axis gives one, unless `a` itself lies along X; for a = (1, 0, 0) the Y
    // axis steps in and the half turn goes round Z.
    axis = Engine::Cross(a, Vector3::Right());
    if (axis.SqrMagnitude() < 1e-6f) axis = Engine::Cross(a, Vector3::Up());
  }
  // For example, from (0, 1, 0) to (1, 0, 0) the cosine is 0 and the cross product (0, 0, -1), so
  // the result is 90 degrees about -Z.
  return Quaternion::FromAxisAngle(axis.Normalized(), std::acos(cosine) * kDegreesPerRadian);
}

// `t` is not clamped, so a curve may overshoot: from 2 to 10 at 1.25 gives 12.
Vector3 Along(Vector3 from, Vector3 to, float t) { return from + (to - from) * t; }

}  // namespace

/// The move-attack logic.
struct MoveAttackLogic {
  using Behaviour = ::MoveAttackBehaviour;

  /// The attacker's entry for the target's slot, else its default entry, else the clip's own set.
  static Ref<MoveAttackConfig> ChooseCurves(const Behaviour& self) {
    const List<Ref<Battle::BattleActorMoveAttackCfg>>& table = self.source->actorMoveAttackCfg;
    // Reads `source` unchecked one line earlier, so the caller must have tested it; Start does.
    if (!self.dest || !table || table.Count() == 0) return self.moveAttackConfig;
    // The first entry for the slot wins, even if its own config is null; Frame then finds no
    // curves and returns early.
    for (const Ref<Battle::BattleActorMoveAttackCfg>& entry : table)
      if (entry && entry->targetLayoutPos == self.destPosition) return entry->moveAttackConfig;
    // The default is an index into the table, not a slot. A negative or too large index, or an
    // empty entry there, falls through to the clip's own set.
    int32_t fallback = self.source->defaultActorMoveAttackId;
    if (fallback >= 0 && fallback < table.Count() && table[fallback]) return table[fallback]->moveAttackConfig;
    return self.moveAttackConfig;
  }

  static void Start(Behaviour& self) {
    self.realMoveAtkCfg = self.moveAttackConfig;
    if (!self.source) {
      self.orgPos = Vector3::Zero();
      return;
    }
    // Both ends are read once here, so the path stays a straight line between fixed points even if
    // the nodes move during the clip.
    self.orgPos = self.source->GetTransform()->Position();
    self.targetPos = self.dest ? self.dest->GetTransform()->Position() : Vector3::Zero();
    if (self.source && self.dest) self.realMoveAtkCfg = ChooseCurves(self);
    if (self.snapshotMatProp) {
      self.snapshotMatProp->Clear();
    } else {
      self.snapshotMatProp = New<Engine::PropertyBlock>();
    }
    // Leaving here keeps the positions and curves but takes no snapshot. A behaviour that has none
    // yet then skips all its frames, and the card is not faded either.
    if (!self.source->snapshotManager || !Enabled()) return;
    self.snapshotInfo = self.source->snapshotManager->Snapshot(self.source, true);
    if (!self.snapshotInfo || !self.snapshotInfo->displaySceneObject) return;
    Ref<Engine::SceneObject> display = self.snapshotInfo->displaySceneObject;
    display->SetActive(true);
    self.rendererSet = display->FindComponents<Renderer>(Engine::ComponentSearch::SelfAndDescendants, false);
    for (const Ref<Renderer>& renderer : self.rendererSet) renderer->SetSortingLayerName(kJumpoutSortingLayer);
  }

  static void Frame(Behaviour& self, const Ref<Engine::Playable>& playable) {
    if (!self.source || !self.dest || !self.snapshotInfo || !Enabled() || !self.realMoveAtkCfg) return;
    Ref<Engine::SceneObject> display = self.snapshotInfo->displaySceneObject;
    if (!display) return;
    const MoveAttackConfig& curves = *self.realMoveAtkCfg;
    const Battle::NodeSnapshotManager::SnapshotInfo& shot = *self.snapshotInfo;
    Ref<Transform> plane = display->GetTransform();
    // The elapsed fraction of the clip, from 0 at its start to 1 at its end; every curve below is
    // evaluated at it.
    float t = static_cast<float>(playable->LocalTime()) / static_cast<float>(playable->Duration());

    plane->SetPosition(Along(self.orgPos, self.targetPos, curves.moveCurve.Evaluate(t)));
    // The last frame left its scale curve on the plane. Reshape must measure the corners at the
    // snapshot's own scale, since a curve value of 0 would have collapsed them all into one point.
    plane->SetLocalScale(shot.localScale);
    if (self.rendererSet) {
      float light = curves.lightFrameIntensityCurve.Evaluate(t);
      float blur = curves.blurCurve.Evaluate(t);
      for (const Ref<Renderer>& renderer : self.rendererSet) {
        if (!renderer) continue;
        // Through each renderer's own block, which it holds by reference, so that the shared materials stay
        // untouched; the behaviour's block serves a renderer that has none yet.
        if (!renderer->PropertyBlockRef()) renderer->SetPropertyBlock(self.snapshotMatProp);
        // Fetched only after the check above, because a renderer that had no block a moment ago
        // has just been given one.
        const Ref<Engine::PropertyBlock>& block = renderer->PropertyBlockRef();
        block->SetFloat(kLightIntensity, light);
        block->SetFloat(kBlurFactor, blur);
      }
    }
    Vector3 facing = self.source->torward;
    Vector3 toTarget = (self.targetPos - self.orgPos).Normalized();  // zero for a move on oneself
    // Clamped, unlike the move curve, so the plane cannot turn past the target.
    float turn = std::clamp(curves.rotateTargetCurve.Evaluate(t), 0.0f, 1.0f);
    // The facing vector is blended linearly and then turned into a rotation, so the angle does not
    // grow evenly. With perpendicular unit directions, a turn of 0.25 gives (0.75, 0.25), about 18
    // degrees and not 22.5. A turn of 0 leaves the snapshot's rotation, and so does a zero
    // `toTarget`, because FromTo answers identity for equal or zero directions.
    plane->SetRotation(FromTo(facing, Along(facing, toTarget, turn)) * shot.rotation);
    if (self.source->card) self.source->card->SetSpriteAlpha(curves.innerAlphaCurve.Evaluate(t), curves.cardAlphaLayer);
    Reshape(self, *plane, curves, t);
    // Comes after Reshape, so that the new local vertices are scaled as a whole by the transform.
    plane->SetLocalScale(shot.localScale * curves.scaleCurve.Evaluate(t));
  }

  /// The plane's corners sorted by screen side, its edges narrowed or widened about their midpoints and moved
  /// toward or away from its centre, and every vertex placed by its position within the plane.
  static void Reshape(Behaviour& self, Transform& plane, const MoveAttackConfig& curves, float t) {
    const Battle::NodeSnapshotManager::SnapshotInfo& shot = *self.snapshotInfo;
    float widthTop = curves.topWidthCurve.Evaluate(t);
    float widthBottom = curves.bottomWidthCurve.Evaluate(t);
    float height = curves.heightCurve.Evaluate(t);
    Vector3 tl = plane.TransformPoint(shot.tlPos), tr = plane.TransformPoint(shot.trPos);
    Vector3 bl = plane.TransformPoint(shot.blPos), br = plane.TransformPoint(shot.brPos);
    // The corner names belong to the unturned plane, and after the rotation `tl` may be anywhere
    // on screen. This step settles left and right, the next one up and down. Turned by 180
    // degrees, tl is at (1, -1), tr at (-1, -1), bl at (1, 1) and br at (-1, 1): first a = tl and
    // b = tr, then, as b lies below bBelow, ur = bl, ul = br, lr = tl and ll = tr.
    bool rightIsTr = tl.x <= tr.x;
    Vector3 a = rightIsTr ? tr : tl, b = rightIsTr ? tl : tr;
    Vector3 aBelow = rightIsTr ? br : bl, bBelow = rightIsTr ? bl : br;
    Vector3 ur = a, ul = b, lr = aBelow, ll = bBelow;
    if (b.y < bBelow.y) {
      ur = aBelow;
      ul = bBelow;
      lr = a;
      ll = b;
    }
    Vector3 topMid = (ul + ur) * 0.5f, bottomMid = (ll + lr) * 0.5f;
    Vector3 centre = (topMid + bottomMid) * 0.5f;
    Vector3 top = centre + (topMid - centre) * height, bottom = centre + (bottomMid - centre) * height;
    float upper = widthTop, lower = widthBottom;
    // The top width curve belongs to the side the attacker faces: the upper screen edge normally,
    // the lower one when it faces down.
    if (self.source->torward.y < 0.0f) MoveAttackBehaviour::SwapValue(upper, lower);
    Vector3 ulAt = top + (ul - top) * upper, urAt = top + (ur - top) * upper;
    Vector3 llAt = bottom + (ll - bottom) * lower, lrAt = bottom + (lr - bottom) * lower;

    int32_t count = shot.vertices ? shot.vertices.Count() : 0;
    // Rebuilt only when the vertex count changes, otherwise reused from frame to frame. It is kept
    // apart from `shot.vertices`, which Restore needs unaltered.
    if (!self.cachedDisplayPlaneVertices || self.cachedDisplayPlaneVertices.Count() != count) {
      self.cachedDisplayPlaneVertices = List<Vector3>();
      for (int32_t i = 0; i < count; ++i) self.cachedDisplayPlaneVertices.Add(Vector3::Zero());
    }
    // The corners were worked out in world space, but the mesh takes local points. The matrix has
    // to be read under the same position, rotation and scale that TransformPoint used above.
    Engine::Matrix4 toLocal = plane.WorldToLocal();
    int32_t known = shot.normalizedPos ? shot.normalizedPos.Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
      Vector2 uv = i < known ? shot.normalizedPos[i] : Vector2::Zero();
      // The second coordinate counts upward from the lower edge, hence the 1 - y. For (0.25, 0.75)
      // the point lies a quarter of the way from left to right and a quarter of the way down. A
      // vertex without a coordinate gets (0, 0) and lands on the lower left corner.
      float u = std::clamp(uv.x, 0.0f, 1.0f), down = std::clamp(1.0f - uv.y, 0.0f, 1.0f);
      Vector3 upperPoint = ulAt + (urAt - ulAt) * u, lowerPoint = llAt + (lrAt - llAt) * u;
      self.cachedDisplayPlaneVertices[i] = toLocal.MultiplyPoint3x4(upperPoint + (lowerPoint - upperPoint) * down);
    }
    if (shot.mesh) {
      shot.mesh->vertices = self.cachedDisplayPlaneVertices;
      shot.mesh->MarkChanged();
    }
  }

  static void Restore(Behaviour& self) {
    if (!Enabled()) return;
    if (self.snapshotInfo && self.snapshotInfo->displaySceneObject) {
      const Battle::NodeSnapshotManager::SnapshotInfo& shot = *self.snapshotInfo;
      Ref<Engine::SceneObject> display = shot.displaySceneObject;
      display->SetActive(false);
      Ref<Transform> plane = display->GetTransform();
      plane->SetLocalScale(shot.localScale);
      plane->SetRotation(shot.rotation);
      plane->SetPosition(shot.position);
      if (shot.mesh) {
        shot.mesh->vertices = shot.vertices;
        shot.mesh->MarkChanged();
      }
    }
    // Stands outside the snapshot test, so the card is made opaque even when there was no plane to
    // put back.
    if (self.source && self.realMoveAtkCfg && self.source->card)
      self.source->card->SetSpriteAlpha(1.0f, self.realMoveAtkCfg->cardAlphaLayer);
    // The next Start makes a new block, and a Frame that comes before it skips the renderers.
    self.snapshotMatProp = nullptr;
    self.rendererSet = nullptr;
  }
};

}  // namespace Orrin::Timeline

using Engine::EngineObject;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::Timeline::MoveAttackLogic;

void MoveAttackBehaviour::Stop() { MoveAttackLogic::Restore(*this); }

void MoveAttackBehaviour::SwapValue(float& a, float& b) { std::swap(a, b); }

void MoveAttackBehaviour::SwapValue(Engine::Vector3& a, Engine::Vector3& b) { std::swap(a, b); }

void MoveAttackBehaviour::OnStart(const Ref<Playable>& playable) { MoveAttackLogic::Start(*this); }

void MoveAttackBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                  const Ref<EngineObject>& playerData) {
  MoveAttackLogic::Frame(*this, playable);
}

// The class has no pause handler of its own, so the plane that Start showed stays up until this
// call.
void MoveAttackBehaviour::OnStop(const Ref<Playable>& playable) { Stop(); }

MoveAttackClip::MoveAttackClip() : template_(New<MoveAttackBehaviour>()) { template_->destPosition = -1; }

// The scene references are not stored in the template, so they are set on the new behaviour here.
// Targets {A, B} with slots {4, 2} give A and 4; without targets, or with an empty slot list, the
// slot is -1.
Ref<Playable> MoveAttackClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  Ref<MoveAttackBehaviour> made;
  Ref<Playable> playable = Orrin::Timeline::MakePlayable(graph, template_, made);
  made->parent = parent;
  made->source = source;
  bool targeted = dest && dest.Count() > 0;
  made->dest = targeted ? dest[0] : nullptr;
  made->destPosition = targeted && targetPosSet && targetPosSet.Count() > 0 ? targetPosSet[0] : -1;
  return playable;
}

const Orrin::ClassInfo* MoveAttackTrack::BindingType() const { return &Engine::Transform::StaticClass(); }

const Orrin::ClassInfo* MoveAttackTrack::ClipType() const { return &MoveAttackClip::StaticClass(); }

// Has to run before the clips' CreatePlayable, which reads the fields filled here. Without a bound
// transform the clips keep what they had, and the mixer is still made.
Ref<Playable> MoveAttackTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                           int32_t inputCount) {
  if (Ref<Engine::Transform> bound = Orrin::Timeline::BindingOf<Engine::Transform>(owner, *this))
    Orrin::Timeline::ForEachClip<MoveAttackClip>(*this, [&](const Ref<MoveAttackClip>& clip) {
      clip->parent = bound;
      clip->source = source;
      clip->dest = dest;
      clip->targetPosSet = targetPosSet;
    });
  return Orrin::Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}
