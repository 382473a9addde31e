/*
 * Keeps one buff effect showing per battle slot as buffs come and go. The manager passes a request
 * to the slot's controller, which changes the counts in the buff's stack and then has
 * RefreshBuffFx choose again from all stacks. SwitchFx compares that choice with playingData and
 * starts, replaces or stops the pooled instance. playingFx, playingData and playingInstance
 * describe the same shown effect and are reset together. Controllers outlive Clear, so a slot's
 * later buffs go through the same one.
 */
#include "battle/presentation/battle_fx_manager.h"

#include <limits>

#include "base/pool_type.h"
#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/role.h"
#include "core/log.h"

namespace Orrin::Battle {

namespace {

// A reference can be set while its object is already destroyed, so both are tested.
bool Alive(const Ref<Engine::SceneObject>& object) { return object && !object->IsDestroyed(); }

// The pool type has to match the one PlayFx takes its instances from.
void Release(const Ref<Engine::SceneObject>& instance) {
  Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::BuffFx, instance);
}

}  // namespace

// ---- one buff's levels ----

void BuffFxStack::AddBuff(int32_t level, const Ref<Engine::SceneObject>& effectTemplate) {
  HOOK(AddBuff, level, effectTemplate);
  if (level < 1) return;
  while (dataList.Count() < level) dataList.Add(nullptr);
  Ref<BuffFxData>& slot = dataList[level - 1];
  // A repeated level is counted; the template passed with it is ignored and the first one stays.
  if (slot) {
    ++slot->count;
    return;
  }
  Ref<ParticleBuff> fitting = effectTemplate ? effectTemplate->FindComponent<ParticleBuff>() : nullptr;
  // The component goes on the template itself, so the next entry made from that template finds it
  // there.
  if (!fitting && effectTemplate) fitting = effectTemplate->AddComponent<ParticleBuff>();
  auto data = New<BuffFxData>();
  data->buffId = buffId;
  data->buffLevel = level;
  data->effectTemplate = effectTemplate;
  data->priority = fitting ? fitting->priority : 0;
  dataList[level - 1] = data;
}

void BuffFxStack::RemoveBuff(int32_t level) {
  HOOK(RemoveBuff, level);
  // Removing a level that was never added, or is already empty, changes nothing.
  if (level < 1 || level > dataList.Count() || !dataList[level - 1]) return;
  if (--dataList[level - 1]->count <= 0) dataList[level - 1] = nullptr;
}

Ref<BuffFxData> BuffFxStack::GetHighestLevelData() {
  HOOK(GetHighestLevelData);
  Ref<BuffFxData> highest;
  for (const Ref<BuffFxData>& data : dataList)
    if (data && (!highest || data->buffLevel > highest->buffLevel)) highest = data;
  return highest;
}

// ---- a slot's controller ----

void BuffFxController::AddBuff(int32_t id, int32_t level, const Ref<Engine::SceneObject>& effectTemplate) {
  HOOK(AddBuff, id, level, effectTemplate);
  // A stack stays when its levels empty, so a buff that returns before Clear keeps its early place
  // for ties.
  if (!stacks.ContainsKey(id)) {
    auto stack = New<BuffFxStack>();
    stack->buffId = id;
    stacks.Set(id, stack);
  }
  stacks.Get(id)->AddBuff(level, effectTemplate);
  RefreshBuffFx();
}

void BuffFxController::RemoveBuff(int32_t id, int32_t level) {
  HOOK(RemoveBuff, id, level);
  const Ref<BuffFxStack>* stack = stacks.TryGet(id);
  if (!stack) return;
  (*stack)->RemoveBuff(level);
  RefreshBuffFx();
}

void BuffFxController::RefreshBuffFx() {
  HOOK(RefreshBuffFx);
  Ref<BuffFxData> best;
  // Starts below ordinary priorities, negative ones included. With priorities 2, 5 and 5 the
  // second entry wins.
  int32_t bestPriority = std::numeric_limits<int32_t>::min();
  for (const auto& entry : stacks) {
    Ref<BuffFxData> data = entry.value->GetHighestLevelData();
    if (data && data->priority > bestPriority) {  // a tie keeps the earlier buff
      best = data;
      bestPriority = data->priority;
    }
  }
  SwitchFx(best);
}

void BuffFxController::SwitchFx(const Ref<BuffFxData>& data) {
  HOOK(SwitchFx, data);
  if (data && playingData) {
    // Templates are compared, not entries: going from level 1 to level 2 with the same template
    // does not restart the effect. playingData then stays at the old entry.
    if (data->effectTemplate == playingData->effectTemplate) return;
    StopShown();
    Show(data);
  } else if (data) {
    Show(data);
  } else if (playingData || playingInstance) {
    StopShown();
  }
}

void BuffFxController::Show(const Ref<BuffFxData>& data) {
  if (!data->effectTemplate) return;
  playingFx = PlayFx(data->effectTemplate);
  // Set even when PlayFx returns null, because an instance without a ParticleBuff is shown too.
  playingData = data;
}

void BuffFxController::StopShown() {
  // An instance without a fitting, or one destroyed meanwhile, is let go of all the same.
  if (playingFx && Alive(playingFx->Owner())) {
    StopFx(playingFx);
  } else {
    LeaveDimPlane();
    if (Alive(playingInstance)) Release(playingInstance);
  }
  playingFx = nullptr;
  playingData = nullptr;
  playingInstance = nullptr;
}

