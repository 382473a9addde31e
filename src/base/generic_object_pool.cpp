/*
 * Collects an instance's effects once, at construction, and replays them from the start when a
 * pool hands the instance out again. Effects added to the instance later are not covered.
 */
#include "base/generic_object_pool.h"

namespace GenericObjectPool {

using Engine::ComponentSearch;

SceneObjectInfo::SceneObjectInfo(Orrin::Ref<Engine::SceneObject> instance) : sceneObject(std::move(instance)) {
  if (!sceneObject) return;
  particleSystemSet = sceneObject->FindComponents<Engine::ParticleSystem>(ComponentSearch::SelfAndDescendants, false);
  animtors = sceneObject->FindComponents<Engine::Animator>(ComponentSearch::SelfAndDescendants, false);
  animations = sceneObject->FindComponents<Engine::ClipPlayer>(ComponentSearch::SelfAndDescendants, false);
}

void SceneObjectInfo::SetActive(bool bActive) {
  HOOK(SetActive, bActive);
  if (!bActive) {
    for (const auto& particles : particleSystemSet) {
      // Entries are tested on each use, because an effect may be gone by the time its instance is
      // reused.
      if (particles) particles->Clear();
    }
    return;
  }
  for (const auto& animator : animtors) {
    if (animator) animator->Owner()->SetActive(true);
  }
  for (const auto& particles : particleSystemSet) {
    if (!particles) continue;
    particles->Stop();
    particles->Owner()->SetActive(true);
  }
  for (const auto& clips : animations) {
    if (!clips) continue;
    clips->Rewind();
    clips->Owner()->SetActive(true);
  }
  // Playback starts only after all the loops above have switched objects on, since one effect's
  // object may sit beneath another's.
  for (const auto& particles : particleSystemSet) {
    if (particles) particles->Simulate(0.0f, true, true);
  }
  for (const auto& animator : animtors) {
    if (animator && animator->Owner()->IsActiveInHierarchy())
      animator->Play(animator->GetCurrentStateInfo(0).fullPathHash, -1, 0.0f);
  }
  for (const auto& clips : animations) {
    if (clips) clips->Play();
  }
}

}  // namespace GenericObjectPool
