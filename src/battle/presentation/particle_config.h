#pragma once
// ParticleConfig: the rig of a skill's effect template. Its child effects stand at the caster, its row and area, at
// the target, its row and area, and at the battle centre (plain, and turned to face the target); the flying effect
// is turned, stretched and placed so that its authored start and end points land on the caster's cast point and the
// target's hit point. A skill with several targets spawns one rig per target; only the main one shows every effect.

#include <cstdint>
#include <string>

#include "core/map.h"
#include "core/reflect.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattleActorNode;

class ParticleConfig : public Engine::Component {
  ORRIN_CLASS(ParticleConfig, Component);

 public:
  /// One bit per child effect.
  enum class EffectTypeFlag : int32_t {
    Source = 1,
    SourceRow = 2,
    SourceArea = 4,
    Flying = 8,
    Dest = 16,
    DestRow = 32,
    DestArea = 64,
    Center = 128,
    CenterFliped = 256,
  };

  /// The axis along which the flying effect grows with the distance it spans.
  enum class StretchMode : int32_t {
    Stretch_Default = 0,
    Stretch_XYZ = 1,
    Stretch_X = 2,
    Stretch_Y = 3,
    Stretch_Z = 4,
  };

  struct TransformInfo {
    ORRIN_VALUE(TransformInfo);
    Engine::Vector3 localPosition;
    Engine::Quaternion localRotation;
    Engine::Vector3 localScale = Engine::Vector3::One();
  };

  /// The name under which the flipped centre effect's authored transform is kept.
  static constexpr const char* kCenterFlipedName = "centerFlipedEffect";
  /// The effects a non-main rig keeps by default: flying and target.
  static constexpr int32_t kDefaultCloneFlag = 24;

  ParticleConfig() = default;

  Ref<Engine::SceneObject> sourceEffect;
  Ref<Engine::SceneObject> sourceRowEffect;
  Ref<Engine::SceneObject> sourceAreaEffect;
  Ref<Engine::SceneObject> flyingEffect;
  Ref<Engine::SceneObject> destEffect;
  Ref<Engine::SceneObject> destRowEffect;
  Ref<Engine::SceneObject> destAreaEffect;
  Ref<Engine::SceneObject> centerEffect;
  Ref<Engine::SceneObject> centerFlipedEffect;
  /// Authored local transforms by effect name; only the flipped centre effect's is kept.
  Map<std::string, TransformInfo> effectTransformSet;
  /// `EffectTypeFlag` bits of the effects a non-main rig keeps.
  int32_t cloneFlag = kDefaultCloneFlag;
  /// `EffectTypeFlag` bits of the effects that are active as authored; gathered when the component is created.
  int32_t visibleFlag = 0;
  /// The flying effect's authored start point, in the world space the template instance has when created.
  Engine::Vector3 sourcePoint;
  /// Its authored end point, in the same space.
  Engine::Vector3 destPoint;
  StretchMode stretch = StretchMode::Stretch_Default;
  /// Start at the caster slot's position instead of the cast point.
  bool overrideSourcePoint = false;
  /// End at the target slot's position instead of the hit point.
  bool overrideDestPoint = false;
  /// The flying effect's authored local transform and world-to-local matrix, captured when created.
  NOT_STORED Engine::Vector3 oriPos;
  NOT_STORED Engine::Quaternion oriQuat;
  NOT_STORED Engine::Vector3 oriScale = Engine::Vector3::One();
  NOT_STORED Engine::Matrix4 oriworldInvMat;

  /// Back to the authored visibility and transforms.
  void Reset();
  /// A non-main rig hides every effect that `cloneFlag` does not keep.
  void Initialize(bool isMain);
  /// Places every effect for one caster and one target.
  void Tweak(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest);

  /// Counts the effect as authored-visible when it exists and is active itself.
  void CombineVisibleFlag(const Ref<Engine::SceneObject>& effect, EffectTypeFlag flag);
  /// Makes the effect active exactly when it is authored-visible.
  void ResetVisible(const Ref<Engine::SceneObject>& effect, EffectTypeFlag flag);
  /// An active effect goes back to its parent's origin.
  void ResetEffect(const Ref<Engine::SceneObject>& effect);
  /// Restores the transform stored under `effectName`, when there is one.
  void ResetTransform(const std::string& effectName, const Ref<Engine::SceneObject>& effect);
  /// An active flying effect gets its authored local transform back.
  void ResetFlyingEffect(const Ref<Engine::SceneObject>& effect);
  /// Hides the effect unless `cloneFlag` keeps it.
  void ActiveEffect(const Ref<Engine::SceneObject>& effect, EffectTypeFlag flag);
  /// Moves an active effect to a world position.
  void UpdateEffect(const Ref<Engine::SceneObject>& effect, Engine::Vector3 position);

  /// Where the flying effect starts: the caster's cast point when it lies in the slot's grid bounds, else the slot.
  Engine::Vector3 GetShifaPosClamped(const Ref<BattleActorNode>& node);
  /// Where it ends: the target's hit point when it lies in the slot's grid bounds, else the slot; the origin for a
  /// missing node or one without a card.
  Engine::Vector3 GetShoujiPosClamped(const Ref<BattleActorNode>& node);
  /// The node's row anchor, else the node.
  Engine::Vector3 GetRowPosClamped(const Ref<BattleActorNode>& node);
  /// The node's area anchor, else the node.
  Engine::Vector3 GetAreaPosClamped(const Ref<BattleActorNode>& node);
  /// The centre anchor of the node's actor manager, else the node.
  Engine::Vector3 GetCenterPosClamped(const Ref<BattleActorNode>& node);
  /// Stands the flipped centre effect at `center`, turned half round when the caster stands higher than the target.
  void FlipCenterEffect(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest, Engine::Vector3 center);
  /// Turns, scales and places the flying effect so that its authored start and end meet `start` and `end`.
  void StretchFlyingEffect(Engine::Vector3 start, Engine::Vector3 end);
  void StretchFlyingEffect(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest);

  void OnCreate() override;

 private:
  /// A left-over of authoring; does nothing.
  void DebugEffectPos(const std::string& tag, const Ref<Engine::SceneObject>& effect, const std::string& position);
};

}  // namespace Orrin::Battle
