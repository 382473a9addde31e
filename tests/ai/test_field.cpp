/*
 * A battle field in memory that plays the host for the AI service: entities, parts, map, events,
 * timers, files and configuration tables are plain containers that a test fills and reads back. A
 * test adds files and rows, calls Open to start the service, spawns entities and then drives time
 * with Step, which moves one frame, fires timers, updates the service and steps the parts. Events
 * are delivered at once, inside Raise or Kill. Loops that call into the AI run over copies,
 * because a tree may change entities, subscriptions or timers while they run. Requests from the AI
 * are recorded so that tests can compare them.
 */
#include "test_field.h"

#include <algorithm>

#include "ai/ai_action_misc.h"

namespace AiTest {

// The use is recorded before the hook runs, and the answer is read after it, so a hook can inspect
// the use and still change the result. Both lists must hold at least one element, or at() throws.
Ref<ISkillInstance> TestSkillPart::UseSkill(uint32_t uiSkillID, SkillParameters& inParam, SkillResult& outResult) {
  uses.push_back({uiSkillID, inParam.Victims.at(0), inParam.points.at(0)});
  if (duringUse) duringUse(uiSkillID);
  outResult = answer;
  // Only a successful use yields an instance; for other results the caller gets null and has to go
  // by the status.
  if (answer.status != SkillResultStatus::SRS_OK) return nullptr;
  return New<TestSkillInstance>();
}

// Records the destination even when the walk fails, so tests can see attempts. A found or partial
// result sets a path of one point, the destination; a failure leaves the previous path as it was.
bool TestMovePart::MoveToPos(Vector2 ptDestPos, FindPathResult& enResult) {
  moves.push_back(ptDestPos);
  enResult = pathResult;
  if (pathResult == FindPathResult::enError || pathResult == FindPathResult::enNotFound) return false;
  path = {ptDestPos};
  return true;
}

// Valid indexes run from 0 to one less than the path's size, so after a successful MoveToPos only
// 0 can be read.
Vector2 TestMovePart::GetPoint(int32_t nPointIdx) {
  // A host's path is its own business; this one refuses to be read outside.
  if (nPointIdx < 0 || static_cast<size_t>(nPointIdx) >= path.size()) throw Orrin::RangeError("path point");
  return path[static_cast<size_t>(nPointIdx)];
}

// Buffs are keyed by id and level together. The adder is kept in a separate list and plays no part
// in finding or removing a buff.
bool TestBuffPart::Add(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd, EnBuffAddType addType,
                       uint32_t unTime, double fAttenuator) {
  buffs.insert({unBuffID, unBuffLevel});
  adders.push_back(unUidAdd);
  return true;
}

// Answers false when that id is not present at that level; who removes it makes no difference.
bool TestBuffPart::Remove(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidRemove,
                          BattleCommon::EnBuffParamFlag enParamFlag) {
  return buffs.erase({unBuffID, unBuffLevel}) > 0;
}

bool TestBuffPart::IsExist(uint32_t unBuffID, uint32_t unBuffLevel, uint32_t unUidAdd) {
  return buffs.contains({unBuffID, unBuffLevel});
}

// The properties are written straight into the table, not through SetPropValue, so the starting
// values appear in no write list and trigger no hook.
TestEntity::TestEntity(TestField& field, uint32_t sid, const EntitySpec& traits)
    : sid(sid), camp(traits.camp), position(traits.position), onMap(traits.onMap), field_(Ref<TestField>(&field)) {
  props_[static_cast<int>(ENTITYPROP::prop_id)] = traits.monster;
  props_[static_cast<int>(ENTITYPROP::prop_class)] = traits.entityClass;
  props_[static_cast<int>(ENTITYPROP::prop_move)] = traits.move;
  props_[static_cast<int>(ENTITYPROP::prop_eyeshot)] = traits.eyeshot;
  props_[static_cast<int>(ENTITYPROP::prop_born)] = traits.born;
  // Property values are signed, so the sid is cast here.
  props_[static_cast<int>(ENTITYPROP::prop_callsid)] = static_cast<int32_t>(traits.summoner);
  props_[static_cast<int>(ENTITYPROP::prop_hp)] = 100;
  props_[static_cast<int>(ENTITYPROP::prop_max_hp)] = 100;
  if (traits.withRecord) {
    record = New<CreateEntityContext>();
    record->CampID = traits.camp;
    record->Position = traits.position;
    record->EntityID = static_cast<uint32_t>(traits.monster);
    record->FieldNo = 7;
  }
}

// A part the entity does not have comes back as null, just like an unknown id, so callers need
// only one check.
Ref<IEntityPart> TestEntity::GetPart(int32_t nID) {
  switch (nID) {
    case AI_PART: return ai;
    case BUFF_PART: return buffs;
    case SKILL_PART: return skills;
    case MOVE_PART: return mover;
    default: return nullptr;
  }
}

// Stores the value before calling the hook, so the hook already reads the new one. Types outside
// the table are dropped without a record, and GetPropValue answers 0 for them.
void TestEntity::SetPropValue(int32_t nType, int32_t nValue) {
  if (nType < 0 || nType >= static_cast<int32_t>(ENTITYPROP::prop_max)) return;
  props_[nType] = nValue;
  propWrites[nType].push_back(nValue);
  if (onPropWrite) onPropWrite(nType, nValue);
}

int32_t TestEntity::GetPropValue(int32_t nType) {
  if (nType < 0 || nType >= static_cast<int32_t>(ENTITYPROP::prop_max)) return 0;
  return props_[nType];
}

// The field owns its entities, so an entity refers back to it weakly to avoid a cycle. Once the
// field is gone this gives null.
Ref<IBattleField> TestEntity::GetBattleField() { return field_.Lock(); }

Ref<IBattleMap> TestEntity::GetBattleMap() {
  // The local reference keeps the field alive for the length of the call.
  Ref<TestField> field = field_.Lock();
  return field ? field->GetBattleMap() : nullptr;
}

// The meta file is present from the start, so a test that wants it missing has to remove it before
// Open.
TestField::TestField() { files["Data/AI/BattleAI.meta"] = kMeta; }

TestField::~TestField() = default;

// Separate from the constructor so that a test can first change the files and flags the service
// reads while it is being created.
void TestField::Open() {
  service = New<CAIService>(Ref<IBattleField>(static_cast<IBattleField*>(this)));
  service->Create();
}

// Writes *created only when an AI part was called for, that is with a row, a tree name and an open
// service. Otherwise the caller's value stays, so it should be set beforehand.
Ref<TestEntity> TestField::Spawn(const EntitySpec& traits, bool* created) {
  auto entity = New<TestEntity>(*this, nextSid_++, traits);
  entity->row = Monster_0(traits.monster);
  // Listed before its AI is created, so the field can already find the entity by sid during
  // Create.
  entities.push_back(entity);
  if (entity->row && !entity->row->btreeName.empty() && service) {
    entity->ai = service->CreateAIPart(entity);
    bool result = entity->ai && entity->ai->Create(entity);
    if (created) *created = result;
  }
  return entity;
}

// The order matters: timers see the new frame number, and what a part schedules while stepping
// cannot fire before the next call.
void TestField::Step() {
  ++frame;
  FireTimers();
  if (service) service->OnUpdate();
  // A tree may summon monsters, which appends to the list and would invalidate iterators into it.
  // Entities added during this round are not visited until the next.
  std::vector<Ref<TestEntity>> stepping = entities;
  for (const auto& entity : stepping) {
    // The local reference keeps the part alive through its own update, even if the entity lets go
    // of it in the middle.
    if (Ref<CAIPart> ai = entity->ai) ai->OnUpdate();
  }
}

// The state changes before the event goes out, so handlers find the entity already dead. It stays
// in the list and can still be looked up.
void TestField::Kill(const Ref<TestEntity>& entity, uint32_t murderer) {
  entity->state = EnEntityState::DEAD;
  auto death = New<EntityDieEventContext>();
  death->MurdererSid = murderer;
  Raise(BattleEventType::EntityDie, entity->sid, death);
}

void TestField::Raise(BattleEventType event, uint32_t sid, const Ref<IEventContext>& context) {
  auto matches = [&](const Subscription& s) {
    return s.event == static_cast<int32_t>(event) && s.source == EnEventSourceType::ENTITY && s.sid == sid;
  };
  // Handlers may subscribe or unsubscribe, so the matches are copied first. A subscription made
  // during the delivery does not receive this event.
  std::vector<Subscription> due;
  std::copy_if(subscriptions_.begin(), subscriptions_.end(), std::back_inserter(due), matches);
  for (const auto& subscription : due) {
    // Checks the live list again, so a sink that an earlier handler unsubscribed is passed over
    // even though it is in the copy.
    bool still = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                             [&](const Subscription& s) { return matches(s) && s.sink == subscription.sink; });
    if (still) {
      subscription.sink->OnExecute(EnEventSourceType::ENTITY, sid, Ref<IBattleField>(static_cast<IBattleField*>(this)),
                                   context);
    }
  }
}

