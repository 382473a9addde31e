/*
 * Controls the look of one battle card as a whole: it gathers the renderers of its object tree by
 * kind, gives them materials of its own, and applies placement, sorting, stencil, visibility and
 * shading to them together. Initialize has to run first, because it fills the renderer lists and
 * the material map, keyed by layer, that the other methods work on. Shader effects such as
 * grayness and dissolve go through that map, while tint and alpha go through the renderer lists
 * and a layer mask. MarkResetting records which temporary changes are in force, and Reset undoes
 * only those.
 */
#include "battle/presentation/card.h"

#include <limits>

#include "battle/presentation/card_config.h"
#include "battle/presentation/card_utility.h"
#include "battle/presentation/skeletal_reflection.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/animation/animator.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

namespace {

constexpr const char* kDefaultSortingLayer = "Default";
constexpr const char* kBackgroundLayer = "BattleActorModelBg";
constexpr float kFullGrey = 1.0f;
/// More stand-ins than any jump-out makes: a longer chain loops.
constexpr int32_t kMaxAvatarChain = 64;

bool Has(int32_t flags, CardResetting bit) { return flags & static_cast<int32_t>(bit); }

/// Collects the renderers of `object` and its descendants, depth first in child order, inactive ones included.
void Collect(const Engine::SceneObject& object, Card::CollectContext& context) {
  // Mesh renderers wait in a pending list because the skeletal piece may come later in the
  // component order. Only after the whole object has been scanned is it known whether they belong
  // to the card. The flag covers this object alone, so each child is judged by itself.
  bool carriesPiece = false;
  List<Ref<Engine::MeshRenderer>> pendingMeshes;
  for (int32_t i = 0; i < object.ComponentCount(); ++i) {
    Ref<Engine::Component> component = object.GetComponentAt(i);
    if (!component) continue;
    if (SpriteMeshInstanceReflection::IsInstance(component)) {
      context.spriteMeshes.Add(component);
      carriesPiece = true;
    } else if (auto sprite = Cast<Engine::SpriteRenderer>(component)) {
      context.sprites.Add(sprite);
    } else if (auto system = Cast<Engine::ParticleSystem>(component)) {
      context.particleSystems.Add(system);
      // A system is listed even when its object has no particle renderer, so the two lists can
      // differ in length and must not be paired by index.
      if (auto renderer = object.FindComponent<Engine::ParticleSystemRenderer>()) context.particles.Add(renderer);
    } else if (auto skinned = Cast<Engine::SkinnedMeshRenderer>(component)) {
      // Skinned meshes count only for processed cards, the same cards whose mesh renderers are
      // taken without regard to pieces.
      if (context.processed) context.skinnedMesh.Add(skinned);
    } else if (auto mesh = Cast<Engine::MeshRenderer>(component)) {
      // A skeletal piece draws through a mesh renderer of its own, which is the piece's business, not the card's.
      if (context.processed)
        context.meshes.Add(mesh);
      else
        pendingMeshes.Add(mesh);
    } else if (SkinnedMeshCombinerReflection::IsInstance(component)) {
      context.combiners.Add(component);
    }
  }
  if (!carriesPiece) context.meshes.AddRange(pendingMeshes);
  for (int32_t i = 0; i < object.ChildCount(); ++i) Collect(*object.GetChild(i), context);
}

template <class R>
bool Alive(const Ref<R>& renderer) {
  // A reference alone is not enough, because callers go on to read the owner's layer.
  return renderer && renderer->Owner();
}

template <class F>
void ForEachMaterial(const Map<int32_t, List<Ref<Engine::Material>>>& materials, F&& action) {
  // The map may still be null if Initialize has not run, and after Clear its lists are empty; in
  // both cases nothing is called.
  if (materials.IsNull()) return;
  for (const auto& entry : materials)
    for (const Ref<Engine::Material>& material : entry.value)
      if (material) action(*material);
}

/// Adds `offset` to the sorting order of every renderer set of the card, combiners included.
void ShiftSortingOrders(Card& card, int32_t offset) {
  CardUtility::SetupSortingOrderOffsetOf(card.spriteMeshes, offset);
  CardUtility::SetupSortingOrderOffsetOf(card.particles, offset);
  CardUtility::SetupSortingOrderOffsetOf(card.meshes, offset);
  CardUtility::SetupSortingOrderOffsetOf(card.sprites, offset);
  CardUtility::SetupSortingOrderOffsetForCombiner(card.combiners, offset);
  CardUtility::SetupSortingOrderOffsetOf(card.skinnedMeshes, offset);
}

/// The renderer's material when it has one, without making it a copy of its own.
Ref<Engine::Material> MaterialOf(Engine::Renderer& renderer) {
  // The shared material is tested first, so a renderer without one gives null and the callers skip
  // it.
  return renderer.GetSharedMaterial() ? renderer.GetMaterial() : nullptr;
}

}  // namespace

