/*
 * Carries out battle actions on entities by fetching, on each call, the part, map unit or creation
 * record that the action needs, testing it for null and passing the work on to it. Nothing is kept
 * here between calls; whatever changes, changes in the host's objects. The methods that choose a
 * target build on the simpler ones: the walk to a base ranks candidates by the entity distance,
 * which rests on the plain point distance, and then hands the winner's position to the common move
 * method. Summoning first settles whose side the monsters join and which monster row applies, then
 * creates them one by one.
 */
#include "ai/ai_action_misc.h"

#include <cmath>
#include <limits>
#include <vector>

#include "ai/ai_common.h"

namespace AIService {

using namespace BattleInterface;
using namespace Detail;

namespace {

// The lists of IEntityManager::GetEntityListByClass that MoveToEnemyBase walks.
constexpr int32_t kBasesAndBuildings =
    static_cast<int32_t>(EntityClass::Building) | static_cast<int32_t>(EntityClass::Base);
constexpr int32_t kBuildings = static_cast<int32_t>(EntityClass::Building);
constexpr int32_t kTypeBasesAndBuildings = 1;
constexpr int32_t kTypeBuildings = 2;
// The flag that GetNearestSuitablePos takes for a summon.
constexpr int32_t kSummonPositionFlag = 3;

// Serves both as the answer for a missing entity or map unit and as the ceiling for real
// distances, so a caller cannot tell the two apart. As the largest int32_t it ranks such an entity
// behind every nearer one.
constexpr int32_t kNoDistance = std::numeric_limits<int32_t>::max();

}  // namespace

bool CAIActionMisc::IsBuffExist(const Ref<IEntity>& oEntity, uint32_t uiBuffID, uint32_t uiBuffLv) {
  auto buffs = PartOf<IBuffPart>(oEntity, BUFF_PART);
  return buffs && buffs->IsExist(uiBuffID, uiBuffLv, 0);
}

// Unlike the lookup and the removal of a buff, adding one requires a living entity. CanAdd is
// asked before Add, so a refusal by the part leaves its buffs untouched by this call.
bool CAIActionMisc::AddBuff(const Ref<IEntity>& oEntity, uint32_t uiBuffID, uint32_t uiBuffLv, uint32_t u32AddSid) {
  if (!IsAlive(oEntity)) return false;
  auto buffs = PartOf<IBuffPart>(oEntity, BUFF_PART);
  if (!buffs || !buffs->CanAdd(uiBuffID, uiBuffLv, u32AddSid)) return false;
  return buffs->Add(uiBuffID, uiBuffLv, u32AddSid, EnBuffAddType::EntitySkill, 0, 1.0);
}

bool CAIActionMisc::RemoveBuff(const Ref<IEntity>& oEntity, uint32_t uiBuffID, uint32_t uiBuffLv,
                               BattleCommon::EnBuffParamFlag enParamFlag) {
  auto buffs = PartOf<IBuffPart>(oEntity, BUFF_PART);
  return buffs && buffs->Remove(uiBuffID, uiBuffLv, 0, enParamFlag);
}

bool CAIActionMisc::CheckTargetClass(const Ref<IEntity>& oEntity, EntityClass enEntityClass) {
  if (!oEntity) return false;
  int32_t wanted = static_cast<int32_t>(enEntityClass);
  // Comparing with the wanted bits, not with zero, demands all of them: a prop_class of 6 passes
  // for 2 (6 & 2 = 2) but fails for 3 (6 & 3 = 2). A wanted value of 0 passes for any entity that
  // exists.
  return (Prop(oEntity, ENTITYPROP::prop_class) & wanted) == wanted;
}

double CAIActionMisc::CalcDistance(Vector2 vecPosSrc, Vector2 vecPosDest) {
  // In doubles from the start: a 32-bit square overflows past 46340 units.
  double dx = static_cast<double>(vecPosDest.x) - static_cast<double>(vecPosSrc.x);
  double dy = static_cast<double>(vecPosDest.y) - static_cast<double>(vecPosSrc.y);
  return std::sqrt(dx * dx + dy * dy);
}

int32_t CAIActionMisc::GetEntityDistance(const Ref<IEntity>& oEntitySrc, const Ref<IEntity>& oEntityDest) {
  if (!oEntitySrc || !oEntityDest) return kNoDistance;
  Ref<IMapUnit> from = oEntitySrc->GetMapUnit();
  Ref<IMapUnit> to = oEntityDest->GetMapUnit();
  if (!from || !to) return kNoDistance;
  double distance = CalcDistance(from->GetPosition(), to->GetPosition());
  // The limit is tested before the cast, because converting a double beyond the int32_t range is
  // undefined. Points 4,000,000,000 apart give 2147483647, while an offset of (1, 1) gives 1.41
  // and truncates to 1.
  return distance >= static_cast<double>(kNoDistance) ? kNoDistance : static_cast<int32_t>(distance);
}

Ref<IEntity> CAIActionMisc::GetEntity(const Ref<IBattleField>& oBattleField, uint32_t uiEntitySerial) {
  return ExternalHelper::GetEntity(oBattleField, uiEntitySerial);
}

bool CAIActionMisc::MoveToDestPos(const Ref<IEntity>& oEntity, const Vector2& ptDestPos, FindPathResult& enResult) {
  // Set before any return, so a caller that passes an uninitialised variable, as MoveToEnemyBase
  // does, gets a defined value back. Without a move part it still reads enFound, so only the
  // returned false tells that no move began.
  enResult = FindPathResult::enFound;
  auto move = PartOf<IMovePart>(oEntity, MOVE_PART);
  if (!move) return false;
  // An empty path has no last point to compare; asking for point -1 would read outside it.
  int32_t points = move->GetPointCount();
  if (points > 0 && move->GetPoint(points - 1) == ptDestPos) return true;
  return move->MoveToPos(ptDestPos, enResult);
}

int32_t CAIActionMisc::GetAroundEntityCount(const Ref<IEntity>& oEntity, int32_t nRadius, bool bFriendFlag) {
  if (!oEntity) return 0;
  Ref<IMapUnit> unit = oEntity->GetMapUnit();
  Ref<IBattleMap> map = unit ? unit->GetBattleMap() : nullptr;
  Ref<CreateEntityContext> record = oEntity->GetCreateEntityContext();
  if (!map || !record) return 0;
  std::vector<Ref<IMapUnit>> units;
  map->GetUnitsByCircle(unit->GetPosition(), nRadius, units, [](const Ref<IEntity>&) { return false; });
  int32_t count = 0;
  for (const auto& around : units) {
    Ref<IEntity> other = around ? around->GetEntity() : nullptr;
    Ref<CreateEntityContext> otherRecord = other ? other->GetCreateEntityContext() : nullptr;
    if (!otherRecord) continue;
    bool sameCamp = otherRecord->CampID == record->CampID;
    // The entity shares its own camp, so it has to be excluded by identity when friends are
    // counted; when others are counted, the camp test already leaves it out.
    if (bFriendFlag ? (sameCamp && other != oEntity) : !sameCamp) ++count;
  }
  return count;
}

void CAIActionMisc::MoveToEnemyBase(const Ref<IEntity>& oEntity, bool bSelfBaseFlag, int32_t nEntityType) {
  Ref<IBattleField> field = FieldOf(oEntity);
  Ref<IEntityManager> entities = field ? field->GetEntityManager() : nullptr;
  Ref<CreateEntityContext> record = oEntity ? oEntity->GetCreateEntityContext() : nullptr;
  if (!entities || !record) return;

  // Our own list: the host's lists are its own.
  std::vector<uint32_t> candidates;
  if (nEntityType == 0 || (nEntityType & kTypeBasesAndBuildings)) {
    std::vector<uint32_t> found = entities->GetEntityListByClass(kBasesAndBuildings);
    candidates.insert(candidates.end(), found.begin(), found.end());
  }
  // With nEntityType 3 both lists are read and a building may appear twice. The repeat is
  // harmless, since an equal distance never replaces the best found so far. A value with neither
  // bit set, other than 0, leaves no candidates and the entity stays where it is.
  if (nEntityType & kTypeBuildings) {
    std::vector<uint32_t> found = entities->GetEntityListByClass(kBuildings);
    candidates.insert(candidates.end(), found.begin(), found.end());
  }

  Ref<IEntity> best;
  Vector2 bestPosition;
  int32_t bestDistance = 0;
  for (uint32_t sid : candidates) {
    Ref<IEntity> candidate = entities->GetEntity(sid);
    if (!IsAlive(candidate) || !(candidate->IsBase() || candidate->IsBuilding())) continue;
    Ref<CreateEntityContext> candidateRecord = candidate->GetCreateEntityContext();
    Ref<IMapUnit> candidateUnit = candidate->GetMapUnit();
    if (!candidateRecord || !candidateUnit) continue;
    bool ownCamp = candidateRecord->CampID == record->CampID;
    if (ownCamp != bSelfBaseFlag) continue;
    int32_t distance = GetEntityDistance(oEntity, candidate);
    // The first match is taken whatever its distance, so the starting value of bestDistance is
    // never compared. On a tie the earlier candidate stays.
    if (!best || distance < bestDistance) {
      best = candidate;
      bestPosition = candidateUnit->GetPosition();
      bestDistance = distance;
    }
  }
  if (!best) return;
  Log(field, kLevelTrace,
      "[Move]: sid=" + std::to_string(oEntity->GetSID()) + " Target:Base sid=" + std::to_string(best->GetSID()) +
          "  pos=" + bestPosition.ToString(),
      kSourceAction);
  FindPathResult result;
  MoveToDestPos(oEntity, bestPosition, result);
}

void CAIActionMisc::StopMove(const Ref<IEntity>& oEntity) {
  if (auto move = PartOf<IMovePart>(oEntity, MOVE_PART)) move->StopMove();
}

void CAIActionMisc::PopoTalk(const Ref<IEntity>& oMaster, uint32_t u32PopoID) {
  Ref<IBattleField> field = FieldOf(oMaster);
  Ref<IReportContextManager> reports = field ? field->GetReportContextManager() : nullptr;
  Ref<PopoTalkReportContext> report = reports ? reports->Pop() : nullptr;
  if (!report) return;
  // The report is filled in before it is fired. Pop may yield none, in which case no bubble is
  // shown.
  report->PopoID = u32PopoID;
  report->MasterID = oMaster->GetMasterID();
  field->FireReport(report);
}

void CAIActionMisc::CallMonster(const Ref<IEntity>& oMaster, uint32_t uiMonsterID, int32_t nNum, uint32_t uiMurderSid,
                                int32_t nMaxDist, int32_t nMinDist, bool bDynamicMonster, int32_t nLevel) {
  Ref<IBattleField> field = FieldOf(oMaster);
  Ref<IEntityManager> entities = field ? field->GetEntityManager() : nullptr;
  if (!entities) return;
  // A monster that summons as it dies, with its murderer's sid, summons for the murderer's side.
  Ref<IEntity> owner = uiMurderSid != 0 ? entities->GetEntity(uiMurderSid) : oMaster;
  // The place comes from the summoner even when the murderer is the owner; the owner supplies the
  // camp, master and field number. A murderer's sid that finds no entity ends the call with
  // nothing created.
  Ref<IMapUnit> unit = oMaster->GetMapUnit();
  if (!owner || !unit) return;

  if (Ref<IBattleScheme> monsters = field->GetGameScheme()) {
    if (Ref<cfg_Monster> row = monsters->Monster_0(static_cast<int32_t>(uiMonsterID))) {
      std::optional<int32_t> level;
      if (!bDynamicMonster) {
        level = nLevel;
      } else if (Ref<cfg_Monster> own = monsters->Monster_0(Prop(oMaster, ENTITYPROP::prop_id))) {
        level = own->groupLevel;
      }
      // The level stays empty when a dynamic monster's summoner has no monster row of its own, and
      // the requested ID is then used unchanged. The same happens when the group has no row at
      // that level. For example, a row with groupId 12 and nLevel 3 looks up (12, 3) and takes
      // that row's id.
      if (level) {
        if (Ref<cfg_Monster> leveled = monsters->Monster_1(row->groupId, *level)) {
          uiMonsterID = static_cast<uint32_t>(leveled->id);
        }
      }
    }
  }

  Ref<CreateEntityContext> ownerRecord = owner->GetCreateEntityContext();
  Ref<IBattleMap> map = field->GetBattleMap();
  for (int32_t i = 0; i < nNum; ++i) {
    // Each monster gets a context of its own and a fresh position search. Where there is no map or
    // no suitable spot, it is placed on the summoner's position. An nNum of 0 or less creates
    // none.
    auto context = Orrin::New<CreateEntityContext>();
    context->Angle = 0;
    context->CampID = owner->GetCampID();
    context->MasterID = owner->GetMasterID();
    Vector2 around = unit->GetPosition();
    Vector2 position;
    context->Position = map && map->GetNearestSuitablePos(around, nMaxDist, nMinDist, kSummonPositionFlag, position)
                            ? position
                            : around;
    context->FieldNo = ownerRecord ? ownerRecord->FieldNo : 0;
    context->EntityID = uiMonsterID;
    entities->CreateEntity(context);
  }
}

}  // namespace AIService
