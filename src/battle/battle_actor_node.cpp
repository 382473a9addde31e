/*
 * Masks, sizes, orders and tap-tests the card of one battle place. OnStart turns the mask mesh
 * into world-space triangles that Intersect later searches. AttachActor supplies the card that
 * ordering, hiding and resetting work on, and DettachActor drops it. The stencil reference derived
 * from MaskID goes to both the actor's card and the background card, so one mask serves both. A
 * death leaves a mark in resetFlag, which Reset reads and clears.
 */
#include "battle/battle_actor_node.h"

#include <limits>

#include "battle/battle_actor_manager.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "battle/presentation/node_snapshot_manager.h"
#include "battle/role.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/render/material.h"

namespace Orrin::Battle {

namespace {

// Blend factors of a plain alpha blend: source alpha, one minus source alpha; every colour channel written.
constexpr float kBlendSrcAlpha = 5.0f;
constexpr float kBlendOneMinusSrcAlpha = 10.0f;
constexpr float kColorMaskAll = 15.0f;
// The stencil of an unmasked card: reference 1 and no layer clipped.
constexpr int32_t kUnmaskedStencil = 1;
constexpr int32_t kNoLayers = 0;
constexpr int32_t kAllLayers = -1;

bool Has(BattleActorNode::Flag flags, BattleActorNode::Flag flag) {
  return (static_cast<int32_t>(flags) & static_cast<int32_t>(flag)) != 0;
}

// Sorting orders come from content; sums wrap rather than overflow.
int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrappingProduct(int32_t a, int32_t b) {
  // As unsigned, the product wraps modulo 2^32: order 3000000 times 1000 gives -1294967296.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

Ref<Card> CardOf(const Ref<Engine::SceneObject>& object) {
  Ref<Card> found = object->FindComponent<Card>();
  return found ? found : object->AddComponent<Card>();
}

}  // namespace

BattleActorNode::BattleActorNode() = default;
BattleActorNode::~BattleActorNode() = default;

int32_t BattleActorNode::StencilReference() const {
  // The mask with 31 keeps the shift in range: MaskID 33 gives bit 1, hence reference 2, and -1
  // gives bit 31.
  return static_cast<int32_t>(1u << (static_cast<uint32_t>(MaskID) & (kStencilBits - 1)));
}

void BattleActorNode::OnStart() {
  HOOK(OnStart);
  if (!Mask) return;
  CaptureTapArea();
  MakeMaskTransparent();
}

void BattleActorNode::CaptureTapArea() {
  Ref<Engine::MeshFilter> filter = Mask->FindComponent<Engine::MeshFilter>();
  if (!filter || !filter->mesh) return;
  const Ref<Engine::Transform> space = Mask->GetTransform();
  const List<Engine::Vector3> vertices = filter->mesh->vertices;
  vb = List<Engine::Vector2>();
  // Every vertex is kept, in mesh order, because the triangle indices in ib point at these
  // positions; skipping one would shift all later corners.
  for (int32_t i = 0; i < vertices.Count(); ++i) {
    const Engine::Vector3 world = space->TransformPoint(vertices[i]);
    vb.Add({world.x, world.y});
  }
  ib = filter->mesh->GetTriangles();
}

void BattleActorNode::MakeMaskTransparent() {
  const List<Ref<Engine::Renderer>> renderers = Mask->FindComponents<Engine::Renderer>();
  for (int32_t i = 0; i < renderers.Count(); ++i) {
    Ref<Engine::Material> material = renderers[i]->GetSharedMaterial();
    if (!material) continue;
    material->SetOverrideTag("Queue", "Transparent");
    material->SetOverrideTag("RenderType", "Transparent");
    material->SetFloat("_SrcBlend", kBlendSrcAlpha);
    material->SetFloat("_DstBlend", kBlendOneMinusSrcAlpha);
    material->SetFloat("_ShowFog", 0.0f);
    material->SetFloat("_ColorMask", kColorMaskAll);
    material->DisableKeyword("_SHOWFOG_ON");
  }
}

void BattleActorNode::AttachActor(const Ref<Engine::SceneObject>& actor) {
  HOOK(AttachActor, actor);
  // Stencil and layers are set up here but sorting orders are not; AutoAssignRenderOrder applies
  // those and needs the card to be taken first.
  card = CardOf(actor);
  card->SetupTransform(GetaligmentBounds(), GetTransform());
  card->SetupStencil(StencilReference(), maskedLayer);
  card->SetupLayer(showLayer);
}

void BattleActorNode::AutoAssignRenderOrder() {
  HOOK(AutoAssignRenderOrder);
  if (!manager || !card) return;
  int32_t lowest = std::numeric_limits<int32_t>::max();
  int32_t highest = std::numeric_limits<int32_t>::min();
  card->GetSortingOrderRange(lowest, highest);
  // With order 2 the base is 2000; if the card's highest order is 15, the mask's visible renderer
  // gets 2016. The range is read before the offset goes on because base is added to highest below.
  const int32_t base = WrappingProduct(order, kRenderOrderBand);
  card->SetupSortingOrderOffset(base);
  if (!Mask || Mask->ChildCount() == 0) return;
  if (Ref<Engine::MeshRenderer> visible = Mask->GetChild(0)->FindComponent<Engine::MeshRenderer>())
    visible->sortingOrder = WrappingSum(WrappingSum(base, highest), 1);
}

void BattleActorNode::ResetRenderOrder() {
  HOOK(ResetRenderOrder);
  if (card) card->RevertSortingOrderOffset();
}

void BattleActorNode::DettachActor() {
  HOOK(DettachActor);
  if (!card) return;
  Ref<Engine::SceneObject> actor = card->Owner();
  if (!actor->IsActiveSelf()) actor->SetActive(true);
  actor->GetTransform()->SetLocalPosition(Engine::Vector3());
  actor->GetTransform()->SetLocalScale(Engine::Vector3::One());
  card = nullptr;
}

void BattleActorNode::SetScale(float scale) {
  HOOK(SetScale, scale);
  // Only the distance from 1 is attenuated: a scale of 1.5 with attenuation 0.4 applies 0.5 * 0.4
  // + 1 = 1.2, and a scale of 1 stays 1.
  const float applied = (scale - 1.0f) * scaleAttenuation + 1.0f;
  const Engine::Vector3 uniform{applied, applied, applied};
  GetTransform()->SetLocalScale(uniform);
  if (Mask) Mask->GetTransform()->SetLocalScale(uniform);
  if (Hud) Hud->SetScale(uniform);
}

void BattleActorNode::SetBackground(const Ref<Engine::SceneObject>& bg) {
  HOOK(SetBackground, bg);
  if (!bg) return;
  backgroundCard = CardOf(bg);
  bg->SetParent(Owner(), false);
  bg->GetTransform()->SetLocalPosition(Engine::Vector3());
  backgroundCard->SetupStencil(StencilReference(), kAllLayers);
}

void BattleActorNode::ClearBackground() {
  HOOK(ClearBackground);
  // The object stays under the node and backgroundCard stays set; only the clipping ends.
  if (backgroundCard) backgroundCard->SetupStencil(kUnmaskedStencil, kNoLayers);
}

void BattleActorNode::NotifyDead() {
  HOOK(NotifyDead);
  if (card) card->Owner()->SetActive(false);
  MarkResetting(ActorNodeResetting::HideBg);
}

void BattleActorNode::MarkResetting(ActorNodeResetting resetting) {
  HOOK(MarkResetting, resetting);
  // A value other than HideBg is logged but still recorded; Reset tests HideBg alone and then
  // zeroes every bit.
  if (resetting != ActorNodeResetting::HideBg)
    LogError("unsupported ActorNodeResetting type:" + Format("{0}", resetting));
  resetFlag |= static_cast<int32_t>(resetting);
}

void BattleActorNode::Reset() {
  HOOK(Reset);
  // A summoned actor may stand here without a card; a card that a death hid is shown again for the replay.
  if (card) {
    Ref<Engine::SceneObject> actor = card->Owner();
    if ((resetFlag & static_cast<int32_t>(ActorNodeResetting::HideBg)) != 0 && !actor->IsActiveSelf())
      actor->SetActive(true);
    card->Reset();
  }
  // Cleared even without a card, so that an old death does not act on a later actor.
  resetFlag = 0;
}

void BattleActorNode::Clear() { HOOK(Clear); }

bool BattleActorNode::Intersect(Engine::Vector2 pos) {
  HOOK(Intersect, pos);
  const int32_t corners = vb.Count();
  // An incomplete triple at the end is skipped: seven indices give the triangles at 0 and 3.
  for (int32_t i = 0; i + 2 < ib.Count(); i += 3) {
    const int32_t a = ib[i], b = ib[i + 1], c = ib[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= corners || b >= corners || c >= corners) continue;
    if (PointInTriangle(pos, vb[a], vb[b], vb[c])) return true;
  }
  return false;
}

bool BattleActorNode::PointInTriangle(Engine::Vector2 pt, Engine::Vector2 v1, Engine::Vector2 v2, Engine::Vector2 v3) {
  HOOK(PointInTriangle, pt, v1, v2, v3);
  const float d1 = sign(pt, v1, v2);
  const float d2 = sign(pt, v2, v3);
  const float d3 = sign(pt, v3, v1);
  // Mixed signs place the point outside; looking for a mix instead of one fixed sign makes either
  // winding work. For (0,0), (4,0), (0,4) the point (1,1) gives 4, 8, 4 and is inside, while (5,1)
  // gives 4, -8, 20 and is outside.
  const bool negative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
  const bool positive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
  return !(negative && positive);
}

float BattleActorNode::sign(Engine::Vector2 p1, Engine::Vector2 p2, Engine::Vector2 p3) {
  HOOK(sign, p1, p2, p3);
  // This is the cross product of p1 - p3 and p2 - p3, twice the signed area of the triangle; it is
  // zero when the three points lie on one line.
  return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
}

bool BattleActorNode::GetmanualBound() {
  HOOK(GetmanualBound);
  return Has(flags, Flag::ManualBound);
}

Engine::Box BattleActorNode::GetgridBounds() {
  HOOK(GetgridBounds);
  if (!Mask) return Engine::Box();
  Ref<Engine::MeshRenderer> renderer = Mask->FindComponent<Engine::MeshRenderer>();
  // Without a renderer the box has no size but sits at the mask, so it still marks a place in
  // sceneBounds.
  return renderer ? renderer->WorldBounds() : Engine::Box(Mask->GetTransform()->Position(), Engine::Vector3());
}

Engine::Box BattleActorNode::GetaligmentBounds() {
  HOOK(GetaligmentBounds);
  if (!GetmanualBound()) return GetgridBounds();
  const Ref<Engine::Transform> space = GetTransform();
  return Engine::Box::FromMinMax(space->TransformPoint(bounds.Min()), space->TransformPoint(bounds.Max()));
}

}  // namespace Orrin::Battle
