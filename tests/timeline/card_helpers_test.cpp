// The playable-colour clip and the components that colour cards, on real cards and particle materials.

#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "engine/animation/skeletal.h"
#include "engine/particles/particle_system.h"
#include "engine/timeline/stock_tracks.h"
#include "fixture.h"
#include "timeline/card_render_helpers.h"
#include "timeline/playable_clips.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

/// A card whose artwork is one skeletal piece, and an effect below it drawn with `effectMaterial`.
class CardHelpers : public TimelineTest {
 protected:
  CardHelpers() {
    cardObject = New<SceneObject>("hero");
    auto body = New<SceneObject>("body");
    body->SetParent(cardObject, false);
    piece = body->AddComponent<SkinnedSprite>();
    auto effect = New<SceneObject>("aura");
    effect->SetParent(cardObject, false);
    effect->AddComponent<ParticleSystem>()->playOnCreate = false;
    // An additive effect shader: a tint, and no main colour.
    effectMaterial = New<Material>(New<Shader>(
        "Test/Tinted", std::map<std::string, std::variant<float, Color, Vector4>>{{"_TintColor", Color::White()}}));
    effectRenderer = effect->AddComponent<ParticleSystemRenderer>();
    effectRenderer->SetSharedMaterial(effectMaterial);
    cardObject->AddComponent<Battle::CardConfig>();  // which brings its card
    card = cardObject->FindComponent<Battle::Card>();
  }
  ~CardHelpers() override {
    Runtime::SetPlaying(true);
    EngineObject::DestroyNow(cardObject);
  }

  /// A colour clip on the card from 0 s for `seconds`.
  Ref<PlayableColorAsset> ColorClip(double seconds) {
    director->SetReferenceValue("hero", cardObject);
    auto clip = AddClip<PlayableColorAsset>(AddTrack<PlayableTrack>(), 0.0, seconds);
    clip->card = "hero";
    return clip;
  }

  Ref<SceneObject> cardObject;
  Ref<SkinnedSprite> piece;
  Ref<Material> effectMaterial;
  Ref<ParticleSystemRenderer> effectRenderer;
  Ref<Battle::Card> card;
};

TEST_F(CardHelpers, PlayableColorFadesTheCardAlongTheEaseAndLeavesTheLastColour) {
  ColorClip(2.0);
  effectMaterial->SetColor("_TintColor", Color{1, 0, 0, 1});
  Play();
  Frames(11);  // 0 to 1 s: the middle of the ease
  EXPECT_NEAR(piece->color.a, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(piece->color.r, 1.0f);
  EXPECT_FLOAT_EQ(effectMaterial->GetColor("_TintColor").a, 1.0f) << "play mode leaves particle materials alone";
  Frames(9);  // the last frame before the end, at 1.9 s
  EXPECT_NEAR(piece->color.a, 0.00725f, 1e-4f);
  director->Stop();
  EXPECT_NEAR(piece->color.a, 0.00725f, 1e-4f) << "nothing is restored";
}

TEST_F(CardHelpers, OutsidePlayModeParticleMaterialsFollowTheAlphaAndGetItBack) {
  ColorClip(2.0);
  effectMaterial->SetColor("_TintColor", Color{1, 0, 0, 1});
  Runtime::SetPlaying(false);
  Play();  // the card makes its material copies again, outside play mode
  Ref<Material> shared = effectRenderer->GetSharedMaterial();
  Frames(11);
  EXPECT_NEAR(shared->GetColor("_TintColor").a, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(shared->GetColor("_TintColor").r, 1.0f);
  director->Stop();
  EXPECT_FLOAT_EQ(shared->GetColor("_TintColor").a, 1.0f);

  // With both properties, only "_Color" follows.
  shared->SetColor("_Color", Color{0, 1, 0, 1});
  Play();
  shared = effectRenderer->GetSharedMaterial();
  Frames(11);
  EXPECT_NEAR(shared->GetColor("_Color").a, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(shared->GetColor("_TintColor").a, 1.0f);
  director->Stop();
}

TEST_F(CardHelpers, AReferenceToNothingOrToAnObjectWithoutCardDoesNothing) {
  auto clip = ColorClip(1.0);
  auto plain = New<SceneObject>("plain");
  director->SetReferenceValue("hero", plain);
  Play();
  Frames(5);
  director->Stop();
  clip->card = "nobody";
  Play();
  Frames(5);
  director->Stop();
  EXPECT_FLOAT_EQ(piece->color.a, 1.0f);
  EngineObject::DestroyNow(plain);
}

TEST_F(CardHelpers, AlphaAndColourComponentsApplyEveryFrame) {
  auto alpha = cardObject->AddComponent<AniAlpha>();
  alpha->card = card;
  alpha->alpha = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(piece->color.a, 0.5f);
  piece->color.a = 1.0f;
  Frames(1);
  EXPECT_FLOAT_EQ(piece->color.a, 0.5f) << "set again in every frame";

  // On an object without a card the colour helper tints the pieces; on a card it leaves them to the card.
  auto figure = New<SceneObject>("figure");
  auto limb = New<SceneObject>("limb");
  limb->SetParent(figure, false);
  auto limbPiece = limb->AddComponent<SkinnedSprite>();
  figure->AddComponent<CardAnimationHelper>()->color = Color{0, 0, 1, 1};
  cardObject->AddComponent<CardAnimationHelper>()->color = Color{0, 0, 1, 1};
  Frames(1);
  EXPECT_EQ(limbPiece->color, (Color{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(piece->color.r, 1.0f);
  EngineObject::DestroyNow(figure);
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
