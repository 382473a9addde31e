#pragma once
// Particle effects as the skill tracks show them. A driver takes one instance of an effect template from the
// battle's template pool, stopped and with its animators frozen, places it (under a transform, between two actor
// nodes, or onto one node), plays it, clears its live particles and gives it back to the pool. While a timeline is
// scrubbed outside play mode it steps the simulation to the clip's time by hand.
//
// The stencil driver also records the stencil settings of every material of its instance and overwrites them, so
// that the effect draws only where an actor's mask marked the stencil buffer; clearing or destroying it writes the
// recorded values back. A record writes a value only when it differs from what it last wrote itself, and its
// record of what it wrote starts at (0, Always, Keep) whatever the material holds.

#include <cstdint>
#include <string>

#include "battle/animator_hub.h"
#include "battle/battle_actor_node.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/particles/particle_system.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct DriverLogic;
}

/// One pooled instance of an effect template, owned by the behaviour that made it for one graph.
class NO_HOOKS REACH_PUBLIC ParticleSystemDriver : public Orrin::Object {
  ORRIN_CLASS(ParticleSystemDriver, Orrin::Object);

 public:
  /// Takes an instance of `templateObject` from the pool, stops it, resets its effect rig and freezes its
  /// animators. A null template, or a pool that gives nothing, makes a driver that ignores every call.
  explicit ParticleSystemDriver(const Ref<Engine::SceneObject>& templateObject);

  /// The particle system on the instance's root object, or null.
  Ref<Engine::ParticleSystem> particleSystem;
  /// The pooled instance; null without one and once given back.
  Ref<Engine::SceneObject> instance;
  /// The instance's animators, played and frozen together; null without one.
  Ref<Orrin::Battle::AnimatorHub> animatorHub;

  /// Lengthens the effect's main duration to `duration`; never shortens it.
  void PrepareParticleSystem(float duration);
  /// Places the effect under `transform` at `offset`, on its object's layer, stopped.
  void Attach(const Ref<Engine::Transform>& transform, Engine::Vector3 offset);
  /// Tunes the effect's rig from `source` to `dest`; the main instance keeps every part of it.
  void Attach(const Ref<Orrin::Battle::BattleActorNode>& source, const Ref<Orrin::Battle::BattleActorNode>& dest,
              bool isMain);
  /// Places the instance on `node` at its origin and feeds the node's grid and edge meshes to its emitters.
  void Attach(const Ref<Orrin::Battle::BattleActorNode>& node);
  void Play();
  /// Steps the effect to `time` of a clip lasting `duration`, outside play mode only.
  void Simulate(float time, float duration);
  /// Restarts the effect and steps it to `time`, finely over its last two thirds of a second only.
  void ResetSimulation(float time);
  /// Gives the instance back to the pool; the driver is not used afterwards.
  virtual void Destroy();
  /// Clears the live particles; the instance stays.
  virtual void Clear();
};

/// What a stencil driver recorded of one material slot, and what it last wrote there.
class NO_HOOKS REACH_PUBLIC StencilParameter : public Orrin::Object {
  ORRIN_CLASS(StencilParameter, Orrin::Object);

 public:
  StencilParameter() = default;

  static inline const std::string StencilID_Name = "_Stencil";
  static inline const std::string CompareFunction_Name = "_StencilComp";
  static inline const std::string StencilOp_Name = "_StencilOp";

  /// The slot's material has all three stencil properties.
  bool isSupportStencil = false;
  int32_t orgStencilID = 0;
  Engine::CompareFunction orgCompareFunction = Engine::CompareFunction::Always;
  Engine::StencilOp orgStencilOp = Engine::StencilOp::Keep;
  int32_t stencilID = 0;
  Engine::CompareFunction compareFunction = Engine::CompareFunction::Always;
  Engine::StencilOp stencilOp = Engine::StencilOp::Keep;

  /// Writes each of the three values that differs from the one last written, in the order reference, comparison,
  /// operation; nothing for a null material or an unsupported slot.
  void SetMaterialStencil(const Ref<Engine::Material>& material, int32_t newStencilID,
                          Engine::CompareFunction newCompareFunction, Engine::StencilOp newStencilOp);
};

/// The stencil records of one renderer, one per material slot in slot order.
class NO_HOOKS REACH_PUBLIC StencilRenderer : public Orrin::Object {
  ORRIN_CLASS(StencilRenderer, Orrin::Object);

 public:
  StencilRenderer() = default;

  /// Null once cleared.
  Ref<Engine::Renderer> renderer;
  List<Ref<StencilParameter>> stencilParameters;

  /// Writes the values into the renderer's own material copies.
  void SetStencil(int32_t stencilID, Engine::CompareFunction compareFunction, Engine::StencilOp stencilOp);
  /// Writes the values into `materials`, the i-th through the i-th record; nothing for a null list.
  void SetMaterialStencil(const List<Ref<Engine::Material>>& materials, int32_t stencilID,
                          Engine::CompareFunction compareFunction, Engine::StencilOp stencilOp);
  /// Writes each slot's recorded values back.
  void ResetStencil();
  /// Writes the recorded values back and forgets the renderer.
  void Clear();
};

/// A driver whose instance draws only where the stencil holds a given reference.
class NO_HOOKS REACH_PUBLIC ParticleSystemStencilDriver : public ParticleSystemDriver {
  ORRIN_CLASS(ParticleSystemStencilDriver, ParticleSystemDriver);

 public:
  explicit ParticleSystemStencilDriver(const Ref<Engine::SceneObject>& templateObject);

  /// The records, per renderer of the instance; made once and never replaced.
  Map<Ref<Engine::Renderer>, Ref<StencilRenderer>> rendererStencilSet;

  /// A live material with "_Stencil", "_StencilComp" and "_StencilOp".
  bool IsMaterialSupportStencil(const Ref<Engine::Material>& material);
  /// Records the stencil settings of every material slot of every renderer on the instance and its active
  /// descendants, after writing back and forgetting an earlier recording.
  void InitStencilData();
  void SetStencil(int32_t stencilID, Engine::CompareFunction compareFunction, Engine::StencilOp stencilOp);
  /// Writes the recorded values back and forgets them.
  void ClearStencilData();
  void Destroy() override;
  void Clear() override;
};

namespace Orrin::Hotfix {

/// The driver of the hookable particle tracks.
class ParticleSystemDriver : public Orrin::Object {
  ORRIN_CLASS(ParticleSystemDriver, Orrin::Object);

 public:
  explicit ParticleSystemDriver(const Ref<Engine::SceneObject>& templateObject);

  Ref<Engine::ParticleSystem> particleSystem;
  Ref<Engine::SceneObject> instance;
  Ref<Orrin::Battle::AnimatorHub> animatorHub;

  void PrepareParticleSystem(float duration);
  void Attach(const Ref<Engine::Transform>& transform, Engine::Vector3 offset);
  void Attach(const Ref<Orrin::Battle::BattleActorNode>& source, const Ref<Orrin::Battle::BattleActorNode>& dest,
              bool isMain);
  void Attach(const Ref<Orrin::Battle::BattleActorNode>& node);
  void Play();
  void Simulate(float time, float duration);
  void ResetSimulation(float time);
  void Destroy();
  void Clear();
};

}  // namespace Orrin::Hotfix
