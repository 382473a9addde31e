/*
 * Runs two kinds of skill effect through load, play, poll and clear. The one-shot takes an
 * instance from the battle template pool, registers it with the dim plane and gives it back from a
 * routine or from Clear; the lasting one hands its template to the buff-effect manager and keeps
 * no instance. Play records playState and isMain even when the template is missing, so that a
 * later load callback can call Play again. A zero loadStartTime marks a load result as stale.
 */
#include "battle/episode_buff_fx.h"

#include "base/pool_type.h"
#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/episode_action.h"
#include "battle/presentation/battle_fx_manager.h"
#include "battle/role.h"
#include "core/callback.h"
#include "core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "resources/asset_loader.h"

namespace Orrin::Battle {
namespace {

/// The sorting layer of effects whose participant the dim effect lights.
constexpr const char* kLitEffectLayer = "HeroLayer1";

// Here playedTime is the moment the effect began, not a time span. With a start at 10.0 and a
// duration of 1.5, the effect is finished from 11.5 on, even if it loops and still plays.
bool IsFinished(const Ref<Engine::ParticleSystem>& particle, float playedTime, float duration) {
  return !particle->IsPlaying() || Engine::Time::Scaled() - playedTime >= duration;
}

}  // namespace

void EpisodeBuffFx::Load() {
  HOOK(Load);
  waitResourceLoad = false;
  if (state != LoadingState::Unloaded) return;
  state = LoadingState::Loading;
  loadStartTime = LoadClock();
  const std::string requested = res.value_or("");
  templateObject = Base::SceneObjectPool::GetAssetTemplate(requested);
  if (templateObject) {
    state = LoadingState::Loaded;
    loadStartTime = 0.0f;
    return;
  }
  Ref<EpisodeBuffFx> self(this);
  // The callback carries the number of unloads at request time. Load at 0, Unload to 1, Load
  // again: the first result still carries 0 and is turned away, the second carries 1 and is taken.
  const uint32_t generation = loadGeneration_;
  Base::AssetLoader::LoadAssetAsync(requested, "", Callback<void(Any)>([self, requested, generation](Any loaded) {
                                      // Requested before the last unload: only given back.
                                      if (self->loadGeneration_ != generation || self->loadStartTime == 0.0f) {
                                        Base::AssetLoader::UnloadAssetBundle(requested, false);
                                        return;
                                      }
                                      Ref<Engine::SceneObject> arrived = Cast<Engine::SceneObject>(loaded.AsObject());
                                      if (arrived) Base::SceneObjectPool::AddAssetTemplate(requested, arrived);
                                      // Clear sets the state to Unloaded without raising the
                                      // generation, so a result can get this far with nobody
                                      // waiting for it. Its template is in the cache by now and
                                      // serves later loads.
                                      if (self->state != LoadingState::Loading || self->res != requested) {
                                        self->state = LoadingState::Unloaded;
                                        return;
                                      }
                                      // A failed load ends as Loaded too: the wait is over, and
                                      // Play returns early for want of a template.
                                      self->state = LoadingState::Loaded;
                                      self->templateObject = arrived;
                                      if (!arrived) LogError("battle effect did not load: " + requested);
                                      if (self->playState == EpisodePlayState::Play && !self->ShouldWaitResourceLoad())
                                        self->Play(self->isMain);
                                    }));
}

void EpisodeBuffFx::Unload() {
  HOOK(Unload);
  if (state == LoadingState::Unloaded) return;
  // The template stays in the pool's cache, which keeps its bundle.
  if (state == LoadingState::Loaded) templateObject = nullptr;
  if (state == LoadingState::Loading) res = std::nullopt;
  ++loadGeneration_;
  state = LoadingState::Unloaded;
  playState = EpisodePlayState::Stop;
  loadStartTime = 0.0f;
}

bool EpisodeBuffFx::IsLoaded() {
  HOOK(IsLoaded);
  // An effect that need not be waited for counts as loaded while its bundle is still on the way,
  // so it does not hold up the start.
  return state == LoadingState::Loaded || (!ShouldWaitResourceLoad() && state == LoadingState::Loading);
}

void EpisodeBuffFx::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> EpisodeBuffFx::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void EpisodeBuffFx::Play(bool main) {
  HOOK(Play, main);
  playState = EpisodePlayState::Play;
  isMain = main;
  if (!templateObject) return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant = owner ? owner->GetRole(id, true) : nullptr;
  if (!participant || !participant->node) return;
  Ref<Engine::SceneObject> instance =
      Base::SceneObjectPool::GetTemplatePoolSceneObject(templateObject, Base::PoolType::BuffFx, nullptr, false);
  if (!instance) return;
  particle = instance->FindComponent<Engine::ParticleSystem>();
  instance->GetTransform()->SetPosition(participant->node->GetTransform()->Position());
  // The particle system is the episode's only handle on the instance, so an instance without one
  // goes straight back to the pool.
  if (!particle) {
    Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::BuffFx, instance);
    return;
  }
  particle->Play();
  playedTime = Engine::Time::Scaled();
  duration = particle->duration;
  if (Ref<BattleComponentHub> hub = owner->hub; hub && hub->IsActiveAndEnabled()) hub->StartRoutine(CheckDestroy());
  ResetSortingLayer(false);
}

