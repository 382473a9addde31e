/*
 * Carries out the work on a card's renderers and materials: placing artwork against a box,
 * sorting, switching objects by layer, and preparing stencil states and material copies. Placement
 * is plain arithmetic, a box point brought into the target space minus a scaled artwork point. The
 * list passes treat a null list as holding nothing, and reach engine renderers directly but
 * skeletal pieces and combiners through reflection. Material copies come back to the caller
 * through lists or a map filed by layer. The one state shared between calls is the scratch map
 * `temp`, so two runs of the pass that fills it must not overlap.
 */
#include "battle/presentation/card_utility.h"

#include "battle/presentation/card_config.h"
#include "battle/presentation/skeletal_reflection.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

namespace {

// Cuts a layer number down to 0..31, which keeps the shift in `LayerInMask` within the width of a
// 32-bit value.
constexpr int32_t kLayerBits = 31;
constexpr const char* kReplaceMaskTag = "ReplaceMask";

Engine::Vector2 Xy(Engine::Vector3 v) { return {v.x, v.y}; }

/// A world point in the local space of `space` (world space without one).
Engine::Vector2 BoxPointIn(const Ref<Engine::Transform>& space, Engine::Vector3 world) {
  // The z is dropped after the transform, not before: in a tilted space the world z still feeds
  // the local x and y.
  return space ? Xy(space->InverseTransformPoint(world)) : Xy(world);
}

// Solves offset + cardPoint * scale = box point for the offset. On one axis, box point 10, card
// point 2 and scale 1.5 give 10 - 3 = 7. The card point is scaled but not turned, so the artwork
// is taken to lie along the axes of `space`.
Engine::Vector2 Offset(Engine::Vector3 boxPoint, Engine::Vector2 cardPoint, float scale,
                       const Ref<Engine::Transform>& space) {
  return BoxPointIn(space, boxPoint) - cardPoint * scale;
}

// Hands back the reference it was given, so a caller can dereference the result within the same
// expression.
const Ref<CardConfig>& Checked(const Ref<CardConfig>& card) {
  if (!card) throw NullReferenceError("CardUtility: the card config is null");
  return card;
}

// The stencil test ANDs both the reference and the buffer value with the read mask before
// comparing them, so these three values have to change together.
void SetStencilState(Engine::Material& material, int32_t reference, int32_t readMask, int32_t compare) {
  material.SetInt(Engine::ShaderProperty::kStencil, reference);
  material.SetInt(Engine::ShaderProperty::kStencilReadMask, readMask);
  material.SetInt(Engine::ShaderProperty::kStencilComp, compare);
}

// The ID is both reference and read mask, so the test looks only at the ID's own bits: with ID 2 a
// buffer value of 3 passes (3 & 2 = 2) and 4 fails (4 & 2 = 0). The ID needs at least one bit set,
// since 0 would pass everywhere. The unmasked branch also writes all three values, which undoes an
// earlier masked state.
void SetMaskedState(Engine::Material& material, int32_t stencilID, bool masked) {
  if (masked)
    SetStencilState(material, stencilID, stencilID, CardUtility::kCompareEqual);
  else
    SetStencilState(material, CardUtility::kUnmaskedStencil, CardUtility::kUnmaskedReadMask,
                    CardUtility::kCompareAlways);
}

// A material without the tag reads as "false", and the comparison is exact, so "True" does not
// count.
bool TaggedForMask(const Ref<Engine::Material>& material) {
  return material && material->GetTag(kReplaceMaskTag, "false") == "true";
}

// The single-renderer stencil pass asks this first, because it needs the object to read a layer
// from.
bool Live(const Ref<Engine::Component>& component) { return component && component->Owner(); }

/// Switches the object of `component` to `active` unless it is so already.
void SwitchObject(const Engine::Component& component, bool active) {
  // This compares the object's own flag, not whether its parents are active, so an object switched
  // on below an inactive parent already counts as on.
  Ref<Engine::SceneObject> object = component.Owner();
  if (object && object->IsActiveSelf() != active) object->SetActive(active);
}

// The element type of the list picks the overload: the engine renderer kinds reach the `Renderer`
// form as their nearer base, while pieces held as plain components go through reflection.
int32_t SortingOrderOf(Engine::Renderer& renderer) { return renderer.sortingOrder; }
int32_t SortingOrderOf(Engine::Component& piece) {
  return SpriteMeshInstanceReflection::GetSortingOrder(Ref<Engine::Component>(&piece));
}

// The sum is made in unsigned arithmetic so that overflow wraps instead of being undefined. Adding
// the negated offset therefore restores the old order exactly, even after a wrap.
void AddSortingOrder(Engine::Renderer& renderer, int32_t offset) {
  renderer.sortingOrder =
      static_cast<int32_t>(static_cast<uint32_t>(renderer.sortingOrder) + static_cast<uint32_t>(offset));
}
void AddSortingOrder(Engine::Component& piece, int32_t offset) {
  Ref<Engine::Component> ref(&piece);
  SpriteMeshInstanceReflection::SetSortingOrder(
      ref, static_cast<int32_t>(static_cast<uint32_t>(SpriteMeshInstanceReflection::GetSortingOrder(ref)) +
                                static_cast<uint32_t>(offset)));
}

void SetLayerId(Engine::Renderer& renderer, int32_t layerID) { renderer.SetSortingLayerId(layerID); }
void SetLayerId(Engine::Component& piece, int32_t layerID) {
  SpriteMeshInstanceReflection::SetSortingLayerID(Ref<Engine::Component>(&piece), layerID);
}

}  // namespace

