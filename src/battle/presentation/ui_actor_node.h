#pragma once
// UIActorNode: the actor slot of the screens outside battle that show a hero. The scripts drive it directly: it
// sways the hero gently, switches the slot between a framed and an unframed look, scales the mask, switches
// background variants and plays the hero's entrance.

#include <cstdint>
#include <numbers>

#include "battle/battle_actor_node.h"
#include "core/list.h"
#include "engine/scene/routine.h"

namespace Orrin::Battle {

class UIActorNode : public BattleActorNode {
  ORRIN_CLASS(UIActorNode, BattleActorNode);

 public:
  /// The animator trigger of a hero's entrance.
  static constexpr const char* kEntranceTrigger = "chuchang";

  UIActorNode() = default;

  /// Sway amplitudes about each axis, in degrees; all follow one sine.
  float maxAngleX = 2.0f;
  float maxAngleY = 5.0f;
  float maxAngleZ = 1.0f;
  /// Radians per second of the sway.
  float speed = std::numbers::pi_v<float> / 2.0f;
  bool allowRotate = true;
  /// The background variants of the view.
  List<Ref<Engine::SceneObject>> Backgrounds;

  void OnUpdate() override;
  /// The mask's local scale becomes (x, y, 1).
  void SetMaskScale(Engine::Vector2 scale);
  /// Framed (every layer shown and masked, swaying) or bare (model and effects only, unmasked, still and
  /// upright). Takes effect when the slot next applies its layers to a card.
  void SetBackgroudActive(bool enable);
  void SetMaskEnable(bool enable);
  void SetEffectEnable(bool enable);
  /// A frame later, the card's entrance trigger.
  void AttackTrigger(bool play);
  /// Below 0 hides every background; otherwise shows the one at `index` and leaves the others alone.
  void SetBackgroundActive(int32_t index);
  /// Nothing to release here.
  void RealesTexure();

 private:
  Engine::Routine PlayEntrance();
};

}  // namespace Orrin::Battle
