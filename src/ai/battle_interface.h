#pragma once
// The contract between the field AI and the battle field that hosts it: the records passed across, the
// enumerations, and the interfaces the host implements, with their operations in the host's slot order.
//
// Host objects are shared by counted reference: every class that implements one of these interfaces also
// derives from `Orrin::Object`, declares ORRIN_OBJECT_CLASS and is made with `New`. A missing host object is a null
// reference, and the AI answers false, 0 or nothing where it meets one. Entities are addressed by a 32-bit serial id
// (sid); 0 is none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai/battle_common.h"
#include "core/ref.h"

/// What a skill use came to, as trees read it.
enum class EnSkillResult : int32_t { OK = 0, TooFar = 1, TargetInvalid = 2, Fail = 3 };

/// How a target search prefers its targets. Only single flags match; a combination matches nothing.
enum class EnAttackPriority : int32_t {
  NONE = 0,
  ENTITY = 1,
  BUILDING = 2,
  FLY = 4,
  FLOOR = 8,
  NEAREST = 16,
  FAREST = 32
};

namespace BattleInterface {

using Orrin::Ref;

/// A map position or offset in whole map units. Not the engine's vector: the field is integer throughout.
struct Vector2 {
  int32_t x = 0;
  int32_t y = 0;

  static const Vector2 ZERO;
  bool operator==(const Vector2&) const = default;
  /// "(x, y)", as log lines show it.
  std::string ToString() const;
};

/// A number with 32 fractional bits, as the field's deterministic maths gives skill ranges.
struct FixedNumber {
  int64_t raw = 0;

