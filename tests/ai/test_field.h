#pragma once
// A small frame-stepped battle field for the AI's tests: entities with parts on an integer map, an event
// dispatcher, frame timers, files in memory and a monster table. One object serves as the field and as each of
// its services; switches take a service away to show what the AI does without it.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_service.h"
#include "ai/battle_interface.h"

namespace AiTest {

using namespace BattleInterface;
using AIService::CAIPart;
using AIService::CAIService;
using Orrin::New;
using Orrin::Ref;

class TestField;

/// A running skill, as the skill part hands it out.
class TestSkillInstance : public Orrin::Object, public ISkillInstance {
  ORRIN_OBJECT_CLASS;
};

class TestSkillPart : public Orrin::Object, public ISkillPart {
  ORRIN_OBJECT_CLASS;
  struct Use {
    uint32_t skill;
    uint32_t victim;
    Vector2 point;
  };

  bool CanUseSkill(uint32_t uiSkillID) override { return !refused.contains(uiSkillID); }
  Ref<ISkillInstance> UseSkill(uint32_t uiSkillID, SkillParameters& inParam, SkillResult& outResult) override;

  std::set<uint32_t> refused;
  SkillResult answer;                       // what every use answers
  std::function<void(uint32_t)> duringUse;  // runs inside the use, before it answers
  std::vector<Use> uses;
};

class TestMovePart : public Orrin::Object, public IMovePart {
  ORRIN_OBJECT_CLASS;
  bool MoveToPos(Vector2 ptDestPos, FindPathResult& enResult) override;
  Vector2 GetPoint(int32_t nPointIdx) override;
  int32_t GetPointCount() override { return static_cast<int32_t>(path.size()); }
  void StopMove() override { ++stops; }

  FindPathResult pathResult = FindPathResult::enFound;
  std::vector<Vector2> path;
  std::vector<Vector2> moves;
  int stops = 0;
};

class TestBuffPart : public Orrin::Object, public IBuffPart {
  ORRIN_OBJECT_CLASS;
  bool CanAdd(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd) override { return allowAdd; }
  bool Add(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd, EnBuffAddType addType, uint32_t unTime,
           double fAttenuator) override;
  bool Remove(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidRemove,
              BattleCommon::EnBuffParamFlag enParamFlag) override;
  bool IsExist(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd) override;

  bool allowAdd = true;
  std::set<std::pair<uint32_t, uint32_t>> buffs;
  std::vector<uint32_t> adders;
};

/// What an entity is made from.
struct EntitySpec {
  uint32_t camp = 1;
  Vector2 position = {};
  int32_t monster = 0;      // a row of the field's monster table; 0 for none
  int32_t entityClass = 1;  // EntityClass flags
  int32_t move = 1;         // prop_move
  int32_t eyeshot = 1000;
  int32_t born = 0;
  uint32_t summoner = 0;  // prop_callsid
  bool withRecord = true;
  bool onMap = true;
};

class TestEntity : public Orrin::Object, public IEntity, public IMapUnit {
  ORRIN_OBJECT_CLASS;
  TestEntity(TestField& field, uint32_t sid, const EntitySpec& traits);

  uint32_t GetSID() override { return sid; }
  Ref<IEntityPart> GetPart(int32_t nID) override;
  void SetPropValue(int32_t nType, int32_t nValue) override;
  int32_t GetPropValue(int32_t nType) override;
  Ref<IMapUnit> GetMapUnit() override { return onMap ? Ref<IMapUnit>(this) : nullptr; }
  Ref<IBattleField> GetBattleField() override;
  Ref<cfg_Monster> GetMonsterScheme() override { return row; }
  uint32_t GetMasterID() override { return masterId; }
  Ref<CreateEntityContext> GetCreateEntityContext() override { return record; }
  EnEntityState GetEntityState() override { return state; }
  bool IsCreature() override { return Class() & 1; }
  bool IsBuilding() override { return Class() & 2; }
  bool IsBase() override { return Class() & 4; }
  int32_t GetCollisionRadius() override { return 0; }
  uint32_t GetCampID() override { return camp; }
  bool IsDecorate() override { return Class() & 8; }
  bool IsFilter() override { return filtered; }

  Vector2 GetPosition() override { return position; }
  Ref<IBattleMap> GetBattleMap() override;
  Ref<IEntity> GetEntity() override { return Ref<IEntity>(this); }

  int32_t Prop(ENTITYPROP prop) { return GetPropValue(static_cast<int32_t>(prop)); }
  void SetProp(ENTITYPROP prop, int32_t value) { SetPropValue(static_cast<int32_t>(prop), value); }
  int32_t Class() { return Prop(ENTITYPROP::prop_class); }