// Mask 5 has bits 0 and 2 set, so layers 0 and 2 pass and layer 1 fails. Layer 34 is read as 34 &
// 31 = 2 and passes too. Mask -1 accepts every layer.
bool CardUtility::LayerInMask(int32_t layer, int32_t mask) {
  HOOK_STATIC(LayerInMask, layer, mask);
  return (static_cast<uint32_t>(mask) >> (static_cast<uint32_t>(layer) & kLayerBits)) & 1u;
}

// ---- placement ----

Engine::Vector2 CardUtility::GetOffsetUpperRight(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                                 const Ref<Engine::Transform>& space) {
  HOOK_STATIC(GetOffsetUpperRight, bound, card, scale, space);
  // The corner is the centre plus half the size. With centre (0, 0), size (5.82, 8.9), scale 2, no
  // space and a box maximum of (10, 10), the offset is (10 - 5.82, 10 - 8.9) = (4.18, 1.1).
  return Offset(bound.Max(), Checked(card)->center + card->size * 0.5f, scale, space);
}

Engine::Vector2 CardUtility::GetOffsetLowerLeft(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                                const Ref<Engine::Transform>& space) {
  HOOK_STATIC(GetOffsetLowerLeft, bound, card, scale, space);
  return Offset(bound.Min(), Checked(card)->center - card->size * 0.5f, scale, space);
}

Engine::Vector2 CardUtility::GetOffsetMiddleCenter(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                                   const Ref<Engine::Transform>& space) {
  HOOK_STATIC(GetOffsetMiddleCenter, bound, card, scale, space);
  return Offset(bound.center, Checked(card)->center, scale, space);
}

Engine::Vector2 CardUtility::GetOffsetHeadCenter(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                                 const Ref<Engine::Transform>& space) {
  HOOK_STATIC(GetOffsetHeadCenter, bound, card, scale, space);
  return Offset(bound.center, Checked(card)->anchor, scale, space);
}

Engine::Vector2 CardUtility::GetOffsetHeadCenterFixed(Engine::Box bound, const Ref<CardConfig>& card, float scale,
                                                      const Ref<Engine::Transform>& space) {
  HOOK_STATIC(GetOffsetHeadCenterFixed, bound, card, scale, space);
  Engine::Vector2 head = GetOffsetHeadCenter(bound, card, scale, space);
  // For artwork larger than the box, aligning the upper right corners gives the smaller offset and
  // aligning the lower left corners the larger one, hence the names.
  Engine::Vector2 lower = GetOffsetUpperRight(bound, card, scale, space);
  Engine::Vector2 upper = GetOffsetLowerLeft(bound, card, scale, space);
  // Below the lower bound wins first, so when the bounds cross every other value gives the upper one.
  auto clamp = [](float value, float low, float high) { return value < low ? low : (value > high ? high : value); };
  // Example on x: box 0..4, artwork 10 wide around 0, head at 4, scale 1. Centring the head asks
  // for 2 - 4 = -2, but the bounds are 4 - 5 = -1 and 0 + 5 = 5, so the result is -1. The artwork
  // then spans -6..4 and still reaches the box's right edge.
  return {clamp(head.x, lower.x, upper.x), clamp(head.y, lower.y, upper.y)};
}

