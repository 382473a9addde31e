#include "battle/presentation/particle_utility.h"

#include "battle/battle_actor_node.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

namespace {
constexpr const char* kGridTag = "Grid";
constexpr const char* kEdgeTag = "Edge";
/// Half a turn about y (in the engine's degrees): the slot's meshes face the camera from behind.
constexpr Engine::Vector3 kMeshStartRotation{0.0f, 180.0f, 0.0f};
}  // namespace

void ParticleUtility::ReplaceMeshForNode(const Ref<Engine::SceneObject>& instance, const Ref<BattleActorNode>& node) {
  HOOK_STATIC(ReplaceMeshForNode, instance, node);
  if (!instance || !node) return;
  for (const Ref<Engine::ParticleSystem>& system :
       instance->FindComponents<Engine::ParticleSystem>(Engine::ComponentSearch::SelfAndDescendants, false)) {
    const std::string& tag = system->Owner()->Tag();
    Ref<Engine::Mesh> mesh;
    if (tag == kGridTag)
      mesh = node->gridMesh;
    else if (tag == kEdgeTag)
      mesh = node->edgeMesh;
    else
      continue;
    Ref<Engine::ParticleSystemRenderer> renderer = system->Owner()->FindComponent<Engine::ParticleSystemRenderer>();
    if (!mesh) {
      if (renderer) renderer->SetEnabled(false);
      continue;
    }
    if (renderer) {
      // A pooled instance may come back from a slot without this mesh, which switched its renderer off.
      renderer->mesh = mesh;
      renderer->SetEnabled(true);
    }
    system->startRotation3D = true;
    system->startRotation = kMeshStartRotation;
  }
}

}  // namespace Orrin::Battle
