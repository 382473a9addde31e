#pragma once
// The battle player: the component on the battle scene's root that plays one battle as a replay. The battle was
// decided by the server; the scripts describe it through the builder operations (layout, seed, participants,
// prelude, rounds with their skills and per-hit steps, postlude), then load and play it. The player reports back
// only through the static events of `BattleEvent`. Main thread only.
//
// The player keeps the id lists and arrays that the scripts pass as they are, without copies: a later change by the
// script is seen when the battle plays.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/battle_event.h"
#include "battle/battle_random.h"
#include "battle/episode.h"
#include "battle/episode_dim.h"
#include "battle/factory.h"
#include "battle/loading_task.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "core/set.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/director.h"

namespace Orrin::Battle {

class BattleBackgroundDirectory;
class BattleBackgroundLoader;
class BattleComponentHub;
class BattleLayoutDirectory;
class BattleLayoutLoader;
class DimPlaneRenderer;
class EpisodeAction;
class EpisodeMultiSegmentFloatText;
class Role;

/// Plays one battle as a replay of episodes; one player lives on each battle scene's root.
class BattlePlayer : public Engine::Component {
  ORRIN_CLASS(BattlePlayer, Component);

 public:
  /// An entry of the timeline event table: the event's parameter text and the episode its timeline belongs to.
  using InternalEventHandler = Callback<void(std::optional<std::string>, Ref<Episode>)>;

  /// At most this many tasks load at the same time.
  static constexpr int32_t kConcurrentLoads = 600;
  static constexpr int32_t kDefaultFontSize = 26;

  BattlePlayer();
  ~BattlePlayer() override;

  /// The most recently created player; none before the first and after `Close`.
  static Weak<BattlePlayer> Instance;
  /// Every player created and not yet closed.
  static List<Ref<BattlePlayer>> activeList;

  /// The director on the player's own object, on which the prelude and postlude timelines play.
  Ref<Engine::Director> eventDirector;
  Ref<BattleEvent> battleEvent;
  /// The timeline event table, by exact event name.
  Map<std::string, InternalEventHandler> internalHandlers;
  /// Played after the main list.
  List<Ref<Episode>> postlude;
  /// The registered actors, by id.
  Map<uint32_t, Ref<Role>> roles;
  /// The registered weapons, by id; an id may be in both dictionaries.
  Map<uint32_t, Ref<Role>> weapons;
  List<Ref<Episode>> resetEpisodes;
  /// Played before the main list.
  List<Ref<Episode>> prelude;
  /// The main list, played in order.
  List<Ref<Episode>> episodes;
  /// The tasks collected by loading, in collection order.
  List<Ref<LoadingTask>> loadingTask;
  Ref<Factory> factory;
  Ref<BattleLayoutLoader> layoutLoader;
  Ref<BattleBackgroundLoader> backgroundLoader;
  /// The hub of the loaded layout; none while no layout is loaded.
  Ref<BattleComponentHub> hub;
  /// The running play routine; never cleared once set.
  Ref<Engine::RoutineHandle> PlayRoutine;
  /// None until `InitializeRandom` and after `ClearBattle`.
  Ref<BattleRandom> random;
  Ref<BattleLayoutDirectory> layoutDirectory;
  Ref<BattleBackgroundDirectory> backgroundDirectory;
  /// Set on the template, else found at "UIRoot/CanvasBelowHUD".
  Ref<Engine::Canvas> UICanvas;
  /// Hidden when playing starts.
  Ref<Engine::SceneObject> mask;
  /// Font size of the introduction bubble texts.
  int32_t fontSize = kDefaultFontSize;
  /// The participants currently lit by the dim effect.
  Set<uint32_t> lightTargetsSet;
  /// The renderer on the child "DimPlane"; none when the child or its renderer is missing.
  Ref<DimPlaneRenderer> dimPlaneRenderer;
  bool bInterruptSkillBySelf = false;
  /// The round counter: 0 after every `BattleBegin`, moved only by `FireRoundStart`.
  int32_t CurrentRound = 0;
  /// The episode that the per-hit builder operations attach to; during playback the main skill that plays.
  Ref<Episode> currentAction;
  /// The main-list episode that playing currently waits on.
  Ref<Episode> playingAction;
  /// Set by the timeline event "OnNext" of `playingAction`.
  bool canPlayNext = false;

  void OnCreate() override;
  /// Every actor's after-frame update (weapons get none).
  void OnLateUpdate() override;
  void OnDestroy() override;

