/*
 * Runs one skill cast as the root of a small tree of episodes. `Load` requests the timeline and
 * `TakeSkill` stores it; `Play` starts it on the participant's director and plays the vice
 * children; a hit comes in through `OnHit`, which plays that segment's children and then the
 * multi-segment ones. `loadState`, `playState` and `loadStartTime` link these steps, so that a
 * skill can start before its timeline arrives. `Clear` releases the children and then unloads,
 * which readies the object for reuse.
 */
#include "battle/episode_action.h"

#include <exception>

#include "battle/battle_actor_node.h"
#include "battle/battle_event.h"
#include "battle/battle_player.h"
#include "battle/episode_children.h"
#include "battle/episode_dim.h"
#include "battle/episode_multi_segment_float_text.h"
#include "battle/factory.h"
#include "battle/role.h"
#include "core/errors.h"
#include "core/log.h"
#include "resources/asset_loader.h"

namespace Orrin::Battle {
namespace {

/// Ids below this are actors, the rest weapons.
constexpr uint32_t kFirstWeaponId = 13;
/// The skill property that makes a cast report the death of its participant.
constexpr const char* kDieProperty = "die";

/// The participant's director, then the children (`waitingOnly`: only those that wait), as polling asks.
bool AnyPlaying(EpisodeAction& skill, bool waitingOnly) {
  // A skill without a participant waits only for its children.
  if (Ref<Role> participant = skill.GetRole(true)) {
    // A participant that is not loaded ends the check with false, before the children are asked.
    if (!participant->IsLoaded()) return false;
    if (participant->IsPlayingSkill()) return true;
  }
  for (const List<Ref<Episode>>& segment : skill.onHitAction)
    if (Children::AnyPlaying(segment, waitingOnly)) return true;
  return Children::AnyPlaying(skill.viceAction, waitingOnly) ||
         Children::AnyPlaying(skill.multiSegmentAction, waitingOnly);
}

/// The load callback's work: takes the timeline, and plays a skill that started before it arrived.
void TakeSkill(EpisodeAction& skill, const Any& loaded) {
  // Set even when the bundle held no timeline, so that `IsPlaying` stops treating the load as in
  // flight.
  skill.loadState = LoadingState::Loaded;
  if (!skill.skill) skill.skill = Cast<Engine::TimelineAsset>(loaded.AsObject());
  if (!skill.skill) LogError("skill null :" + skill.res.value_or(""));
  // `Play` sets `playState` even without a timeline, so a skill that started early is recognised
  // here and played again with the `main` it was given.
  if (skill.playState == EpisodePlayState::Play && !skill.ShouldWaitResourceLoad()) skill.Play(skill.isMain);
}

}  // namespace

EpisodeAction::EpisodeAction() = default;

void EpisodeAction::SetSkillProperty(const std::string& key, int32_t value) {
  HOOK(SetSkillProperty, key, value);
  skillPropertySet.Set(key, value);
}

int32_t EpisodeAction::GetSkillProperty(const std::string& key) {
  HOOK(GetSkillProperty, key);
  const int32_t* value = skillPropertySet.TryGet(key);
  return value ? *value : 0;
}

Ref<Role> EpisodeAction::GetRole(bool printWarning) {
  HOOK(GetRole, printWarning);
  Ref<BattlePlayer> owner = player.Lock();
  if (!owner) return nullptr;
  return caster < kFirstWeaponId ? owner->GetRole(caster, printWarning) : owner->GetWeapon(caster, printWarning);
}

void EpisodeAction::ClearWeaponPower() {
  HOOK(ClearWeaponPower);
  if (caster < kFirstWeaponId) return;
  if (Ref<BattlePlayer> owner = player.Lock()) owner->FireWeaponPowerChanged(0, caster);
}

void EpisodeAction::PlayRoleOnHit(bool main) {
  HOOK(PlayRoleOnHit, main);
  Play(main);
  // Follows `Play`, which hands the director `SkillType::Unknown`, so that the hit type is the one
  // set last.
  if (Ref<Role> participant = GetRole(true)) participant->SetSkillType(Ref<Episode>(this), SkillType::OnHit);
}

void EpisodeAction::OnHit(int32_t segment) {
  HOOK(OnHit, segment);
  // Segments count from 0: with two recorded, 0 and 1 play, while 2 logs the warning and returns,
  // which skips the multi-segment children as well.
  if (segment < 0 || segment >= onHitAction.Count()) {
    LogWarning(res.value_or("") + "受击动画次数与战报数据不一致，anim hit segment;" + std::to_string(segment) +
               ",battle report count:" + std::to_string(onHitAction.Count()));
    return;
  }
  // The list is walked as it stands now: a child's play may clear or rebuild the battle.
  const List<Ref<Episode>> children = onHitAction[segment];
  for (const Ref<Episode>& child : children) {
    // Caught for each child separately, so that one that throws is logged and the rest still play.
    try {
      if (!child) continue;
      if (Ref<EpisodeAction> reaction = Cast<EpisodeAction>(child)) {
        Ref<Role> target = reaction->GetRole(true);
        // A target busy with its own skill is not interrupted by the reaction, unless it is
        // already in its OnHit state or the reaction carries the "die" property. A missing target
        // counts as free.
        const bool free = !target || !target->IsPlayingSkill() || target->IsState(Role::State::OnHit);
        if (free || reaction->GetSkillProperty(kDieProperty) != 0) reaction->PlayRoleOnHit(false);
      } else if (role && role->node) {
        // Other children need the node of the participant that the last `Play` looked up; without
        // it they are skipped.
        child->Play(false);
      }
    } catch (const std::exception& error) {
      LogError(error.what());
    }
  }
  const List<Ref<Episode>> everyHit = multiSegmentAction;
  for (const Ref<Episode>& child : everyHit)
    if (child) child->Play(false);
}

void EpisodeAction::OnDie() {
  HOOK(OnDie);
  if (Ref<Role> participant = GetRole(true)) participant->NotifyDead();
}

void EpisodeAction::SetRoleState(Role::State state) {
  HOOK(SetRoleState, state);
  if (Ref<Role> participant = GetRole(true)) participant->SetState(state);
}

bool EpisodeAction::IsTrackValid(int32_t segment) {
  HOOK(IsTrackValid, segment);
  // With two segments recorded, -1, 0 and 1 pass and 2 fails; with none recorded, 2 passes as
  // well.
  return segment < onHitAction.Count() || onHitAction.Count() == 0;
}

bool EpisodeAction::IsPlaying(const List<Ref<Episode>>& episodeList) {
  HOOK(IsPlaying, episodeList);
  return Children::AnyPlaying(episodeList, true);
}

void EpisodeAction::DebugLog(const std::string& log) {
  HOOK(DebugLog, log);
  LogInfo(log);
}

void EpisodeAction::DebugLogError(const std::string& log) {
  HOOK(DebugLogError, log);
  LogError(log);
}

void EpisodeAction::Load() {
  HOOK(Load);
  waitResourceLoad = false;
  if (!res) return;
  // The state and the start time are set before the request, because its callback tests the one
  // and overwrites the other.
  loadState = LoadingState::Loading;
  loadStartTime = LoadClock();
  // The reference captured by the callback keeps the episode alive while the request is in flight.
  Ref<EpisodeAction> self(this);
  request_.Start(*res, [self](const Any& loaded) {
    // A load abandoned by zeroing the start time, without a `Release`, still arrives here. Its
    // bundle is already recorded as held, so it is given back now.
    if (self->loadStartTime == 0.0f) {
      self->request_.Release();
      return;
    }
    TakeSkill(*self, loaded);
  });
}

void EpisodeAction::Unload() {
  HOOK(Unload);
  // Given back once per request, also when the bundle held no timeline.
  skill = nullptr;
  request_.Release();
  loadState = LoadingState::Unloaded;
  playState = EpisodePlayState::Stop;
  loadStartTime = 0.0f;
}

bool EpisodeAction::IsLoaded() {
  HOOK(IsLoaded);
  // A skill that must wait counts as loaded once its timeline is here; one that may start early
  // also counts while the load is in flight. With no resource it is loaded at once.
  if (ShouldWaitResourceLoad()) return !res || skill;
  return !res || skill || loadState == LoadingState::Loading;
}

void EpisodeAction::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
  for (const List<Ref<Episode>>& segment : onHitAction)
    for (const Ref<Episode>& child : segment)
      if (child) child->CollectLoadingTask(taskList);
  if (viceAction)
    for (const Ref<Episode>& child : viceAction)
      if (child) child->CollectLoadingTask(taskList);
  for (const Ref<Episode>& child : multiSegmentAction)
    if (child) child->CollectLoadingTask(taskList);
}

