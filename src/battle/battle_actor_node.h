#pragma once
// BattleActorNode: one place of the battle scene where a participant stands, an actor slot or a weapon node. It
// holds the actor's card, the mask mesh that clips the card and is its tap area, the HUD bar, an optional
// background card, a band of sorting orders and how much of a requested scale change it follows.

#include <cstdint>

#include "battle/presentation/bubble_style.h"
#include "battle/presentation/move_attack_config.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class BattleActorManager;
class BattleHud;
class NodeSnapshotManager;
class Card;
class Role;

/// Marks of changes a node must undo when it is reset.
enum class ActorNodeResetting : int32_t {
  HideBg = 1,
};

/// How a move-attack from a node plays against one target slot.
class BattleActorMoveAttackCfg : public Object {
  ORRIN_CLASS(BattleActorMoveAttackCfg, Object);

 public:
  BattleActorMoveAttackCfg() = default;

  int32_t targetLayoutPos = 0;
  Ref<MoveAttackConfig> moveAttackConfig;
};

class BattleActorNode : public Engine::Component {
  ORRIN_CLASS(BattleActorNode, Component);

 public:
  enum class Flag : int32_t {
    /// Read by scripts and content only.
    UseRayBackground = 1,
    /// The card is fitted into `bounds` instead of the mask's bounds.
    ManualBound = 2,
  };

  /// A node's band of sorting orders is this wide.
  static constexpr int32_t kRenderOrderBand = 1000;
  /// Stencil bits available to slot masks.
  static constexpr int32_t kStencilBits = 32;

  BattleActorNode();
  ~BattleActorNode() override;

  Flag flags{};
  /// Pending `ActorNodeResetting` marks.
  int32_t resetFlag = 0;
  Ref<BattleActorManager> manager;
  /// The stencil reference of this slot is 1 shifted left by (MaskID mod 32).
  int32_t MaskID = 0;
  /// A mesh that clips the card and is the tap area; its first child carries the mask's visible renderer.
  Ref<Engine::SceneObject> Mask;
  Ref<BattleHud> Hud;
  /// Read by the node snapshots.
  Ref<Engine::SceneObject> Frame;
  /// The entry of `actorMoveAttackCfg` used when none names the target slot.
  int32_t defaultActorMoveAttackId = 0;
  List<Ref<BattleActorMoveAttackCfg>> actorMoveAttackCfg;
  /// The direction the node faces.
  Engine::Vector3 torward;
  Ref<NodeSnapshotManager> snapshotManager;
  /// Layers the card shows on.
  int32_t showLayer = -1;
  /// Layers of the card that the mask clips.
  int32_t maskedLayer = -1;
  /// The alignment box in node space, used with `ManualBound`.
  Engine::Box bounds;
  /// Anchors of the particle placement.
  Ref<Engine::Transform> row;
  Ref<Engine::Transform> area;
  /// Meshes that buff effects put in place of a slot's own.
  Ref<Engine::Mesh> gridMesh;
  Ref<Engine::Mesh> edgeMesh;
  /// The bubble styles that fit this slot.
  BubbleStyle bubbleStyle{};
  /// The node's band of sorting orders.
  int32_t order = 0;
  /// The share of a requested scale change that is applied.
  float scaleAttenuation = 1.0f;
  /// The slot served, or -1; set by the manager.
  NOT_STORED int32_t Position = -1;
  NOT_STORED Ref<Card> card;
  NOT_STORED Ref<Card> backgroundCard;
  /// The participant standing here; set and cleared by the participant.
  NOT_STORED Ref<Role> role;
  /// The mask's vertices in world space, as they were when the node started.
  NOT_STORED List<Engine::Vector2> vb;
  /// Three indices into `vb` per triangle.
  NOT_STORED List<int32_t> ib;

  /// Captures the tap area and makes the mask's material a transparent one. The material is shared, so every user
  /// of it sees the change.
  void OnStart() override;

  /// Takes the actor's card (added when missing), fits it into the alignment box and masks it with this slot.
  void AttachActor(const Ref<Engine::SceneObject>& actor);
  /// Moves the card into this node's band, and the mask's visible renderer just above the card.
  void AutoAssignRenderOrder();
  void ResetRenderOrder();
  /// Lets the card go, shown again at the node's origin and unit scale; the object stays where it is in the tree.
  void DettachActor();
  /// Follows `scaleAttenuation` of the change from 1, on the node, its mask and its HUD.
  void SetScale(float scale);
  /// Puts a background object under the node, masked by this slot on every layer.
  void SetBackground(const Ref<Engine::SceneObject>& bg);
  void ClearBackground();
  /// Hides the card and marks the background for resetting.
  void NotifyDead();
  void MarkResetting(ActorNodeResetting resetting);
  /// Undoes what the battle changed on the card, shows a card that a death hid, and clears the marks.
  void Reset();
  void Clear();
  /// True when `pos` (world x and y) lies in the tap area.
  bool Intersect(Engine::Vector2 pos);
  /// Points on an edge count as inside, as does any point on a degenerate triangle's line.
  bool PointInTriangle(Engine::Vector2 pt, Engine::Vector2 v1, Engine::Vector2 v2, Engine::Vector2 v3);
  /// Which side of the line through p2 and p3 p1 lies on, scaled.
  float sign(Engine::Vector2 p1, Engine::Vector2 p2, Engine::Vector2 p3);

  PROPERTY bool GetmanualBound();
  /// The world bounds of the mask's mesh renderer.
  PROPERTY Engine::Box GetgridBounds();
  /// The box the card is fitted into: `bounds` in world space with `ManualBound`, else the grid bounds.
  PROPERTY Engine::Box GetaligmentBounds();

 private:
  HOST_ONLY void CaptureTapArea();
  HOST_ONLY void MakeMaskTransparent();
  HOST_ONLY int32_t StencilReference() const;
};

}  // namespace Orrin::Battle