// ---- sorting ----

template <class R>
void CardUtility::GetMaxMinSortingOrderOf(const List<Ref<R>>& renderers, int32_t& min, int32_t& max) {
  // `min` and `max` are widened, never reset, so one pair can run through several sets. The caller
  // must seed them, for instance with the largest and smallest integers, and finds the seeds
  // unchanged if no set held anything.
  if (renderers.IsNull()) return;
  for (const Ref<R>& renderer : renderers) {
    int32_t order = SortingOrderOf(*renderer);
    // Both tests run for each order, because the first one met may have to replace both seeds.
    if (order < min) min = order;
    if (order > max) max = order;
  }
}

// The shift is relative: two calls with 10 move the orders by 20, and a call with -20 takes them
// back.
template <class R>
void CardUtility::SetupSortingOrderOffsetOf(const List<Ref<R>>& renderers, int32_t offset) {
  if (renderers.IsNull()) return;
  for (const Ref<R>& renderer : renderers) AddSortingOrder(*renderer, offset);
}

// Unlike the order offset this overwrites the layer and keeps no record of the old one, so
// restoring it is up to the caller.
template <class R>
void CardUtility::SetupSortingLayerIDOf(const List<Ref<R>>& renderers, int32_t layerID) {
  if (renderers.IsNull()) return;
  for (const Ref<R>& renderer : renderers) SetLayerId(*renderer, layerID);
}

void CardUtility::GetMaxMinSortingOrder(const List<Ref<Engine::Component>>& spriteMeshes, int32_t& min, int32_t& max) {
  HOOK_STATIC(GetMaxMinSortingOrder, spriteMeshes, min, max);
  GetMaxMinSortingOrderOf(spriteMeshes, min, max);
}

void CardUtility::GetMaxMinSortingOrder(const List<Ref<Engine::Renderer>>& renderers, int32_t& min, int32_t& max) {
  HOOK_STATIC(GetMaxMinSortingOrder, renderers, min, max);
  GetMaxMinSortingOrderOf(renderers, min, max);
}

void CardUtility::SetupSortingOrderOffset(const List<Ref<Engine::Component>>& spriteMeshes, int32_t offset) {
  HOOK_STATIC(SetupSortingOrderOffset, spriteMeshes, offset);
  SetupSortingOrderOffsetOf(spriteMeshes, offset);
}

void CardUtility::SetupSortingOrderOffset(const List<Ref<Engine::Renderer>>& renderers, int32_t offset) {
  HOOK_STATIC(SetupSortingOrderOffset, renderers, offset);
  SetupSortingOrderOffsetOf(renderers, offset);
}

// Combiners are held in the same list type as skeletal pieces, so an overload could not tell them
// apart; the separate name selects the right reflection class.
void CardUtility::SetupSortingOrderOffsetForCombiner(const List<Ref<Engine::Component>>& combiners, int32_t offset) {
  HOOK_STATIC(SetupSortingOrderOffsetForCombiner, combiners, offset);
  if (combiners.IsNull()) return;
  for (const Ref<Engine::Component>& combiner : combiners)
    SkinnedMeshCombinerReflection::SetSortingOrder(
        combiner, static_cast<int32_t>(static_cast<uint32_t>(SkinnedMeshCombinerReflection::GetSortingOrder(combiner)) +
                                       static_cast<uint32_t>(offset)));
}

void CardUtility::SetupSortingLayerID(const List<Ref<Engine::Component>>& spriteMeshes, int32_t layerID) {
  HOOK_STATIC(SetupSortingLayerID, spriteMeshes, layerID);
  SetupSortingLayerIDOf(spriteMeshes, layerID);
}

