/*
 * Holds the out-of-line pieces of the field contract: the shared profiler, position text, entity
 * lookup, target classification and path result names. The classification matters most, since its
 * sum of flags is what a skill's SearchType is compared with.
 */
#include "ai/battle_interface.h"

namespace BattleCommon {

Profiler& Profiler::Instance() {
  // Constructed on the first call and shared by every caller afterwards.
  static Profiler instance;
  return instance;
}

}  // namespace BattleCommon

namespace BattleInterface {
namespace {

// The flags of ExternalHelper::GetSkillTargetType.
constexpr int32_t kTargetSelf = 4096;
constexpr int32_t kTargetAlly = 8192;
constexpr int32_t kTargetEnemy = 16384;
constexpr int32_t kTargetCreature = 1;
constexpr int32_t kTargetBuilding = 2;
constexpr int32_t kTargetDecoration = 4;
constexpr int32_t kTargetFlying = 512;
constexpr int32_t kTargetOnFloor = 256;

constexpr int32_t kMovesOnFloor = 1;
constexpr int32_t kFlies = 2;

}  // namespace

const Vector2 Vector2::ZERO{0, 0};

std::string Vector2::ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

void PopoTalkReportContext::Reset() {
  PopoID = 0;
  MasterID = 0;
}

Ref<IEntity> ExternalHelper::GetEntity(const Ref<IBattleField>& oBattleField, uint32_t uiEntitySerial) {
  if (!oBattleField) return nullptr;
  Ref<IEntityManager> manager = oBattleField->GetEntityManager();
  return manager ? manager->GetEntity(uiEntitySerial) : nullptr;
}

// Each of the three groups adds at most one flag and all flags are distinct bits, so adding them
// equals or-ing them. An enemy creature on the floor gives 16384 + 1 + 256 = 16641; a SearchType
// of 16384 + 1 + 512 lacks the 256 and so does not cover it.
int32_t ExternalHelper::GetSkillTargetType(const Ref<IEntity>& oMaster, const Ref<IEntity>& oTarget) {
  if (!oMaster || !oTarget) return 0;
  int32_t flags = 0;
  Ref<CreateEntityContext> masterRecord = oMaster->GetCreateEntityContext();
  Ref<CreateEntityContext> targetRecord = oTarget->GetCreateEntityContext();
  if (masterRecord && targetRecord) {
    // Identity is tested before camp, because an entity shares its own camp and would otherwise
    // count as an ally.
    if (oMaster == oTarget) {
      flags += kTargetSelf;
    } else if (masterRecord->CampID == targetRecord->CampID) {
      flags += kTargetAlly;
    } else {
      flags += kTargetEnemy;
    }
  }
  if (oTarget->IsCreature()) {
    flags += kTargetCreature;
  } else if (oTarget->IsBuilding()) {
    flags += kTargetBuilding;
  } else if (oTarget->IsDecorate()) {
    flags += kTargetDecoration;
  }
  int32_t move = oTarget->GetPropValue(static_cast<int32_t>(ENTITYPROP::prop_move));
  if (move == kFlies) {
    flags += kTargetFlying;
  } else if (move == kMovesOnFloor) {
    flags += kTargetOnFloor;
  }
  return flags;
}

const char* ToString(FindPathResult result) {
  switch (result) {
    case FindPathResult::enFound: return "enFound";
    case FindPathResult::enNotFound: return "enNotFound";
    case FindPathResult::enPartical: return "enPartical";
    case FindPathResult::enError: return "enError";
  }
  // Reached only by a number cast to the enumeration that matches none of its names.
  return "?";
}

}  // namespace BattleInterface
