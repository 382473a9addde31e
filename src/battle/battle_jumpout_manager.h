#pragma once
// BattleJumpoutManager: where the jump-out copies that skill timelines make of a card may move, and a cache of the
// anchors they hang from.

#include "battle/battle_component.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/rect.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class BattleActorNode;

class BattleJumpoutManager : public BattleComponent {
  ORRIN_CLASS(BattleJumpoutManager, BattleComponent);

 public:
  BattleJumpoutManager();
  ~BattleJumpoutManager() override;

  /// The areas of enemy-side and own-side copies, in the manager's space.
  Engine::Box upper;
  Engine::Box lower;
  /// Free anchors; the manager's children when it is created, then whatever is released.
  NOT_STORED List<Ref<Engine::SceneObject>> jumpoutNodeCache;

  void OnCreate() override;

  /// The area of `node`'s side in world space.
  Engine::Box GetJumpBounds(const Ref<BattleActorNode>& node);
  /// The last cached anchor, or a new "JumpNode" at the manager's origin.
  Ref<Engine::Transform> AllocJumpoutNode();
  /// Caches the anchor as it is: its place, parent and activity stay.
  void ReleaseJumpoutNode(const Ref<Engine::Transform>& jumpoutNode);
};

}  // namespace Orrin::Battle