void CardUtility::SetupSortingLayerID(const List<Ref<Engine::Renderer>>& renderers, int32_t layerID) {
  HOOK_STATIC(SetupSortingLayerID, renderers, layerID);
  SetupSortingLayerIDOf(renderers, layerID);
}

void CardUtility::SetupSortingLayerIDForCombiner(const List<Ref<Engine::Component>>& combiners, int32_t layerID) {
  HOOK_STATIC(SetupSortingLayerIDForCombiner, combiners, layerID);
  if (combiners.IsNull()) return;
  for (const Ref<Engine::Component>& combiner : combiners)
    SkinnedMeshCombinerReflection::SetSortingLayerID(combiner, layerID);
}

// ---- layers ----

template <class C>
void CardUtility::SetupLayerOf(const List<Ref<C>>& components, int32_t mask) {
  if (components.IsNull()) return;
  // Every object is decided one way or the other: with mask 4, objects on layer 2 are switched on
  // and those on other layers off.
  for (const Ref<C>& component : components) SwitchObject(*component, LayerInMask(component->Owner()->Layer(), mask));
}

template <class C>
void CardUtility::SetLayerActiveOf(const List<Ref<C>>& components, int32_t mask, bool enable) {
  if (components.IsNull()) return;
  for (const Ref<C>& component : components)
    if (LayerInMask(component->Owner()->Layer(), mask)) SwitchObject(*component, enable);
}

void CardUtility::SetupLayer(const List<Ref<Engine::Component>>& components, int32_t mask) {
  HOOK_STATIC(SetupLayer, components, mask);
  SetupLayerOf(components, mask);
}

void CardUtility::SetupLayerForSpriteMesh(const List<Ref<Engine::Component>>& spriteMeshes, int32_t mask) {
  HOOK_STATIC(SetupLayerForSpriteMesh, spriteMeshes, mask);
  if (spriteMeshes.IsNull()) return;
  // A combined piece stays off even on a wanted layer; its own object would otherwise draw it a
  // second time beside the combiner.
  for (const Ref<Engine::Component>& piece : spriteMeshes)
    SwitchObject(*piece,
                 LayerInMask(piece->Owner()->Layer(), mask) && !SpriteMeshInstanceReflection::GetCombined(piece));
}

void CardUtility::SetLayerActive(const List<Ref<Engine::Component>>& components, int32_t mask, bool enable) {
  HOOK_STATIC(SetLayerActive, components, mask, enable);
  SetLayerActiveOf(components, mask, enable);
}

void CardUtility::SetLayerActiveForSpriteMesh(const List<Ref<Engine::Component>>& spriteMeshes, int32_t mask,
                                              bool enable) {
  HOOK_STATIC(SetLayerActiveForSpriteMesh, spriteMeshes, mask, enable);
  if (spriteMeshes.IsNull()) return;
  // Enabling a layer does not skip its combined pieces but switches them off, so a piece left on
  // before it was combined is corrected here.
  for (const Ref<Engine::Component>& piece : spriteMeshes)
    if (LayerInMask(piece->Owner()->Layer(), mask))
      SwitchObject(*piece, enable && !SpriteMeshInstanceReflection::GetCombined(piece));
}

// ---- stencil ----

void CardUtility::SetupStencil(const List<Ref<Engine::Material>>& materials, int32_t stencilID,
                               int32_t compareFunction) {
  HOOK_STATIC(SetupStencil, materials, stencilID, compareFunction);
  if (materials.IsNull()) return;
  // Null entries are skipped, so one gap in the list does not keep the remaining materials from
  // being set.
  for (const Ref<Engine::Material>& material : materials)
    if (material) SetStencilState(*material, stencilID, stencilID, compareFunction);
}

void CardUtility::ClearStencil(const List<Ref<Engine::Material>>& materials) {
  HOOK_STATIC(ClearStencil, materials);
  if (materials.IsNull()) return;
  for (const Ref<Engine::Material>& material : materials)
    if (material) SetStencilState(*material, kUnmaskedStencil, kUnmaskedReadMask, kCompareAlways);
}

