/*
 * Makes sure a layout's object also carries a card, adding one only when needed.
 */
#include "battle/presentation/card_config.h"

#include "battle/presentation/card.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

void CardConfig::OnCreate() {
  HOOK(OnCreate);
  if (!Owner()->FindComponent<Card>()) Owner()->AddComponent<Card>();
}

}  // namespace Orrin::Battle