  static constexpr int kFractionBits = 32;
  static constexpr FixedNumber FromInt(int32_t value) { return {static_cast<int64_t>(value) * (int64_t{1} << 32)}; }
  /// The integer part, truncated toward zero.
  constexpr int32_t IntegerPart() const { return static_cast<int32_t>(raw / (int64_t{1} << kFractionBits)); }
};

enum class EnEventSourceType : int32_t { UNKNOW = 0, ENTITY = 1, CARD = 2, SYSTEM = 3, MAX = 4 };
enum class EnEntityState : int32_t { ALIVE = 0, DEAD = 1, MAX = 2 };
/// Flags.
enum class EntityClass : int32_t { Creature = 1, Building = 2, Base = 4, Decorate = 8 };
enum class EnCounterType : int32_t { Min = 0, MonsterID4 = 1, Max = 2 };
enum class SkillResultStatus : int32_t {
  SRS_OK = 0,
  SRS_TOO_FAR = 1,
  SRS_ABNORMAL = 2,
  SRS_MISS = 3,
  SRS_TARGET_NOEXIST = 4,
  SRS_TARGET_INVALID = 5,
  SRS_POSITON_INVALID = 6,
  SRS_ATTACKER_NOEXIST = 7,
};
enum class FindPathResult : int32_t { enFound = 0, enNotFound = 1, enPartical = 2, enError = 3 };
enum class EnBuffAddType : int32_t { EntitySkill = 1, CardSkill = 2 };

/// The entity properties of `IEntity::GetPropValue` and `SetPropValue`.
enum class ENTITYPROP : int32_t {
  prop_id = 0,  // the monster row id
  prop_model = 1,
  prop_class = 2,  // EntityClass flags
  prop_special_class = 3,
  prop_move = 4,  // 1 moves on the floor, 2 flies
  prop_hp = 5,
  prop_max_hp = 6,
  prop_max_hp_base = 7,
  prop_attack = 8,
  prop_attack_base = 9,
  prop_build_attack = 10,
  prop_build_attack_base = 11,
  prop_speed = 12,
  prop_speed_base = 13,
  prop_eyeshot = 14,  // sight range
  prop_attack_speed = 15,
  prop_attack_speed_base = 16,
  prop_born = 17,  // time from creation before the AI starts, in the unit of GetTimePerFrame
  prop_life = 18,
  prop_can_choose = 19,
  prop_population = 20,
  prop_collisionRadius = 21,
  prop_starttime = 22,
  prop_visibility = 23,
  prop_callsid = 24,  // sid of the entity that summoned this one; 0 for none
  prop_defenseType = 25,
  prop_filterType = 26,
  prop_barrierType = 27,
  prop_barrierWidth = 28,
  prop_barrierHeight = 29,
  prop_max = 30,
};

/// Event ids of `IEventDispatcher`. The AI subscribes to EntityDie and Damage only.
enum class BattleEventType : int32_t {
  None = 0,
  CreateEntity = 1,
  UseCard = 2,
  EntityDie = 3,
  Damage = 4,
  Cure = 5,
  BattleOver = 6,
  EventType_AddBuff = 7,
  UseSkill = 8,
  Move = 9,
  DamagePre = 10,
  CardUseUp = 11,
  FlagDead = 12,
  EntityPosChange = 13,
  PlayerGameOver = 14,
  EntityFakeDie = 15,
  EntityFakeBorn = 16,
  DamageSrc = 17,
  SpeedModify = 18,
  SuckDamage = 19,
  DamagePrePre = 20,
  BattleSpeedUp = 21,
  EntityMurder = 22,
};

/// Part ids of `IEntity::GetPart`.
enum EntityPartID : int32_t { AI_PART = 1, BUFF_PART = 2, SKILL_PART = 3, MOVE_PART = 4 };

class IEntity;
class IBattleField;
class IBattleMap;

/// The record an entity is created from. Its CampID is the entity's camp.
class CreateEntityContext : public Orrin::Object {
 public:
  uint32_t EntityID = 0;  // the monster row to create
  Vector2 Position;
  uint32_t Angle = 0;
  uint32_t CampID = 0;
  uint32_t MasterID = 0;
  uint32_t FieldNo = 0;
};

/// Base of the reports handed to `IBattleField::FireReport`.
class ReportContext : public Orrin::Object {
 public:
  virtual void Reset() {}
};

/// A speech bubble over an entity.
class PopoTalkReportContext : public ReportContext {
 public:
  uint32_t PopoID = 0;
  uint32_t MasterID = 0;
  void Reset() override;
};

class IEventContext {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IEventContext() = default;
  virtual BattleEventType GetEventType() const = 0;
};

class EntityDieEventContext : public Orrin::Object, public IEventContext {
  ORRIN_OBJECT_CLASS;
  uint32_t MurdererSid = 0;
  BattleEventType GetEventType() const override { return BattleEventType::EntityDie; }
};

/// What a skill is used with.
struct SkillParameters {
  uint32_t AttackerID = 0;
  std::vector<uint32_t> Victims;
  std::vector<Vector2> points;
};

/// What a skill use answered. StiffTime is how long the caster stays busy, in the unit of GetTimePerFrame.
struct SkillResult {
  SkillResultStatus status = SkillResultStatus::SRS_OK;
  int32_t CD = 0;
  int32_t StiffTime = 0;
};

class SkillProp : public Orrin::Object {
 public:
  int32_t SearchType = 0;  // the target-type flags the skill may target; see ExternalHelper::GetSkillTargetType
  FixedNumber AttackRange;
  int32_t MonsterNumber = 0;  // monsters a summoning skill adds
};

/// Passed to timer handlers; the AI reads nothing from it.
class TimerInfo_ {};

/// True excludes the entity from a map query's result; false keeps it.
using EntityFilterDelegate = std::function<bool(const Ref<IEntity>&)>;

/// Any part of an entity.
class IEntityPart {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IEntityPart() = default;
};

/// Updated once per frame.
class IFrame {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IFrame() = default;
};

class IFrameCommandContext {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IFrameCommandContext() = default;
};

/// A running skill; opaque to the AI.
class ISkillInstance {
  ORRIN_OBJECT_INTERFACE;
  virtual ~ISkillInstance() = default;
};

class IEventExecuteSink {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IEventExecuteSink() = default;
  virtual void OnExecute(EnEventSourceType enSrcType, uint32_t uiSrcSid, const Ref<IBattleField>& oBattleField,
                         const Ref<IEventContext>& oEventContext) = 0;
};

class ITimerHandler_ {
  ORRIN_OBJECT_INTERFACE;
  virtual ~ITimerHandler_() = default;
  virtual void OnTimer(const TimerInfo_& ti) = 0;
};

class IMapUnit {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IMapUnit() = default;
  virtual Vector2 GetPosition() = 0;
  virtual Ref<IBattleMap> GetBattleMap() = 0;
  virtual Ref<IEntity> GetEntity() = 0;
};

class IBattleMap {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IBattleMap() = default;
  /// Fills the list with the units within the radius that the filter keeps. Every unit within the radius is
  /// offered to the filter, which may collect a best candidate as it goes and make map queries of its own.
  virtual void GetUnitsByCircle(Vector2 ptCenter, int32_t nRadius, std::vector<Ref<IMapUnit>>& lsMapUnits,
                                const EntityFilterDelegate& oDelegate) = 0;
  /// A free position between the two distances from the centre.
  virtual bool GetNearestSuitablePos(Vector2 ptCenter, int32_t nMaxDist, int32_t nMinDist, int32_t nFlag,
                                     Vector2& ptPos) = 0;
  /// The nearest unit in range that the filter keeps, or null.
  virtual Ref<IMapUnit> GetNearestUnit(Vector2 ptCenter, int32_t nRange, const EntityFilterDelegate& oDelegate) = 0;
  /// Fills the list with up to `nFindNum` of the nearest kept units in range; true when it found any.
  virtual bool GetNearestUnit(Vector2 ptCenter, int32_t nRange, const EntityFilterDelegate& oDelegate,
                              std::vector<Ref<IMapUnit>>& listResult, int32_t nFindNum) = 0;
  /// Marks the spatial index stale; called once per frame before the trees run.
  virtual void InvalidateKdTree() = 0;
};

}  // namespace BattleInterface

