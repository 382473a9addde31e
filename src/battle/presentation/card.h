#pragma once
// Card: the renderable body of one actor, in battle and in previews. It gathers the renderers below its object,
// gives them material copies of their own filed by layer, and offers what slots, episodes and timelines do to a
// card: fit it into a slot, order it, mask it with the slot's stencil, switch its parts by layer, and tint, grey or
// dissolve it. Changes that must not outlive a skill are marked with `MarkResetting` and undone by `Reset`.

#include <cstdint>
#include <string>

#include "battle/presentation/card_config.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/animation/animator.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/particles/particle_system.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

/// Changes to a card that `Card::Reset` undoes; bits of `Card::resetFlag`.
enum class CardResetting : int32_t {
  AnimationSpeed = 1,
  CardColor = 2,
  CardDisslove = 4,
  Grayness = 8,
  SortingLayer = 16,
};

class Card : public Engine::Component {
  ORRIN_CLASS(Card, Component);

 public:
  /// What one collection pass gathers before it becomes the card's arrays.
  class CollectContext : public Object {
    ORRIN_CLASS(CollectContext, Object);

   public:
    CollectContext() = default;

    List<Ref<Engine::Component>> spriteMeshes;
    List<Ref<Engine::SpriteRenderer>> sprites;
    List<Ref<Engine::ParticleSystem>> particleSystems;
    List<Ref<Engine::Renderer>> particles;
    List<Ref<Engine::MeshRenderer>> meshes;
    List<Ref<Engine::SkinnedMeshRenderer>> skinnedMesh;
    List<Ref<Engine::Component>> combiners;
    /// The components of the object being looked at.
    List<Ref<Engine::Component>> allComponents;
    /// Every mesh renderer counts, not only those beside no sprite mesh (copied from `isOffline`).
    bool processed = false;
  };

  Card() = default;

  /// Skeletal sprite pieces (see `SpriteMeshInstanceReflection`).
  NOT_STORED List<Ref<Engine::Component>> spriteMeshes;
  NOT_STORED List<Ref<Engine::ParticleSystem>> particleSystems;
  /// The renderer of each particle system, in the same order.
  NOT_STORED List<Ref<Engine::Renderer>> particles;
  NOT_STORED List<Ref<Engine::SpriteRenderer>> sprites;
  NOT_STORED List<Ref<Engine::MeshRenderer>> meshes;
  NOT_STORED List<Ref<Engine::SkinnedMeshRenderer>> skinnedMeshes;
  NOT_STORED Ref<CardConfig> config;
  /// The card object's animator, else the first among its active descendants.
  NOT_STORED Ref<Engine::Animator> animator;
  /// Skeletal combiners (see `SkinnedMeshCombinerReflection`).
  NOT_STORED List<Ref<Engine::Component>> combiners;
  /// The card's own material copies, by the layer of their renderer's object; the card destroys them in `Clear`.
  NOT_STORED Map<int32_t, List<Ref<Engine::Material>>> materials;
  /// Collects every mesh and skinned mesh renderer, also those of skeletal pieces.
  bool isOffline = false;
  /// The offset last given to `SetupSortingOrderOffset`.
  int32_t sortingOffset = 0;
  /// A stand-in card shown in this one's place (a jump-out copy), or null.
  NOT_STORED Ref<Card> avatar;
  /// `CardResetting` bits recorded by `MarkResetting`.
  NOT_STORED int32_t resetFlag = 0;

  /// Collects the renderer sets, the config and the animator, and makes the material copies. A second call builds
  /// new sets and appends new copies to the lists, where the earlier copies stay.
  void Initialize();
  /// Destroys every material copy; the dictionary keeps its (emptied) entries.
  void Clear();

  /// Fits the card into the world-space box `bounds`, under `space`, by its config's alignment.
  void SetupTransform(Engine::Box bounds, const Ref<Engine::Transform>& space);

  /// How many sorting orders the card spans; 0 for a card without renderers. Declared first: scripts pass no
  /// arguments to either form, and the first declared is theirs.
  int32_t GetSortingOrderRange();
  /// The lowest and highest sorting order of the card's renderers (combiners not counted).
  void GetSortingOrderRange(OUT int32_t& min, OUT int32_t& max);
  /// Stores `offset` and adds it to every renderer's sorting order.
  void SetupSortingOrderOffset(int32_t offset);
  /// Subtracts `sortingOffset` again; the field stays, so a second call subtracts twice.
  void RevertSortingOrderOffset();
  void SetupSortingLayerID(int32_t layerID);
  void SetupSortingLayerName(const std::string& layerName);

  /// Materials on layers of `mask` draw only where the stencil equals `stencilID`; the others draw unmasked.
  void SetupStencil(int32_t stencilID, int32_t mask);
  /// Each renderer's object is active exactly when its layer is in `mask` (a skeletal piece also only when no
  /// combiner draws it).
  void SetupLayer(int32_t mask);
  /// Switches only the renderers' objects whose layer is in `mask`.
  void SetLayerActive(bool active, int32_t mask);
  /// Shows or hides the parts on the layer "BattleActorModelBg".
  void SetBackgroudActive(bool enable);

  /// Sets "_Grayness" everywhere; the grey feature is on only at exactly 1.
  void SetGrayness(float grayness);
  /// On every material copy that has `uniform`: the property becomes 1 and `keyword` is enabled.
  void EnableKeyword(const std::string& keyword, const std::string& uniform);
  void DisableKeyword(const std::string& keyword, const std::string& uniform);
  /// Skeletal pieces take the colour, mesh and skinned renderers it as "_Color"; sprites and particles keep theirs.
  void SetSpriteColor(Engine::Color color, int32_t mask);
  /// Only the alpha, on skeletal pieces, sprites, meshes and skinned meshes; particles keep theirs.
  void SetSpriteAlpha(float alpha, int32_t mask);
  void SetDissolve(float dissolve);
  void SetDissolveSeed(Engine::Vector4 seed);

  /// The cast point in `space` (world space when `space` is null); the card's origin without a config.
  Engine::Vector3 GetShifaPoint(const Ref<Engine::Transform>& space);
  /// The hit point in `space`; the card's origin without a config.
  Engine::Vector3 GetShoujiPoint(const Ref<Engine::Transform>& space);
  /// The head point in `space`; the card's origin without a config.
  Engine::Vector2 GetAnchorPoint(const Ref<Engine::Transform>& space);
  /// A point of the card's own plane in the local space of `space`, or in world space when it is null or destroyed.
  Engine::Vector3 LocalToSpace(Engine::Vector2 point, const Ref<Engine::Transform>& space);
  /// The end of the chain of `avatar` links: the card that stands in for this one now.
  Ref<Card> GetAvatarCard();

  /// Records a change for `Reset`. Marking exactly `Grayness` or `CardDisslove` also switches its feature on.
  void MarkResetting(CardResetting resetting);
  /// Undoes the recorded changes, in a fixed order, and forgets them.
  void Reset();
  /// Only when the sorting layer was marked: back to "Default", and that mark alone is cleared.
  void ResetSortingLayer();

  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace Orrin::Battle