void Card::OnCreate() {
  HOOK(OnCreate);
  Initialize();
}

void Card::OnDestroy() {
  HOOK(OnDestroy);
  Clear();
}

void Card::Initialize() {
  HOOK(Initialize);
  config = Owner()->FindComponent<CardConfig>();
  if (!config) LogWarning(Format("{0} has no CardConfig.", Owner()->Name()));
  Ref<CollectContext> context = New<CollectContext>();
  // An offline card counts as processed, which changes which mesh renderers Collect accepts.
  context->processed = isOffline;
  Collect(*Owner(), *context);
  spriteMeshes = context->spriteMeshes;
  particleSystems = context->particleSystems;
  particles = context->particles;
  sprites = context->sprites;
  meshes = context->meshes;
  skinnedMeshes = context->skinnedMesh;
  combiners = context->combiners;
  // An animator on the card's own object wins over one further down the tree.
  animator = Owner()->FindComponent<Engine::Animator>();
  if (!animator)
    animator = Owner()->FindComponent<Engine::Animator>(Engine::ComponentSearch::SelfAndDescendants, false);
  // The map is created only once and kept by Clear, so initializing again fills the same map.
  // Instancing has to follow the collecting above, since it works on the lists just stored.
  if (materials.IsNull()) materials = Map<int32_t, List<Ref<Engine::Material>>>();
  CardUtility::InstantiateMaterial(spriteMeshes, materials);
  CardUtility::InstantiateMaterialOf(particles, materials);
  CardUtility::InstantiateMaterialOf(meshes, materials);
  CardUtility::InstantiateMaterialOf(sprites, materials);
  CardUtility::InstantiateMaterialOf(skinnedMeshes, materials);
}

// The materials in the map belong to this card, so they are destroyed with it. A second call finds
// empty lists and does nothing.
void Card::Clear() {
  HOOK(Clear);
  if (materials.IsNull()) return;
  // The lists stay under their layers, empty: their materials are gone.
  for (const auto& entry : materials) {
    for (const Ref<Engine::Material>& material : entry.value)
      if (material) Engine::EngineObject::Destroy(material);
    List<Ref<Engine::Material>> list = entry.value;
    list.Clear();
  }
}

// ---- placement ----

