// The builder: how the scripts describe a battle to the player.

#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_background_loader.h"
#include "battle/battle_input.h"
#include "battle/battle_layout_loader.h"
#include "battle/battle_player.h"
#include "battle/episode_action.h"
#include "battle/episode_buff_fx.h"
#include "battle/episode_container.h"
#include "battle/episode_cutscene.h"
#include "battle/episode_dim.h"
#include "battle/episode_ludus.h"
#include "battle/episode_multi_segment_float_text.h"
#include "battle/episode_suspend.h"
#include "battle/episode_values.h"
#include "battle/episode_winning_streak.h"
#include "battle/presentation/battle_cutscene.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/role.h"
#include "core/errors.h"
#include "core/format.h"

namespace Orrin::Battle {

namespace {

// Stands in the loader's path when the script names no layout, so that a layout fitting the battle
// is picked at load time.
constexpr const char* kAutoLayout = "auto";
// The id for battles begun without one. At -1 it lies in the range "0 or less", which means the
// ordinary layouts.
constexpr int32_t kNoLayoutId = -1;

}  // namespace

// All three overloads end in `BeginWith` and differ only in the path and id they pass, so the
// reset is the same whichever one the script calls.
void BattlePlayer::BattleBegin(std::optional<std::string> mapres) {
  HOOK(BattleBegin, mapres);
  BeginWith(std::move(mapres), kNoLayoutId);
}

void BattlePlayer::BattleBegin() {
  HOOK(BattleBegin);
  BeginWith(kAutoLayout, kNoLayoutId);
}

// The id goes to the loader unchanged: `BattleBegin(3)` sets path "auto" with layout id 3, while
// `BattleBegin()` sets "auto" with -1.
void BattlePlayer::BattleBegin(int32_t id) {
  HOOK(BattleBegin, id);
  BeginWith(kAutoLayout, id);
}

// Resets only the round counter and the two loaders' choices. Participants, episodes, the random
// source and the current action keep their state; `ClearBattle` is what forgets a battle.
void BattlePlayer::BeginWith(std::optional<std::string> path, int32_t layoutId) {
  CurrentRound = 0;
  layoutLoader->path = std::move(path);
  layoutLoader->layoutID = layoutId;
  // This drops an earlier choice, so `SetBackground` has to be called after `BattleBegin` to have
  // an effect. The same holds for `SetLayout`, whose path and id are overwritten above.
  backgroundLoader->path = std::nullopt;
}

// Replaces the path and the id together, so a caller changing one must pass the other again.
// Unlike `BattleBegin`, it leaves the round counter and the background alone.
void BattlePlayer::SetLayout(std::optional<std::string> path, int32_t id) {
  HOOK(SetLayout, path, id);
  layoutLoader->path = std::move(path);
  layoutLoader->layoutID = id;
}

void BattlePlayer::SetBackground(std::optional<std::string> path) {
  HOOK(SetBackground, path);
  backgroundLoader->path = std::move(path);
}

// Looks only among the actors: an id registered just as a weapon is not found here. A miss is
// never an exception, so callers must be ready for none; `warn` decides only whether the miss is
// logged.
Ref<Role> BattlePlayer::GetRole(uint32_t id, bool warn) {
  HOOK(GetRole, id, warn);
  if (const Ref<Role>* found = roles.TryGet(id)) return *found;
  if (warn) Base::SceneObjectPool::PrintError(Format("No pal in battle which id == {0}", id));
  return nullptr;
}

// The counterpart of `GetRole` for the weapon dictionary. For an id that is in both, the two
// methods return different objects.
Ref<Role> BattlePlayer::GetWeapon(uint32_t id, bool warn) {
  HOOK(GetWeapon, id, warn);
  if (const Ref<Role>* found = weapons.TryGet(id)) return *found;
  if (warn) Base::SceneObjectPool::PrintError(Format("No weaponPal in battle which id == {0}", id));
  return nullptr;
}

// Participants.

void BattlePlayer::RegisterActor(uint32_t id, int32_t pos, std::optional<std::string> res) {
  HOOK(RegisterActor, id, pos, res);
  // Checked before anything is created, so a refused id takes no role from the factory and marks
  // no slot as occupied.
  RefuseTaken(roles, id, "RegisterActor");
  const Ref<Role> role = factory->CreateRole(Ref<BattlePlayer>(this));
  role->Init(id, std::move(res), pos);
  roles.Set(id, role);
  // Only actors registered here mark a slot. The automatic layout choice relies on these marks, so
  // every standing actor must be registered before the battle loads.
  layoutLoader->OccupiedPosition(pos);
}

void BattlePlayer::RegisterWeapon(uint32_t id) {
  HOOK(RegisterWeapon, id);
  // Checks only the weapon dictionary: an actor may already hold the same id.
  RefuseTaken(weapons, id, "RegisterWeapon");
  const Ref<Role> weapon = factory->CreateRole(Ref<BattlePlayer>(this));
  weapon->Init(id);
  weapons.Set(id, weapon);
}

// The flags are independent. With both off the call does nothing; with both on, one id gets an
// entry in each dictionary.
void BattlePlayer::RegisterSummoned(uint32_t id, bool isRole, bool isWeapon) {
  HOOK(RegisterSummoned, id, isRole, isWeapon);
  // Both checks run before either registration, so the call succeeds or fails as a whole. If id 7
  // is free as an actor but taken as a weapon, a call with both flags throws and adds nothing;
  // checking inside each block below would leave the actor behind.
  if (isRole) RefuseTaken(roles, id, "RegisterSummoned");
  if (isWeapon) RefuseTaken(weapons, id, "RegisterSummoned");
  if (isRole) {
    const Ref<Role> role = factory->CreateRole(Ref<BattlePlayer>(this));
    role->Init(id);
    roles.Set(id, role);
  }
  if (isWeapon) {
    // A second object, not the one made for the actor: the two share the id but no state.
    const Ref<Role> weapon = factory->CreateRole(Ref<BattlePlayer>(this));
    weapon->Init(id);
    weapons.Set(id, weapon);
  }
}

// Throws instead of replacing, because earlier calls may already have filled the registered
// participant with HUD or bubble data. `operation` only names the calling method in the message.
void BattlePlayer::RefuseTaken(const Map<uint32_t, Ref<Role>>& participants, uint32_t id, const char* operation) {
  if (participants.ContainsKey(id))
    throw ArgumentError(Format("BattlePlayer.{0}: participant {1} is already registered", operation, id));
}

// The actor must be registered first. Data for an unknown id is dropped silently and not kept for
// a later registration, and a weapon with this id does not receive it.
void BattlePlayer::SetActorHudData(uint32_t id, int32_t hp, int32_t mp, int32_t maxhp, int32_t maxmp, int32_t level,
                                   std::string faction, bool isLargeHp, int32_t hpLayer, bool isBoss) {
  HOOK(SetActorHudData, id, hp, mp, maxhp, maxmp, level, faction, isLargeHp, hpLayer, isBoss);
  if (const Ref<Role>* role = roles.TryGet(id))
    (*role)->SetHud(hp, mp, maxhp, maxmp, level, std::move(faction), isLargeHp, hpLayer, isBoss);
}

// As with the HUD data, this reaches registered actors only and has to follow their registration.
void BattlePlayer::SetActorBossHpData(uint32_t id, double hpStart, double hpEnd) {
  HOOK(SetActorBossHpData, id, hpStart, hpEnd);
  if (const Ref<Role>* role = roles.TryGet(id)) (*role)->SetBossData(hpStart, hpEnd);
}

void BattlePlayer::SetActorBubbleData(uint32_t id, std::string heroName, int32_t starLv, std::string info1,
                                      std::string info2, int32_t campID, std::string words) {
  HOOK(SetActorBubbleData, id, heroName, starLv, info1, info2, campID, words);
  if (const Ref<Role>* role = roles.TryGet(id))
    (*role)->SetBubbleData(std::move(heroName), starLv, std::move(info1), std::move(info2), campID, std::move(words));
}

// The structure of the battle.

template <class T>
Ref<T> BattlePlayer::Structural(List<Ref<Episode>>& list) {
  // Shared by most structural operations. The episode joins its list before the caller has filled
  // it, which works because the list, `currentAction` and the returned reference all point to the
  // same object.
  Ref<T> episode = factory->CreateEpisode<T>(Ref<BattlePlayer>(this));
  list.Add(episode);
  // From here on the per-hit operations attach to this episode. After `BeginSkill` and then
  // `RoundEnd`, for example, an `AppendHud` goes to the round end and no longer to the skill.
  currentAction = episode;
  return episode;
}

// Takes the same steps as `Structural`, but fills the episode before adding it and changes the
// current action through the property's setter. Each call adds one more prelude episode instead of
// replacing the last.
void BattlePlayer::SetupPrelude(std::optional<std::string> path) {
  HOOK(SetupPrelude, path);
  const Ref<EpisodeLudus> episode = factory->CreateEpisode<EpisodeLudus>(Ref<BattlePlayer>(this));
  episode->res = std::move(path);
  prelude.Add(episode);
  SetCurrentAction(episode);
}

void BattlePlayer::SetupPreludeCutscene(std::optional<std::string> resrouce) {
  HOOK(SetupPreludeCutscene, resrouce);
  Structural<EpisodeCutscene>(prelude)->res = std::move(resrouce);
}

// The callback is only stored here; it runs when the prelude reaches this step.
void BattlePlayer::SetupContainer(Callback<void()> action) {
  HOOK(SetupContainer, action);
  Structural<EpisodeContainer>(prelude)->action = std::move(action);
}

void BattlePlayer::SetupPostlude(std::optional<std::string> path) {
  HOOK(SetupPostlude, path);
  const Ref<EpisodeLudus> episode = factory->CreateEpisode<EpisodeLudus>(Ref<BattlePlayer>(this));
  episode->res = std::move(path);
  postlude.Add(episode);
  SetCurrentAction(episode);
}

void BattlePlayer::SetupPostludeCutscene(std::optional<std::string> resrouce) {
  HOOK(SetupPostludeCutscene, resrouce);
  Structural<EpisodeCutscene>(postlude)->res = std::move(resrouce);
}

void BattlePlayer::RoundStart(int32_t round) {
  HOOK(RoundStart, round);
  Structural<EpisodeRoundStart>(episodes);
}

void BattlePlayer::RoundEnd() {
  HOOK(RoundEnd);
  Structural<EpisodeRoundEnd>(episodes);
}

void BattlePlayer::SetupSuspend(uint32_t casterID, std::optional<std::string> resource) {
  HOOK(SetupSuspend, casterID, resource);
  const Ref<EpisodeSuspend> episode = Structural<EpisodeSuspend>(episodes);
  episode->caster = casterID;
  episode->res = std::move(resource);
}

void BattlePlayer::SetupCutscene(std::optional<std::string> resrouce) {
  HOOK(SetupCutscene, resrouce);
  Structural<EpisodeCutscene>(episodes)->res = std::move(resrouce);
}

void BattlePlayer::BeginSkill(uint32_t casterID, List<uint32_t> targets, std::optional<std::string> resource) {
  HOOK(BeginSkill, casterID, targets, resource);
  const Ref<EpisodeAction> skill = Structural<EpisodeAction>(episodes);
  skill->res = std::move(resource);
  skill->caster = casterID;
  // `targets` is a list of lists whose index is the hit segment. `BeginSkill` with {1, 2} followed
  // by `AppendSegmentTarget` with {3} gives segment 0 = {1, 2} and segment 1 = {3}. An empty list
  // still takes up segment 0.
  skill->targets.Add(std::move(targets));
}

// Adds no target list, not even an empty one, so the segments start with the first
// `AppendSegmentTarget`: passing {3} there makes {3} segment 0, where the other overload would
// make it segment 1.
void BattlePlayer::BeginSkill(uint32_t casterID, std::optional<std::string> resource) {
  HOOK(BeginSkill, casterID, resource);
  const Ref<EpisodeAction> skill = Structural<EpisodeAction>(episodes);
  skill->res = std::move(resource);
  skill->caster = casterID;
}

void BattlePlayer::WeaponPowerChange(uint32_t casterID, uint32_t masterId, int32_t value, int32_t segment) {
  HOOK(WeaponPowerChange, casterID, masterId, value, segment);
  WeaponPowerChangeBySegment(casterID, masterId, value, segment);
}

// Does not go through `Structural`, because the current action must stay: steps appended
// afterwards still belong to the skill begun before. The change plays at its place in the main
// list, not on one of that skill's hits.
void BattlePlayer::WeaponPowerChangeBySegment(uint32_t casterID, uint32_t masterId, int32_t value, int32_t segment) {
  HOOK(WeaponPowerChangeBySegment, casterID, masterId, value, segment);
  const Ref<EpisodeWeaponHub> episode = factory->CreateEpisode<EpisodeWeaponHub>(Ref<BattlePlayer>(this));
  episode->caster = casterID;
  episode->value = value;
  episode->masterId = masterId;
  episodes.Add(episode);
}

// The skill stays in the main list; it only stops receiving steps. Until the next structural
// operation, the per-hit operations that need a current action drop their data.
void BattlePlayer::EndSkill() {
  HOOK(EndSkill);
  currentAction = nullptr;
}

void BattlePlayer::AppendSegmentTarget(List<uint32_t> targets) {
  HOOK(AppendSegmentTarget, targets);
  // The cast yields none unless the current action is a skill, so targets given after a cutscene
  // or a round start are ignored. The order of calls sets the segment number, so a segment without
  // targets needs an empty list to keep the later ones in place.
  if (const Ref<EpisodeAction> skill = Cast<EpisodeAction>(currentAction)) skill->targets.Add(std::move(targets));
}

// Per-hit steps of the current action. Without one nothing is taken from the pools.

template <class T>
Ref<T> BattlePlayer::Step() {
  // A result also tells the caller that `currentAction` is set, which is why the operations below
  // test only the step before they use `currentAction`.
  if (!currentAction) return nullptr;
  return factory->CreateEpisode<T>(Ref<BattlePlayer>(this));
}

// The new step does not become the current action, although it is an `EpisodeAction` too: later
// steps and segment targets still go to the enclosing episode. The caller may get none and has to
// check.
Ref<EpisodeAction> BattlePlayer::AppendAction(uint32_t target, std::optional<std::string> res, int32_t segment) {
  HOOK(AppendAction, target, res, segment);
  const Ref<EpisodeAction> step = Step<EpisodeAction>();
  if (!step) return nullptr;
  step->res = std::move(res);
  step->caster = target;
  currentAction->AppendSubEpisode(step, segment);
  return step;
}

void BattlePlayer::AppendCountDamage(uint32_t target, uint32_t from, int32_t dmg, int32_t segment) {
  HOOK(AppendCountDamage, target, from, dmg, segment);
  const Ref<EpisodeCountDamage> step = Step<EpisodeCountDamage>();
  if (!step) return;
  // The participant the step is about is stored as `caster`, even though the parameter is called
  // `target`; the one who deals the damage goes into `from`.
  step->caster = target;
  step->from = from;
  step->damage = dmg;
  currentAction->AppendSubEpisode(step, segment);
}

// `dmg` and `deltaHp` are stored side by side and neither is worked out from the other, so the
// script has to pass both. Note that `segment` stands before `from` and `dmg` here.
void BattlePlayer::AppendHud(uint32_t target, int32_t deltaHp, int32_t deltaMp, int32_t deltaSP, int32_t segment,
                             uint32_t from, int32_t dmg) {
  HOOK(AppendHud, target, deltaHp, deltaMp, deltaSP, segment, from, dmg);
  const Ref<EpisodeHud> step = Step<EpisodeHud>();
  if (!step) return;
  step->from = from;
  step->caster = target;
  step->deltaHP = deltaHp;
  step->deltaMP = deltaMp;
  step->deltaSP = deltaSP;
  step->dmg = dmg;
  currentAction->AppendSubEpisode(step, segment);
}

void BattlePlayer::AppendTalkingBubble(uint32_t target, std::string text, int32_t segment, int32_t soundID) {
  HOOK(AppendTalkingBubble, target, text, segment, soundID);
  const Ref<EpisodeTalkingBubble> step = Step<EpisodeTalkingBubble>();
  if (!step) return;
  step->caster = target;
  step->text = std::move(text);
  step->soundID = soundID;
  // Segment -1 attaches the bubble to the start of the skill and the number itself is dropped;
  // segment 0 ties it to the first hit. Only this operation gives a negative segment a meaning of
  // its own; the others pass the number on as it is.
  if (segment < 0) {
    currentAction->AppendViceEpisode(step);
  } else {
    currentAction->AppendSubEpisode(step, segment);
  }
}

void BattlePlayer::AppendFloatText(uint32_t target, std::string style, std::string text, float delay, float offsetX,
                                   float offsetY, int32_t segment) {
  HOOK(AppendFloatText, target, style, text, delay, offsetX, offsetY, segment);
  const Ref<EpisodeFloatText> step = Step<EpisodeFloatText>();
  if (!step) return;
  step->caster = target;
  step->style = std::move(style);
  step->text = std::move(text);
  step->delay = delay;
  step->offset = Engine::Vector2(offsetX, offsetY);
  currentAction->AppendSubEpisode(step, segment);
}

Ref<EpisodeMultiSegmentFloatText> BattlePlayer::AppendMultiSegmentFloatText() {
  HOOK(AppendMultiSegmentFloatText);
  const Ref<EpisodeMultiSegmentFloatText> step = Step<EpisodeMultiSegmentFloatText>();
  if (!step) return nullptr;
  // No segment is given here, because one text spans several hits. The script keeps the returned
  // step and fills it through `AppendMultiSegmentFloatTextInfo`.
  currentAction->AppendMultiSegmentEpisode(step);
  return step;
}

void BattlePlayer::AppendMultiSegmentFloatTextInfo(uint32_t target, std::string style, std::string text, float delay,
                                                   float offsetX, float offsetY,
                                                   Ref<EpisodeMultiSegmentFloatText> multiFloatText, int32_t segment,
                                                   std::string multiStyle) {
  HOOK(AppendMultiSegmentFloatTextInfo, target, style, text, delay, offsetX, offsetY, multiFloatText, segment,
       multiStyle);
  // `AppendMultiSegmentFloatText` returns none without a current action, so a script can hand its
  // result on unchecked.
  if (!multiFloatText) return;
  auto info = New<EpisodeMultiSegmentFloatText::SegmentInfo>();
  info->caster = target;
  info->style = std::move(style);
  info->multiStyle = std::move(multiStyle);
  info->text = std::move(text);
  info->delay = delay;
  info->offset = Engine::Vector2(offsetX, offsetY);
  // The segment goes to the text itself and not to `currentAction`, so this still works after
  // `EndSkill`.
  multiFloatText->AppendSegment(info, segment);
}

void BattlePlayer::AppendWinningStreak(uint32_t casterID, uint32_t targetId, std::optional<std::string> assetPath,
                                       float delay, float offsetX, float offsetY, int32_t segment) {
  HOOK(AppendWinningStreak, casterID, targetId, assetPath, delay, offsetX, offsetY, segment);
  const Ref<EpisodeWinningStreak> step = Step<EpisodeWinningStreak>();
  if (!step) return;
  step->caster = casterID;
  step->targetId = targetId;
  step->assetPath = std::move(assetPath);
  step->delayTime = delay;
  step->offsetX = offsetX;
  step->offsetY = offsetY;
  currentAction->AppendSubEpisode(step, segment);
}

Ref<EpisodeDim> BattlePlayer::AppendDimEffect(uint32_t casterID, List<uint32_t> targetIdList,
                                              EpisodeDim::Operation operation, int32_t segment) {
  HOOK(AppendDimEffect, casterID, targetIdList, operation, segment);
  const Ref<EpisodeDim> step = Step<EpisodeDim>();
  if (!step) return nullptr;
  step->caster = casterID;
  step->targetIdList = std::move(targetIdList);
  step->operation = operation;
  // The renderer is taken as it is now, while the battle is being described, not when the step
  // plays. It may be none when the scene has no dim plane.
  step->dimRenderer = dimPlaneRenderer;
  // Dim steps go in through their own operation, apart from the ordinary steps of the same
  // segment.
  currentAction->AppendDimEpisode(step, segment);
  return step;
}

void BattlePlayer::AppendAddBuff(uint32_t casterID, int32_t buffID, std::string icon, int32_t segment) {
  HOOK(AppendAddBuff, casterID, buffID, icon, segment);
  const Ref<EpisodeBuffHud> step = Step<EpisodeBuffHud>();
  if (!step) return;
  step->caster = casterID;
  step->buffId = buffID;
  step->icon = std::move(icon);
  step->operation = BuffOperation::Add;
  currentAction->AppendSubEpisode(step, segment);
}

// Uses the same episode type as `AppendAddBuff`; `operation` tells the two apart, and `buffId`
// names the buff to take away.
void BattlePlayer::AppendRemoveBuff(uint32_t casterID, int32_t buffID, int32_t segment) {
  HOOK(AppendRemoveBuff, casterID, buffID, segment);
  const Ref<EpisodeBuffHud> step = Step<EpisodeBuffHud>();
  if (!step) return;
  step->caster = casterID;
  step->buffId = buffID;
  step->operation = BuffOperation::Remove;
  currentAction->AppendSubEpisode(step, segment);
}

void BattlePlayer::AppendModifyMaxHp(uint32_t casterID, double maxhp, int32_t segment) {
  HOOK(AppendModifyMaxHp, casterID, maxhp, segment);
  const Ref<EpisodeMaxHp> step = Step<EpisodeMaxHp>();
  if (!step) return;
  step->caster = casterID;
  step->maxhp = maxhp;
  currentAction->AppendSubEpisode(step, segment);
}

void BattlePlayer::AppendModifyHp(uint32_t casterID, double hp, int32_t segment) {
  HOOK(AppendModifyHp, casterID, hp, segment);
  const Ref<EpisodeHp> step = Step<EpisodeHp>();
  if (!step) return;
  step->caster = casterID;
  step->hp = hp;
  currentAction->AppendSubEpisode(step, segment);
}

void BattlePlayer::AppendBuffFx(uint32_t casterID, std::optional<std::string> res, int32_t segment) {
  HOOK(AppendBuffFx, casterID, res, segment);
  const Ref<EpisodeBuffFx> step = Step<EpisodeBuffFx>();
  if (!step) return;
  // The buff effect steps keep their participant in `id`, not in `caster` as the HUD steps do.
  step->id = casterID;
  step->res = std::move(res);
  step->dimRenderer = dimPlaneRenderer;
  currentAction->AppendSubEpisode(step, segment);
}

// The effect is described by participant, `buffId` and `buffLevel`; `AppendRemoveSustainedBuffFx`
// passes the same three values, so a script should use the same level in both calls.
void BattlePlayer::AppendAddSustainedBuffFx(uint32_t casterID, int32_t buffId, int32_t buffLevel,
                                            std::optional<std::string> res, int32_t segment) {
  HOOK(AppendAddSustainedBuffFx, casterID, buffId, buffLevel, res, segment);
  const Ref<EpisodeBuffFxSustained> step = Step<EpisodeBuffFxSustained>();
  if (!step) return;
  step->id = casterID;
  step->buffId = buffId;
  step->buffLevel = buffLevel;
  step->res = std::move(res);
  step->operation = BuffOperation::Add;
  currentAction->AppendSubEpisode(step, segment);
}

void BattlePlayer::AppendRemoveSustainedBuffFx(uint32_t casterId, int32_t buffId, int32_t buffLevel, int32_t segment) {
  HOOK(AppendRemoveSustainedBuffFx, casterId, buffId, buffLevel, segment);
  const Ref<EpisodeBuffFxSustained> step = Step<EpisodeBuffFxSustained>();
  if (!step) return;
  step->id = casterId;
  step->buffId = buffId;
  step->buffLevel = buffLevel;
  // Removing needs no resource, so the field is explicitly set to none.
  step->res = std::nullopt;
  step->operation = BuffOperation::Remove;
  currentAction->AppendSubEpisode(step, segment);
}

// `segment` is the second parameter here, not one of the last as in most per-hit operations. The
// property id and its three values are stored as doubles without any conversion.
void BattlePlayer::AppendRolePropChange(uint32_t casterID, int32_t segment, double propId, double prop1, double prop2,
                                        double prop3) {
  HOOK(AppendRolePropChange, casterID, segment, propId, prop1, prop2, prop3);
  const Ref<EpisodeRoleProp> step = Step<EpisodeRoleProp>();
  if (!step) return;
  step->casterID = casterID;
  step->propId = propId;
  step->prop1 = prop1;
  step->prop2 = prop2;
  step->prop3 = prop3;
  currentAction->AppendSubEpisode(step, segment);
}

}  // namespace Orrin::Battle
