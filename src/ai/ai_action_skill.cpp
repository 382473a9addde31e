/*
 * Picks a target for each skill, casts on it, and turns the result of a cast into movement or into
 * priorities that steer later searches. SearchTarget stores a serial in m_dictTargetInfo and
 * UseSkill reads it back, so a search for the same skill has to come before a cast. A cast that is
 * too far clears that entry and records path penalties in the AI part, which SearchAround then
 * weighs. GetSkillProp overwrites the shared stProp, so the type-mask checks judge by whichever
 * skill was loaded last. A cast can span several frames: while stiff time is left, UseSkill only
 * counts it down.
 */
#include "ai/ai_action_skill.h"

#include <limits>

#include "ai/ai_action_misc.h"
#include "ai/ai_common.h"

namespace AIService {

using namespace BattleInterface;
using namespace Detail;

namespace {

// While uiSkillID holds this value, CanUseSkill's stiff-time gate lets any skill through.
constexpr uint32_t kNoSkillUsed = static_cast<uint32_t>(BattleCommon::DGlobalGame::INVALID_INT_VALUE);
/// nDistanceMax of a search without a distance limit.
constexpr int32_t kNoDistanceLimit = std::numeric_limits<int32_t>::min();
// How far a target's priority drops when no path, or only part of one, leads to it.
constexpr int32_t kUnreachablePenalty = 100;
constexpr int32_t kPartlyReachablePenalty = 1;

// Works in 64 bits and clamps at the lower end, so repeated penalties stick at the minimum instead
// of wrapping round to a high priority. For example, -2147483600 minus 100 is -2147483700 and
// comes back as -2147483648. The upper end needs no check because the penalties passed in are
// positive.
int32_t SaturatedSubtract(int32_t value, int32_t amount) {
  int64_t result = static_cast<int64_t>(value) - amount;
  return result < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                      : static_cast<int32_t>(result);
}

}  // namespace

CAIActionSkill::CAIActionSkill() {
  m_stSkillData.uiSkillID = kNoSkillUsed;
  m_stSkillData.stParam.Victims.assign(1, 0);
  m_stSkillData.stParam.points.assign(1, Vector2::ZERO);
}

// Ids are appended, so a second call without Restore in between lengthens the list and the earlier
// ids keep their indices.
bool CAIActionSkill::Create(const Ref<IEntity>& oMaster, const std::vector<uint32_t>& skills) {
  if (!oMaster) return false;
  m_oMaster = oMaster;
  m_arrSkillID.insert(m_arrSkillID.end(), skills.begin(), skills.end());
  return true;
}

// StiffTime has to be zeroed because the status is kept: with SRS_OK left over and time remaining,
// the next UseSkill would count down instead of casting.
void CAIActionSkill::Restore() {
  m_arrSkillID.clear();
  m_dictTargetInfo.clear();
  m_stSkillData.uiSkillID = kNoSkillUsed;
  m_stSkillData.stResult.CD = 0;
  m_stSkillData.stResult.StiffTime = 0;
}

// The sign is tested before the cast to size_t, which would turn -1 into a huge index. On false,
// uiSkillID is left untouched.
bool CAIActionSkill::GetSkillID(int32_t nSkillIdx, uint32_t& uiSkillID) const {
  if (nSkillIdx < 0 || static_cast<size_t>(nSkillIdx) >= m_arrSkillID.size()) return false;
  uiSkillID = m_arrSkillID[static_cast<size_t>(nSkillIdx)];
  return true;
}

// A missing and an invalid target look the same to the tree. When UseSkill returns Failure before
// casting, the status is not rewritten, so this still answers for the cast before it.
EnSkillResult CAIActionSkill::GetSkillResult() const {
  switch (m_stSkillData.stResult.status) {
    case SkillResultStatus::SRS_OK: return EnSkillResult::OK;
    case SkillResultStatus::SRS_TOO_FAR: return EnSkillResult::TooFar;
    case SkillResultStatus::SRS_TARGET_NOEXIST:
    case SkillResultStatus::SRS_TARGET_INVALID: return EnSkillResult::TargetInvalid;
    default: return EnSkillResult::Fail;
  }
}

// Goes by uiBackupSkillID, which SearchTarget sets, not by uiSkillID, which changes only on a
// successful cast.
uint32_t CAIActionSkill::GetTargetSerial() const { return TargetSerialOf(m_stSkillData.uiBackupSkillID); }

// Zero means no target. Looking up with find adds no entry, which matters because
// ForceSwitchTarget retargets exactly the skills that have one.
uint32_t CAIActionSkill::TargetSerialOf(uint32_t uiSkillID) const {
  auto found = m_dictTargetInfo.find(uiSkillID);
  return found == m_dictTargetInfo.end() ? 0 : found->second.uiTargetSerial;
}

// Returns false if any link of the chain is null, and stProp then still holds the previous skill's
// properties. Callers must therefore test the result before they read stProp or call
// IsWithinSearchType.
bool CAIActionSkill::GetSkillProp(uint32_t uiSkillID) {
  Ref<IBattleField> field = FieldOf(m_oMaster.Lock());
  Ref<ISkillManager> skills = field ? field->GetSkillManager() : nullptr;
  Ref<ISkill> skill = skills ? skills->getSkill(uiSkillID) : nullptr;
  Ref<SkillProp> prop = skill ? skill->getSkillProp() : nullptr;
  if (!prop) return false;
  m_stSkillData.stProp = prop;
  return true;
}

// Each flag of the target must be present in the skill's mask. With a SearchType of 6, flags of 2
// leave nothing over and pass, while flags of 3 leave 1 and are refused. stProp must already be
// loaded, as it is dereferenced without a check.
bool CAIActionSkill::IsWithinSearchType(const Ref<IEntity>& oEntity) const {
  int32_t flags = ExternalHelper::GetSkillTargetType(m_oMaster.Lock(), oEntity);
  return (flags & ~m_stSkillData.stProp->SearchType) == 0;
}

// IsAlive comes first because it also rejects null, which the following calls could not take.
bool CAIActionSkill::IsEligible(const Ref<IEntity>& oEntity) const {
  return IsAlive(oEntity) && !oEntity->IsFilter() && IsWithinSearchType(oEntity);
}

// Unlike IsEligible, this does not test the type mask, so a remembered target is kept even if its
// flags no longer fit the skill.
bool CAIActionSkill::IsStillTarget(const Ref<IEntity>& oEntity) const {
  return IsAlive(oEntity) && !oEntity->IsFilter();
}

// NEAREST and FAREST run a map query of their own for each call, while the other cases only look
// at the entity.
bool CAIActionSkill::CheckTargetPriority(const Ref<IBattleMap>& oMap, Vector2 ptPos, int32_t nRange,
                                         const Ref<IEntity>& oEntity, EnAttackPriority enPriority) {
  switch (enPriority) {
    case EnAttackPriority::ENTITY: return oEntity->IsCreature();
    case EnAttackPriority::BUILDING: return oEntity->IsBuilding();
    case EnAttackPriority::FLY: return Prop(oEntity, ENTITYPROP::prop_move) == 2;
    case EnAttackPriority::FLOOR: return Prop(oEntity, ENTITYPROP::prop_move) == 1;
    case EnAttackPriority::NEAREST: return CheckTargetPriorityEx(oMap, ptPos, nRange, oEntity, true);
    case EnAttackPriority::FAREST: return CheckTargetPriorityEx(oMap, ptPos, nRange, oEntity, false);
    default: return false;  // NONE, and combinations of flags
  }
}

// Asks whether oEntity is the nearest or farthest candidate. The filter does the work by tracking
// the best one as the map offers them, and the collected units are ignored. With a range of 10 and
// distances 5, 3, 3, 7, the nearest bound goes 10, 5, 3, 3 and the second 3 wins; the farthest
// bound goes 0, 5, 5, 5, 7 and the 7 wins.
bool CAIActionSkill::CheckTargetPriorityEx(const Ref<IBattleMap>& oMap, Vector2 ptPos, int32_t nRange,
                                           const Ref<IEntity>& oEntity, bool bNearest) {
  Ref<IEntity> master = m_oMaster.Lock();
  Ref<IEntity> best;
  int32_t bound = bNearest ? nRange : 0;
  std::vector<Ref<IMapUnit>> units;
  // Filtered entities count here; only the missing, the dead and those outside the skill's mask are skipped.
  oMap->GetUnitsByCircle(ptPos, nRange, units, [&](const Ref<IEntity>& candidate) {
    if (!IsAlive(candidate) || !IsWithinSearchType(candidate)) return true;
    int32_t distance = CAIActionMisc::GetEntityDistance(master, candidate);
    // The farthest search only raises its bound, so without this test it could settle on something
    // beyond nRange.
    if (distance > nRange) return true;
    // At most or at least the bound: of equals, the one offered later wins.
    if (bNearest ? distance <= bound : distance >= bound) {
      best = candidate;
      bound = distance;
    }
    return false;
  });
  return best && best == oEntity;
}

// Returns the serial of the best target in range, or 0 for none. The first eligible candidate that
// meets enPriority beats the map's own answer; failing that, the nearest or most wanted eligible
// unit is taken. nDistanceMax restricts only the preferred candidate: with a range of 20 and a
// limit of 8, a match at 12 is not preferred but can still be returned as the nearest.
uint32_t CAIActionSkill::SearchAround(const Ref<IBattleMap>& oMap, Vector2 ptPos, int32_t nRange,
                                      EnAttackPriority enPriority, int32_t nDistanceMax) {
  Ref<IEntity> master = m_oMaster.Lock();
  auto ai = PartOf<IAIPart>(master, AI_PART);
  if (!ai) return 0;

  Ref<IEntity> preferred;
  EntityFilterDelegate filter = [&](const Ref<IEntity>& candidate) {
    if (!IsEligible(candidate)) return true;
    // The cheap tests stand before CheckTargetPriority, which may query the map again, and nothing
    // more is tested once a preferred candidate is known.
    if (!preferred && enPriority != EnAttackPriority::NONE &&
        (nDistanceMax == kNoDistanceLimit || CAIActionMisc::GetEntityDistance(master, candidate) <= nDistanceMax) &&
        CheckTargetPriority(oMap, ptPos, nRange, candidate, enPriority)) {
      preferred = candidate;
    }
    return false;
  };

  // Without records all targets would tie at kNoPriority, so distance alone decides.
  int32_t recorded = ai->GetPriorityDictCount();
  if (recorded == 0) {
    Ref<IMapUnit> nearest = oMap->GetNearestUnit(ptPos, nRange, filter);
    if (preferred) return preferred->GetSID();
    Ref<IEntity> entity = nearest ? nearest->GetEntity() : nullptr;
    return SidOf(entity);
  }

  // Asks for one unit more than there are records, so a full result holds at least one unit
  // without a record. With two penalised targets, three units are requested, and the third reads
  // as kNoPriority, which outranks both.
  std::vector<Ref<IMapUnit>> units;
  bool found = oMap->GetNearestUnit(ptPos, nRange, filter, units, recorded + 1);
  if (preferred) return preferred->GetSID();
  if (!found) return 0;
  // The walk starts below every priority, so the first unit is always taken; later ones only when strictly
  // more wanted.
  int32_t nPriority = std::numeric_limits<int32_t>::min();
  uint32_t uiPriorTargetSid = 0;
  Ref<IBattleField> field = FieldOf(master);
  for (const auto& unit : units) {
    Ref<IEntity> entity = unit ? unit->GetEntity() : nullptr;
    if (!entity) continue;
    uint32_t uiEntitySid = entity->GetSID();
    int32_t nCurPriority = ai->GetTargetPriority(uiEntitySid);
    if (nCurPriority > nPriority) {
      Log(field, kLevelTrace,
          " [Filter-Multi]: Cur:[nPriority=" + std::to_string(nPriority) + ", uiPriorTargetSid=" +
              std::to_string(uiPriorTargetSid) + "]  Next:[nCurPriority=" + std::to_string(nCurPriority) +
              ", uiEntitySid=" + std::to_string(uiEntitySid) + "]",
          kSourceAction);
      nPriority = nCurPriority;
      uiPriorTargetSid = uiEntitySid;
    }
  }
  return uiPriorTargetSid;
}

// A zero candidate gives way to the backup, and a choice that is missing or dead is stored as 0.
// The entry is created even then, so ForceSwitchTarget can fill it later.
bool CAIActionSkill::HandleSearchTarget(uint32_t uiSkillID, uint32_t uiCandidate, uint32_t uiBackup) {
  uint32_t chosen = uiCandidate != 0 ? uiCandidate : uiBackup;
  if (!IsAlive(ExternalHelper::GetEntity(FieldOf(m_oMaster.Lock()), chosen))) chosen = 0;
  m_dictTargetInfo[uiSkillID].uiTargetSerial = chosen;
  return chosen != 0;
}

bool CAIActionSkill::SearchTarget(uint32_t uiSkillID, EnAttackPriority enPriority) {
  Ref<IEntity> master = m_oMaster.Lock();
  Ref<IBattleField> field = FieldOf(master);
  if (!field || !GetSkillProp(uiSkillID)) return false;
  BattleCommon::ProfileScope profile("CAIActionSkill.SearchTarget", static_cast<int32_t>(field->GetFieldID()));
  // Set before the search is decided, so GetTargetSerial answers for this skill even when nothing
  // is found.
  m_stSkillData.uiBackupSkillID = uiSkillID;

  uint32_t remembered = TargetSerialOf(uiSkillID);
  Ref<IEntity> current = ExternalHelper::GetEntity(field, remembered);
  bool keepsCurrent = IsStillTarget(current);
  Ref<IMapUnit> unit = master->GetMapUnit();
  Ref<IBattleMap> map = unit ? unit->GetBattleMap() : nullptr;

  if (enPriority == EnAttackPriority::NONE) {
    if (keepsCurrent) return true;
    if (!map) return false;
    uint32_t found = SearchAround(map, unit->GetPosition(), Prop(master, ENTITYPROP::prop_eyeshot),
                                  EnAttackPriority::NONE, kNoDistanceLimit);
    return HandleSearchTarget(uiSkillID, found, 0);
  }

  if (!map) return false;
  Vector2 position = unit->GetPosition();
  int32_t attack = m_stSkillData.stProp->AttackRange.IntegerPart();
  int32_t sight = Prop(master, ENTITYPROP::prop_eyeshot);
  // A current target that meets the priority within attack range is kept. Otherwise the search
  // covers attack range only, and since SearchAround falls back to any eligible unit, the old
  // target returns as backup just when nobody eligible is that close.
  if (keepsCurrent) {
    if (CheckTargetPriority(map, position, attack, current, enPriority)) return true;
    uint32_t found = SearchAround(map, position, attack, enPriority, kNoDistanceLimit);
    return HandleSearchTarget(uiSkillID, found, remembered);
  }
  // With nothing to keep, the search widens to sight, but a candidate is preferred for its
  // priority only within attack range.
  uint32_t found = SearchAround(map, position, sight, enPriority, attack);
  return HandleSearchTarget(uiSkillID, found, 0);
}

// The skill used last passes the gate during its own stiff time, because UseSkill must be called
// again to count that time down. If skill 7 succeeded and has 300 left, 7 passes and 8 is refused.
bool CAIActionSkill::CanUseSkill(uint32_t uiSkillID) {
  auto skills = PartOf<ISkillPart>(m_oMaster.Lock(), SKILL_PART);
  if (!skills || !skills->CanUseSkill(uiSkillID)) return false;
  const TUseSkillData& data = m_stSkillData;
  return data.uiSkillID == kNoSkillUsed || data.uiSkillID == uiSkillID ||
         data.stResult.status != SkillResultStatus::SRS_OK || data.stResult.StiffTime <= 0;
}

TreeStatus CAIActionSkill::UseSkill(uint32_t uiSkillID) {
  Ref<IEntity> master = m_oMaster.Lock();
  Ref<IBattleField> field = FieldOf(master);
  if (!field) return TreeStatus::Failure;
  // A reference into m_stSkillData, so what the skill part writes here is what the countdown and
  // GetSkillResult read on later calls.
  SkillResult& result = m_stSkillData.stResult;

  // Busy after the last use: only count the stiff time down.
  if (result.status == SkillResultStatus::SRS_OK && result.StiffTime > 0) {
    // With 100 left and 40 per frame, successive calls leave 60, 20 and -20 and answer Running,
    // Running, Success. The call that finishes the countdown does not cast; the next one may.
    int64_t left = static_cast<int64_t>(result.StiffTime) - static_cast<int64_t>(field->GetTimePerFrame());
    result.StiffTime =
        left < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(left);
    return result.StiffTime > 0 ? TreeStatus::Running : TreeStatus::Success;
  }

  BattleCommon::ProfileScope profile("CAIActionSkill.UseSkill", static_cast<int32_t>(field->GetFieldID()));
  uint32_t target = TargetSerialOf(uiSkillID);
  auto skills = PartOf<ISkillPart>(master, SKILL_PART);
  if (!skills || !skills->CanUseSkill(uiSkillID) || !GetSkillProp(uiSkillID)) return TreeStatus::Failure;
  Ref<IEntity> victim = ExternalHelper::GetEntity(field, target);
  Ref<IMapUnit> victimUnit = victim ? victim->GetMapUnit() : nullptr;
  // The cast needs the victim's position as well as its serial, so a target without a map unit
  // counts as a failure.
  if (!victimUnit) return TreeStatus::Failure;
  m_stSkillData.stParam.AttackerID = master->GetSID();
  m_stSkillData.stParam.Victims.assign(1, target);
  m_stSkillData.stParam.points.assign(1, victimUnit->GetPosition());

  // The skill may raise events, kill, or destroy this entity's AI; everything used below is held.
  Ref<ISkillInstance> instance = skills->UseSkill(uiSkillID, m_stSkillData.stParam, result);
  switch (result.status) {
    case SkillResultStatus::SRS_TOO_FAR: return HandleTooFar(master, uiSkillID, target);
    case SkillResultStatus::SRS_OK: return HandleSuccess(master, uiSkillID, target, instance);
    default: return TreeStatus::Success;  // the tree reads the outcome through GetSkillResult
  }
}

TreeStatus CAIActionSkill::HandleTooFar(const Ref<IEntity>& oMaster, uint32_t uiSkillID, uint32_t uiTarget) {
  Ref<IBattleField> field = FieldOf(oMaster);
  Ref<IEntity> victim = ExternalHelper::GetEntity(field, uiTarget);
  Ref<IMapUnit> victimUnit = victim ? victim->GetMapUnit() : nullptr;
  Vector2 destination = victimUnit ? victimUnit->GetPosition() : Vector2::ZERO;
  m_dictTargetInfo[uiSkillID].uiTargetSerial = 0;  // walk there instead, and search again later

  if (!PartOf<IMovePart>(oMaster, MOVE_PART)) return TreeStatus::Success;
  FindPathResult path = FindPathResult::enFound;
  CAIActionMisc::MoveToDestPos(oMaster, destination, path);
  Ref<IMapUnit> unit = oMaster->GetMapUnit();
  Vector2 at = unit ? unit->GetPosition() : Vector2::ZERO;
  Log(field, kLevelTrace,
      "[AI-MoveToPos]: ptDestPos=" + destination.ToString() + "  Targetsid=" + std::to_string(uiTarget) +
          "  enResult = " + ToString(path) + "  sid=" + std::to_string(oMaster->GetSID()) + " cur pos=(" +
          std::to_string(at.x) + ", " + std::to_string(at.y) + ")",
      kSourceAction);

  auto ai = PartOf<IAIPart>(oMaster, AI_PART);
  if (!ai) return TreeStatus::Success;
  // A full path erases the record, which restores the top priority. A first partial path only
  // records kNoPriority, 2147483647, which is enough to make SearchAround compare priorities; the
  // next partial path lowers it to 2147483646. An error on an unrecorded target goes straight to
  // 2147483547.
  if (path == FindPathResult::enFound) {
    ai->RemoveTargetPriority(uiTarget);
  } else if (path == FindPathResult::enPartical && !ai->IsPriorityRecordExist(uiTarget)) {
    ai->SetTargetPriority(uiTarget, kNoPriority);
  } else {
    int32_t penalty = path == FindPathResult::enError ? kUnreachablePenalty : kPartlyReachablePenalty;
    ai->SetTargetPriority(uiTarget, SaturatedSubtract(ai->GetTargetPriority(uiTarget), penalty));
  }
  return TreeStatus::Success;
}

TreeStatus CAIActionSkill::HandleSuccess(const Ref<IEntity>& oMaster, uint32_t uiSkillID, uint32_t uiTarget,
                                         const Ref<ISkillInstance>& oInstance) {
  Ref<IBattleField> field = FieldOf(oMaster);
  Ref<cfg_Monster> row = oMaster->GetMonsterScheme();
  Log(field, kLevelTrace,
      "[AI-UseSkill]: Use skill SUCC.  uiSkillID=" + std::to_string(uiSkillID) +
          "  TargetInfo:[sid=" + std::to_string(uiTarget) + "]  SelfInfo:[name=" + (row ? row->name : std::string()) +
          ", id=" + std::to_string(row ? row->id : 0) + "  sid=" + std::to_string(oMaster->GetSID()) + "]",
      kSourceAction);

  // Face the target by starting toward it, then stand still to cast.
  Ref<IEntity> victim = ExternalHelper::GetEntity(field, uiTarget);
  Ref<IMapUnit> victimUnit = victim ? victim->GetMapUnit() : nullptr;
  if (victimUnit) {
    FindPathResult path;
    CAIActionMisc::MoveToDestPos(oMaster, victimUnit->GetPosition(), path);
  }
  CAIActionMisc::StopMove(oMaster);
  // From here on CanUseSkill holds back other skills until the stiff time has run out.
  m_stSkillData.uiSkillID = uiSkillID;

  Ref<IDamageHandler> damage = field ? field->GetDamageHandler() : nullptr;
  if (oInstance && damage) damage->AddSkillInstance(oInstance, oMaster->GetSID(), uiSkillID);
  // Agrees with the countdown test in UseSkill: a stiff time of 0 ends the action at once, and 1
  // or more brings the tree back to count it down.
  return m_stSkillData.stResult.StiffTime >= 1 ? TreeStatus::Running : TreeStatus::Success;
}

// The properties are loaded anew for each skill because the mask test reads the shared stProp. An
// entry holding 0 counts as remembered and is filled too.
void CAIActionSkill::ForceSwitchTarget(const Ref<IEntity>& oTarget) {
  if (!oTarget) return;
  for (uint32_t skill : m_arrSkillID) {
    auto remembered = m_dictTargetInfo.find(skill);
    if (remembered == m_dictTargetInfo.end() || !GetSkillProp(skill)) continue;
    if (IsWithinSearchType(oTarget)) remembered->second.uiTargetSerial = oTarget->GetSID();
  }
}

bool CAIActionSkill::IsReachCallMonsterLimit(uint32_t uiSkillID, bool bOpen, int32_t nLimitNum) {
  if (!bOpen) return false;
  Ref<IEntity> master = m_oMaster.Lock();
  auto ai = PartOf<IAIPart>(master, AI_PART);
  // If the limit cannot be worked out, it counts as reached, so the answer is against summoning.
  if (!master || !ai || !GetSkillProp(uiSkillID)) return true;
  uint32_t sid = master->GetSID();
  int32_t current = ai->GetCallMonsterNum(sid);
  int32_t adding = m_stSkillData.stProp->MonsterNumber;
  Log(FieldOf(master), kLevelTrace,
      "uiCallOwnerSid = " + std::to_string(sid) + " CallMonsterNum = " + std::to_string(current) +
          " PrepareAddNum = " + std::to_string(adding) + " nLimitNum = " + std::to_string(nLimitNum),
      kSourceSummon);
  // Summed in 64 bits so that large counts cannot overflow. With a limit of 5 and 3 alive, adding
  // 2 gives 5 and is allowed, while adding 3 gives 6 and reaches the limit.
  return static_cast<int64_t>(nLimitNum) < static_cast<int64_t>(current) + adding;
}

}  // namespace AIService