  PROPERTY Ref<Episode> GetCurrentAction();
  PROPERTY void SetCurrentAction(Ref<Episode> value);
  /// When on, a caster's next skill may start early over its own current skill.
  PROPERTY bool GetEnableInterruptSkillBySelf();
  PROPERTY void SetEnableInterruptSkillBySelf(bool value);

  /// The actor registered under `id`; none, with a logged error when `warn`, when there is none.
  Ref<Role> GetRole(uint32_t id, bool warn);
  /// The weapon registered under `id`; none, with a logged error when `warn`, when there is none.
  Ref<Role> GetWeapon(uint32_t id, bool warn);
  /// A draw from the battle random source; a `StateError` before `InitializeRandom`.
  int32_t RandomRange(int32_t min, int32_t max);
  void SetMaskEnable(bool enable);
  void SetBubbleFontSize(int32_t size);
  /// Replaces the random source by a new one seeded with `seed`.
  void InitializeRandom(int32_t seed);
  /// Begins describing a battle on the layout `mapres`: the round counter restarts and the background is chosen.
  void BattleBegin(std::optional<std::string> mapres);
  /// The same with a layout chosen to fit the actors when the battle loads.
  void BattleBegin();
  /// The same with a layout chosen among the boss layouts of `id` (0 or less: the ordinary ones).
  void BattleBegin(int32_t id);
  void SetLayout(std::optional<std::string> path, int32_t id);
  /// None lets the background loader choose.
  void SetBackground(std::optional<std::string> path);
  /// Does nothing.
  void BattleEnd();
  /// Does nothing.
  void Reset(uint32_t casterID, std::optional<std::string> resrouce);

  // Participants. A second registration of an id in the same dictionary is an `ArgumentError`.
  /// An actor standing on slot `pos`, marked occupied for the layout choice.
  void RegisterActor(uint32_t id, int32_t pos, std::optional<std::string> res);
  void RegisterWeapon(uint32_t id);
  /// An actor, a weapon or both (two separate participants), on no slot.
  void RegisterSummoned(uint32_t id, bool isRole, bool isWeapon);
  /// For a registered actor only; other ids are ignored.
  void SetActorHudData(uint32_t id, int32_t hp, int32_t mp, int32_t maxhp, int32_t maxmp, int32_t level,
                       std::string faction, bool isLargeHp, int32_t hpLayer, bool isBoss);
  void SetActorBossHpData(uint32_t id, double hpStart, double hpEnd);
  void SetActorBubbleData(uint32_t id, std::string heroName, int32_t starLv, std::string info1, std::string info2,
                          int32_t campID, std::string words);

  // The structure of the battle: each makes one episode and, but for the weapon power, makes it the current action.
  void SetupPrelude(std::optional<std::string> path);
  void SetupPreludeCutscene(std::optional<std::string> resrouce);
  /// A prelude step that runs `action` once.
  void SetupContainer(Callback<void()> action);
  void SetupPostlude(std::optional<std::string> path);
  void SetupPostludeCutscene(std::optional<std::string> resrouce);
  /// The round number is not kept: rounds are counted as they play.
  void RoundStart(int32_t round);
  void RoundEnd();
  void SetupSuspend(uint32_t casterID, std::optional<std::string> resource);
  void SetupCutscene(std::optional<std::string> resrouce);
  /// A skill whose hit segment 0 strikes `targets`.
  void BeginSkill(uint32_t casterID, List<uint32_t> targets, std::optional<std::string> resource);
  /// A skill without targets yet: its first `AppendSegmentTarget` is segment 0.
  void BeginSkill(uint32_t casterID, std::optional<std::string> resource);
  /// Appends a ready episode to the main list, leaving the current action alone.
  void AppendEpisode(Ref<Episode> episode);
  void WeaponPowerChange(uint32_t casterID, uint32_t masterId, int32_t value, int32_t segment);
  /// A weapon power step at the end of the main list; `segment` is not used.
  void WeaponPowerChangeBySegment(uint32_t casterID, uint32_t masterId, int32_t value, int32_t segment);
  void EndSkill();
  /// The targets of the current skill's next hit segment.
  void AppendSegmentTarget(List<uint32_t> targets);