void Card::SetupTransform(Engine::Box bounds, const Ref<Engine::Transform>& space) {
  HOOK(SetupTransform, bounds, space);
  if (!config) {
    LogError("Config is null name:" + Owner()->Name());
    return;
  }
  if (!space) {
    LogError("space is null");
    return;
  }
  using Alignment = CardConfig::Alignment;
  enum class Kind { UpperRight, MiddleCenter, LowerLeft, HeadFixed };
  Engine::Vector3 boxSize = bounds.extents * 2.0f;
  Alignment alignment = config->aligment;
  bool known = alignment >= Alignment::UpperFit && alignment <= Alignment::FitHead;
  // An unknown alignment falls back to the one that covers the box. With a box of 4 by 2 and a
  // card of 2 by 2, the ratio 2 exceeds 1, so HeadFit scales by the width: 4 / 2 = 2, which makes
  // the card 4 high, enough for the box's 2. Scaling by the height would give 1 and leave the
  // sides open.
  if (!known)
    alignment = boxSize.x / boxSize.y > config->size.x / config->size.y ? Alignment::HeadFit : Alignment::FitHead;
  // The alignment settles three things: whether width or height sets the scale, and which anchor
  // rule gives each of x and y. The starting values are those of UpperFit, so the cases below
  // change only what differs.
  bool fromWidth = true;
  Kind xKind = Kind::UpperRight;
  Kind yKind = Kind::UpperRight;
  switch (alignment) {
    case Alignment::UpperFit: break;
    case Alignment::MiddleFit: xKind = yKind = Kind::MiddleCenter; break;
    case Alignment::LowerFit: xKind = yKind = Kind::LowerLeft; break;
    case Alignment::FitLeft: fromWidth = false, xKind = yKind = Kind::LowerLeft; break;
    case Alignment::FitCenter: fromWidth = false, xKind = yKind = Kind::MiddleCenter; break;
    case Alignment::FitRight: fromWidth = false; break;
    case Alignment::HeadFit: yKind = Kind::HeadFixed; break;
    default: fromWidth = false, xKind = Kind::HeadFixed; break;  // FitHead
  }
  Engine::Vector3 spaceScale = space->LossyScale();
  // The card becomes a child of the space, so the space's scale is divided out. A box 6 wide in a
  // space scaled by 2, with a card 3 wide, gives 6 / 2 / 3 = 1, and the card then spans 3 * 1 * 2
  // = 6.
  float scale = fromWidth ? boxSize.x / spaceScale.x / config->size.x : boxSize.y / spaceScale.y / config->size.y;
  auto offset = [&](Kind kind) {
    switch (kind) {
      case Kind::UpperRight: return CardUtility::GetOffsetUpperRight(bounds, config, scale, space);
      case Kind::MiddleCenter: return CardUtility::GetOffsetMiddleCenter(bounds, config, scale, space);
      case Kind::LowerLeft: return CardUtility::GetOffsetLowerLeft(bounds, config, scale, space);
      default: return CardUtility::GetOffsetHeadCenterFixed(bounds, config, scale, space);
    }
  };
  // The two axes may use different rules: HeadFit fixes y by the head and FitHead fixes x by it.
  // Each call therefore yields a full offset of which one component is kept.
  float x = offset(xKind).x;
  float y = offset(yKind).y;
  Owner()->SetParent(space->Owner(), false);
  // One factor is used for all three axes, so the card keeps its proportions. Position and scale
  // are local values and are therefore set after the card has its new parent.
  Ref<Engine::Transform> transform = GetTransform();
  transform->SetLocalPosition({x, y, 0.0f});
  transform->SetLocalScale({scale, scale, scale});
}

// ---- sorting ----

void Card::GetSortingOrderRange(int32_t& min, int32_t& max) {
  HOOK(GetSortingOrderRange, min, max);
  // The range starts inverted, so that any order found replaces both ends. If there is no
  // renderer, min stays above max, which the other overload tests for. Combiners are not counted
  // here, although they are shifted with the rest.
  min = std::numeric_limits<int32_t>::max();
  max = std::numeric_limits<int32_t>::min();
  CardUtility::GetMaxMinSortingOrderOf(spriteMeshes, min, max);
  CardUtility::GetMaxMinSortingOrderOf(particles, min, max);
  CardUtility::GetMaxMinSortingOrderOf(meshes, min, max);
  CardUtility::GetMaxMinSortingOrderOf(sprites, min, max);
  CardUtility::GetMaxMinSortingOrderOf(skinnedMeshes, min, max);
}

int32_t Card::GetSortingOrderRange() {
  HOOK(GetSortingOrderRange);
  int32_t min = 0;
  int32_t max = 0;
  GetSortingOrderRange(min, max);
  if (min > max) return 0;  // no renderer
  // Both ends count, so orders from 3 to 7 span 5. The sum is done in 64 bits because the distance
  // between two 32-bit orders may not fit in 32, and the result is capped instead of wrapping.
  int64_t span = static_cast<int64_t>(max) - min + 1;
  return span > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(span);
}

