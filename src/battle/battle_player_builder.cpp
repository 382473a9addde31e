// The builder: how the scripts describe a battle to the player.

#include "base/scene_object_pool.h"
#include "battle/battle_background_loader.h"
#include "battle/battle_layout_loader.h"
#include "battle/battle_player.h"
#include "battle/episode_container.h"
#include "battle/episode_ludus.h"
#include "battle/role.h"
#include "core/errors.h"
#include "core/format.h"

namespace Orrin::Battle {

namespace {

constexpr const char* kAutoLayout = "auto";
constexpr int32_t kNoLayoutId = -1;

}  // namespace

void BattlePlayer::BattleBegin(std::optional<std::string> mapres) {
  HOOK(BattleBegin, mapres);
  BeginWith(std::move(mapres), kNoLayoutId);
}

void BattlePlayer::BattleBegin() {
  HOOK(BattleBegin);
  BeginWith(kAutoLayout, kNoLayoutId);
}

void BattlePlayer::BattleBegin(int32_t id) {
  HOOK(BattleBegin, id);
  BeginWith(kAutoLayout, id);
}

void BattlePlayer::BeginWith(std::optional<std::string> path, int32_t layoutId) {
  CurrentRound = 0;
  layoutLoader->path = std::move(path);
  layoutLoader->layoutID = layoutId;
  backgroundLoader->path = std::nullopt;
}

void BattlePlayer::SetLayout(std::optional<std::string> path, int32_t id) {
  HOOK(SetLayout, path, id);
  layoutLoader->path = std::move(path);
  layoutLoader->layoutID = id;
}

void BattlePlayer::SetBackground(std::optional<std::string> path) {
  HOOK(SetBackground, path);
  backgroundLoader->path = std::move(path);
}

Ref<Role> BattlePlayer::GetRole(uint32_t id, bool warn) {
  HOOK(GetRole, id, warn);
  if (const Ref<Role>* found = roles.TryGet(id)) return *found;
  if (warn) Base::SceneObjectPool::PrintError(Format("No pal in battle which id == {0}", id));
  return nullptr;
}

Ref<Role> BattlePlayer::GetWeapon(uint32_t id, bool warn) {
  HOOK(GetWeapon, id, warn);
  if (const Ref<Role>* found = weapons.TryGet(id)) return *found;
  if (warn) Base::SceneObjectPool::PrintError(Format("No weaponPal in battle which id == {0}", id));
  return nullptr;
}

// Participants.

void BattlePlayer::RegisterActor(uint32_t id, int32_t pos, std::optional<std::string> res) {
  HOOK(RegisterActor, id, pos, res);
  RefuseTaken(roles, id, "RegisterActor");
  const Ref<Role> role = factory->CreateRole(Ref<BattlePlayer>(this));
  role->Init(id, std::move(res), pos);
  roles.Set(id, role);
  layoutLoader->OccupiedPosition(pos);
}

void BattlePlayer::RegisterWeapon(uint32_t id) {
  HOOK(RegisterWeapon, id);
  RefuseTaken(weapons, id, "RegisterWeapon");
  const Ref<Role> weapon = factory->CreateRole(Ref<BattlePlayer>(this));
  weapon->Init(id);
  weapons.Set(id, weapon);
}

void BattlePlayer::RegisterSummoned(uint32_t id, bool isRole, bool isWeapon) {
  HOOK(RegisterSummoned, id, isRole, isWeapon);
  if (isRole) RefuseTaken(roles, id, "RegisterSummoned");
  if (isWeapon) RefuseTaken(weapons, id, "RegisterSummoned");
  if (isRole) {
    const Ref<Role> role = factory->CreateRole(Ref<BattlePlayer>(this));
    role->Init(id);
    roles.Set(id, role);
  }
  if (isWeapon) {
    const Ref<Role> weapon = factory->CreateRole(Ref<BattlePlayer>(this));
    weapon->Init(id);
    weapons.Set(id, weapon);
  }
}

void BattlePlayer::RefuseTaken(const Map<uint32_t, Ref<Role>>& participants, uint32_t id, const char* operation) {
  if (participants.ContainsKey(id))
    throw ArgumentError(Format("BattlePlayer.{0}: participant {1} is already registered", operation, id));
}

void BattlePlayer::SetActorHudData(uint32_t id, int32_t hp, int32_t mp, int32_t maxhp, int32_t maxmp, int32_t level,
                                   std::string faction, bool isLargeHp, int32_t hpLayer, bool isBoss) {
  HOOK(SetActorHudData, id, hp, mp, maxhp, maxmp, level, faction, isLargeHp, hpLayer, isBoss);
  if (const Ref<Role>* role = roles.TryGet(id))
    (*role)->SetHud(hp, mp, maxhp, maxmp, level, std::move(faction), isLargeHp, hpLayer, isBoss);
}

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
  Ref<T> episode = factory->CreateEpisode<T>(Ref<BattlePlayer>(this));
  list.Add(episode);
  currentAction = episode;
  return episode;
}

void BattlePlayer::SetupPrelude(std::optional<std::string> path) {
  HOOK(SetupPrelude, path);
  const Ref<EpisodeLudus> episode = factory->CreateEpisode<EpisodeLudus>(Ref<BattlePlayer>(this));
  episode->res = std::move(path);
  prelude.Add(episode);
  SetCurrentAction(episode);
}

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

void BattlePlayer::RoundStart(int32_t round) {
  HOOK(RoundStart, round);
  Structural<EpisodeRoundStart>(episodes);
}

void BattlePlayer::RoundEnd() {
  HOOK(RoundEnd);
  Structural<EpisodeRoundEnd>(episodes);
}

void BattlePlayer::EndSkill() {
  HOOK(EndSkill);
  currentAction = nullptr;
}

}  // namespace Orrin::Battle
