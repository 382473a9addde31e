#pragma once

#include <cstdint>
#include <string>

#include "battle/battle_actor_node.h"
#include "battle/battle_component.h"
#include "battle/presentation/battle_bubble_data.h"
#include "battle/presentation/battle_introduction_bubble.h"
#include "battle/presentation/battle_talking_bubble.h"
#include "battle/role.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

/// The bubble canvas's manager: speech bubbles over actors, with templates chosen by the slot's bubble styles from
/// the battle's seeded source; static bubbles per slot; and the introduction bubble that taps on actors open.
class BattleTalkingBubbleManager : public BattleComponent {
  ORRIN_CLASS(BattleTalkingBubbleManager, BattleComponent);

 public:
  BattleTalkingBubbleManager() = default;

  Ref<BattleTalkingBubbleStyle> style;
  Ref<BattleTalkingBubbleCollection> collection;
  /// Authored; each one's object is named after its actor node's index, as in "Bubble_4".
  List<Ref<BattleStaticBubble>> staticBubbles;
  NOT_STORED List<Ref<BattleTalkingBubble>> dynamicBubbles;
  /// The static bubbles of each actor node.
  NOT_STORED Map<Ref<BattleActorNode>, List<Ref<BattleStaticBubble>>> staticBubbleIndex = nullptr;
  /// The live introduction bubble, or null.
  NOT_STORED Ref<Engine::SceneObject> introductionBubble;
  /// The node whose introduction bubble is open, or null.
  NOT_STORED Ref<BattleActorNode> actorNode;
  /// Taps are left to other handlers from the battle's end to the next battle's begin.
  NOT_STORED bool ignoreClick = false;

  /// A speech bubble from a template at a world position; nothing for an empty text.
  void Show(const Ref<Engine::SceneObject>& bubble, const std::string& text, Engine::Vector3 position);
  /// A speech bubble over an actor's card, of a template that fits its slot.
  void Show(const Ref<BattleActorNode>& node, const std::string& text);
  /// The introduction bubble from a template at a world position, in face `state`; one at a time.
  void Show(const Ref<Engine::SceneObject>& bubble, const Ref<BattleBubbleData>& data, Engine::Vector3 position,
            int32_t state, const std::string& tip);
  /// The introduction bubble of an actor in face `state`; for the actor whose bubble is open, its next face. A dead
  /// actor's closes it.
  void Show(const Ref<BattleActorNode>& node, int32_t state, const std::string& tip);
  void ShowInLocalization(const Ref<BattleActorNode>& node, int32_t state, const std::string& tip);
  /// Closes the introduction bubble and gives it back to its pool.
  void DestroyBattleIntroductionBubble();

  void SetStaticBubbleActive(const Ref<BattleActorNode>& node, bool active);
  /// The tap handler: a tap on an actor opens or advances its introduction and is consumed; one elsewhere closes it.
  bool OnClick(Engine::Vector2 pos);

  /// Hides the static bubbles of empty slots.
  void InitializeAfterLoad() override;
  /// Gives the static bubbles their texts from the scripts; without a text handler they all hide.
  void LayoutLoaded() override;
  /// Ends every speech bubble and closes the introduction bubble.
  void Clear() override;
  /// Shows every static bubble again.
  void Reset() override;
  void NotifyBattleBegin() override;
  void NotifyBattleEnd() override;
  /// Hides the dead actor's static bubbles.
  void NotifyDead(const Ref<Role>& role) override;

  /// Joins the hub, hands it the canvas scaler and indexes the static bubbles by the node their names end with.
  void OnCreate() override;
  /// Takes taps from the scene's input.
  void OnStart() override;
};

}  // namespace Orrin::Battle