// Returns the stored row itself, so a test can go on changing it. Adding the same id again
// replaces the row, but entities already spawned keep the old one.
Ref<cfg_Monster> TestField::AddMonster(int32_t id, const std::string& tree, std::vector<uint32_t> skills, int32_t group,
                                       int32_t level) {
  auto row = New<cfg_Monster>();
  row->id = id;
  row->name = "monster" + std::to_string(id);
  row->btreeName = tree;
  row->skill = std::move(skills);
  row->groupId = group;
  row->groupLevel = level;
  monsters_[id] = row;
  return row;
}

// The returned properties are the ones the skill holds, so later changes to them take effect. The
// range is given in whole units and converted to fixed point.
Ref<SkillProp> TestField::AddSkill(uint32_t id, int32_t searchType, int32_t attackRange, int32_t monsterNumber) {
  auto skill = New<TestSkill>();
  skill->prop->SearchType = searchType;
  skill->prop->AttackRange = FixedNumber::FromInt(attackRange);
  skill->prop->MonsterNumber = monsterNumber;
  skills_[id] = skill;
  return skill->prop;
}

void TestField::AddTree(const std::string& name, const std::string& text) { files["Data/AI/" + name + ".tree"] = text; }

// Compares the whole text, not a part of it, and ignores the level; HasLog requires the level to
// match too.
size_t TestField::CountLog(const std::string& text) const {
  return std::count_if(logs.begin(), logs.end(), [&](const LogLine& line) { return line.text == text; });
}