  uint32_t sid;
  uint32_t camp;
  uint32_t masterId = 0;
  Vector2 position = {};
  EnEntityState state = EnEntityState::ALIVE;
  bool filtered = false;
  bool onMap = true;
  Ref<cfg_Monster> row;
  Ref<CreateEntityContext> record;
  Ref<CAIPart> ai;
  Ref<TestSkillPart> skills = New<TestSkillPart>();
  Ref<TestMovePart> mover = New<TestMovePart>();
  Ref<TestBuffPart> buffs = New<TestBuffPart>();
  std::map<int32_t, std::vector<int32_t>> propWrites;  // every value set, per property
  std::function<void(int32_t, int32_t)> onPropWrite;   // runs after each write

 private:
  Orrin::Weak<TestField> field_;
  int32_t props_[static_cast<int>(ENTITYPROP::prop_max)] = {};
};

class TestSkill : public Orrin::Object, public ISkill {
  ORRIN_OBJECT_CLASS;
  Ref<SkillProp> getSkillProp() override { return prop; }
  Ref<SkillProp> prop = New<SkillProp>();
};

struct LogLine {
  int32_t level;
  std::string text;
  int32_t source;
};

class TestField : public Orrin::Object,
                  public IBattleField,
                  public IEntityManager,
                  public IBattleMap,
                  public IEventDispatcher,
                  public ITimerManager_,
                  public IFileManager,
                  public IRandom,
                  public IReportContextManager,
                  public IDamageHandler,
                  public IBattleScheme,
                  public ISkillManager {
  ORRIN_OBJECT_CLASS;
  /// The meta file every field starts with.
  static constexpr const char* kMeta = "(meta (version 1) (agents CEntityController))";

  TestField();
  ~TestField() override;

  // The host's calls into the AI.
  /// Makes and creates the service.
  void Open();
  /// Adds an entity and, when its row names a tree, its AI part. The part's Create result is in `created`.
  Ref<TestEntity> Spawn(const EntitySpec& traits, bool* created = nullptr);
  /// One frame: timers that are due, the service, then every AI part.
  void Step();
  /// The entity dies; its death is dispatched with the murderer.
  void Kill(const Ref<TestEntity>& entity, uint32_t murderer);
  /// Raises an event from an entity.
  void Raise(BattleEventType event, uint32_t sid, const Ref<IEventContext>& context);

  /// A monster row. `tree` is its behaviour tree.
  Ref<cfg_Monster> AddMonster(int32_t id, const std::string& tree, std::vector<uint32_t> skills = {}, int32_t group = 0,
                              int32_t level = 0);
  /// A skill with its target mask and attack range.
  Ref<SkillProp> AddSkill(uint32_t id, int32_t searchType, int32_t attackRange, int32_t monsterNumber = 0);
  /// A tree file under "Data/AI".
  void AddTree(const std::string& name, const std::string& text);

  size_t CountLog(const std::string& text) const;
  bool HasLog(int32_t level, const std::string& text) const;
  size_t Subscriptions(const Ref<IEventExecuteSink>& sink) const;

  // IBattleField
  uint32_t GetFieldID() override { return fieldId; }
  Ref<IEntityManager> GetEntityManager() override { return Self<IEntityManager>(); }
  Ref<ISkillManager> GetSkillManager() override { return Self<ISkillManager>(); }
  void FireReport(const Ref<ReportContext>& reportContext) override { reports.push_back(reportContext); }
  Ref<IAIService> GetAIService() override { return service; }
  Ref<IBattleScheme> GetGameScheme() override { return Self<IBattleScheme>(); }
  Ref<IFileManager> GetFileManager() override { return noFiles ? nullptr : Self<IFileManager>(); }
  Ref<IBattleMap> GetBattleMap() override { return Self<IBattleMap>(); }
  Ref<IEventDispatcher> GetEventDispatcher() override { return Self<IEventDispatcher>(); }
  void Log(int32_t iLevel, const std::string& strContent, int32_t iSourceType) override;
  Ref<IRandom> GetRandom() override { return Self<IRandom>(); }
  uint32_t GetCurFrameNo() override { return frame; }
  uint32_t GetTimePerFrame() override { return timePerFrame; }
  Ref<ITimerManager_> GetTimerManager() override { return Self<ITimerManager_>(); }
  Ref<IReportContextManager> GetReportContextManager() override { return Self<IReportContextManager>(); }
  Ref<IDamageHandler> GetDamageHandler() override { return Self<IDamageHandler>(); }

  // IEntityManager
  Ref<IEntity> CreateEntity(const Ref<CreateEntityContext>& context) override;
  Ref<IEntity> GetEntity(uint32_t uiSid) override;
  std::vector<uint32_t> GetEntityListByClass(int32_t nEntityClass) override;

  // IBattleMap: every unit within range is offered to the filter, in the order the entities were added.
  void GetUnitsByCircle(Vector2 ptCenter, int32_t nRadius, std::vector<Ref<IMapUnit>>& lsMapUnits,
                        const EntityFilterDelegate& oDelegate) override;
  bool GetNearestSuitablePos(Vector2 ptCenter, int32_t nMaxDist, int32_t nMinDist, int32_t nFlag,
                             Vector2& ptPos) override;
  Ref<IMapUnit> GetNearestUnit(Vector2 ptCenter, int32_t nRange, const EntityFilterDelegate& oDelegate) override;
  bool GetNearestUnit(Vector2 ptCenter, int32_t nRange, const EntityFilterDelegate& oDelegate,
                      std::vector<Ref<IMapUnit>>& listResult, int32_t nFindNum) override;
  void InvalidateKdTree() override { ++invalidations; }

  // IEventDispatcher, as the interface asks: one subscription per sink, event and source (a repeat changes
  // nothing, one UnSubscribe ends it); sinks may subscribe and unsubscribe during a dispatch.
  void Subscribe(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                 uint32_t uiSrcSid) override;
  void UnSubscribe(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                   uint32_t uiSrcSid) override;

  // ITimerManager_: intervals count frames.
  bool AddTimer(const Ref<ITimerHandler_>& handler, int32_t timerId, int32_t interval, int32_t callCount,
                const std::string& desc) override;
  bool RemoveTimer(const Ref<ITimerHandler_>& handler) override;

  // IFileManager
  std::optional<std::vector<uint8_t>> FileOpen(const std::string& filePath, const std::string& ext) override;
  void FileClose(const std::string& filePath, const std::string& ext, const std::vector<uint8_t>& pBuffer) override;
  bool FileExist(const std::string& filePath, const std::string& ext) override;
  std::vector<std::vector<uint8_t>> DirOpen(const std::string& szDir, const std::string& ext) override { return {}; }

  int32_t GetRandNum(int32_t nMin, int32_t nMax) override { return std::clamp(randomValue, nMin, nMax); }
  Ref<PopoTalkReportContext> Pop() override { return New<PopoTalkReportContext>(); }
  void AddSkillInstance(const Ref<ISkillInstance>& oInstance, uint32_t uiMasterSid, uint32_t uiSkillID) override {
    skillInstances.push_back(uiSkillID);
  }
  Ref<cfg_Monster> Monster_0(int32_t id) override;
  Ref<cfg_Monster> Monster_1(int32_t groupId, int32_t groupLevel) override;
  Ref<ISkill> getSkill(uint32_t skillID) override;

  uint32_t fieldId = 1;
  uint32_t frame = 0;
  uint32_t timePerFrame = 100;
  int32_t randomValue = 5000;
  bool noFiles = false;
  std::optional<Vector2> suitablePosition;  // what GetNearestSuitablePos finds; nothing when unset
  Ref<CAIService> service;
  std::vector<Ref<TestEntity>> entities;  // in the order they were added
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
  std::vector<Ref<CreateEntityContext>> createdEntities;
  std::vector<Ref<ReportContext>> reports;
  std::vector<uint32_t> skillInstances;
  std::vector<LogLine> logs;
  int invalidations = 0;

 private:
  struct Subscription {
    Ref<IEventExecuteSink> sink;
    int32_t event;
    EnEventSourceType source;
    uint32_t sid;
  };
  struct Timer {
    uint64_t id;
    Ref<ITimerHandler_> handler;
    int32_t interval;
    int32_t callsLeft;
    uint32_t due;
  };

  template <class I>
  Ref<I> Self() {
    return Ref<I>(static_cast<I*>(this));
  }
  void FireTimers();
  bool Subscribed(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                  uint32_t uiSrcSid) const;
  /// Units within range, nearest first among equals in the order of addition, that the filter keeps.
  std::vector<Ref<TestEntity>> Query(Vector2 center, int32_t range, const EntityFilterDelegate& filter);

  uint32_t nextSid_ = 1;
  std::vector<Subscription> subscriptions_;
  std::vector<Timer> timers_;
  uint64_t nextTimer_ = 1;
  std::map<int32_t, Ref<cfg_Monster>> monsters_;
  std::map<uint32_t, Ref<TestSkill>> skills_;
};

}  // namespace AiTest
