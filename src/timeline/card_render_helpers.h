#pragma once
// Components that content puts on cards and card-like objects:
//   - `CardAnimationHelper` copies one colour onto the skeletal sprite pieces under an object that has no card;
//   - `AniAlpha` applies one alpha to a card's sprites every frame, on every layer.

#include "battle/presentation/card.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/skeletal.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"
#include "timeline/track_framework.h"

/// Gives `color` to the skeletal sprite pieces on its object and its active descendants every frame, found when it
/// is created; an object with a card is left to the card.
class NO_HOOKS REACH_PUBLIC CardAnimationHelper : public Engine::Component {
  ORRIN_CLASS(CardAnimationHelper, Engine::Component);

 public:
  CardAnimationHelper() = default;

  Engine::Color color = Engine::Color::White();

  void OnCreate() override;
  void OnUpdate() override;

 private:
  Ref<Orrin::Battle::Card> card;
  List<Ref<Engine::SkinnedSprite>> sprites;
};

/// Sets the sprite alpha of `card` to `alpha` on every layer, every frame.
class NO_HOOKS REACH_PUBLIC AniAlpha : public Engine::Component {
  ORRIN_CLASS(AniAlpha, Engine::Component);

 public:
  AniAlpha() = default;

  float alpha = 1.0f;
  Ref<Orrin::Battle::Card> card;

  void OnUpdate() override;
};

namespace Orrin::Hotfix {

class AniAlpha : public Engine::Component {
  ORRIN_CLASS(AniAlpha, Engine::Component);

 public:
  AniAlpha() = default;

  float alpha = 1.0f;
  Ref<Battle::Card> card;

  void OnUpdate() override;
};

}  // namespace Orrin::Hotfix