bool TestField::HasLog(int32_t level, const std::string& text) const {
  return std::any_of(logs.begin(), logs.end(),
                     [&](const LogLine& line) { return line.level == level && line.text == text; });
}

size_t TestField::Subscriptions(const Ref<IEventExecuteSink>& sink) const {
  return std::count_if(subscriptions_.begin(), subscriptions_.end(),
                       [&](const Subscription& s) { return s.sink == sink; });
}

void TestField::Log(int32_t iLevel, const std::string& strContent, int32_t iSourceType) {
  logs.push_back({iLevel, strContent, iSourceType});
}

// Unlike Spawn this creates no AI part, even if the row names a tree. The entity keeps the
// caller's context as its record and takes its sid from the same counter as Spawn.
Ref<IEntity> TestField::CreateEntity(const Ref<CreateEntityContext>& context) {
  createdEntities.push_back(context);
  EntitySpec traits;
  traits.camp = context->CampID;
  traits.position = context->Position;
  traits.monster = static_cast<int32_t>(context->EntityID);
  auto entity = New<TestEntity>(*this, nextSid_++, traits);
  entity->record = context;
  entity->row = Monster_0(traits.monster);
  entities.push_back(entity);
  return entity;
}

// Dead entities are found too, since none is taken out of the list here; an unknown sid gives
// null.
Ref<IEntity> TestField::GetEntity(uint32_t uiSid) {
  for (const auto& entity : entities) {
    if (entity->sid == uiSid) return entity;
  }
  return nullptr;
}

