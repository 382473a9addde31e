/*
 * Fades a card's sprite between two colours while a timeline clip runs, and outside play mode
 * carries the fade over to its particle materials. CreatePlayable resolves the scene object, which
 * OnStart needs to find the card and gather the materials in psMat. OnPrepareFrame then writes the
 * blended colour to the card and its alpha to those materials, and OnStop drops the list.
 */
#include <algorithm>

#include "battle/presentation/card.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/runtime.h"
#include "timeline/playable_clips.h"

using Engine::Color;
using Engine::Material;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::Battle::Card;

namespace {

/// Gives the first of the two colour properties that `material` has the alpha `alpha`, keeping its colour.
void SetMaterialAlpha(const Ref<Material>& material, const std::string& color, const std::string& tint, float alpha) {
  // The colour property wins when a material has both; a material with neither is left untouched.
  const std::string* property = material->HasProperty(color) ? &color : (material->HasProperty(tint) ? &tint : nullptr);
  if (!property) return;
  Color value = material->GetColor(*property);
  value.a = alpha;
  material->SetColor(*property, value);
}

}  // namespace

PlayableColorBehaviour::PlayableColorBehaviour() : curve(Orrin::Timeline::EaseInOut(0.0f, 1.0f)) {}

void PlayableColorBehaviour::OnStart(const Ref<Playable>& playable) {
  if (go) card = go->FindComponent<Card>();
  // In play mode no materials are gathered, so the fade reaches the sprite alone.
  if (!card || Engine::Runtime::IsPlaying()) return;
  card->Initialize();
  psMat = List<Ref<Material>>();
  for (const Ref<Engine::ParticleSystem>& system :
       card->Owner()->FindComponents<Engine::ParticleSystem>(Engine::ComponentSearch::SelfAndDescendants, false)) {
    Ref<Engine::ParticleSystemRenderer> renderer = system->Owner()->FindComponent<Engine::ParticleSystemRenderer>();
    if (!renderer) continue;
    // Two systems may share one material; it is then listed twice and gets the same alpha twice a
    // frame.
    if (Ref<Material> shared = renderer->GetSharedMaterial()) psMat.Add(shared);
  }
}

void PlayableColorBehaviour::OnPrepareFrame(const Ref<Playable>& playable, const Engine::FrameInfo& info) {
  if (!card) return;
  // The clamp holds back a curve that overshoots: 1.2 counts as 1. With the default colours a
  // blend of 0.25 gives white at alpha 0.75.
  float blend = std::clamp(curve.Evaluate(Orrin::Timeline::NormalisedTimeSingle(playable)), 0.0f, 1.0f);
  Color color = sourceColor + (destColor - sourceColor) * blend;
  card->SetSpriteColor(color, Orrin::Timeline::kAllLayers);
  if (!psMat) return;
  for (const Ref<Material>& material : psMat)
    if (material) SetMaterialAlpha(material, proprty_color, property_tint, color.a);
}

void PlayableColorBehaviour::OnStop(const Ref<Playable>& playable) {
  if (!psMat) return;
  // Play mode began while the preview ran: the preview's materials go with it.
  bool playing = Engine::Runtime::IsPlaying();
  for (const Ref<Material>& material : psMat) {
    if (!material) continue;
    if (playing) {
      Engine::EngineObject::Destroy(material);
    } else {
      SetMaterialAlpha(material, proprty_color, property_tint, 1.0f);
    }
  }
  psMat = nullptr;
}

PlayableColorAsset::PlayableColorAsset() : template_(New<PlayableColorBehaviour>()) {}

Ref<Playable> PlayableColorAsset::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  Ref<PlayableColorBehaviour> made;
  Ref<Playable> playable = Orrin::Timeline::MakePlayable(graph, template_, made);
  // The object is set on the behaviour that MakePlayable hands back through made, not on
  // template_.
  made->go = Cast<SceneObject>(graph->Resolve(card));
  return playable;
}