// Works on the owner of `particle`, so Play sets particle before calling this, and a hand-back
// calls it before dropping particle.
void EpisodeBuffFx::ResetSortingLayer(bool forceDim) {
  HOOK(ResetSortingLayer, forceDim);
  if (!particle || !dimRenderer || !player.Lock()) return;
  if (forceDim) {
    dimRenderer->RemoveDimObject(particle->Owner());
    dimRendererInfo = nullptr;
  } else if (!dimRendererInfo) {
    dimRendererInfo = New<DimPlaneRenderer::DimRendererInfo>();
    dimRendererInfo->roleId = id;
    dimRendererInfo->rootObj = particle->Owner();
    dimRendererInfo->dimSortingLayerName = kLitEffectLayer;
    dimRendererInfo->dimPlaneRenderer = dimRenderer;
    dimRenderer->AddDimObject(dimRendererInfo);
  }
}

Engine::Routine EpisodeBuffFx::CheckDestroy() {
  HOOK_ROUTINE(CheckDestroy);
  // Keeps the episode alive while the routine is suspended between frames.
  Ref<EpisodeBuffFx> self(this);
  const Ref<Engine::ParticleSystem> tracked = particle;
  // Cleared meanwhile, or replaced by a later play, which finishes its own.
  while (particle && particle == tracked) {
    if (!IsFinished(particle, playedTime, duration)) {
      Engine::NextFrame next;
      co_await next;
      continue;
    }
    particle->Clear();
    ResetSortingLayer(true);
    Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::BuffFx, particle->Owner());
    // Ends the loop, makes IsPlaying false and leaves Clear nothing to give back a second time.
    particle = nullptr;
  }
}

bool EpisodeBuffFx::IsPlaying() {
  HOOK(IsPlaying);
  // An early start still waiting for its bundle counts as playing, until a poll past the time-out
  // reports it and answers false.
  if (!ShouldWaitResourceLoad() && state == LoadingState::Loading) {
    if (!IsLoadResourceTimeOut()) return true;
    TimeOutCallback(Ref<Episode>(this), res);
    return false;
  }
  return particle && !IsFinished(particle, playedTime, duration);
}

void EpisodeBuffFx::Stop() {
  HOOK(Stop);
  playState = EpisodePlayState::Stop;
  if (particle) particle->Stop();
}

bool EpisodeBuffFx::ShouldWait() {
  HOOK(ShouldWait);
  // While an early start is still loading, even an effect inside a skill waits. After that only
  // the parent decides, and having no parent means waiting.
  if (!ShouldWaitResourceLoad() && state == LoadingState::Loading) return true;
  return !Cast<EpisodeAction>(parent.Lock());
}

void EpisodeBuffFx::Clear() {
  HOOK(Clear);
  // The same hand-back as in CheckDestroy. A routine still running sees particle gone at its next
  // check and ends without releasing the instance twice.
  if (particle) {
    particle->Clear();
    ResetSortingLayer(true);
    Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::BuffFx, particle->Owner());
    particle = nullptr;
  }
  state = LoadingState::Unloaded;
  playState = EpisodePlayState::Stop;
  dimRendererInfo = nullptr;
  Episode::Clear();
}