std::vector<uint32_t> TestField::GetEntityListByClass(int32_t nEntityClass) {
  std::vector<uint32_t> sids;
  for (const auto& entity : entities) {
    // The argument is a bit mask, so an entity is listed if it shares at least one class bit with
    // it.
    if (entity->Class() & nEntityClass) sids.push_back(entity->sid);
  }
  return sids;
}

// Shared by the map queries: keeps entities on the map within range, nearest first. An entity
// exactly at the range still counts, and the dead are not left out.
std::vector<Ref<TestEntity>> TestField::Query(Vector2 center, int32_t range, const EntityFilterDelegate& filter) {
  std::vector<Ref<TestEntity>> kept;
  std::vector<Ref<TestEntity>> offered = entities;  // the filter may query the map itself
  for (const auto& entity : offered) {
    if (!entity->onMap || AIService::CAIActionMisc::CalcDistance(center, entity->position) > range) continue;
    // The filter says what to reject: true drops the entity. Without a filter everything in range
    // is kept.
    if (!filter || !filter(entity)) kept.push_back(entity);
  }
  // A stable sort keeps entities at equal distance in the order of spawning, so ties come out the
  // same in every run.
  std::stable_sort(kept.begin(), kept.end(), [&](const Ref<TestEntity>& a, const Ref<TestEntity>& b) {
    return AIService::CAIActionMisc::CalcDistance(center, a->position) <
           AIService::CAIActionMisc::CalcDistance(center, b->position);
  });
  return kept;
}

void TestField::GetUnitsByCircle(Vector2 ptCenter, int32_t nRadius, std::vector<Ref<IMapUnit>>& lsMapUnits,
                                 const EntityFilterDelegate& oDelegate) {
  for (const auto& entity : Query(ptCenter, nRadius, oDelegate)) lsMapUnits.push_back(entity);
}

// Gives the position the test has set, whatever the distances asked for. Without one it fails and
// leaves ptPos untouched.
bool TestField::GetNearestSuitablePos(Vector2 ptCenter, int32_t nMaxDist, int32_t nMinDist, int32_t nFlag,
                                      Vector2& ptPos) {
  if (!suitablePosition) return false;
  ptPos = *suitablePosition;
  return true;
}

Ref<IMapUnit> TestField::GetNearestUnit(Vector2 ptCenter, int32_t nRange, const EntityFilterDelegate& oDelegate) {
  auto kept = Query(ptCenter, nRange, oDelegate);
  return kept.empty() ? nullptr : Ref<IMapUnit>(kept.front());
}

bool TestField::GetNearestUnit(Vector2 ptCenter, int32_t nRange, const EntityFilterDelegate& oDelegate,
                               std::vector<Ref<IMapUnit>>& listResult, int32_t nFindNum) {
  auto kept = Query(ptCenter, nRange, oDelegate);
  // The limit is raised to at least 0 before the cast, because a negative number would turn into a
  // huge unsigned one and let everything through.
  for (size_t i = 0; i < kept.size() && i < static_cast<size_t>(std::max(nFindNum, 0)); ++i)
    listResult.push_back(kept[i]);
  return !listResult.empty();
}

void TestField::Subscribe(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                          uint32_t uiSrcSid) {
  if (Subscribed(oSink, nEventID, enSrcType, uiSrcSid)) return;  // once per sink, event and source
  subscriptions_.push_back({oSink, nEventID, enSrcType, uiSrcSid});
}

