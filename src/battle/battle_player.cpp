/*
 * Sets up a battle's player, forwards subscriptions to the shared event lists and routes timeline
 * events by name. OnCreate must run before events arrive, because it fills the handler table and
 * gives the loaders their way back to the player. OnEventEpisode looks a name up there, and the
 * handler found passes the event to the skill, reports it to the scripts or lets the next action
 * play. At the end, Close withdraws the player from the static records, and ReleaseReferences
 * clears the episodes and drops the table.
 */
#include "battle/battle_player.h"

#include <exception>
#include <string_view>
#include <vector>

#include "base/scene_object_pool.h"
#include "battle/battle_background_directory.h"
#include "battle/battle_background_loader.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_layout_directory.h"
#include "battle/battle_layout_loader.h"
#include "battle/episode_action.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/role.h"
#include "battle/scene_path.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "engine/scene/scene.h"

namespace Orrin::Battle {

namespace {

constexpr std::string_view kCanvasPath = "UIRoot/CanvasBelowHUD";
constexpr std::string_view kDimPlaneName = "DimPlane";

}  // namespace

Weak<BattlePlayer> BattlePlayer::Instance;
// These references are strong where Instance is weak, so the list keeps a player alive until Close
// takes it out.
List<Ref<BattlePlayer>> BattlePlayer::activeList;

// `concurrent` starts with kConcurrentLoads empty slots and is addressed by index, which is why
// ReleaseReferences empties the slots one by one and leaves its length alone.
BattlePlayer::BattlePlayer()
    : battleEvent(New<BattleEvent>()),
      factory(New<Factory>()),
      layoutLoader(New<BattleLayoutLoader>()),
      backgroundLoader(New<BattleBackgroundLoader>()),
      concurrent(std::vector<Ref<LoadingTask>>(kConcurrentLoads)) {}

BattlePlayer::~BattlePlayer() = default;

void BattlePlayer::OnCreate() {
  HOOK(OnCreate);
  const Ref<BattlePlayer> self(this);
  // The player created last is the one Instance points to, while activeList keeps them all.
  Instance = self;
  activeList.Add(self);
  // A canvas that is already set stays. If the path leads nowhere, UICanvas remains empty and
  // setup goes on.
  if (!UICanvas) {
    if (Ref<Engine::SceneObject> canvas = FindScenePath(kCanvasPath))
      UICanvas = canvas->FindComponent<Engine::Canvas>();
  }
  eventDirector = Owner()->FindComponent<Engine::Director>();
  loadingTask = List<Ref<LoadingTask>>();
  // The layout loader refers back weakly; the player owns it, and a strong reference would make a
  // circle.
  layoutLoader->player = self;
  backgroundLoader->player = self;
  Role::Init();
  internalHandlers = Map<std::string, InternalEventHandler>();
  // The keys must match the names the timelines send, letter for letter; OnEventEpisode ignores a
  // name that is not in the table.
  internalHandlers.Set("OnHit", InternalEventHandler(self, &BattlePlayer::OnHitHandler));
  internalHandlers.Set("OnDie", InternalEventHandler(self, &BattlePlayer::OnDieHandler));
  internalHandlers.Set("OnNext", InternalEventHandler(self, &BattlePlayer::OnNextHandler));
  internalHandlers.Set("OnLuaCallback", InternalEventHandler(self, &BattlePlayer::OnLuaCallbackHandler));
  FindDimPlane();
}

void BattlePlayer::OnLateUpdate() {
  HOOK(OnLateUpdate);
  for (const auto& [id, role] : roles) role->LateUpdate();
}

void BattlePlayer::OnDestroy() {
  HOOK(OnDestroy);
  Close();
}

void BattlePlayer::ReleaseReferences() {
  // A battle scene that goes without `ClearBattle` still clears its episodes: a skill's event track keeps the cast
  // it was last bound to, and the cast keeps the skill, a circle that only clearing the cast breaks.
  // An episode that fails to clear in the dying scene must not keep the rest from being let go.
  try {
    ClearEpisodes(prelude);
    ClearEpisodes(episodes);
    ClearEpisodes(postlude);
  } catch (const std::exception& error) {
    LogError(std::string("BattlePlayer: clearing the episodes of a destroyed battle: ") + error.what());
  }
  for (int32_t slot = 0; slot < concurrent.Count(); ++slot) concurrent[slot] = nullptr;
  // From here on OnEventEpisode finds no table and drops whatever a timeline still sends.
  internalHandlers = nullptr;
  Component::ReleaseReferences();
}

void BattlePlayer::FindDimPlane() {
  Ref<Engine::SceneObject> plane;
  // Looks at direct children alone and stops at the first one with the name.
  for (int32_t i = 0; i < Owner()->ChildCount() && !plane; ++i) {
    Ref<Engine::SceneObject> child = Owner()->GetChild(i);
    if (child->Name() == kDimPlaneName) plane = child;
  }
  if (!plane) {
    // The message says that no DimPlane node was found among the children and that it has to be
    // created by hand. The player runs on without a dimPlaneRenderer from this search.
    LogError("BattlePlayer 在子节点中未找到 DimPlane 节点，请手动创建");
    return;
  }
  // The plane starts hidden, whether or not its renderer is found below.
  plane->SetActive(false);
  dimPlaneRenderer = plane->FindComponent<DimPlaneRenderer>();
  if (!dimPlaneRenderer) LogError("子节点 DimPlane 未找到 DimPlaneRenderer 组件");
}

Ref<Episode> BattlePlayer::GetCurrentAction() {
  HOOK(GetCurrentAction);
  return currentAction;
}

void BattlePlayer::SetCurrentAction(Ref<Episode> value) {
  HOOK(SetCurrentAction, value);
  currentAction = std::move(value);
}

bool BattlePlayer::GetEnableInterruptSkillBySelf() {
  HOOK(GetEnableInterruptSkillBySelf);
  return bInterruptSkillBySelf;
}

void BattlePlayer::SetEnableInterruptSkillBySelf(bool value) {
  HOOK(SetEnableInterruptSkillBySelf, value);
  bInterruptSkillBySelf = value;
}

int32_t BattlePlayer::RandomRange(int32_t min, int32_t max) {
  HOOK(RandomRange, min, max);
  // InitializeRandom has to come first. The layout choice draws from the same source, so an extra
  // draw before the layout is chosen changes which of the tied layouts comes out.
  if (!random) throw StateError("BattlePlayer.RandomRange: the random source is not seeded (InitializeRandom)");
  return random->Range(min, max);
}

void BattlePlayer::SetMaskEnable(bool enable) {
  HOOK(SetMaskEnable, enable);
  mask->SetActive(enable);
}

void BattlePlayer::SetBubbleFontSize(int32_t size) {
  HOOK(SetBubbleFontSize, size);
  fontSize = size;
}

void BattlePlayer::InitializeRandom(int32_t seed) {
  HOOK(InitializeRandom, seed);
  // Seeding again replaces the source, so the sequence starts over from the new seed.
  random = New<BattleRandom>(seed);
}

void BattlePlayer::BattleEnd() { HOOK(BattleEnd); }

void BattlePlayer::Reset(uint32_t casterID, std::optional<std::string> resrouce) { HOOK(Reset, casterID, resrouce); }

void BattlePlayer::AppendEpisode(Ref<Episode> episode) {
  HOOK(AppendEpisode, episode);
  episodes.Add(std::move(episode));
}

// Subscriptions.

void BattlePlayer::RegisterLoadingBeginHandler(BattleEvent::LoadingEventHandler handler) {
  HOOK(RegisterLoadingBeginHandler, handler);
  // The lists behind these methods are static: a subscription made through one player hears the
  // events of all players and can outlive the one it was made through. Whoever registers should
  // therefore also unregister.
  BattleEvent::OnLoadingBegin.Add(std::move(handler));
}
void BattlePlayer::UnRegisterLoadingBeginHandler(BattleEvent::LoadingEventHandler handler) {
  HOOK(UnRegisterLoadingBeginHandler, handler);
  BattleEvent::OnLoadingBegin.Remove(handler);
}
void BattlePlayer::RegisterLoadingCompleteHandler(BattleEvent::LoadingEventHandler handler) {
  HOOK(RegisterLoadingCompleteHandler, handler);
  BattleEvent::OnLoadingCompleted.Add(std::move(handler));
}
void BattlePlayer::UnRegisterLoadingCompleteHandler(BattleEvent::LoadingEventHandler handler) {
  HOOK(UnRegisterLoadingCompleteHandler, handler);
  BattleEvent::OnLoadingCompleted.Remove(handler);
}
void BattlePlayer::RegisterLoadingProgressChangedHandler(BattleEvent::LoadingProgressEventHandler handler) {
  HOOK(RegisterLoadingProgressChangedHandler, handler);
  BattleEvent::OnLoadingProgressChanged.Add(std::move(handler));
}
void BattlePlayer::UnRegisterLoadingProgressChangedHandler(BattleEvent::LoadingProgressEventHandler handler) {
  HOOK(UnRegisterLoadingProgressChangedHandler, handler);
  BattleEvent::OnLoadingProgressChanged.Remove(handler);
}
void BattlePlayer::RegisterBattleEventHandler(BattleEvent::BattleEventHandler handler) {
  HOOK(RegisterBattleEventHandler, handler);
  BattleEvent::OnBattleEvent.Add(std::move(handler));
}
void BattlePlayer::UnRegisterBattleEventHandler(BattleEvent::BattleEventHandler handler) {
  HOOK(UnRegisterBattleEventHandler, handler);
  BattleEvent::OnBattleEvent.Remove(handler);
}
void BattlePlayer::RegisterRoundEventHandler(BattleEvent::RoundEventHandler handler) {
  HOOK(RegisterRoundEventHandler, handler);
  BattleEvent::OnRoundBegin.Add(std::move(handler));
}
void BattlePlayer::UnRegisterRoundEventHandler(BattleEvent::RoundEventHandler handler) {
  HOOK(UnRegisterRoundEventHandler, handler);
  BattleEvent::OnRoundBegin.Remove(handler);
}
void BattlePlayer::RegisterWeaponPowerEventHandler(BattleEvent::WeaponPowerEventHandler handler) {
  HOOK(RegisterWeaponPowerEventHandler, handler);
  BattleEvent::OnWeaponPowerChange.Add(std::move(handler));
}
void BattlePlayer::UnRegisterWeaponPowerEventHandler(BattleEvent::WeaponPowerEventHandler handler) {
  HOOK(UnRegisterWeaponPowerEventHandler, handler);
  BattleEvent::OnWeaponPowerChange.Remove(handler);
}
void BattlePlayer::RegisterRequireBubbleTextHandler(BattleEvent::RequireBubbleTextHandler handler) {
  HOOK(RegisterRequireBubbleTextHandler, handler);
  // An empty handler is dropped here and never enters the list.
  if (handler) BattleEvent::OnRequireBubbleText.Add(std::move(handler));
}
void BattlePlayer::UnRegisterRequireBubbleTextHandler(BattleEvent::RequireBubbleTextHandler handler) {
  HOOK(UnRegisterRequireBubbleTextHandler, handler);
  // Bound by reference, so that RemoveAt changes the shared list itself.
  List<BattleEvent::RequireBubbleTextHandler>& handlers = BattleEvent::OnRequireBubbleText;
  // Walks from the end and stops after one removal, so the newest of several equal handlers goes:
  // A, B, A becomes A, B. On an empty list the loop body does not run.
  for (int i = handlers.Count(); i-- > 0;) {
    if (handlers[i] == handler) {
      handlers.RemoveAt(i);
      return;
    }
  }
}
void BattlePlayer::RegisterClickNodeHandlerr(BattleEvent::ClickNodeHandler handler) {
  HOOK(RegisterClickNodeHandlerr, handler);
  BattleEvent::OnClickNodeHandler.Add(std::move(handler));
}
void BattlePlayer::UnRegisterClickNodeHandler(BattleEvent::ClickNodeHandler handler) {
  HOOK(UnRegisterClickNodeHandler, handler);
  BattleEvent::OnClickNodeHandler.Remove(handler);
}
// Subscribes to changes of the boss's HP, not to the "OnHit" timeline event, which goes to
// OnHitHandler and from there to the skill.
void BattlePlayer::RegisterOnHitHandler(BattleEvent::BattleBossHpChangeInfo handler) {
  HOOK(RegisterOnHitHandler, handler);
  BattleEvent::OnBattleBossHpChange.Add(std::move(handler));
}
void BattlePlayer::UnRegisterOnHitHandler(BattleEvent::BattleBossHpChangeInfo handler) {
  HOOK(UnRegisterOnHitHandler, handler);
  BattleEvent::OnBattleBossHpChange.Remove(handler);
}
void BattlePlayer::RegisterOnHpChangedHandler(BattleEvent::BattleHpChangeInfo handler) {
  HOOK(RegisterOnHpChangedHandler, handler);
  BattleEvent::OnBattleHpChange.Add(std::move(handler));
}
void BattlePlayer::UnRegisterOnHpChangedHandler(BattleEvent::BattleHpChangeInfo handler) {
  HOOK(UnRegisterOnHpChangedHandler, handler);
  BattleEvent::OnBattleHpChange.Remove(handler);
}
void BattlePlayer::RegisterOnRoleDeadHandler(BattleEvent::BattleRoleDeadInfo handler) {
  HOOK(RegisterOnRoleDeadHandler, handler);
  BattleEvent::OnRoleDeadInfo.Add(std::move(handler));
}
void BattlePlayer::UnRegisterOnRoleDeadHandler(BattleEvent::BattleRoleDeadInfo handler) {
  HOOK(UnRegisterOnRoleDeadHandler, handler);
  BattleEvent::OnRoleDeadInfo.Remove(handler);
}
// The handler receives the single text that OnLuaCallbackHandler puts together.
void BattlePlayer::RegisterOnLuaCallbackHandler(BattleEvent::BattleLuaCallBack handler) {
  HOOK(RegisterOnLuaCallbackHandler, handler);
  BattleEvent::OnBattleLuaCallBack.Add(std::move(handler));
}
void BattlePlayer::UnRegisterOnLuaCallbackHandler(BattleEvent::BattleLuaCallBack handler) {
  HOOK(UnRegisterOnLuaCallbackHandler, handler);
  BattleEvent::OnBattleLuaCallBack.Remove(handler);
}
void BattlePlayer::RegisterRolePropChangedHandler(BattleEvent::BattleRolePropChangedHandler handler) {
  HOOK(RegisterRolePropChangedHandler, handler);
  BattleEvent::OnBattleRolePropChanged.Add(std::move(handler));
}
void BattlePlayer::UnRegisterRolePropChangedHandler(BattleEvent::BattleRolePropChangedHandler handler) {
  HOOK(UnRegisterRolePropChangedHandler, handler);
  BattleEvent::OnBattleRolePropChanged.Remove(handler);
}

// Raising.

void BattlePlayer::FireRoundStart() {
  HOOK(FireRoundStart);
  // The round number moves on only while someone listens. From 0, a call without subscribers
  // leaves it at 0, and the first call with one raises round 1.
  if (BattleEvent::OnRoundBegin.Count() == 0) return;
  CurrentRound += 1;
  BattleEvent::OnRoundBegin.Raise(CurrentRound);
}

void BattlePlayer::FireWeaponPowerChanged(int32_t value, uint32_t sid) {
  HOOK(FireWeaponPowerChanged, value, sid);
  // Both numbers travel in one text: value 30 for sid 7 arrives as "30#7", which subscribers have
  // to split at the "#".
  BattleEvent::OnWeaponPowerChange.Raise(Format("{0}#{1}", value, sid));
}

void BattlePlayer::RolePropChanged(uint32_t caster, double propId, double prop1, double prop2, double prop3) {
  HOOK(RolePropChanged, caster, propId, prop1, prop2, prop3);
  BattleEvent::OnBattleRolePropChanged.Raise(caster, propId, prop1, prop2, prop3);
}

// The timeline event entry.

void BattlePlayer::OnEventEpisode(std::string eventName, std::optional<std::string> param, Ref<Episode> ep) {
  HOOK(OnEventEpisode, eventName, param, ep);
  // The table is missing before OnCreate and after ReleaseReferences; an event at such a time is
  // ignored.
  if (!internalHandlers) return;
  const InternalEventHandler* found = internalHandlers.TryGet(eventName);
  if (!found || !*found) return;
  // A copy: the handler may replace the table's entries while it runs.
  const InternalEventHandler handler = *found;
  handler(std::move(param), std::move(ep));
}

void BattlePlayer::OnHitHandler(std::optional<std::string> param, Ref<Episode> ep) {
  HOOK(OnHitHandler, param, ep);
  // An episode that is not an EpisodeAction has no hit to play, so the event ends here.
  const Ref<EpisodeAction> skill = Cast<EpisodeAction>(ep);
  if (!skill) return;
  int32_t segment = 0;
  // "3" selects segment 3; a missing, empty or non-numeric parameter selects segment 0.
  if (param && !param->empty()) segment = TryParse<int32_t>(*param).value_or(0);
  skill->OnHit(segment);
}

void BattlePlayer::OnDieHandler(std::optional<std::string> param, Ref<Episode> ep) {
  HOOK(OnDieHandler, param, ep);
  if (const Ref<EpisodeAction> skill = Cast<EpisodeAction>(ep)) skill->OnDie();
}

void BattlePlayer::OnLuaCallbackHandler(std::optional<std::string> param, Ref<Episode> ep) {
  HOOK(OnLuaCallbackHandler, param, ep);
  // Builds the parameter, the caster's id and the first target group, joined by "#". Parameter
  // "x", role 12 and targets 3 and 5 give "x#12#3,5"; without a skill the text is the bare
  // parameter.
  std::string text = param.value_or("");
  if (const Ref<EpisodeAction> skill = Cast<EpisodeAction>(ep)) {
    // An id of 0 stands for a skill whose role is not set, so the second field is present for
    // every skill.
    text += Format("#{0}", skill->role.Get() ? skill->role.Get()->id : 0u);
    if (skill->targets && skill->targets.Count() > 0) {
      text += "#";
      // Later target groups are not reported. If the first one is null or empty, the text ends in
      // a bare "#".
      const List<uint32_t> first = skill->targets[0];
      bool comma = false;
      if (first) {
        for (const uint32_t id : first) {
          if (comma) text += ",";
          text += Format("{0}", id);
          comma = true;
        }
      }
    }
  }
  BattleEvent::OnBattleLuaCallBack.Raise(text);
}

void BattlePlayer::OnNextHandler(std::optional<std::string> param, Ref<Episode> ep) {
  HOOK(OnNextHandler, param, ep);
  // Just the action now playing may open the way, so a late event from an earlier one does not
  // start the next too soon. The null test comes first because a missing episode would equal an
  // empty playingAction.
  if (ep.Get() && ep == playingAction) canPlayNext = true;
}

// Clearing.

void BattlePlayer::ClearEpisodes(List<Ref<Episode>> list) {
  HOOK(ClearEpisodes, list);
  for (const Ref<Episode>& episode : list) {
    // Empty entries have nothing to clear and simply vanish with the list below.
    if (!episode.Get()) continue;
    // The episode must let go of its cast while it is still whole, so this comes before the
    // factory destroys it.
    episode->Clear();
    factory->DestroyEpisode(episode);
  }
  // Emptied after the loop, since removing entries during it would upset the iteration.
  list.Clear();
}

void BattlePlayer::Unload() {
  HOOK(Unload);
  // Works on a copy, so a task that changes loadingTask while it unloads does not disturb the
  // walk.
  const std::vector<Ref<LoadingTask>> tasks = loadingTask.ToVector();
  // Goes backwards through the load order, so the layout, which loads first, is given back last,
  // after whatever was loaded on top of it.
  for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
    if (task->Get()) (*task)->Unload();
  }
}

void BattlePlayer::Close() {
  HOOK(Close);
  // A player that never started playing has nothing to cut short, and closing it leaves the battle
  // event subscribers in place.
  if (playStarted_) {
    CutShort();
    // Comes after CutShort, so subscribers are still registered while playback is being cut. The
    // list is static, so subscribers added through other players go too.
    BattleEvent::OnBattleEvent.Clear();
  }
  // Takes out the strong reference that OnCreate added; the temporary Ref serves to find the equal
  // entry.
  activeList.Remove(Ref<BattlePlayer>(this));
  Instance = nullptr;
}

void BattlePlayer::StopMainEpisodes() {
  // Stops the main list alone; prelude and postlude are not touched. The episodes stay in the
  // list, so ClearEpisodes is still needed to release them.
  for (const Ref<Episode>& episode : episodes) {
    if (episode.Get()) episode->Stop();
  }
}

}  // namespace Orrin::Battle