// The offset is added to the current orders and remembered, so that RevertSortingOrderOffset can
// take the same amount off again.
void Card::SetupSortingOrderOffset(int32_t offset) {
  HOOK(SetupSortingOrderOffset, offset);
  sortingOffset = offset;
  ShiftSortingOrders(*this, offset);
}

void Card::RevertSortingOrderOffset() {
  HOOK(RevertSortingOrderOffset);
  // The sign is flipped in unsigned arithmetic, because negating the lowest 32-bit value directly
  // would overflow. An offset of 5 becomes -5.
  ShiftSortingOrders(*this, static_cast<int32_t>(0u - static_cast<uint32_t>(sortingOffset)));
}

void Card::SetupSortingLayerID(int32_t layerID) {
  HOOK(SetupSortingLayerID, layerID);
  CardUtility::SetupSortingLayerIDOf(spriteMeshes, layerID);
  CardUtility::SetupSortingLayerIDOf(particles, layerID);
  CardUtility::SetupSortingLayerIDOf(meshes, layerID);
  CardUtility::SetupSortingLayerIDOf(sprites, layerID);
  CardUtility::SetupSortingLayerIDForCombiner(combiners, layerID);
  CardUtility::SetupSortingLayerIDOf(skinnedMeshes, layerID);
}

void Card::SetupSortingLayerName(const std::string& layerName) {
  HOOK(SetupSortingLayerName, layerName);
  SetupSortingLayerID(Engine::SortingLayers::Add(layerName));
}

// ---- stencil and layers ----

void Card::SetupStencil(int32_t stencilID, int32_t mask) {
  HOOK(SetupStencil, stencilID, mask);
  if (materials.IsNull()) return;
  // Every layer is written on each call: those in the mask must match the stencil id, and the
  // others lose their stencil setting. The latest call therefore replaces the effect of an earlier
  // mask.
  for (const auto& entry : materials) {
    if (CardUtility::LayerInMask(entry.key, mask))
      CardUtility::SetupStencil(entry.value, stencilID, CardUtility::kCompareEqual);
    else
      CardUtility::ClearStencil(entry.value);
  }
}

void Card::SetupLayer(int32_t mask) {
  HOOK(SetupLayer, mask);
  CardUtility::SetupLayerForSpriteMesh(spriteMeshes, mask);
  CardUtility::SetupLayerOf(particles, mask);
  CardUtility::SetupLayerOf(meshes, mask);
  CardUtility::SetupLayerOf(sprites, mask);
  CardUtility::SetupLayerOf(combiners, mask);
  CardUtility::SetupLayerOf(skinnedMeshes, mask);
}

void Card::SetLayerActive(bool active, int32_t mask) {
  HOOK(SetLayerActive, active, mask);
  CardUtility::SetLayerActiveForSpriteMesh(spriteMeshes, mask, active);
  CardUtility::SetLayerActiveOf(particles, mask, active);
  CardUtility::SetLayerActiveOf(meshes, mask, active);
  CardUtility::SetLayerActiveOf(sprites, mask, active);
  CardUtility::SetLayerActiveOf(combiners, mask, active);
  CardUtility::SetLayerActiveOf(skinnedMeshes, mask, active);
}

void Card::SetBackgroudActive(bool enable) {
  HOOK(SetBackgroudActive, enable);
  int32_t layer = Engine::LayerMask::NameToLayer(kBackgroundLayer);
  // An unknown layer name gives a negative index, which must not be used as a shift count, so the
  // mask becomes 0. Layer 9, for example, gives 512. The shift is unsigned so that layer 31 works
  // as well.
  SetLayerActive(enable, layer < 0 ? 0 : static_cast<int32_t>(1u << static_cast<uint32_t>(layer)));
}

// ---- shading ----

void Card::SetGrayness(float grayness) {
  HOOK(SetGrayness, grayness);
  ForEachMaterial(materials,
                  [&](Engine::Material& material) { material.SetFloat(Engine::ShaderProperty::kGrayness, grayness); });
  // The keyword is on only at exactly 1. Any other value, such as 0.5, is still written to the
  // materials but turns the keyword off.
  if (grayness == kFullGrey)
    EnableKeyword(Engine::ShaderProperty::kGrayKeyword, Engine::ShaderProperty::kEnableGray);
  else
    DisableKeyword(Engine::ShaderProperty::kGrayKeyword, Engine::ShaderProperty::kEnableGray);
}