std::optional<std::string> EpisodeAction::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void EpisodeAction::Play(bool main) {
  HOOK(Play, main);
  playState = EpisodePlayState::Play;
  isMain = main;
  // A multi-hit text starts over with every cast, a replay's too.
  for (const Ref<Episode>& child : multiSegmentAction) {
    if (Ref<EpisodeMultiSegmentFloatText> text = Cast<EpisodeMultiSegmentFloatText>(child)) {
      text->curSegmentIdx = -1;
      text->floatTextUUID = -1;
    }
  }
  Ref<BattlePlayer> owner = player.Lock();
  // Children are played with `main` false, so they do not replace the player's current action.
  if (main && owner) owner->SetCurrentAction(Ref<EpisodeAction>(this));
  role = GetRole(true);
  // Without a participant or a timeline the director is left alone, but the vice children below
  // still play.
  if (role && skill) {
    role->PlayDirector(Ref<EpisodeAction>(this), SkillType::Unknown,
                       Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)>(Ref<EpisodeAction>(this),
                                                                                         &EpisodeAction::Bind));
    ClearWeaponPower();
    if (GetSkillProperty(kDieProperty) == 1 && BattleEvent::OnRoleDeadInfo.Count() > 0)
      BattleEvent::OnRoleDeadInfo.Raise(role->id);
  }
  if (!viceAction) return;
  const List<Ref<Episode>> vices = viceAction;
  for (const Ref<Episode>& child : vices) {
    if (!child) continue;
    if (Ref<EpisodeAction> vice = Cast<EpisodeAction>(child); vice && vice->GetSkillProperty(kDieProperty) == 1) {
      if (Ref<Role> dying = vice->GetRole(true); dying && BattleEvent::OnRoleDeadInfo.Count() > 0)
        BattleEvent::OnRoleDeadInfo.Raise(dying->id);
    }
    child->Play(false);
  }
}