/// One row of the monster table.
class cfg_Monster : public Orrin::Object {
 public:
  int32_t id = 0;
  std::string name;
  int32_t groupId = 0;
  int32_t groupLevel = 0;
  std::vector<uint32_t> skill;  // the monster's skills, in the order trees index them
  std::string btreeName;        // its behaviour tree; empty for no AI
};

/// The monster table.
class IBattleScheme {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IBattleScheme() = default;
  /// The row of that id, or null.
  virtual Orrin::Ref<cfg_Monster> Monster_0(int32_t id) = 0;
  /// The row of a group at a level, or null.
  virtual Orrin::Ref<cfg_Monster> Monster_1(int32_t groupId, int32_t groupLevel) = 0;
};

namespace BattleInterface {

class IEntity {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IEntity() = default;
  virtual uint32_t GetSID() = 0;
  /// A part by its `EntityPartID`, or null.
  virtual Ref<IEntityPart> GetPart(int32_t nID) = 0;
  virtual void SetPropValue(int32_t nType, int32_t nValue) = 0;
  virtual int32_t GetPropValue(int32_t nType) = 0;
  virtual Ref<IMapUnit> GetMapUnit() = 0;
  virtual Ref<IBattleField> GetBattleField() = 0;
  virtual Ref<cfg_Monster> GetMonsterScheme() = 0;
  /// Copied into the entities this one summons.
  virtual uint32_t GetMasterID() = 0;
  virtual Ref<CreateEntityContext> GetCreateEntityContext() = 0;
  virtual EnEntityState GetEntityState() = 0;
  virtual bool IsCreature() = 0;
  virtual bool IsBuilding() = 0;
  virtual bool IsBase() = 0;
  virtual int32_t GetCollisionRadius() = 0;
  virtual uint32_t GetCampID() = 0;
  virtual bool IsDecorate() = 0;
  /// True when the entity may not be chosen as a target.
  virtual bool IsFilter() = 0;
};

class IEntityManager {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IEntityManager() = default;
  virtual Ref<IEntity> CreateEntity(const Ref<CreateEntityContext>& context) = 0;
  /// Null when absent.
  virtual Ref<IEntity> GetEntity(uint32_t uiSid) = 0;
  /// The sids of the entities of the given `EntityClass` flags; empty when there are none.
  virtual std::vector<uint32_t> GetEntityListByClass(int32_t nEntityClass) = 0;
};

/// The buff part of an entity, BUFF_PART.
class IBuffPart : public IEntityPart {
 public:
  virtual bool CanAdd(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd) = 0;
  virtual bool Add(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd, EnBuffAddType addType, uint32_t unTime,
                   double fAttenuator) = 0;
  virtual bool Remove(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidRemove,
                      BattleCommon::EnBuffParamFlag enParamFlag) = 0;
  virtual bool IsExist(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd) = 0;
};

/// The move part of an entity, MOVE_PART.
class IMovePart : public IEntityPart {
 public:
  virtual bool MoveToPos(Vector2 ptDestPos, FindPathResult& enResult) = 0;
  /// A point of the current path.
  virtual Vector2 GetPoint(int32_t nPointIdx) = 0;
  virtual int32_t GetPointCount() = 0;
  virtual void StopMove() = 0;
};

/// The skill part of an entity, SKILL_PART.
class ISkillPart : public IEntityPart {
 public:
  virtual bool CanUseSkill(uint32_t uiSkillID) = 0;
  /// The running skill, or null when nothing was started.
  virtual Ref<ISkillInstance> UseSkill(uint32_t uiSkillID, SkillParameters& inParam, SkillResult& outResult) = 0;
};

class ISkill {
  ORRIN_OBJECT_INTERFACE;
  virtual ~ISkill() = default;
  virtual Ref<SkillProp> getSkillProp() = 0;
};

class ISkillManager {
  ORRIN_OBJECT_INTERFACE;
  virtual ~ISkillManager() = default;
  /// Null when absent.
  virtual Ref<ISkill> getSkill(uint32_t skillID) = 0;
};

/// Calls a sink's OnExecute when the event is raised by the source. A dispatcher keeps one subscription per entity
/// and event: a sink subscribed again to an event stays subscribed once, and one `UnSubscribe` ends it. The source
/// is part of the key, for an entity hears the death event both from itself and from its summoner. The AI relies
/// on this, for it subscribes again each time a tree turns a subscription switch on, which a tree may do at every
/// step. Sinks may subscribe and unsubscribe while an event is being dispatched.
class IEventDispatcher {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IEventDispatcher() = default;
  virtual void Subscribe(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                         uint32_t uiSrcSid) = 0;
  virtual void UnSubscribe(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                           uint32_t uiSrcSid) = 0;
};

/// File access for the behaviour-tree files.
class IFileManager {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IFileManager() = default;
  /// The file's bytes, or nothing when it is missing.
  virtual std::optional<std::vector<uint8_t>> FileOpen(const std::string& filePath, const std::string& ext) = 0;
  virtual void FileClose(const std::string& filePath, const std::string& ext, const std::vector<uint8_t>& pBuffer) = 0;
  virtual bool FileExist(const std::string& filePath, const std::string& ext) = 0;
  virtual std::vector<std::vector<uint8_t>> DirOpen(const std::string& szDir, const std::string& ext) = 0;
};

class IRandom {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IRandom() = default;
  virtual int32_t GetRandNum(int32_t nMin, int32_t nMax) = 0;
};

/// The host's pool of report records. The AI takes speech-bubble records only.
class IReportContextManager {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IReportContextManager() = default;
  virtual Ref<PopoTalkReportContext> Pop() = 0;
};

class ITimerManager_ {
  ORRIN_OBJECT_INTERFACE;
  virtual ~ITimerManager_() = default;
  /// A due timer calls the handler's OnTimer.
  virtual bool AddTimer(const Ref<ITimerHandler_>& handler, int32_t timerId, int32_t interval, int32_t callCount,
                        const std::string& desc) = 0;
  /// Removes all the handler's timers.
  virtual bool RemoveTimer(const Ref<ITimerHandler_>& handler) = 0;
};

class IDamageHandler {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IDamageHandler() = default;
  virtual void AddSkillInstance(const Ref<ISkillInstance>& oInstance, uint32_t uiMasterSid, uint32_t uiSkillID) = 0;
};

/// Implemented by the AI for the host: the service of one field.
class IAIService {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IAIService() = default;
  virtual void AddCounterObserver(EnCounterType enCounterType, const Ref<IEntity>& oEntity) = 0;
  virtual void RemoveCounterObserver(const Ref<IEntity>& oEntity) = 0;
  virtual void UpdateCounter(EnCounterType enCounterType, int32_t nValue) = 0;
};

/// Implemented by the AI for the host: the AI of one entity, its part 1.
class IAIPart : public IEntityPart {
 public:
  virtual void FireAIEvent(const std::string& strEventName, int32_t nParam1) = 0;
  virtual void SetTargetPriority(uint32_t uiTargetSid, int32_t nValue) = 0;
  /// The stored priority; 2147483647 when none is stored.
  virtual int32_t GetTargetPriority(uint32_t uiTargetSid) = 0;
  virtual void RemoveTargetPriority(uint32_t uiTargetSid) = 0;
  virtual int32_t GetPriorityDictCount() = 0;
  virtual bool IsPriorityRecordExist(uint32_t uiEntitySid) = 0;
  /// The summons of that owner still alive.
  virtual int32_t GetCallMonsterNum(uint32_t uiCallOwnerSid) = 0;
};

class ICounterManager {
 public:
  virtual ~ICounterManager() = default;
};

class IBattleField {
  ORRIN_OBJECT_INTERFACE;
  virtual ~IBattleField() = default;
  virtual uint32_t GetFieldID() = 0;
  virtual Ref<IEntityManager> GetEntityManager() = 0;
  virtual Ref<ISkillManager> GetSkillManager() = 0;
  /// Hands a report (a speech bubble) to the host.
  virtual void FireReport(const Ref<ReportContext>& reportContext) = 0;
  virtual Ref<IAIService> GetAIService() = 0;
  virtual Ref<IBattleScheme> GetGameScheme() = 0;
  virtual Ref<IFileManager> GetFileManager() = 0;
  virtual Ref<IBattleMap> GetBattleMap() = 0;
  virtual Ref<IEventDispatcher> GetEventDispatcher() = 0;
  /// The AI's log. Levels: 0 trace, 2 error. Sources: 0 service and part, 2 skill use, movement and target
  /// filter, 3 summon limit.
  virtual void Log(int32_t iLevel, const std::string& strContent, int32_t iSourceType) = 0;
  virtual Ref<IRandom> GetRandom() = 0;
  virtual uint32_t GetCurFrameNo() = 0;
  /// The length of one frame, in the unit of StiffTime and prop_born.
  virtual uint32_t GetTimePerFrame() = 0;
  virtual Ref<ITimerManager_> GetTimerManager() = 0;
  virtual Ref<IReportContextManager> GetReportContextManager() = 0;
  virtual Ref<IDamageHandler> GetDamageHandler() = 0;
};

/// Helpers shared by the AI's actions.
class ExternalHelper {
 public:
  /// The field's entity of that sid; null when the field, its manager or the entity is missing.
  static Ref<IEntity> GetEntity(const Ref<IBattleField>& oBattleField, uint32_t uiEntitySerial);
  /// The target as the caster sees it: relation (4096 itself, 8192 ally, 16384 enemy; only when both have a
  /// creation record), class (1 creature, else 2 building, else 4 decoration) and movement (512 flying, 256 on
  /// the floor). A skill may target an entity whose flags hold no bit outside its SearchType.
  static int32_t GetSkillTargetType(const Ref<IEntity>& oMaster, const Ref<IEntity>& oTarget);
};

/// The name of a path result, as log lines show it.
const char* ToString(FindPathResult result);

}  // namespace BattleInterface

template <>
struct std::hash<BattleInterface::Vector2> {
  size_t operator()(const BattleInterface::Vector2& v) const noexcept {
    return std::hash<int32_t>()(v.x) ^ std::hash<int32_t>()(v.y);
  }
};
