/*
 * Loads an effect template, waits out a delay and shows a pooled instance of it above the caster.
 * `Play` starts `DelayPlay` on the battle's component hub, which borrows and places the instance
 * and then starts `CheckDestroy` to give it back. `particle` stands for the instance on loan:
 * `CheckDestroy` and `Clear` both return it and set the field to null, so whichever comes first
 * does the work. Late load results are sorted out by `loadGeneration_`, `state` and `assetPath`.
 */
#include "battle/episode_winning_streak.h"

#include "base/pool_type.h"
#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/role.h"
#include "battle/scene_path.h"
#include "core/callback.h"
#include "core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "resources/asset_loader.h"

namespace Orrin::Battle {
namespace {

constexpr const char* kHudLayer = "Hud";
constexpr const char* kLitHudLayer = "HudLayer1";
/// The effect stands this far up the caster's box from its centre, as a fraction of the box height.
constexpr float kHeightAboveCentre = 0.75f;

}  // namespace

void EpisodeWinningStreak::Load() {
  HOOK(Load);
  // A repeated call while loading or loaded changes nothing, so one request is made per load.
  if (state != LoadingState::Unloaded) return;
  state = LoadingState::Loading;
  const std::string requested = assetPath.value_or("");
  // A template already in the cache completes the load within this call.
  templateObject = Base::SceneObjectPool::GetAssetTemplate(requested);
  if (templateObject) {
    state = LoadingState::Loaded;
    return;
  }
  // The callback holds this reference, so the episode outlives a request that is still pending.
  Ref<EpisodeWinningStreak> self(this);
  const uint32_t generation = loadGeneration_;
  Base::AssetLoader::LoadAssetAsync(requested, "", Callback<void(Any)>([self, requested, generation](Any loaded) {
                                      // The cache takes the template whoever asked for it.
                                      Ref<Engine::SceneObject> arrived = Cast<Engine::SceneObject>(loaded.AsObject());
                                      if (arrived) Base::SceneObjectPool::AddAssetTemplate(requested, arrived);
                                      // Must precede the writes to `state` below. A load begun at
                                      // generation 0 and unloaded makes the count 1; its late
                                      // result still feeds the cache but cannot disturb a newer
                                      // load.
                                      if (self->loadGeneration_ != generation) return;
                                      // `Clear` resets `state` without raising the count, so a
                                      // result arriving after it is caught here, as is one for a
                                      // path that has since changed.
                                      if (self->state != LoadingState::Loading || self->assetPath != requested) {
                                        self->state = LoadingState::Unloaded;
                                        return;
                                      }
                                      // A failed load also ends as `Loaded`, so polling does not
                                      // wait for it forever; the template stays null and `Play`
                                      // returns early.
                                      self->state = LoadingState::Loaded;
                                      self->templateObject = arrived;
                                      if (!arrived) LogError("battle winning streak did not load: " + requested);
                                    }));
}

void EpisodeWinningStreak::Unload() {
  HOOK(Unload);
  if (state == LoadingState::Loaded) templateObject = nullptr;
  if (state == LoadingState::Loading) assetPath = std::nullopt;
  // Has to run before `state` is reset, because the old state decides whether there was a load to
  // invalidate.
  if (state != LoadingState::Unloaded) ++loadGeneration_;
  state = LoadingState::Unloaded;
}

bool EpisodeWinningStreak::IsLoaded() {
  HOOK(IsLoaded);
  return state == LoadingState::Loaded;
}

void EpisodeWinningStreak::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> EpisodeWinningStreak::GetResourceName() {
  HOOK(GetResourceName);
  return assetPath;
}

void EpisodeWinningStreak::Play(bool main) {
  HOOK(Play, main);
  Ref<BattlePlayer> owner = player.Lock();
  if (!templateObject || !owner || !owner->GetRole(caster, true)) return;
  // The hub runs the routine, so nothing is shown while the hub is missing or inactive.
  if (Ref<BattleComponentHub> hub = owner->hub; hub && hub->IsActiveAndEnabled()) hub->StartRoutine(DelayPlay());
}

Engine::Routine EpisodeWinningStreak::DelayPlay() {
  HOOK_ROUTINE(DelayPlay);
  // Keeps the episode alive while the routine is suspended.
  Ref<EpisodeWinningStreak> self(this);
  Engine::Seconds delay(delayTime);
  co_await delay;
  // The template, the player and the participant may have gone during the wait, so the checks made
  // in `Play` are repeated.
  if (!templateObject) co_return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant = owner ? owner->GetRole(caster, true) : nullptr;
  if (!participant || !participant->node) co_return;
  // Looked up on the first showing and kept until `Clear`. If the root is not found, the instance
  // is requested with a null parent.
  if (!winningStreakRootTrans)
    if (Ref<Engine::SceneObject> root = FindScenePath(kRootPath)) winningStreakRootTrans = root->GetTransform();
  Ref<Engine::SceneObject> instance = Base::SceneObjectPool::GetTemplatePoolSceneObject(
      templateObject, Base::PoolType::WinningStreak, winningStreakRootTrans ? winningStreakRootTrans->Owner() : nullptr,
      false);
  if (!instance) co_return;
  const Engine::Box box = participant->node->GetaligmentBounds();
  const Engine::Vector3 size = box.Size();
  // This corner has the box's least x, three quarters of its height and its greatest z; the
  // midpoint with `Max` gives the final place. For a box from (0, 0, 0) to (2, 4, 1) the corner is
  // (0, 3, 1) and the effect stands at (1, 3.5, 1).
  tmpFrontLeftUp = box.Min() + Engine::Vector3(0.0f, kHeightAboveCentre * size.y, size.z);
  instance->GetTransform()->SetPosition((box.Max() + tmpFrontLeftUp) / 2.0f);

  const List<Ref<Engine::ParticleSystem>> systems =
      instance->FindComponents<Engine::ParticleSystem>(Engine::ComponentSearch::SelfAndDescendants, false);
  // Without a particle system there is nothing to time the effect by, so the instance goes
  // straight back to the pool.
  if (systems.Count() == 0) {
    Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::WinningStreak, instance);
    co_return;
  }
  for (const Ref<Engine::ParticleSystem>& system : systems) system->Play(false);
  for (const Ref<Engine::Renderer>& renderer :
       instance->FindComponents<Engine::Renderer>(Engine::ComponentSearch::SelfAndDescendants, false))
    if (renderer->GetSortingLayerName() == kHudLayer) renderer->SetSortingLayerName(kLitHudLayer);
  particle = instance->FindComponent<Engine::ParticleSystem>();
  if (!particle) co_return;
  // Both values must be set before `CheckDestroy` starts, since it measures the elapsed time with
  // them.
  playedTime = Engine::Time::Scaled();
  duration = particle->duration;
  if (Ref<BattleComponentHub> hub = owner->hub; hub && hub->IsActiveAndEnabled()) hub->StartRoutine(CheckDestroy());
}

