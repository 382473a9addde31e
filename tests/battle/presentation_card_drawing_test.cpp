// Cards drawn for real: fitted into a slot, clipped to the slot's stencil mask, greyed and dissolved.

#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

constexpr int32_t kSlotStencil = 1 << 3;

class CardDrawing : public StageDrawing {
 protected:
  /// A slot at the origin whose 2 × 2 mask writes its stencil bit without drawing colour, and a red card of 4 × 8
  /// with its head at (0, 3) fitted into the slot's box.
  void MakeSlotAndCard() {
    slot = Child("slot");
    auto maskMaterial = New<Material>("Sprites/Default");
    maskMaterial->SetInt(ShaderProperty::kStencil, kSlotStencil);
    maskMaterial->SetInt(ShaderProperty::kStencilOp, static_cast<int32_t>(StencilOp::Replace));
    maskMaterial->SetInt(ShaderProperty::kColorMask, 0);
    AddMesh(Child("mask", slot), Quad(-1, -1, 1, 1), maskMaterial)->sortingOrder = -1;

    auto hero = Child("hero");
    auto art = hero->AddComponent<SpriteRenderer>();
    art->sprite = SolidSprite({255, 0, 0}, 4, 8);
    auto material = New<Material>("Sprites/Actor");
    material->SetOverrideTag("ReplaceMask", "true");
    art->SetSharedMaterial(material);
    auto layout = hero->AddComponent<CardConfig>();
    layout->size = {4, 8};
    layout->anchor = {0, 3};
    card = hero->FindComponent<Card>();
    card->SetupTransform(Box({0, 0, 0}, {2, 2, 0}), slot->GetTransform());
    card->SetupStencil(kSlotStencil, -1);
  }

  Ref<SceneObject> slot;
  Ref<Card> card;
};

TEST_F(CardDrawing, ACardShowsOnlyInsideItsSlotAndGreysAndDissolvesThere) {
  ASSERT_TRUE(started);
  MakeSlotAndCard();
  EXPECT_FLOAT_EQ(card->GetTransform()->LocalScale().x, 0.5f);
  EXPECT_EQ(card->GetTransform()->LocalPosition(), Vector3(0, -1, 0));
  Draw("card_in_slot");
  EXPECT_EQ(At(0, 0.5f), Color8(255, 0, 0));
  EXPECT_EQ(At(0, -0.9f), Color8(255, 0, 0));
  EXPECT_EQ(At(0, -1.5f), Color8(0, 0, 0));  // artwork there, but outside the slot
  EXPECT_EQ(At(1.5f, 0), Color8(0, 0, 0));

  card->SetupStencil(kSlotStencil, 0);  // unmasked: the whole artwork shows
  Draw("card_unmasked");
  EXPECT_EQ(At(0, -1.5f), Color8(255, 0, 0));

  card->SetupStencil(kSlotStencil, -1);
  card->SetGrayness(0.5f);  // the grey feature is off below 1
  Draw("card_half_grey");
  EXPECT_EQ(At(0, 0), Color8(255, 0, 0));
  card->SetGrayness(1.0f);
  Draw("card_grey");
  Color8 grey = At(0, 0);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_NEAR(grey.r, 76, 1);

  card->SetDissolve(1.0f);  // not marked yet: the dissolve feature is off
  Draw("card_dissolve_off");
  EXPECT_EQ(At(0, 0), grey);
  card->MarkResetting(CardResetting::CardDisslove);
  Draw("card_dissolved");
  EXPECT_EQ(At(0, 0), Color8(0, 0, 0));
  card->MarkResetting(CardResetting::Grayness);
  card->Reset();
  Draw("card_reset");
  EXPECT_EQ(At(0, 0), Color8(255, 0, 0));
}

}  // namespace
}  // namespace Orrin::Battle::Testing