void CardUtility::SetupStencil(const Ref<Engine::Renderer>& renderer, int32_t stencilID, int32_t mask,
                               List<Ref<Engine::Material>>& maskedMat) {
  HOOK_STATIC(SetupStencil, renderer, stencilID, mask, maskedMat);
  // The tag is read from the shared material because `GetMaterial` gives the renderer an instance
  // of its own; untagged renderers thus keep sharing.
  if (!Live(renderer) || !TaggedForMask(renderer->GetSharedMaterial())) return;
  Ref<Engine::Material> own = renderer->GetMaterial();
  SetMaskedState(*own, stencilID, LayerInMask(renderer->Owner()->Layer(), mask));
  // A null list is replaced only once there is something to add, so the caller's list stays null
  // when no renderer qualifies.
  if (maskedMat.IsNull()) maskedMat = List<Ref<Engine::Material>>();
  maskedMat.Add(own);
}

void CardUtility::SetupStencil(const List<Ref<Engine::Renderer>>& particles, int32_t stencilID, int32_t mask,
                               List<Ref<Engine::Material>>& maskedMat) {
  HOOK_STATIC(SetupStencil, particles, stencilID, mask, maskedMat);
  if (particles.IsNull()) return;
  for (const Ref<Engine::Renderer>& renderer : particles) SetupStencil(renderer, stencilID, mask, maskedMat);
}

void CardUtility::SetupStencil(const List<Ref<Engine::MeshRenderer>>& meshes, int32_t stencilID, int32_t mask,
                               List<Ref<Engine::Material>>& maskedMat) {
  HOOK_STATIC(SetupStencil, meshes, stencilID, mask, maskedMat);
  if (meshes.IsNull()) return;
  // The conversion selects the single-renderer form, which also does the check for dead entries.
  for (const Ref<Engine::MeshRenderer>& renderer : meshes)
    SetupStencil(Ref<Engine::Renderer>(renderer), stencilID, mask, maskedMat);
}

void CardUtility::SetupStencil(const List<Ref<Engine::Component>>& spriteMeshes, int32_t stencilID, int32_t mask,
                               List<Ref<Engine::Material>>& maskedMat) {
  HOOK_STATIC(SetupStencil, spriteMeshes, stencilID, mask, maskedMat);
  if (spriteMeshes.IsNull()) return;
  // These live for one call only, so a later call with another ID gets fresh copies and leaves the
  // earlier ones as they were.
  Ref<Engine::Material> maskedCopy;
  Ref<Engine::Material> unmaskedCopy;
  for (const Ref<Engine::Component>& piece : spriteMeshes) {
    Ref<Engine::Material> shared = SpriteMeshInstanceReflection::GetSharedMaterial(piece);
    if (!TaggedForMask(shared)) continue;
    bool masked = LayerInMask(piece->Owner()->Layer(), mask);
    // A reference, so the assignment below fills the slot that later pieces find. With pieces A
    // and C masked and B not, A creates the masked copy, B the unmasked one, and C takes A's. C's
    // own shared material is dropped, so tagged pieces on the same side should start from the same
    // material.
    Ref<Engine::Material>& copy = masked ? maskedCopy : unmaskedCopy;
    if (!copy) {
      copy = New<Engine::Material>(shared);
      SetMaskedState(*copy, stencilID, masked);
      // The copy would otherwise carry over whatever grey level its source had at that moment.
      copy->SetFloat(Engine::ShaderProperty::kGrayness, 0.0f);
      // Only the masked copy is reported, whereas the renderer form reports its material in both
      // cases.
      if (masked) {
        if (maskedMat.IsNull()) maskedMat = List<Ref<Engine::Material>>();
        maskedMat.Add(copy);
      }
    }
    SpriteMeshInstanceReflection::SetSharedMaterial(piece, copy);
  }
}

// ---- material copies ----