bool EpisodeAction::IsPlaying() {
  HOOK(IsPlaying);
  // During an early start the pending load itself counts as playing, which keeps the episode
  // awaited. Once the wait runs out, the timeout is reported and false lets the poller move on.
  if (!ShouldWaitResourceLoad() && loadState == LoadingState::Loading) {
    if (!IsLoadResourceTimeOut()) return true;
    TimeOutCallback(Ref<Episode>(this), res);
    return false;
  }
  return AnyPlaying(*this, true);
}

bool EpisodeAction::HasAnyEpisodePlaying() {
  HOOK(HasAnyEpisodePlaying);
  // Unlike `IsPlaying`, this counts children that nobody waits for and does not look at a load in
  // flight.
  return AnyPlaying(*this, false);
}

void EpisodeAction::Stop() {
  HOOK(Stop);
  // Keeps `TakeSkill` from playing the skill if its timeline arrives after the stop.
  playState = EpisodePlayState::Stop;
  if (Ref<Role> participant = GetRole(false)) participant->StopDirector(Ref<Episode>(this));
  for (const List<Ref<Episode>>& segment : onHitAction) Children::StopAll(segment);
  Children::StopAll(viceAction);
  Children::StopAll(multiSegmentAction);
}

bool EpisodeAction::ShouldWait() {
  HOOK(ShouldWait);
  // True just while an early-started load is pending, so a parent waits for the load and not for
  // the timeline that plays after it.
  return !ShouldWaitResourceLoad() && loadState == LoadingState::Loading;
}

