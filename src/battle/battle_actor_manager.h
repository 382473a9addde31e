#pragma once
// BattleActorManager: the twelve actor slots of a battle layout. Slots 0 to 2 are the own front row, 3 to 5 the
// own back row, 6 to 8 the enemy front row and 9 to 11 the enemy back row. The manager maps slots to nodes, tells
// the sides apart, hands out sorting-order bands, hit-tests taps and measures the scene.

#include <cstdint>

#include "battle/battle_component.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {
class TemplateAssets;
}

namespace Orrin::Battle {

class BattleActorNode;
class BattleLayoutDescriptor;
class Role;

class BattleActorManager : public BattleComponent {
  ORRIN_CLASS(BattleActorManager, BattleComponent);

 public:
  /// Slots per side; the enemy side's slots follow the own side's.
  static constexpr int32_t kSideSlots = 6;
  static constexpr int32_t kSlotCount = 12;
  static constexpr int32_t kRowSlots = 3;

  BattleActorManager();
  ~BattleActorManager() override;

  /// Slot to the node serving it.
  NOT_STORED Map<int32_t, Ref<BattleActorNode>> nodes;
  /// The last band handed out by `AssignRenderOrder`.
  NOT_STORED int32_t renderOrderBase = 0;
  /// The template's slot nodes in template order; entries may be empty.
  List<Ref<BattleActorNode>> nodeList;
  /// Background templates offered to scripts.
  Ref<UI::TemplateAssets> backgrounds;
  /// The scene's centre, for particle placement.
  Ref<Engine::Transform> center;
  /// The box around every slot's mask, from the manager's position; measured once the battle has loaded.
  NOT_STORED Engine::Box sceneBounds;
  /// The enemy side's nodes (list entries 6 and up) and the own side's (entries 0 to 5).
  NOT_STORED List<Ref<BattleActorNode>> upNodes;
  NOT_STORED List<Ref<BattleActorNode>> downNodes;
  /// The layout's descriptor on this object, when it has one.
  NOT_STORED Ref<BattleLayoutDescriptor> descriptor;

  /// Joins the hub, then serves each slot by the node at its index in `nodeList`.
  void OnCreate() override;
  void OnStart() override;
  /// Measures `sceneBounds` (the nodes' masks, or the authored bounds of a node without one) and routes the
  /// nodes' sound into the battle group.
  void InitializeAfterLoad() override;
  void Clear() override;
  void NotifyDead(const Ref<Role>& role) override;

  /// The node serving slot `pos`, or null.
  Ref<BattleActorNode> GetBattleActionNode(int32_t pos);
  /// Serves the occupied slots of `layout` (twelve flags) by the template's nodes as far as it can: the nodes named
  /// by the layout's descriptor, with one swap per row from a free node to an occupied slot without one.
  void RemapNodePosition(List<bool> layout);
  /// The nodes of `node`'s own side, or null for a node that serves no slot.
  List<Ref<BattleActorNode>> GetFriendNodes(const Ref<BattleActorNode>& node);
  List<Ref<BattleActorNode>> GetEnemyNodes(const Ref<BattleActorNode>& node);
  /// Moves the base on by `window` and returns it.
  int32_t AssignRenderOrder(int32_t window);
  /// Gives every present node its band, in ascending `order`.
  void ResolveCardSortingOrder();
  /// The first node in list order whose tap area holds the world point `pos`, or null.
  Ref<BattleActorNode> GetNodeAtPosition(Engine::Vector2 pos);
  /// The background template of that name; the first one for an empty name; null without `backgrounds`.
  Ref<Engine::SceneObject> GetBackground(const std::string& name);
};

}  // namespace Orrin::Battle
