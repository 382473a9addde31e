#pragma once

#include "core/reflect.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::Battle {

class BattleActorNode;

/// Fitting particle effects to actor slots.
class ParticleUtility : public Object {
  ORRIN_CLASS(ParticleUtility, Object);
  ParticleUtility() = delete;

 public:
  /// Particle systems tagged "Grid" emit from the node's grid mesh and those tagged "Edge" from its edge mesh, with
  /// a start rotation of (0, pi, 0); a system whose mesh the node lacks has its renderer switched off.
  static void ReplaceMeshForNode(const Ref<Engine::SceneObject>& instance, const Ref<BattleActorNode>& node);
};

}  // namespace Orrin::Battle
