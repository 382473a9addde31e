/*
 * Takes one background instance from the scene object pool and later gives it back. `Load` moves
 * the state from Unloaded to Loading, the pool's callback ends in `OnLoaded`, which parents and
 * shows the instance and sets Loaded, and `Unload` returns the state to Unloaded. The request
 * number carried by the callback ties each answer to the load that asked for it.
 */
#include "battle/battle_background_loader.h"

#include "base/scene_object_pool.h"
#include "battle/battle_background_directory.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "core/log.h"

namespace Orrin::Battle {

void BattleBackgroundLoader::Load() {
  HOOK(Load);
  if (!path) path = player.Lock()->backgroundDirectory->SelectBackround();
  if (!path || path->empty() || loadingState != LoadingState::Unloaded) return;
  loadingState = LoadingState::Loading;
  const uint64_t request = requests_;
  Base::SceneObjectPool::GetAsync(
      *path, std::nullopt,
      [self = Ref<BattleBackgroundLoader>(this), request](Ref<Engine::EngineObject> instance) {
        self->OnLoaded(instance, request);
      },
      false);
}

void BattleBackgroundLoader::OnLoaded(const Ref<Engine::EngineObject>& instance, uint64_t request) {
  // The state alone can't tell a stale answer: `Load` sends request 0, `Unload` raises the count
  // to 1, and a second `Load` sends request 1. When the answer to 0 arrives the state is Loading
  // again, but 0 differs from 1, so the instance goes back to the pool.
  if (loadingState != LoadingState::Loading || request != requests_) {
    Base::SceneObjectPool::Release(instance);
    return;
  }
  const Ref<Engine::SceneObject> loaded = Cast<Engine::SceneObject>(instance);
  if (!loaded) {
    LogError("battle background did not load: " + path.value_or(""));
    return;
  }
  background = loaded;
  const Ref<BattleComponentHub> hub = player.Lock()->hub;
  if (Ref<Engine::SceneObject> parent = hub ? hub->Owner()->Find(kParentName) : nullptr)
    loaded->SetParent(parent, false);
  loaded->SetActive(true);
  loadingState = LoadingState::Loaded;
}

void BattleBackgroundLoader::Unload() {
  HOOK(Unload);
  ++requests_;
  if (background) {
    Base::SceneObjectPool::Release(background);
    background = nullptr;
  }
  loadingState = LoadingState::Unloaded;
}

bool BattleBackgroundLoader::IsLoaded() {
  HOOK(IsLoaded);
  return loadingState == LoadingState::Loaded;
}

void BattleBackgroundLoader::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  if (player.Lock()->backgroundDirectory) taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> BattleBackgroundLoader::GetResourceName() {
  HOOK(GetResourceName);
  return path;
}

}  // namespace Orrin::Battle