Engine::Routine EpisodeWinningStreak::CheckDestroy() {
  HOOK_ROUTINE(CheckDestroy);
  Ref<EpisodeWinningStreak> self(this);
  const Ref<Engine::ParticleSystem> tracked = particle;
  // Ends when `Clear` has set `particle` to null or another showing has replaced it, so this
  // routine releases no instance but its own.
  while (particle && particle == tracked) {
    // Started at 10 with a duration of 2, the effect goes back on the first frame at 12 or later,
    // or sooner if the system stops.
    if (particle->IsPlaying() && Engine::Time::Scaled() - playedTime < duration) {
      Engine::NextFrame next;
      co_await next;
      continue;
    }
    particle->Clear();
    Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::WinningStreak, particle->Owner());
    particle = nullptr;
  }
}

bool EpisodeWinningStreak::IsPlaying() {
  HOOK(IsPlaying);
  // False even while the effect is visible; its end is watched by `CheckDestroy` instead.
  return false;
}

void EpisodeWinningStreak::Stop() {
  HOOK(Stop);
  // The instance is not returned here: `CheckDestroy` does that once it sees the system no longer
  // playing.
  if (particle) particle->Stop();
}

bool EpisodeWinningStreak::ShouldWait() {
  HOOK(ShouldWait);
  return false;
}

void EpisodeWinningStreak::Clear() {
  HOOK(Clear);
  if (particle) {
    particle->Clear();
    Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::WinningStreak, particle->Owner());
    // Makes a `CheckDestroy` still waiting leave its loop, so the instance is not released twice.
    particle = nullptr;
  }
  state = LoadingState::Unloaded;
  winningStreakRootTrans = nullptr;
  Episode::Clear();
}

}  // namespace Orrin::Battle
