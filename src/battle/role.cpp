/*
 * Carries a battle participant from setup through loading, skill playback and death to unloading.
 * `Init` and the setters fill in its data, then `Load` either requests a character instance that
 * arrives in `OnLoaded` or takes a weapon node at once. Both ways end in an `InternalLoad`, which
 * links node and participant and takes the node's director, the object the skill methods play on.
 * `Unload` undoes this and makes requests still under way stale. Stopping a director can run
 * handlers that call back into the participant, so state is changed or checked again around those
 * stops.
 */
#include "battle/role.h"

#include <algorithm>

#include "base/cached_scene_object_pool.h"
#include "base/scene_object_pool.h"
#include "base/template_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/battle_weapon_manager.h"
#include "battle/episode_action.h"
#include "battle/presentation/battle_bubble_data.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_data.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/assets/content_loader.h"

namespace Orrin::Battle {

namespace {

// `State` is a scoped enum without bit operators, so flags are combined as integers: Dead and
// OnHit together are 3.
int32_t Bits(Role::State state) { return static_cast<int32_t>(state); }

const std::string& CharacterCache() { return Base::CachedSceneObjectPool::Cached_Type_Character; }

}  // namespace

std::string Role::roleRes = "art/characters/animations/role" + std::string(Engine::kTemplateExtension);

Role::Role(const Ref<BattlePlayer>& owner)
    : player(owner), hudData(New<BattleHudData>()), bubbleData(New<BattleBubbleData>()) {
  if (owner) owner->SetEnableInterruptSkillBySelf(false);
}

Role::~Role() = default;

// Sets the state to Unloaded without releasing anything. A participant that is still loaded must
// be unloaded first, because `Unload` would afterwards skip the teardown.
void Role::Init(uint32_t roleId, std::optional<std::string> resource, int32_t pos) {
  HOOK(Init, roleId, resource, pos);
  id = roleId;
  res = std::move(resource);
  position = pos;
  bubbleData->valid = false;
  hudData->bossHpData->data.Clear();
  roleState = State::Unknown;
  loadingState = LoadingState::Unloaded;
}

void Role::Init(uint32_t roleId) {
  HOOK(Init, roleId);
  id = roleId;
  // A pooled participant brings nothing of its last battle along: not its segments, its death, or a template it
  // never finished loading.
  res.reset();
  hudData->bossHpData->data.Clear();
  roleState = State::Unknown;
  loadingState = LoadingState::Unloaded;
}

void Role::Init() { HOOK_STATIC(Init); }

void Role::SetHud(int32_t hp, int32_t mp, int32_t maxhp, int32_t maxmp, int32_t level, std::string faction,
                  bool isLargeHp, int32_t hpLayer, bool isBoss) {
  HOOK(SetHud, hp, mp, maxhp, maxmp, level, faction, isLargeHp, hpLayer, isBoss);
  hudData->hp = hp;
  hudData->mp = static_cast<float>(mp);
  // The maxima are raised to at least 1, so a `maxhp` of 0 becomes 1. `sp_max` below is taken from
  // this raised value, not from the argument.
  hudData->hp_max = std::max(1, maxhp);
  hudData->mp_max = static_cast<float>(std::max(1, maxmp));
  hudData->level = level;
  hudData->faction = std::move(faction);
  hudData->isLargeHp = isLargeHp;
  hudData->layerCount = hpLayer;
  hudData->bossHpData->isBoss = isBoss;
  hudData->sp_max = static_cast<float>(hudData->hp_max);
}

void Role::SetBossData(double hpStart, double hpEnd) {
  HOOK(SetBossData, hpStart, hpEnd);
  // Segments add up in call order until an `Init` clears them.
  hudData->bossHpData->data.Add(New<BossHpData>(hpStart, hpEnd));
}

void Role::SetBubbleData(std::string heroName, int32_t starLv, std::string info1, std::string info2, int32_t campID,
                         std::string words) {
  HOOK(SetBubbleData, heroName, starLv, info1, info2, campID, words);
  bubbleData->heroName = std::move(heroName);
  bubbleData->starLv = starLv;
  bubbleData->info1 = std::move(info1);
  bubbleData->info2 = std::move(info2);
  bubbleData->campID = campID;
  bubbleData->words = std::move(words);
  bubbleData->valid = true;
}

void Role::Load() {
  HOOK(Load);
  if (loadingState == LoadingState::Loaded) return;
  // Without a resource there is nothing to wait for: the participant is loaded when this call
  // returns, or stays Unloaded if it has no weapon node.
  if (!res) {
    if (InternalLoad()) loadingState = LoadingState::Loaded;
    return;
  }
  isDefaultRes = false;
  // A copy, because `res` can change before the instance arrives; `OnLoaded` compares the two.
  const std::string requested = *res;
  loadingState = LoadingState::Loading;
  const uint64_t request = requests_;
  // A hit in the cache calls back inside this call, so the state is set before it.
  Base::SceneObjectPool::GetAsyncWithCache(
      CharacterCache(), requested, std::nullopt,
      [self = Ref<Role>(this), request, requested](Ref<Engine::EngineObject> instance) {
        self->OnLoaded(instance, request, requested);
      },
      false);
}

void Role::OnLoaded(const Ref<Engine::EngineObject>& instance, uint64_t request, const std::string& requested) {
  const Ref<Engine::SceneObject> arrived = Cast<Engine::SceneObject>(instance);
  if (!arrived) {
    LogError(Format("participant {0}: character {1} did not load", id, requested));
    return;
  }
  // An instance asked for before the last unload belongs to no load of this participant any more.
  if (isDefaultRes || request != requests_) {
    Base::SceneObjectPool::ReleaseWithCache(CharacterCache(), arrived);
    return;
  }
  if (loadingState == LoadingState::Loaded) {
    // A further instance replaces the one shown. The old one is torn down first, since
    // `InternalUnload` clears the same node and `roleGO` that `InternalLoad` sets.
    InternalUnload();
    arrived->SetActive(true);
    InternalLoad(arrived);
  } else if (loadingState == LoadingState::Loading && res == requested) {
    arrived->SetActive(true);
    if (InternalLoad(arrived)) loadingState = LoadingState::Loaded;
  } else {
    Base::SceneObjectPool::ReleaseWithCache(CharacterCache(), arrived);
  }
}

// Reads `node`, which must be set before the call.
void Role::TakeNodeParts() {
  const Ref<Engine::SceneObject> place = node->Owner();
  director = place->FindComponent<Engine::Director>();
  audio = place->FindComponent<Engine::AudioSource>();
}

// Takes charge of the instance in either case: on failure it is already back in its pool, and the
// caller must not release it again.
bool Role::InternalLoad(const Ref<Engine::SceneObject>& instance) {
  const Ref<BattlePlayer> owner = player.Lock();
  const Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  const Ref<BattleActorNode> slot =
      hub && hub->actorManager ? hub->actorManager->GetBattleActionNode(position) : nullptr;
  if (!slot) {
    LogError(Format("participant {0}: no node serves slot {1}", id, position));
    // The flag tells which pool the instance came from, and it must return to the same one.
    if (isDefaultRes) {
      Base::TemplateObjectPool::Release(instance, false);
    } else {
      Base::SceneObjectPool::ReleaseWithCache(CharacterCache(), instance);
    }
    roleGO = nullptr;
    return false;
  }
  roleGO = instance;
  node = slot;
  node->AttachActor(instance);
  node->AutoAssignRenderOrder();
  node->role = Ref<Role>(this);
  instance->SetActive(true);
  TakeNodeParts();
  if (node->Hud) node->Hud->SetData(hudData);
  return true;
}

// Finds the node by `id`, not by `position`, and leaves `roleGO` alone, so a weapon's unload has
// no character to release.
bool Role::InternalLoad() {
  const Ref<BattlePlayer> owner = player.Lock();
  const Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  const Ref<BattleActorNode> weaponNode =
      hub && hub->weaponManager ? hub->weaponManager->GetBattleWeaponNode(id) : nullptr;
  if (!weaponNode) {
    LogError(Format("participant {0}: no weapon node", id));
    return false;
  }
  node = weaponNode;
  node->role = Ref<Role>(this);
  TakeNodeParts();
  return true;
}

void Role::Unload() {
  HOOK(Unload);
  // Counted even when nothing is loaded, so that a request still under way is turned away on
  // arrival.
  ++requests_;
  const LoadingState was = loadingState;
  // Set before the teardown, whose handlers may call `Unload` again; the nested call then finds
  // Unloaded and does not tear down a second time.
  loadingState = LoadingState::Unloaded;
  if (was == LoadingState::Loaded) InternalUnload();
}

void Role::InternalUnload() {
  if (node && node->Hud) node->Hud->SetData(nullptr);
  if (roleGO) {
    if (node) {
      // The card is reset while the actor is still attached to the node.
      if (node->card) {
        node->card->MarkResetting(CardResetting::CardColor);
        node->card->MarkResetting(CardResetting::SortingLayer);
        node->Reset();
      }
      node->ResetRenderOrder();
      node->DettachActor();
    }
    if (isDefaultRes) {
      Base::TemplateObjectPool::Release(roleGO, false);
      // Cleared only after it has chosen the pool.
      isDefaultRes = false;
    } else {
      Base::SceneObjectPool::ReleaseWithCache(CharacterCache(), roleGO);
    }
    roleGO = nullptr;
  }
  if (director) {
    // Stopping fires the timeline's pending events, whose handlers may reach this participant again.
    const Ref<Engine::Director> stopping = director;
    // With the member already null, a handler that calls `PlayDirector` during the stop finds no
    // director and starts nothing.
    director = nullptr;
    stopping->Stop();
    stopping->SetPlayableAsset(nullptr);
  }
  if (node) node->role = nullptr;
  // The resource is forgotten too, so an actor needs a new `Init` before its next `Load`.
  res.reset();
  audio = nullptr;
  node = nullptr;
}

bool Role::IsLoaded() {
  HOOK(IsLoaded);
  return loadingState == LoadingState::Loaded;
}

void Role::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> Role::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void Role::LoadDefault() {
  HOOK(LoadDefault);
  if (!roleProto || isDefaultRes) return;
  // Set before `InternalLoad`, which reads it to pick the pool on failure. It also makes
  // `OnLoaded` hand back the participant's own template if that arrives later.
  isDefaultRes = true;
  const Ref<Engine::SceneObject> instance = Cast<Engine::SceneObject>(Base::TemplateObjectPool::Get(roleProto));
  if (!instance) return;
  roleGO = instance;
  instance->SetActive(true);
  if (InternalLoad(instance)) loadingState = LoadingState::Loaded;
}

void Role::Clear() {
  HOOK(Clear);
  // Works in any loading state: a pending request becomes stale, a loaded instance is released.
  Unload();
  bubbleData->valid = false;
}

void Role::Reset() {
  HOOK(Reset);
  if (node) node->Reset();
  roleState = State::Unknown;
}

bool Role::IsDead() {
  HOOK(IsDead);
  return IsState(State::Dead);
}

void Role::NotifyDead() {
  HOOK(NotifyDead);
  // The flag is set before the hub is told, so `IsDead` is already true for whatever the hub does
  // next. A repeated call tells the hub again.
  roleState = static_cast<State>(Bits(roleState) | Bits(State::Dead));
  const Ref<BattlePlayer> owner = player.Lock();
  if (owner && owner->hub) owner->hub->NotifyDead(Ref<Role>(this));
}

void Role::SetState(State _state) {
  HOOK(SetState, _state);
  if (_state == State::Dead) {
    NotifyDead();
    return;
  }
  roleState = static_cast<State>(Bits(roleState) | Bits(_state));
}

void Role::RemoveState(State _state) {
  HOOK(RemoveState, _state);
  // Only the given bits go: 3 without OnHit (2) leaves 1, Dead.
  roleState = static_cast<State>(Bits(roleState) & ~Bits(_state));
}

// False for `Unknown` in every case, since its value is 0 and shares no bit with anything.
bool Role::IsState(State _state) {
  HOOK(IsState, _state);
  return (Bits(roleState) & Bits(_state)) != 0;
}

void Role::LateUpdate() { HOOK(LateUpdate); }

void Role::PlayDirector(const Ref<EpisodeAction>& episodeAction, SkillType skillType, BindCallback Bind) {
  HOOK(PlayDirector, episodeAction, skillType, Bind);
  // Comes before the director test, so the hit reaction ends even when nothing can play.
  RemoveState(State::OnHit);
  // An unloaded participant has no director: a reaction that reaches it while the battle is cleared plays nothing.
  if (!director || !episodeAction) return;
  const Ref<Engine::TimelineAsset> skill = episodeAction->skill;
  // Every cast plays its timeline from the start. A director keeps playing when it is handed the asset it plays
  // already, so a caster that interrupts itself with the same skill would lose the new cast: the old one ends here,
  // as it would for another asset. Stopping fires the old cast's pending events, and their handlers may unload this
  // participant.
  const Ref<Engine::Director> playing = director;
  playing->Stop();
  // A handler has unloaded the participant or swapped its director. Playing on would start the
  // skill on a node it no longer holds.
  if (director != playing) {
    LogWarning(Format("participant {0}: left its node while its last cast stopped; {1} does not play", id,
                      skill ? skill->Name() : std::string("no skill")));
    return;
  }
  playing->SetPlayableAsset(skill);
  // The tracks are bound after the asset is set and before playback starts, so the first frame
  // already has its targets.
  Bind(playing, skill);
  playing->Play();
}

bool Role::IsPlayingSkill() {
  HOOK(IsPlayingSkill);
  return director && director->State() == Engine::PlayState::Playing;
}

std::optional<std::string> Role::GetPlayingAssetName() {
  HOOK(GetPlayingAssetName);
  // Names the asset on the director whether it is playing or not; `StopDirector` leaves the asset
  // in place.
  const Ref<Engine::TimelineAsset> asset = director ? director->GetPlayableAsset() : nullptr;
  if (!asset) return std::nullopt;
  return asset->Name();
}

void Role::StopDirector(const Ref<Episode>& episode) {
  HOOK(StopDirector, episode);
  // Stops whatever is playing, whichever episode is passed.
  if (director && director->IsPlaying()) director->Stop();
}

void Role::SetSkillType(const Ref<Episode>& episode, SkillType skillType) {
  HOOK(SetSkillType, episode, skillType);
  // The flag stays until `RemoveState` takes it off, as the next `PlayDirector` does, or until the
  // states are reset.
  SetState(State::OnHit);
}

void Role::SetDirector(const Ref<Engine::Director>& playableDirector, const Ref<Engine::SceneObject>& sceneNode) {
  HOOK(SetDirector, playableDirector, sceneNode);
  // Replaces only the director; `node`, `audio` and `roleGO` stay as they were.
  director = playableDirector;
}

void Role::StopAllDirector() {
  HOOK(StopAllDirector);
  if (director && director->IsPlaying()) director->Stop();
}

Ref<Engine::Transform> Role::GetRoleTransform() {
  HOOK(GetRoleTransform);
  // Goes by the director instead of the node, so it also works after `SetDirector` on a
  // participant without a node.
  return director ? director->GetTransform() : nullptr;
}

}  // namespace Orrin::Battle
