#pragma once
// CardUtility: the passes a card makes over its renderer sets and material lists: placement offsets, sorting,
// stencil, layer-driven activation and per-instance material copies. Skeletal pieces and combiners are reached by
// property name (see skeletal_reflection.h), every other renderer as an engine renderer.

#include <cstdint>

#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class CardConfig;

class CardUtility : public Object {
  ORRIN_CLASS(CardUtility, Object);
  CardUtility() = delete;

 public:
  /// Stencil comparisons in the numbering materials store.
  static constexpr int32_t kCompareEqual = 3;
  static constexpr int32_t kCompareAlways = 8;
  /// The unmasked stencil state: reference 1 and read mask 255, always passing.
  static constexpr int32_t kUnmaskedStencil = 1;
  static constexpr int32_t kUnmaskedReadMask = 255;

  /// True when bit (layer & 31) of `mask` is set.
  static bool LayerInMask(int32_t layer, int32_t mask);

  // Placement: the local position in `space` that puts a point of the artwork rectangle, scaled by `scale`, on a
  // point of the world box `bound`.
  /// Upper right corner on upper right corner.
  static Engine::Vector2 GetOffsetUpperRight(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                             const Ref<Engine::Transform>& space);
  static Engine::Vector2 GetOffsetLowerLeft(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                            const Ref<Engine::Transform>& space);
  static Engine::Vector2 GetOffsetMiddleCenter(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                               const Ref<Engine::Transform>& space);
  /// The head on the box centre.
  static Engine::Vector2 GetOffsetHeadCenter(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                             const Ref<Engine::Transform>& space);
  /// The head as near the box centre as the artwork allows while it still covers the box on an axis where it is
  /// larger: per axis, the head offset clamped between the upper-right and the lower-left offsets.
  static Engine::Vector2 GetOffsetHeadCenterFixed(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                                  const Ref<Engine::Transform>& space);

  // Sorting: one form for skeletal pieces, one for engine renderers, one for combiners where it differs. Scripts
  // reach each by the class of the first item of the table they pass; where several fit, the one declared first
  // wins, so the forms of nearer classes come first.
  static void GetMaxMinSortingOrder(const List<Ref<Engine::Renderer>>& renderers, IN_OUT int32_t& min,
                                    IN_OUT int32_t& max);
  static void GetMaxMinSortingOrder(const List<Ref<Engine::Component>>& spriteMeshes, IN_OUT int32_t& min,
                                    IN_OUT int32_t& max);
  static void SetupSortingOrderOffset(const List<Ref<Engine::Renderer>>& renderers, int32_t offset);
  static void SetupSortingOrderOffset(const List<Ref<Engine::Component>>& spriteMeshes, int32_t offset);
  static void SetupSortingOrderOffsetForCombiner(const List<Ref<Engine::Component>>& combiners, int32_t offset);
  static void SetupSortingLayerID(const List<Ref<Engine::Renderer>>& renderers, int32_t layerID);
  static void SetupSortingLayerID(const List<Ref<Engine::Component>>& spriteMeshes, int32_t layerID);
  static void SetupSortingLayerIDForCombiner(const List<Ref<Engine::Component>>& combiners, int32_t layerID);

  // Layers: each component's object is switched, and only when its state differs from the wanted one.
  /// Active exactly when its layer is in `mask`.
  static void SetupLayer(const List<Ref<Engine::Component>>& components, int32_t mask);
  /// Active exactly when its layer is in `mask` and no combiner draws the piece.
  static void SetupLayerForSpriteMesh(const List<Ref<Engine::Component>>& spriteMeshes, int32_t mask);
  /// Objects whose layer is in `mask` become `enable`; the others are left alone.
  static void SetLayerActive(const List<Ref<Engine::Component>>& components, int32_t mask, bool enable);
  static void SetLayerActiveForSpriteMesh(const List<Ref<Engine::Component>>& spriteMeshes, int32_t mask, bool enable);

  // Stencil. The list forms change every material; the renderer and piece forms only those whose shared material
  // is tagged "ReplaceMask" = "true".
  /// Reference and read mask `stencilID`, comparison `compareFunction`.
  static void SetupStencil(const List<Ref<Engine::Material>>& materials, int32_t stencilID, int32_t compareFunction);
  /// The unmasked state.
  static void ClearStencil(const List<Ref<Engine::Material>>& materials);
  /// The renderer's own material gets the masked state when its layer is in `mask`, else the unmasked one, and is
  /// appended to `maskedMat` either way.
  static void SetupStencil(const Ref<Engine::Renderer>& renderer, int32_t stencilID, int32_t mask,
                           IN_OUT List<Ref<Engine::Material>>& maskedMat);
  static void SetupStencil(const List<Ref<Engine::MeshRenderer>>& meshes, int32_t stencilID, int32_t mask,
                           IN_OUT List<Ref<Engine::Material>>& maskedMat);
  static void SetupStencil(const List<Ref<Engine::Renderer>>& particles, int32_t stencilID, int32_t mask,
                           IN_OUT List<Ref<Engine::Material>>& maskedMat);
  /// At most two new materials per call: a masked copy (appended to `maskedMat`) and an unmasked one, each made
  /// from the shared material of the first piece that needs it, with "_Grayness" 0.
  static void SetupStencil(const List<Ref<Engine::Component>>& spriteMeshes, int32_t stencilID, int32_t mask,
                           IN_OUT List<Ref<Engine::Material>>& maskedMat);

  // Material copies, filed by the layer of their renderer's object.
  /// Each renderer with a shared material: its own material instance (while playing), or a copy set as its shared
  /// material (outside play).
  static void InstantiateMaterial(const List<Ref<Engine::Renderer>>& renderers,
                                  IN_OUT Map<int32_t, List<Ref<Engine::Material>>>& materials);
  /// One copy per layer, made from the first piece on it and shared by all its pieces.
  static void InstantiateMaterial(const List<Ref<Engine::Component>>& spriteMeshes,
                                  IN_OUT Map<int32_t, List<Ref<Engine::Material>>>& materials);
  static void AddMaterial(int32_t layer, const Ref<Engine::Material>& material,
                          IN_OUT Map<int32_t, List<Ref<Engine::Material>>>& materials);

  /// Scratch of the piece form of `InstantiateMaterial`: layer -> its copy.
  static inline Map<int32_t, Ref<Engine::Material>> temp;

  // The same passes over typed renderer lists, for the card's own sets (instantiated for the engine's renderer
  // kinds and for plain components).
  template <class R>
  static void GetMaxMinSortingOrderOf(const List<Ref<R>>& renderers, int32_t& min, int32_t& max);
  template <class R>
  static void SetupSortingOrderOffsetOf(const List<Ref<R>>& renderers, int32_t offset);
  template <class R>
  static void SetupSortingLayerIDOf(const List<Ref<R>>& renderers, int32_t layerID);
  template <class C>
  static void SetupLayerOf(const List<Ref<C>>& components, int32_t mask);
  template <class C>
  static void SetLayerActiveOf(const List<Ref<C>>& components, int32_t mask, bool enable);
  template <class R>
  static void InstantiateMaterialOf(const List<Ref<R>>& renderers,
                                    Map<int32_t, List<Ref<Engine::Material>>>& materials);
};

}  // namespace Orrin::Battle