  // Per-hit steps of the current action, at hit segment `segment`; without a current action they do nothing.
  Ref<EpisodeAction> AppendAction(uint32_t target, std::optional<std::string> res, int32_t segment);
  void AppendCountDamage(uint32_t target, uint32_t from, int32_t dmg, int32_t segment);
  void AppendHud(uint32_t target, int32_t deltaHp, int32_t deltaMp, int32_t deltaSP, int32_t segment, uint32_t from,
                 int32_t dmg);
  /// A negative segment makes the bubble play when the skill starts.
  void AppendTalkingBubble(uint32_t target, std::string text, int32_t segment, int32_t soundID);
  void AppendFloatText(uint32_t target, std::string style, std::string text, float delay, float offsetX, float offsetY,
                       int32_t segment);
  /// A text that grows on every hit; its segments come through `AppendMultiSegmentFloatTextInfo`.
  Ref<EpisodeMultiSegmentFloatText> AppendMultiSegmentFloatText();
  void AppendMultiSegmentFloatTextInfo(uint32_t target, std::string style, std::string text, float delay, float offsetX,
                                       float offsetY, Ref<EpisodeMultiSegmentFloatText> multiFloatText, int32_t segment,
                                       std::string multiStyle);
  void AppendWinningStreak(uint32_t casterID, uint32_t targetId, std::optional<std::string> assetPath, float delay,
                           float offsetX, float offsetY, int32_t segment);
  /// The episode keeps `targetIdList` itself: later changes by the caller are seen when it plays.
  Ref<EpisodeDim> AppendDimEffect(uint32_t casterID, List<uint32_t> targetIdList, EpisodeDim::Operation operation,
                                  int32_t segment);
  void AppendAddBuff(uint32_t casterID, int32_t buffID, std::string icon, int32_t segment);
  void AppendRemoveBuff(uint32_t casterID, int32_t buffID, int32_t segment);
  void AppendModifyMaxHp(uint32_t casterID, double maxhp, int32_t segment);
  void AppendModifyHp(uint32_t casterID, double hp, int32_t segment);
  void AppendBuffFx(uint32_t casterID, std::optional<std::string> res, int32_t segment);
  void AppendAddSustainedBuffFx(uint32_t casterID, int32_t buffId, int32_t buffLevel, std::optional<std::string> res,
                                int32_t segment);
  void AppendRemoveSustainedBuffFx(uint32_t casterId, int32_t buffId, int32_t buffLevel, int32_t segment);
  void AppendRolePropChange(uint32_t casterID, int32_t segment, double propId, double prop1, double prop2,
                            double prop3);

  // Subscriptions: each Register adds its handler to its event, each UnRegister removes its last occurrence.
  void RegisterLoadingBeginHandler(BattleEvent::LoadingEventHandler handler);
  void UnRegisterLoadingBeginHandler(BattleEvent::LoadingEventHandler handler);
  void RegisterLoadingCompleteHandler(BattleEvent::LoadingEventHandler handler);
  void UnRegisterLoadingCompleteHandler(BattleEvent::LoadingEventHandler handler);
  void RegisterLoadingProgressChangedHandler(BattleEvent::LoadingProgressEventHandler handler);
  void UnRegisterLoadingProgressChangedHandler(BattleEvent::LoadingProgressEventHandler handler);
  void RegisterBattleEventHandler(BattleEvent::BattleEventHandler handler);
  void UnRegisterBattleEventHandler(BattleEvent::BattleEventHandler handler);
  void RegisterRoundEventHandler(BattleEvent::RoundEventHandler handler);
  void UnRegisterRoundEventHandler(BattleEvent::RoundEventHandler handler);
  void RegisterWeaponPowerEventHandler(BattleEvent::WeaponPowerEventHandler handler);
  void UnRegisterWeaponPowerEventHandler(BattleEvent::WeaponPowerEventHandler handler);
  void RegisterRequireBubbleTextHandler(BattleEvent::RequireBubbleTextHandler handler);
  void UnRegisterRequireBubbleTextHandler(BattleEvent::RequireBubbleTextHandler handler);
  /// Taps on actor nodes (the battle raises none). The misspelt name is the one the scripts call.
  void RegisterClickNodeHandlerr(BattleEvent::ClickNodeHandler handler);
  void UnRegisterClickNodeHandler(BattleEvent::ClickNodeHandler handler);
  /// Boss HP changes.
  void RegisterOnHitHandler(BattleEvent::BattleBossHpChangeInfo handler);
  void UnRegisterOnHitHandler(BattleEvent::BattleBossHpChangeInfo handler);
  void RegisterOnHpChangedHandler(BattleEvent::BattleHpChangeInfo handler);
  void UnRegisterOnHpChangedHandler(BattleEvent::BattleHpChangeInfo handler);
  void RegisterOnRoleDeadHandler(BattleEvent::BattleRoleDeadInfo handler);
  void UnRegisterOnRoleDeadHandler(BattleEvent::BattleRoleDeadInfo handler);
  void RegisterOnLuaCallbackHandler(BattleEvent::BattleLuaCallBack handler);
  void UnRegisterOnLuaCallbackHandler(BattleEvent::BattleLuaCallBack handler);
  void RegisterRolePropChangedHandler(BattleEvent::BattleRolePropChangedHandler handler);
  void UnRegisterRolePropChangedHandler(BattleEvent::BattleRolePropChangedHandler handler);

