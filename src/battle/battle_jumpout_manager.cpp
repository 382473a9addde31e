/*
 * Hands out anchor objects from a last-in, first-out cache and converts a side's area to world
 * space. OnCreate fills the cache with the children already there, AllocJumpoutNode pops or
 * builds, and ReleaseJumpoutNode pushes back.
 */
#include "battle/battle_jumpout_manager.h"

#include "battle/battle_actor_node.h"

namespace Orrin::Battle {

BattleJumpoutManager::BattleJumpoutManager() = default;
BattleJumpoutManager::~BattleJumpoutManager() = default;

namespace {
// Slots above this one are on the enemy side.
constexpr int32_t kLastOwnSlot = 5;
constexpr const char* kAnchorName = "JumpNode";
}  // namespace

void BattleJumpoutManager::OnCreate() {
  HOOK(OnCreate);
  BattleComponent::OnCreate();
  const Ref<Engine::SceneObject> self = Owner();
  for (int32_t i = 0; i < self->ChildCount(); ++i) jumpoutNodeCache.Add(self->GetChild(i));
}

Engine::Box BattleJumpoutManager::GetJumpBounds(const Ref<BattleActorNode>& node) {
  HOOK(GetJumpBounds, node);
  // Slot 5 still takes `lower`; slot 6 is the first to take `upper`.
  const Engine::Box& local = node->Position > kLastOwnSlot ? upper : lower;
  const Ref<Engine::Transform> space = GetTransform();
  return Engine::Box::FromMinMax(space->TransformPoint(local.Min()), space->TransformPoint(local.Max()));
}

Ref<Engine::Transform> BattleJumpoutManager::AllocJumpoutNode() {
  HOOK(AllocJumpoutNode);
  if (jumpoutNodeCache.Count() > 0) {
    const int32_t last = jumpoutNodeCache.Count() - 1;
    // A reused anchor keeps the pose it was released with; the reset below is for new ones.
    Ref<Engine::SceneObject> anchor = jumpoutNodeCache[last];
    jumpoutNodeCache.RemoveAt(last);
    return anchor->GetTransform();
  }
  auto anchor = New<Engine::SceneObject>(kAnchorName);
  anchor->SetParent(Owner(), false);
  Ref<Engine::Transform> place = anchor->GetTransform();
  place->SetLocalPosition(Engine::Vector3());
  place->SetLocalRotation(Engine::Quaternion::Identity());
  place->SetLocalScale(Engine::Vector3::One());
  return place;
}

void BattleJumpoutManager::ReleaseJumpoutNode(const Ref<Engine::Transform>& jumpoutNode) {
  HOOK(ReleaseJumpoutNode, jumpoutNode);
  // Release an anchor once per allocation: a second release would list it twice and hand it to two
  // users.
  jumpoutNodeCache.Add(jumpoutNode->Owner());
}

}  // namespace Orrin::Battle
