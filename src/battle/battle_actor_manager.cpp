/*
 * Keeps two views of the same nodes: the template list split into sides by index, and a slot map
 * that a layout can rearrange. OnCreate fills both, and InitializeAfterLoad measures the scene
 * once the battle has loaded. RemapNodePosition rebuilds only the map and the Position of the
 * nodes it serves, which the side lookups read. Tap tests and render ordering walk the template
 * list, so they reach nodes that serve no slot too.
 */
#include "battle/battle_actor_manager.h"

#include <algorithm>
#include <vector>

#include "battle/battle_actor_node.h"
#include "battle/battle_audio.h"
#include "battle/battle_layout_descriptor.h"
#include "battle/role.h"
#include "ui/assets/asset_lists.h"

namespace Orrin::Battle {

BattleActorManager::BattleActorManager() = default;
BattleActorManager::~BattleActorManager() = default;

void BattleActorManager::OnCreate() {
  HOOK(OnCreate);
  BattleComponent::OnCreate();
  descriptor = Owner()->FindComponent<BattleLayoutDescriptor>();
  // Entry 2 goes to downNodes and entry 7 to upNodes. Empty entries are added too, so readers of
  // the side lists must expect nulls. An entry from 12 on joins neither side but is still mapped.
  for (int32_t i = 0; i < nodeList.Count(); ++i) {
    if (i < kSideSlots) {
      downNodes.Add(nodeList[i]);
    } else if (i < 2 * kSideSlots) {
      upNodes.Add(nodeList[i]);
    }
    if (const Ref<BattleActorNode> node = nodeList[i]) {
      nodes.Set(i, node);
      node->Position = i;
    }
  }
}

void BattleActorManager::OnStart() {
  HOOK(OnStart);
  renderOrderBase = 0;
}

void BattleActorManager::InitializeAfterLoad() {
  HOOK(InitializeAfterLoad);
  // The start is a zero-size box at the manager's position, so that point stays inside the result.
  sceneBounds = Engine::Box(GetTransform()->Position(), Engine::Vector3());
  for (int32_t i = 0; i < nodeList.Count(); ++i) {
    const Ref<BattleActorNode> node = nodeList[i];
    if (!node) continue;
    // A slot without a mask has no grid to measure; its authored bounds stand for it, where the grid's empty box
    // would add the world's origin and leave a scene of bare slots a point.
    sceneBounds.Encapsulate(node->Mask ? node->GetgridBounds() : node->GetaligmentBounds());
    BattleAudio::RouteToBattle(node->Owner());
  }
}

void BattleActorManager::Clear() {
  HOOK(Clear);
  for (const auto& entry : nodes)
    if (entry.value) entry.value->Clear();
  renderOrderBase = 0;
}

void BattleActorManager::NotifyDead(const Ref<Role>& role) {
  HOOK(NotifyDead, role);
  if (const Ref<BattleActorNode> node = role->node) node->NotifyDead();
}

Ref<BattleActorNode> BattleActorManager::GetBattleActionNode(int32_t pos) {
  HOOK(GetBattleActionNode, pos);
  const Ref<BattleActorNode>* node = nodes.TryGet(pos);
  return node ? *node : nullptr;
}

void BattleActorManager::RemapNodePosition(List<bool> layout) {
  HOOK(RemapNodePosition, layout);
  // Without a descriptor the index-to-slot mapping from OnCreate stays in force, so this test has
  // to come before the clearing.
  if (!descriptor) return;
  nodes.Clear();
  const auto occupied = [&](int32_t slot) { return slot < layout.Count() && layout[slot]; };
  std::vector<Ref<BattleActorNode>> served(kSlotCount);
  const List<int32_t> nodeMap = descriptor->nodeMap;
  for (int32_t slot = 0; slot < kSlotCount && slot < nodeMap.Count(); ++slot) {
    const int32_t index = nodeMap[slot];
    if (index >= 0 && index < kSlotCount && index < nodeList.Count()) served[slot] = nodeList[index];
  }
  // Swaps stay within a row, so front and back rows do not trade nodes here. With nodes at slots 0
  // and 1 and actors at 1 and 2, waiting is 2 and spare is 0, so the node at 0 moves to slot 2.
  // When several slots qualify, the last one scanned wins.
  for (int32_t first = 0; first < kSlotCount; first += kRowSlots) {
    int32_t waiting = -1, spare = -1;
    for (int32_t slot = first; slot < first + kRowSlots; ++slot) {
      if (occupied(slot) && !served[slot]) waiting = slot;
      if (!occupied(slot) && served[slot]) spare = slot;
    }
    if (waiting >= 0 && spare >= 0) std::swap(served[waiting], served[spare]);
  }
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    if (!served[slot]) continue;
    nodes.Set(slot, served[slot]);
    served[slot]->Position = slot;
  }
}

List<Ref<BattleActorNode>> BattleActorManager::GetFriendNodes(const Ref<BattleActorNode>& node) {
  HOOK(GetFriendNodes, node);
  if (node->Position < 0) return nullptr;
  return node->Position >= kSideSlots ? upNodes : downNodes;
}

List<Ref<BattleActorNode>> BattleActorManager::GetEnemyNodes(const Ref<BattleActorNode>& node) {
  HOOK(GetEnemyNodes, node);
  if (node->Position < 0) return nullptr;
  return node->Position >= kSideSlots ? downNodes : upNodes;
}

int32_t BattleActorManager::AssignRenderOrder(int32_t window) {
  HOOK(AssignRenderOrder, window);
  // Adding as unsigned lets the base wrap, where signed overflow would be undefined. From 0,
  // windows of 10 and 5 return 10 and then 15.
  renderOrderBase = static_cast<int32_t>(static_cast<uint32_t>(renderOrderBase) + static_cast<uint32_t>(window));
  return renderOrderBase;
}

void BattleActorManager::ResolveCardSortingOrder() {
  HOOK(ResolveCardSortingOrder);
  std::vector<Ref<BattleActorNode>> present;
  for (int32_t i = 0; i < nodeList.Count(); ++i)
    if (const Ref<BattleActorNode> node = nodeList[i]) present.push_back(node);
  // The stable sort keeps template order among nodes of equal order.
  std::stable_sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
  for (const Ref<BattleActorNode>& node : present) node->AutoAssignRenderOrder();
}

Ref<BattleActorNode> BattleActorManager::GetNodeAtPosition(Engine::Vector2 pos) {
  HOOK(GetNodeAtPosition, pos);
  for (int32_t i = 0; i < nodeList.Count(); ++i) {
    const Ref<BattleActorNode> node = nodeList[i];
    if (node && node->Intersect(pos)) return node;
  }
  return nullptr;
}

Ref<Engine::SceneObject> BattleActorManager::GetBackground(const std::string& name) {
  HOOK(GetBackground, name);
  if (!backgrounds) return nullptr;
  return name.empty() ? backgrounds->GetTemplateByIndex(0) : backgrounds->GetTemplateByName(name);
}

}  // namespace Orrin::Battle
