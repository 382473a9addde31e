/*
 * Fits a buff effect to the slot it plays on and controls the freeze of that slot's actor. Apply
 * picks stencil or mesh set-up by style and then, whatever the style, stops the animator if the
 * Frozen bit is set; Revert sets the speed back to 1. The stencil styles share one material list,
 * gathered on first use and rewritten by later calls, which Clear and OnDestroy destroy.
 */
#include "battle/presentation/particle_buff.h"

#include "battle/battle_actor_node.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_utility.h"
#include "battle/presentation/particle_utility.h"
#include "engine/particles/particle_system.h"

namespace Orrin::Battle {

namespace {
constexpr int32_t kStencilBits = 31;
}

void ParticleBuff::Apply(const Ref<BattleActorNode>& node) {
  HOOK(Apply, node);
  if (!IsEnabled() || !node) return;
  switch (style) {
    case Style::Stencil:
      if (materials.IsNull()) {
        materials = List<Ref<Engine::Material>>();
        InstantiateMaterial(Owner(), materials);
      }
      // The reference is a single bit: MaskID 3 gives 1 << 3 = 8. Masking with 31 keeps the shift
      // count below 32, so 35 also gives 8. This runs on every call, not just when the list is
      // made, because a pooled instance may land on another slot.
      CardUtility::SetupStencil(materials,
                                static_cast<int32_t>(1u << (static_cast<uint32_t>(node->MaskID) & kStencilBits)),
                                CardUtility::kCompareEqual);
      break;
    case Style::StencilAlways:
      if (materials.IsNull()) {
        materials = List<Ref<Engine::Material>>();
        InstantiateMaterial(Owner(), materials);
      }
      CardUtility::SetupStencil(materials, kAlwaysStencil, CardUtility::kCompareAlways);
      break;
    case Style::ReplaceMesh: ParticleUtility::ReplaceMeshForNode(Owner(), node); break;
    default: break;
  }
  if (effects & static_cast<int32_t>(Effect::Frozen)) {
    SetAnimatorSpeed(node, 0.0f);
    // Marked, so that an actor still frozen when the battle ends gets its speed back when its card is reset.
    if (node->card && node->card->animator) node->card->MarkResetting(CardResetting::AnimationSpeed);
  }
}

void ParticleBuff::Revert(const Ref<BattleActorNode>& node) {
  HOOK(Revert, node);
  // There is no IsEnabled test here, unlike in Apply, so a buff disabled while its actor is frozen
  // can still release it.
  if (node && (effects & static_cast<int32_t>(Effect::Frozen))) SetAnimatorSpeed(node, 1.0f);
}

// Callers must have checked node; a slot without a card or animator is passed over.
void ParticleBuff::SetAnimatorSpeed(const Ref<BattleActorNode>& node, float speed) {
  if (node->card && node->card->animator) node->card->animator->speed = speed;
}

void ParticleBuff::Play() {
  HOOK(Play);
  if (!IsEnabled()) return;
  if (auto system = Owner()->FindComponent<Engine::ParticleSystem>()) system->Play();
}

void ParticleBuff::Clear() {
  HOOK(Clear);
  ClearMaterial(materials);
}

void ParticleBuff::InstantiateMaterial(const Ref<Engine::SceneObject>& sceneObject,
                                       List<Ref<Engine::Material>>& materials) {
  HOOK_STATIC(InstantiateMaterial, sceneObject, materials);
  if (!sceneObject) return;
  if (materials.IsNull()) materials = List<Ref<Engine::Material>>();
  for (const Ref<Engine::ParticleSystem>& system :
       sceneObject->FindComponents<Engine::ParticleSystem>(Engine::ComponentSearch::SelfAndDescendants, false))
    if (auto renderer = system->Owner()->FindComponent<Engine::ParticleSystemRenderer>())
      if (Ref<Engine::Material> own = renderer->GetMaterial()) materials.Add(own);
}

void ParticleBuff::ClearMaterial(List<Ref<Engine::Material>> materials) {
  HOOK_STATIC(ClearMaterial, materials);
  if (materials.IsNull()) return;
  for (const Ref<Engine::Material>& material : materials)
    if (material) Engine::EngineObject::Destroy(material);
  materials.Clear();
}

void ParticleBuff::OnDestroy() {
  HOOK(OnDestroy);
  ClearMaterial(materials);
}

}  // namespace Orrin::Battle