void Card::EnableKeyword(const std::string& keyword, const std::string& uniform) {
  HOOK(EnableKeyword, keyword, uniform);
  ForEachMaterial(materials, [&](Engine::Material& material) {
    // Materials whose shader lacks the uniform are passed over, so the keyword and its switch
    // value change together or not at all.
    if (!material.HasProperty(uniform)) return;
    material.SetFloat(uniform, 1.0f);
    material.EnableKeyword(keyword);
  });
}

void Card::DisableKeyword(const std::string& keyword, const std::string& uniform) {
  HOOK(DisableKeyword, keyword, uniform);
  ForEachMaterial(materials, [&](Engine::Material& material) {
    if (!material.HasProperty(uniform)) return;
    material.SetFloat(uniform, 0.0f);
    material.DisableKeyword(keyword);
  });
}

// Skeletal pieces take their color through the reflection helper, while mesh and skinned renderers
// take it through their material. A renderer that is gone, outside the mask or without a material
// is skipped.
void Card::SetSpriteColor(Engine::Color color, int32_t mask) {
  HOOK(SetSpriteColor, color, mask);
  for (const Ref<Engine::Component>& piece : spriteMeshes)
    if (Alive(piece) && CardUtility::LayerInMask(piece->Owner()->Layer(), mask))
      SpriteMeshInstanceReflection::SetColor(piece, color);
  auto tint = [&](const auto& renderers) {
    for (const auto& renderer : renderers)
      if (Alive(renderer) && CardUtility::LayerInMask(renderer->Owner()->Layer(), mask))
        if (Ref<Engine::Material> material = MaterialOf(*renderer))
          material->SetColor(Engine::ShaderProperty::kColor, color);
  };
  tint(meshes);
  tint(skinnedMeshes);
}

void Card::SetSpriteAlpha(float alpha, int32_t mask) {
  HOOK(SetSpriteAlpha, alpha, mask);
  auto inMask = [&](const auto& component) {
    return Alive(component) && CardUtility::LayerInMask(component->Owner()->Layer(), mask);
  };
  for (const Ref<Engine::Component>& piece : spriteMeshes) {
    if (!inMask(piece)) continue;
    // The present color is read back first so that only its alpha changes and an earlier tint
    // survives. The materials below are treated the same way.
    Engine::Color color = SpriteMeshInstanceReflection::GetColor(piece);
    color.a = alpha;
    SpriteMeshInstanceReflection::SetColor(piece, color);
  }
  for (const Ref<Engine::SpriteRenderer>& sprite : sprites)
    if (inMask(sprite)) sprite->color.a = alpha;
  auto fade = [&](const auto& renderers) {
    for (const auto& renderer : renderers) {
      if (!inMask(renderer)) continue;
      if (Ref<Engine::Material> material = MaterialOf(*renderer)) {
        Engine::Color color = material->GetColor(Engine::ShaderProperty::kColor);
        color.a = alpha;
        material->SetColor(Engine::ShaderProperty::kColor, color);
      }
    }
  };
  fade(meshes);
  fade(skinnedMeshes);
}

void Card::SetDissolve(float dissolve) {
  HOOK(SetDissolve, dissolve);
  ForEachMaterial(materials, [&](Engine::Material& material) {
    material.SetFloat(Engine::ShaderProperty::kSliceAmount, dissolve);
  });
}

void Card::SetDissolveSeed(Engine::Vector4 seed) {
  HOOK(SetDissolveSeed, seed);
  ForEachMaterial(materials,
                  [&](Engine::Material& material) { material.SetVector(Engine::ShaderProperty::kBurnSeed, seed); });
}

// ---- points ----

Engine::Vector3 Card::GetShifaPoint(const Ref<Engine::Transform>& space) {
  HOOK(GetShifaPoint, space);
  return LocalToSpace(config ? config->shifaPoint : Engine::Vector2(), space);
}

