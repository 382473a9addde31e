/*
 * Writes a colour to the sprite pieces found at creation, or an alpha to a card, again on each
 * update.
 */
#include "timeline/card_render_helpers.h"

#include "battle/presentation/card.h"

using Orrin::Battle::Card;

void CardAnimationHelper::OnCreate() {
  card = Owner()->FindComponent<Card>();
  // Where a card exists the list stays unset, and `OnUpdate` then returns at once.
  if (!card)
    sprites = Owner()->FindComponents<Engine::SkinnedSprite>(Engine::ComponentSearch::SelfAndDescendants, false);
}

void CardAnimationHelper::OnUpdate() {
  if (!sprites) return;
  for (const Ref<Engine::SkinnedSprite>& sprite : sprites)
    if (sprite) sprite->color = color;
}

void AniAlpha::OnUpdate() {
  if (card) card->SetSpriteAlpha(alpha, Orrin::Timeline::kAllLayers);
}

namespace Orrin::Hotfix {

void AniAlpha::OnUpdate() {
  HOOK(OnUpdate);
  if (card) card->SetSpriteAlpha(alpha, Timeline::kAllLayers);
}

}  // namespace Orrin::Hotfix