Ref<ParticleBuff> BuffFxController::PlayFx(const Ref<Engine::SceneObject>& effectTemplate) {
  HOOK(PlayFx, effectTemplate);
  if (!effectTemplate || !node) return nullptr;
  Ref<Engine::SceneObject> instance =
      Base::SceneObjectPool::GetTemplatePoolSceneObject(effectTemplate, Base::PoolType::BuffFx, node->Owner(), false);
  if (!instance) return nullptr;
  instance->GetTransform()->SetLocalPosition(Engine::Vector3::Zero());
  // Kept before the ParticleBuff lookup, so that StopShown can release an instance that has none.
  playingInstance = instance;
  Ref<ParticleBuff> fitting = instance->FindComponent<ParticleBuff>();
  if (fitting) {
    fitting->Apply(node);
    fitting->Play();
  }
  // The dim plane entry needs a role id, so an effect on a node without a role is not registered.
  if (node->role) {
    auto info = New<DimPlaneRenderer::DimRendererInfo>();
    info->roleId = node->role->id;
    info->rootObj = instance;
    info->dimSortingLayerName = kLitLayer;
    info->dimPlaneRenderer = dimRenderer;
    dimRendererInfo = info;
    if (dimRenderer) dimRenderer->AddDimObject(info);
  }
  return fitting;
}

void BuffFxController::StopFx(const Ref<ParticleBuff>& effect) {
  HOOK(StopFx, effect);
  if (!effect || !Alive(effect->Owner())) return;
  // The instance is reverted and gets its sorting layers back before the pool can hand it out
  // again.
  effect->Revert(node);
  LeaveDimPlane();
  Release(effect->Owner());
}

void BuffFxController::LeaveDimPlane() {
  if (dimRenderer && dimRendererInfo) {
    dimRenderer->RemoveDimObject(dimRendererInfo->rootObj);
    // Lit when released, the instance would carry the lit layer into its next use as its own.
    dimRendererInfo->RestoreSortingLayers();
  }
  dimRendererInfo = nullptr;
}

void BuffFxController::Clear() {
  HOOK(Clear);
  if (Alive(playingInstance)) Release(playingInstance);
  playingFx = nullptr;
  playingData = nullptr;
  playingInstance = nullptr;
  stacks.Clear();
  LeaveDimPlane();
  // The controller stays in the manager's map, and AddBuffFx gives it the dim plane again with the
  // next buff.
  dimRenderer = nullptr;
}

// ---- the manager ----

void BattleFxManager::AddBuffFx(const Ref<BattleActorNode>& node, int32_t id, int32_t level,
                                const Ref<Engine::SceneObject>& effectTemplate) {
  HOOK(AddBuffFx, node, id, level, effectTemplate);
  if (!node) return;
  if (!buffFx.ContainsKey(node)) {
    auto controller = New<BuffFxController>();
    controller->node = node;
    controller->dimRenderer = dimPlaneRenderer;
    buffFx.Set(node, controller);
  }
  Ref<BuffFxController> controller = buffFx.Get(node);
  // Covers a controller that was made before the plane was found, or that was cleared since.
  if (!controller->dimRenderer) controller->dimRenderer = dimPlaneRenderer;
  controller->AddBuff(id, level, effectTemplate);
}

void BattleFxManager::RemoveBuffFx(const Ref<BattleActorNode>& node, int32_t id, int32_t level) {
  HOOK(RemoveBuffFx, node, id, level);
  if (const Ref<BuffFxController>* controller = node ? buffFx.TryGet(node) : nullptr)
    (*controller)->RemoveBuff(id, level);
}

void BattleFxManager::ClearBuffFx(const Ref<BattleActorNode>& node) {
  HOOK(ClearBuffFx, node);
  if (const Ref<BuffFxController>* controller = node ? buffFx.TryGet(node) : nullptr) (*controller)->Clear();
}

void BattleFxManager::Clear() {
  HOOK(Clear);
  for (const auto& entry : buffFx) entry.value->Clear();
}

void BattleFxManager::Reset() {
  HOOK(Reset);
  Clear();
}

void BattleFxManager::NotifyDead(const Ref<Role>& role) {
  HOOK(NotifyDead, role);
  if (role && role->node && role->node->Owner()) ClearBuffFx(role->node);
}

void BattleFxManager::OnStart() {
  HOOK(OnStart);
  InitializeDimPlane();
}

void BattleFxManager::InitializeDimPlane() {
  HOOK(InitializeDimPlane);
  // A plane once found is kept, so further calls end here.
  if (dimPlaneRenderer || !hub) return;
  Ref<BattlePlayer> player = Cast<BattlePlayer>(hub->player);
  if (!player) return;
  Ref<Engine::SceneObject> plane;
  // The loop condition ends the search at the first child with the plane's name.
  for (int32_t i = 0; i < player->Owner()->ChildCount() && !plane; ++i)
    if (player->Owner()->GetChild(i)->Name() == DimPlaneRenderer::kPlaneName) plane = player->Owner()->GetChild(i);
  if (!plane) {
    LogError("BattleFxManager 在子节点中未找到 DimPlane 节点，请手动创建");
    return;
  }
  plane->SetActive(false);
  dimPlaneRenderer = plane->FindComponent<DimPlaneRenderer>();
  if (!dimPlaneRenderer) LogError("子节点 DimPlane 未找到 DimPlaneRenderer 组件");
}

}  // namespace Orrin::Battle
