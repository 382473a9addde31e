// Buff effects drawn for real: particles fitted into the slot's stencil mask, or drawn over it unmasked.

#include "battle/battle_actor_node.h"
#include "battle/presentation/particle_buff.h"
#include "engine/particles/particle_system.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

constexpr int32_t kMaskId = 2;

class BuffFxDrawing : public StageDrawing {
 protected:
  /// A slot whose 2 × 2 mask writes its stencil bit, and one still green particle of size 3 at its centre.
  Ref<ParticleBuff> MakeEffect(ParticleBuff::Style style) {
    auto slot = Child("slot");
    node = slot->AddComponent<BattleActorNode>();
    node->MaskID = kMaskId;
    auto maskMaterial = New<Material>("Sprites/Default");
    maskMaterial->SetInt(ShaderProperty::kStencil, 1 << kMaskId);
    maskMaterial->SetInt(ShaderProperty::kStencilOp, static_cast<int32_t>(StencilOp::Replace));
    maskMaterial->SetInt(ShaderProperty::kColorMask, 0);
    AddMesh(Child("mask", slot), Quad(-1, -1, 1, 1), maskMaterial)->sortingOrder = -1;

    auto effect = Child("effect", slot);
    auto system = effect->AddComponent<ParticleSystem>();
    system->startSpeed = 0.0f;
    system->startSize = 3.0f;
    system->startLifetime = 100.0f;
    system->startColor = Color(0, 1, 0, 1);
    system->rateOverTime = 10.0f;
    system->maxParticles = 1;
    effect->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(New<Material>("Sprites/Default"));
    auto fitting = effect->AddComponent<ParticleBuff>();
    fitting->style = style;
    system->Simulate(0.5f);
    return fitting;
  }
  Ref<BattleActorNode> node;
};

TEST_F(BuffFxDrawing, ParticlesStayInsideTheSlotUnlessDrawnUnmasked) {
  ASSERT_TRUE(started);
  auto fitting = MakeEffect(ParticleBuff::Style::Stencil);
  fitting->Apply(node);
  Draw("buff_masked");
  EXPECT_EQ(At(0, 0), Color8(0, 255, 0));
  EXPECT_EQ(At(0.9f, 0.9f), Color8(0, 255, 0));
  EXPECT_EQ(At(1.3f, 0), Color8(0, 0, 0));  // particle there, but outside the slot

  fitting->style = ParticleBuff::Style::StencilAlways;
  fitting->Apply(node);  // the same materials, now always passing
  Draw("buff_unmasked");
  EXPECT_EQ(At(1.3f, 0), Color8(0, 255, 0));
  EXPECT_EQ(At(1.7f, 0), Color8(0, 0, 0));  // past the particle
}

}  // namespace
}  // namespace Orrin::Battle::Testing