void EpisodeAction::Bind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline) {
  HOOK(Bind, director, timeline);
  if (!timeline) return;
  if (BattleEvent::OnRoundActionBind.Count() > 0)
    BattleEvent::OnRoundActionBind.Raise(director, timeline, Ref<EpisodeAction>(this));
}

void EpisodeAction::AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendSubEpisode, subEpisode, segment);
  // Gaps are filled with empty segments: appending at 2 to an empty list creates 0, 1 and 2, and
  // `IsTrackValid` then counts all three.
  if (segment < 0) throw RangeError("segment " + std::to_string(segment) + " is negative");
  while (onHitAction.Count() <= segment) onHitAction.Add(List<Ref<Episode>>());
  onHitAction[segment].Add(subEpisode);
  if (subEpisode) subEpisode->parent = Ref<Episode>(this);
}

void EpisodeAction::AppendViceEpisode(Ref<Episode> vice) {
  HOOK(AppendViceEpisode, vice);
  if (!viceAction) viceAction = List<Ref<Episode>>();
  viceAction.Add(vice);
}

void EpisodeAction::AppendMultiSegmentEpisode(Ref<Episode> episode) {
  HOOK(AppendMultiSegmentEpisode, episode);
  multiSegmentAction.Add(episode);
}

void EpisodeAction::AppendDimEpisode(Ref<Episode> subEpisode, int32_t segment) {
  HOOK(AppendDimEpisode, subEpisode, segment);
  // The vice list plays, stops and releases the dim child; the second list lets `PlayComplete`
  // find it.
  AppendViceEpisode(subEpisode);
  episodeDimList.Add(subEpisode);
}

// Overlap is refused while an awaited hit child plays or when `next` is not a skill. Otherwise
// another caster's skill may start, and the same caster's needs the player's interrupt setting.
bool EpisodeAction::ValidateEarlyPlay(Ref<Episode> next) {
  HOOK(ValidateEarlyPlay, next);
  for (const List<Ref<Episode>>& segment : onHitAction)
    if (Children::AnyPlaying(segment, true)) return false;
  Ref<EpisodeAction> nextSkill = Cast<EpisodeAction>(next);
  if (!nextSkill) return false;
  Ref<BattlePlayer> owner = player.Lock();
  if (owner && owner->GetEnableInterruptSkillBySelf()) return true;
  return nextSkill->caster != caster;
}

void EpisodeAction::PlayComplete() {
  HOOK(PlayComplete);
  const List<Ref<Episode>> dims = episodeDimList;
  // Just the dim children are stopped here; the skill's other children may run on.
  for (const Ref<Episode>& dim : dims)
    if (Ref<EpisodeDim> step = Cast<EpisodeDim>(dim)) step->Stop();
}

void EpisodeAction::Clear() {
  HOOK(Clear);
  role = nullptr;
  caster = 0;
  for (List<Ref<Episode>> segment : onHitAction) Children::ReleaseAll(*this, segment);
  onHitAction.Clear();
  // The entries are the builder's lists: only our list of them is emptied.
  targets.Clear();
  Children::ReleaseAll(*this, viceAction);
  Children::ReleaseAll(*this, multiSegmentAction);
  // Emptied without a release, since each dim child was released with the vice list.
  episodeDimList.Clear();
  skillPropertySet.Clear();
  // Also disowns a request in flight, so that the reused episode cannot receive the timeline of an
  // earlier cast.
  Unload();
  loadState = LoadingState::Unloaded;
  playState = EpisodePlayState::Stop;
  loadStartTime = 0.0f;
  Episode::Clear();
}

}  // namespace Orrin::Battle