bool TestField::Subscribed(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                           uint32_t uiSrcSid) const {
  return std::any_of(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
    return s.sink == oSink && s.event == nEventID && s.source == enSrcType && s.sid == uiSrcSid;
  });
}

// Subscribe admits no duplicates, so there is at most one entry to erase. Taking back a
// subscription that does not exist does nothing.
void TestField::UnSubscribe(const Ref<IEventExecuteSink>& oSink, int32_t nEventID, EnEventSourceType enSrcType,
                            uint32_t uiSrcSid) {
  auto found = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
    return s.sink == oSink && s.event == nEventID && s.source == enSrcType && s.sid == uiSrcSid;
  });
  if (found != subscriptions_.end()) subscriptions_.erase(found);
}

// The interval counts frames: added at frame 5 with interval 1, a timer is due at frame 6. Each
// entry gets an id of its own, so two timers of one handler stay distinct.
bool TestField::AddTimer(const Ref<ITimerHandler_>& handler, int32_t timerId, int32_t interval, int32_t callCount,
                         const std::string& desc) {
  timers_.push_back({nextTimer_++, handler, interval, callCount, frame + static_cast<uint32_t>(interval)});
  return true;
}

// Removes every timer of the handler, and answers false if it had none.
bool TestField::RemoveTimer(const Ref<ITimerHandler_>& handler) {
  return std::erase_if(timers_, [&](const Timer& timer) { return timer.handler == handler; }) > 0;
}

// Fires each due timer at most once per call. Timers that handlers add during the round are not in
// the copy and wait for a later frame.
void TestField::FireTimers() {
  std::vector<Timer> due;
  std::copy_if(timers_.begin(), timers_.end(), std::back_inserter(due),
               [&](const Timer& timer) { return timer.due <= frame; });
  for (const auto& timer : due) {
    // Looked up again by id, because an earlier handler may have removed this timer or moved the
    // entries.
    auto live = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == timer.id; });
    if (live == timers_.end()) continue;
    Ref<ITimerHandler_> handler = live->handler;
    // The count goes down and a finished timer is erased before its handler runs, so the handler
    // can add a new one freely. With a call count of 1 it is gone after one firing.
    if (--live->callsLeft <= 0) {
      timers_.erase(live);
    } else {
      // Counts on from the previous due frame rather than the current one, so the rhythm does not
      // drift.
      live->due += static_cast<uint32_t>(live->interval);
    }
    handler->OnTimer(TimerInfo_{});
  }
}

// The path is noted even if the file is missing, so tests can see failed attempts as well. The
// caller gets a copy of the bytes, which is why FileClose has nothing to do.
std::optional<std::vector<uint8_t>> TestField::FileOpen(const std::string& filePath, const std::string& ext) {
  opened.push_back(filePath + ext);
  auto found = files.find(filePath + ext);
  if (found == files.end()) return std::nullopt;
  return std::vector<uint8_t>(found->second.begin(), found->second.end());
}

void TestField::FileClose(const std::string& filePath, const std::string& ext, const std::vector<uint8_t>& pBuffer) {}

// A question about existence is not noted among the opened files.
bool TestField::FileExist(const std::string& filePath, const std::string& ext) {
  return files.contains(filePath + ext);
}

Ref<cfg_Monster> TestField::Monster_0(int32_t id) {
  auto found = monsters_.find(id);
  return found == monsters_.end() ? nullptr : found->second;
}

// Several rows may share a group and level; the first one met in the table's order is returned,
// and null if there is none.
Ref<cfg_Monster> TestField::Monster_1(int32_t groupId, int32_t groupLevel) {
  for (const auto& [id, row] : monsters_) {
    if (row->groupId == groupId && row->groupLevel == groupLevel) return row;
  }
  return nullptr;
}

Ref<ISkill> TestField::getSkill(uint32_t skillID) {
  auto found = skills_.find(skillID);
  return found == skills_.end() ? nullptr : Ref<ISkill>(found->second);
}

}  // namespace AiTest
