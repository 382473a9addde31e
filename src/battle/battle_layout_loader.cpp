/*
 * Settles the template path, requests an instance from the pool and, when it arrives, installs it
 * in the player. Load starts a request only from the unloaded state, OnLoaded finishes it, and
 * Unload returns the instance and makes outstanding requests stale. Slots have to be marked before
 * Load, since both the choice and the remapping on arrival read them.
 */
#include "battle/battle_layout_loader.h"

#include "base/scene_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_layout_directory.h"
#include "battle/battle_player.h"
#include "core/log.h"
#include "engine/assets/content_loader.h"

namespace Orrin::Battle {

std::string BattleLayoutLoader::RESOLVE_FMT =
    std::string("art/maps/battle/layout/{0}v{1}") + std::string(Engine::kTemplateExtension);

BattleLayoutLoader::BattleLayoutLoader() {
  for (int32_t i = 0; i < kSlotCount; ++i) layout.Add(false);
}

void BattleLayoutLoader::Load() {
  HOOK(Load);
  if (path == kAutoPath) {
    // An automatic choice needs a living player that already has its layout directory and its
    // seeded random source.
    const Ref<BattlePlayer> owner = player.Lock();
    const Ref<BattleLayoutDirectory> directory = owner->layoutDirectory;
    // The choice overwrites "auto", so a later load reuses this path instead of choosing and
    // drawing again.
    path = layoutID <= 0 ? directory->SelectBattleLayout(layout, owner->random)
                         : directory->SelectBattleBossLayout(layout, layoutID, owner->random);
  }
  if (!path || path->empty() || loadingState != LoadingState::Unloaded) return;
  loadingState = LoadingState::Loading;
  // The state alone cannot tell requests apart. A load asks with count 0, Unload raises it to 1
  // and a new load asks with 1; the first instance then arrives while the state is loading again,
  // and its 0 sends it back to the pool.
  const uint64_t request = requests_;
  Base::SceneObjectPool::GetAsync(
      *path, std::nullopt,
      [self = Ref<BattleLayoutLoader>(this), request](Ref<Engine::EngineObject> instance) {
        self->OnLoaded(instance, request);
      },
      false);
}

void BattleLayoutLoader::OnLoaded(const Ref<Engine::EngineObject>& instance, uint64_t request) {
  // An instance asked for before the last unload belongs to no load of this task any more.
  if (loadingState != LoadingState::Loading || request != requests_) {
    Base::SceneObjectPool::Release(instance);
    return;
  }
  const Ref<Engine::SceneObject> loaded = Cast<Engine::SceneObject>(instance);
  if (!loaded) {
    LogError("battle layout did not load: " + path.value_or(""));
    return;
  }
  const Ref<BattlePlayer> owner = player.Lock();
  loaded->SetActive(true);
  const Ref<BattleComponentHub> hub = loaded->FindComponent<BattleComponentHub>();
  // Assigned even when the template has no hub, so the player does not keep an earlier one.
  owner->hub = hub;
  if (hub) {
    hub->player = owner;
    if (hub->actorManager) hub->actorManager->RemapNodePosition(layout);
  }
  battle = loaded;
  loaded->SetParent(owner->Owner(), false);
  loaded->GetTransform()->SetLocalPosition(Engine::Vector3());
  // Set last, so that IsLoaded turns true when the hub, parent and position are in place.
  loadingState = LoadingState::Loaded;
}

void BattleLayoutLoader::Unload() {
  HOOK(Unload);
  ++requests_;
  if (battle) {
    Base::SceneObjectPool::Release(battle);
    battle = nullptr;
    // The player is held weakly and may be gone by now; the instance goes back to the pool either
    // way.
    if (const Ref<BattlePlayer> owner = player.Lock()) owner->hub = nullptr;
  }
  loadingState = LoadingState::Unloaded;
  for (int32_t i = 0; i < layout.Count(); ++i) layout[i] = false;
}

bool BattleLayoutLoader::IsLoaded() {
  HOOK(IsLoaded);
  return loadingState == LoadingState::Loaded;
}

void BattleLayoutLoader::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  if (path) taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> BattleLayoutLoader::GetResourceName() {
  HOOK(GetResourceName);
  return path;
}

void BattleLayoutLoader::OccupiedPosition(int32_t pos) {
  HOOK(OccupiedPosition, pos);
  if (pos < 0 || pos >= kSlotCount) {
    LogWarning("Position is out of range");
    return;
  }
  layout[pos] = true;
}

}  // namespace Orrin::Battle