  /// With a round handler subscribed: the next round number, reported through `OnRoundBegin`. Without one the
  /// counter stays.
  void FireRoundStart();
  /// Reports "value#sid" through `OnWeaponPowerChange`.
  void FireWeaponPowerChanged(int32_t value, uint32_t sid);
  void RolePropChanged(uint32_t caster, double propId, double prop1, double prop2, double prop3);

  /// The timeline's way in: calls the table's handler of `eventName` (exact case), ignoring unknown names.
  void OnEventEpisode(std::string eventName, std::optional<std::string> param, Ref<Episode> ep);
  /// "OnHit": plays the steps of the segment in `param` (0 when empty or no number) of a skill.
  void OnHitHandler(std::optional<std::string> param, Ref<Episode> ep);
  /// "OnDie": the skill's participant dies.
  void OnDieHandler(std::optional<std::string> param, Ref<Episode> ep);
  /// "OnNext": lets the main list go on early when `ep` is the episode being waited on.
  void OnNextHandler(std::optional<std::string> param, Ref<Episode> ep);
  /// "OnLuaCallback": reports "param#participant#targets of segment 0" through `OnBattleLuaCallBack`.
  void OnLuaCallbackHandler(std::optional<std::string> param, Ref<Episode> ep);

  // Loading and playing.
  /// Starts the loading routine.
  void Load();
  /// Collects every task, loads the layout first, then the rest, at most `kConcurrentLoads` at a time.
  Engine::Routine LoadWork();
  /// Stops a previous play routine and plays the battle.
  void Play();
  /// The prelude, the main list (letting the next skill start early where the current one allows it), the wait for
  /// everything, the postlude, then "BattleEnd".
  Engine::Routine PlayWork();
  /// Plays the loaded battle again from the random state saved at the end of loading.
  void Replay();
  /// Stops the main list and every routine of the player, and reports "BattleSkip". Never played: nothing.
  void Stop();
  /// Cuts the main list short, as `Stop` without its report, and plays the postlude.
  void SkipToPostlude();
  Engine::Routine PlayPostlude();
  /// Unloads everything, returns every episode and participant to the factory and forgets the battle.
  void ClearBattle();

  /// Clears each episode, returns it to the factory and empties the list.
  void ClearEpisodes(List<Ref<Episode>> list);
  /// Unloads every collected task, the last collected first; the list stays.
  void Unload();
  /// Stops what plays and leaves `activeList`; `Instance` becomes none.
  void Close();

 protected:
  /// A destroyed player clears the episodes of a battle nobody cleared, so that they and their timelines go too.
  NO_HOOK void ReleaseReferences() override;

 private:
  /// Finds and hides the child "DimPlane" and takes its renderer.
  NO_HOOK void FindDimPlane();
  NO_HOOK void StopMainEpisodes();
  NO_HOOK void BeginWith(std::optional<std::string> path, int32_t layoutId);
  HOST_ONLY void RefuseTaken(const Map<uint32_t, Ref<Role>>& participants, uint32_t id, const char* operation);
  template <class T>
  Ref<T> Structural(List<Ref<Episode>>& list);
  template <class T>
  Ref<T> Step();
  NO_HOOK void CollectTasks();
  /// What `Stop`, `SkipToPostlude` and `Close` share: the main list stops, every routine ends, the hub hears.
  NO_HOOK void CutShort();
  /// Stops every routine of the player, loading ones too.
  NO_HOOK void StopEveryRoutine();
  NO_HOOK void ClearRoles(Map<uint32_t, Ref<Role>> participants);

  /// The slots of concurrent loading, `kConcurrentLoads` of them: a task started and not yet seen loaded, or none.
  List<Ref<LoadingTask>> concurrent;
  // Routines of the player notice through these that they were stopped while they called out: a script handler
  // may stop, replay or clear the battle from inside a step, and the routine must not go on past it.
  HOST_ONLY uint64_t stopEpoch_ = 0;
  HOST_ONLY uint64_t playEpoch_ = 0;
  /// A play or postlude routine was started, even one still running its first steps inside `StartRoutine`, before
  /// `PlayRoutine` holds its handle.
  HOST_ONLY bool playStarted_ = false;
};

}  // namespace Orrin::Battle
