#pragma once

#include <cstdint>
#include <string>

#include "battle/battle_component.h"
#include "battle/presentation/battle_bubble_data.h"
#include "battle/presentation/battle_introduction_bubble.h"
#include "battle/presentation/battle_talking_bubble.h"
#include "core/list.h"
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
  /// The live introduction bubble, or null.
  NOT_STORED Ref<Engine::SceneObject> introductionBubble;
  /// Taps are left to other handlers from the battle's end to the next battle's begin.
  NOT_STORED bool ignoreClick = false;

  /// A speech bubble from a template at a world position; nothing for an empty text.
  void Show(const Ref<Engine::SceneObject>& bubble, const std::string& text, Engine::Vector3 position);
  /// The introduction bubble from a template at a world position, in face `state`; one at a time.
  void Show(const Ref<Engine::SceneObject>& bubble, const Ref<BattleBubbleData>& data, Engine::Vector3 position,
            int32_t state, const std::string& tip);
  /// Closes the introduction bubble and gives it back to its pool.
  void DestroyBattleIntroductionBubble();

  /// Gives the static bubbles their texts from the scripts; without a text handler they all hide.
  void LayoutLoaded() override;
  /// Ends every speech bubble and closes the introduction bubble.
  void Clear() override;
  /// Shows every static bubble again.
  void Reset() override;
  void NotifyBattleBegin() override;
  void NotifyBattleEnd() override;

  void OnCreate() override;
};

}  // namespace Orrin::Battle