Engine::Vector3 Card::GetShoujiPoint(const Ref<Engine::Transform>& space) {
  HOOK(GetShoujiPoint, space);
  return LocalToSpace(config ? config->shoujiPoint : Engine::Vector2(), space);
}

Engine::Vector2 Card::GetAnchorPoint(const Ref<Engine::Transform>& space) {
  HOOK(GetAnchorPoint, space);
  // Without a config the point falls back to a default vector, so callers still get a position
  // that follows the card's transform.
  Engine::Vector3 point = LocalToSpace(config ? config->anchor : Engine::Vector2(), space);
  return {point.x, point.y};
}

Engine::Vector3 Card::LocalToSpace(Engine::Vector2 point, const Ref<Engine::Transform>& space) {
  HOOK(LocalToSpace, point, space);
  Engine::Matrix4 matrix = GetTransform()->LocalToWorld();
  // The rightmost matrix applies first: the point goes from the card to the world and then into
  // the given space. With no space, or one whose object is gone, the result stays in world
  // coordinates.
  if (space && space->Owner()) matrix = space->WorldToLocal() * matrix;
  return matrix.MultiplyPoint3x4({point.x, point.y, 0.0f});
}

Ref<Card> Card::GetAvatarCard() {
  HOOK(GetAvatarCard);
  // For a chain A, B, C that leads back to A, the walk from A stops at C. A loop that never
  // returns to the starting card is ended by the step limit instead. A card without an avatar
  // returns itself.
  Ref<Card> card(this);
  // A chain that comes back on itself ends where it would repeat.
  for (int32_t steps = 0; card->avatar && card->avatar != Ref<Card>(this) && steps < kMaxAvatarChain; ++steps)
    card = card->avatar;
  return card;
}

// ---- resetting ----

void Card::MarkResetting(CardResetting resetting) {
  HOOK(MarkResetting, resetting);
  // Flags add up until Reset clears them. The comparisons below look for one exact flag, so a
  // combined value would be recorded without switching on any keyword.
  resetFlag |= static_cast<int32_t>(resetting);
  if (resetting == CardResetting::Grayness)
    EnableKeyword(Engine::ShaderProperty::kGrayKeyword, Engine::ShaderProperty::kEnableGray);
  else if (resetting == CardResetting::CardDisslove)
    EnableKeyword(Engine::ShaderProperty::kDissolveKeyword, Engine::ShaderProperty::kUseDissolve);
}

// Marks are needed because a change made without one is left as it is. Only the marked aspects
// return to their defaults: speed 1, white, no dissolve, no grayness and the default sorting
// layer.
void Card::Reset() {
  HOOK(Reset);
  if (Has(resetFlag, CardResetting::AnimationSpeed) && animator) animator->speed = 1.0f;
  if (Has(resetFlag, CardResetting::CardColor)) SetSpriteColor(Engine::Color::White(), Engine::LayerMask::kAll);
  if (Has(resetFlag, CardResetting::CardDisslove)) {
    SetDissolve(0.0f);
    DisableKeyword(Engine::ShaderProperty::kDissolveKeyword, Engine::ShaderProperty::kUseDissolve);
  }
  if (Has(resetFlag, CardResetting::Grayness)) {
    SetGrayness(0.0f);
    DisableKeyword(Engine::ShaderProperty::kGrayKeyword, Engine::ShaderProperty::kEnableGray);
  }
  if (Has(resetFlag, CardResetting::SortingLayer)) SetupSortingLayerName(kDefaultSortingLayer);
  // All marks are dropped together, so a second call changes nothing until something is marked
  // again.
  resetFlag = 0;
}

void Card::ResetSortingLayer() {
  HOOK(ResetSortingLayer);
  if (!Has(resetFlag, CardResetting::SortingLayer)) return;
  SetupSortingLayerName(kDefaultSortingLayer);
  // Only this bit is cleared, so a later Reset does not set the layer again but still undoes the
  // other marked changes.
  resetFlag &= ~static_cast<int32_t>(CardResetting::SortingLayer);
}

}  // namespace Orrin::Battle