void EpisodeBuffFxSustained::AddBuff() {
  HOOK(AddBuff);
  // Not an error for an early start: the load callback calls Play, and so this method, once the
  // template is there.
  if (!templateObject) return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant = owner ? owner->GetRole(id, true) : nullptr;
  Ref<BattleFxManager> effects = owner && owner->hub ? Cast<BattleFxManager>(owner->hub->fxManager) : nullptr;
  if (!participant || !participant->node || !effects) return;
  effects->AddBuffFx(participant->node, buffId, buffLevel, templateObject);
}

void EpisodeBuffFxSustained::RemoveBuff() {
  HOOK(RemoveBuff);
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant = owner ? owner->GetRole(id, true) : nullptr;
  Ref<BattleFxManager> effects = owner && owner->hub ? Cast<BattleFxManager>(owner->hub->fxManager) : nullptr;
  if (!participant || !participant->node || !effects) return;
  // Takes the same node, buff id and level as AddBuff but no template, so a removal needs nothing
  // loaded.
  effects->RemoveBuffFx(participant->node, buffId, buffLevel);
}

void EpisodeBuffFxSustained::Load() {
  HOOK(Load);
  waitResourceLoad = false;
  // A repeated Load first gives back the bundle it holds or has in flight, before a new request
  // starts.
  if (ab) {
    request_.Release();
    templateObject = nullptr;
    ab = std::nullopt;
  }
  if (!res || res->empty()) return;
  state = LoadingState::Loading;
  loadStartTime = LoadClock();
  ab = res;
  Ref<EpisodeBuffFxSustained> self(this);
  const std::string requested = *res;
  request_.Start(requested, [self, requested](const Any& loaded) {
    // Unload clears ab and zeroes loadStartTime, so a result that arrives after it fails this
    // test. A template already held also turns a further result away.
    if (self->templateObject || !self->ab || *self->ab != requested || self->loadStartTime == 0.0f) {
      self->request_.Release();
      return;
    }
    self->templateObject = Cast<Engine::SceneObject>(loaded.AsObject());
    if (!self->templateObject) LogError("battle buff effect did not load: " + requested);
    self->state = LoadingState::Loaded;
    self->loadStartTime = 0.0f;
    if (self->playState == EpisodePlayState::Play && !self->ShouldWaitResourceLoad()) self->Play(self->isMain);
  });
}

void EpisodeBuffFxSustained::Unload() {
  HOOK(Unload);
  // Once per request: a bundle still in flight is given back when it arrives.
  if (ab) {
    request_.Release();
    templateObject = nullptr;
    ab = std::nullopt;
  }
  state = LoadingState::Unloaded;
  playState = EpisodePlayState::Stop;
  loadStartTime = 0.0f;
}

bool EpisodeBuffFxSustained::IsLoaded() {
  HOOK(IsLoaded);
  return state == LoadingState::Loaded || (!ShouldWaitResourceLoad() && state == LoadingState::Loading);
}

void EpisodeBuffFxSustained::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  if (operation == BuffOperation::Add && res && !res->empty()) taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> EpisodeBuffFxSustained::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void EpisodeBuffFxSustained::Play(bool main) {
  HOOK(Play, main);
  isMain = main;
  switch (operation) {
    case BuffOperation::Remove:
      // A removal is done at once and leaves playState at Stop, so a load result does not repeat
      // it.
      playState = EpisodePlayState::Stop;
      RemoveBuff();
      break;
    case BuffOperation::Add:
      playState = EpisodePlayState::Play;
      AddBuff();
      break;
    case BuffOperation::Default: break;
  }
}

bool EpisodeBuffFxSustained::ShouldWait() {
  HOOK(ShouldWait);
  if (ShouldWaitResourceLoad() || state != LoadingState::Loading) return false;
  if (!IsLoadResourceTimeOut()) return true;
  TimeOutCallback(Ref<Episode>(this), res);
  return false;
}

}  // namespace Orrin::Battle