void CardUtility::InstantiateMaterial(const List<Ref<Engine::Component>>& spriteMeshes,
                                      Map<int32_t, List<Ref<Engine::Material>>>& materials) {
  HOOK_STATIC(InstantiateMaterial, spriteMeshes, materials);
  if (temp.IsNull()) temp = Map<int32_t, Ref<Engine::Material>>();
  // Cleared before the null check, so copies from an earlier card are neither kept alive nor
  // handed to this one's pieces.
  temp.Clear();
  if (spriteMeshes.IsNull()) return;
  for (const Ref<Engine::Component>& piece : spriteMeshes) {
    int32_t layer = piece->Owner()->Layer();
    if (!temp.ContainsKey(layer)) {
      Ref<Engine::Material> shared = SpriteMeshInstanceReflection::GetSharedMaterial(piece);
      // Nothing is recorded for the layer here, so the next piece on it that has a material
      // supplies the copy. A piece without one that comes after that still receives the layer's
      // copy below.
      if (!shared) continue;
      Ref<Engine::Material> copy = New<Engine::Material>(shared);
      AddMaterial(layer, copy, materials);
      temp.Set(layer, copy);
    }
    // For pieces on layers 8, 8 and 9 two copies are made: the second piece takes the first one's,
    // and the third gets its own.
    SpriteMeshInstanceReflection::SetSharedMaterial(piece, temp.Get(layer));
  }
}

template <class R>
void CardUtility::InstantiateMaterialOf(const List<Ref<R>>& renderers,
                                        Map<int32_t, List<Ref<Engine::Material>>>& materials) {
  // Renderers without a shared material are passed over, so the map never gains a null for them.
  // The layer is read once, so moving an object to another layer later does not refile its
  // material.
  if (renderers.IsNull()) return;
  // The engine always plays, so each renderer's own instance is the copy.
  for (const Ref<R>& renderer : renderers)
    if (renderer->GetSharedMaterial()) AddMaterial(renderer->Owner()->Layer(), renderer->GetMaterial(), materials);
}

void CardUtility::InstantiateMaterial(const List<Ref<Engine::Renderer>>& renderers,
                                      Map<int32_t, List<Ref<Engine::Material>>>& materials) {
  HOOK_STATIC(InstantiateMaterial, renderers, materials);
  InstantiateMaterialOf(renderers, materials);
}

void CardUtility::AddMaterial(int32_t layer, const Ref<Engine::Material>& material,
                              Map<int32_t, List<Ref<Engine::Material>>>& materials) {
  HOOK_STATIC(AddMaterial, layer, material, materials);
  if (materials.IsNull()) materials = Map<int32_t, List<Ref<Engine::Material>>>();
  // The pointer leads to the list stored in the map, so adding through it changes the map's entry.
  // After a miss it has to be looked up again, since it was null. Duplicates are not filtered: a
  // material added twice is listed twice.
  List<Ref<Engine::Material>>* list = materials.TryGet(layer);
  if (!list) {
    materials.Set(layer, List<Ref<Engine::Material>>());
    list = materials.TryGet(layer);
  }
  list->Add(material);
}

// The template bodies are visible only in this source, so other sources can link only to the kinds
// instantiated here. A new renderer kind needs its own line below.
#define ORRIN_CARD_RENDERER_PASSES(R)                                                             \
  template void CardUtility::GetMaxMinSortingOrderOf<R>(const List<Ref<R>>&, int32_t&, int32_t&); \
  template void CardUtility::SetupSortingOrderOffsetOf<R>(const List<Ref<R>>&, int32_t);          \
  template void CardUtility::SetupSortingLayerIDOf<R>(const List<Ref<R>>&, int32_t);              \
  template void CardUtility::SetupLayerOf<R>(const List<Ref<R>>&, int32_t);                       \
  template void CardUtility::SetLayerActiveOf<R>(const List<Ref<R>>&, int32_t, bool);             \
  template void CardUtility::InstantiateMaterialOf<R>(const List<Ref<R>>&, Map<int32_t, List<Ref<Engine::Material>>>&)

ORRIN_CARD_RENDERER_PASSES(Engine::Renderer);
ORRIN_CARD_RENDERER_PASSES(Engine::SpriteRenderer);
ORRIN_CARD_RENDERER_PASSES(Engine::MeshRenderer);
ORRIN_CARD_RENDERER_PASSES(Engine::SkinnedMeshRenderer);
// Plain components get just the two layer passes for outside callers; the sorting passes over
// pieces are instantiated by their use above.
template void CardUtility::SetupLayerOf<Engine::Component>(const List<Ref<Engine::Component>>&, int32_t);
template void CardUtility::SetLayerActiveOf<Engine::Component>(const List<Ref<Engine::Component>>&, int32_t, bool);

}  // namespace Orrin::Battle
