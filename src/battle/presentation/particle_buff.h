#pragma once
// ParticleBuff: how a buff's effect template is fitted to the slot it plays on (inside the slot's stencil mask,
// unmasked, or with its particles emitted from the slot's grid and edge meshes), whether it freezes the actor, and
// how it ranks against other buffs.

#include <cstdint>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattleActorNode;

class ParticleBuff : public Engine::Component {
  ORRIN_CLASS(ParticleBuff, Component);

 public:
  /// What the effect does to its actor (flags).
  enum class Effect : int32_t {
    None = 0,
    /// The actor's animation stops while the effect is shown.
    Frozen = 1,
  };

  enum class Style : int32_t {
    /// Particles draw only inside the slot's stencil mask.
    Stencil = 0,
    /// Particles are emitted from the slot's grid or edge mesh.
    ReplaceMesh = 1,
    /// Particles draw with a stencil test that always passes.
    StencilAlways = 2,
  };

  /// The stencil of `StencilAlways`: reference and read mask 255, always passing.
  static constexpr int32_t kAlwaysStencil = 255;

  ParticleBuff() = default;

  /// `Effect` bits.
  int32_t effects = 0;
  Style style = Style::Stencil;
  /// The larger wins when several buffs compete.
  int32_t priority = 0;
  /// The instance's own particle materials, made on first need and kept with the pooled instance.
  NOT_STORED List<Ref<Engine::Material>> materials = nullptr;

  /// Fits the effect to `node` by its style, and freezes the actor when asked; nothing while disabled.
  void Apply(const Ref<BattleActorNode>& node);
  /// Lets a frozen actor move again.
  void Revert(const Ref<BattleActorNode>& node);
  /// Starts the particle system on the effect's own object.
  void Play();
  /// Destroys the instance's materials.
  void Clear();

  /// Appends the own material of every particle renderer in the active hierarchy of `sceneObject`.
  static void InstantiateMaterial(const Ref<Engine::SceneObject>& sceneObject,
                                  IN_OUT List<Ref<Engine::Material>>& materials);
  /// Destroys every material of the list and empties it; a null list is ignored.
  static void ClearMaterial(List<Ref<Engine::Material>> materials);

  void OnDestroy() override;

 private:
  HOST_ONLY void SetAnimatorSpeed(const Ref<BattleActorNode>& node, float speed);
};

}  // namespace Orrin::Battle
