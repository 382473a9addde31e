// The contract's helpers, the miscellaneous actions and the agent's own methods, on a test field.

#include <gtest/gtest.h>

#include "ai/ai_action_misc.h"
#include "test_field.h"

namespace AiTest {
namespace {

using AIService::CAIActionMisc;

// The framework builds a new fixture for each test, so every test starts on its own newly opened
// field. Tests that expect fixed sids or count created entities and reports rely on that.
class ActionsTest : public testing::Test {
 protected:
  void SetUp() override { field->Open(); }
  Ref<TestField> field = New<TestField>();
};

TEST_F(ActionsTest, TargetTypesDescribeRelationClassAndMovement) {
  auto self = field->Spawn({});
  auto flier = field->Spawn({.camp = 2, .move = 2});
  auto ally = field->Spawn({.entityClass = 2, .move = 0});
  auto unrecorded = field->Spawn({.camp = 2, .entityClass = 8, .withRecord = false});
  // The sum has three parts: relation (4096 self, 8192 ally, 16384 enemy), class, and movement
  // (256 or 512, nothing for move 0). The flier in camp 2 gives 16384 + 1 + 512 = 16897.
  EXPECT_EQ(ExternalHelper::GetSkillTargetType(self, flier), 16384 + 1 + 512);
  EXPECT_EQ(ExternalHelper::GetSkillTargetType(self, self), 4096 + 1 + 256);
  EXPECT_EQ(ExternalHelper::GetSkillTargetType(self, ally), 8192 + 2);
  // Without a record no relation part is added, although the camp differs. Class 8 comes out as 4,
  // so the class number is not simply copied into the sum.
  EXPECT_EQ(ExternalHelper::GetSkillTargetType(self, unrecorded), 4 + 256);
  EXPECT_EQ(ExternalHelper::GetSkillTargetType(self, nullptr), 0);
}

TEST_F(ActionsTest, DistancesAreTruncatedAndNeverOverflow) {
  struct Case {
    Vector2 from, to;
    int32_t distance;
  };
  // The diagonal of (1, 1) is 1.41 and truncates to 1. In the third case each side is 80000, whose
  // square of 6.4 billion no longer fits 32 bits, and the result is 113137. The last distance,
  // 4294967294, does not fit either and is held at the largest int32.
  for (const Case& c :
       {Case{{0, 0}, {3, 4}, 5}, Case{{0, 0}, {1, 1}, 1}, Case{{-40000, -40000}, {40000, 40000}, 113137},
        Case{{-2147483647, 0}, {2147483647, 0}, 2147483647}}) {
    auto a = field->Spawn({.position = c.from});
    auto b = field->Spawn({.position = c.to});
    EXPECT_EQ(CAIActionMisc::GetEntityDistance(a, b), c.distance) << c.from.ToString() << c.to.ToString();
  }
  auto off = field->Spawn({.onMap = false});
  // An entity that is off the map counts as infinitely far, so a range check against it fails.
  EXPECT_EQ(CAIActionMisc::GetEntityDistance(off, field->entities[0]), 2147483647);
}

TEST_F(ActionsTest, ClassChecksNeedEveryFlag) {
  auto creature = field->Spawn({.entityClass = 1});
  auto both = field->Spawn({.entityClass = 3});
  // 3 asks for flags 1 and 2 together; the creature has only 1, so a partial match is not enough.
  EXPECT_FALSE(CAIActionMisc::CheckTargetClass(creature, static_cast<EntityClass>(3)));
  EXPECT_TRUE(CAIActionMisc::CheckTargetClass(both, static_cast<EntityClass>(3)));
  EXPECT_FALSE(CAIActionMisc::CheckTargetClass(nullptr, EntityClass::Creature));
}

TEST_F(ActionsTest, AMoveStartsUnlessThePathAlreadyEndsThere) {
  auto walker = field->Spawn({});
  // Starts at a value that neither call is expected to give, so the checks below prove that result
  // was written.
  FindPathResult result = FindPathResult::enError;
  walker->mover->pathResult = FindPathResult::enPartical;
  // An empty path: no point -1 is asked for (the test host refuses to read outside its path).
  EXPECT_TRUE(CAIActionMisc::MoveToDestPos(walker, {5, 5}, result));
  EXPECT_EQ(result, FindPathResult::enPartical);
  // The path now ends at (5, 5), so the call reports success and enFound without asking the mover
  // again; the count of moves stays at 1.
  EXPECT_TRUE(CAIActionMisc::MoveToDestPos(walker, {5, 5}, result));
  EXPECT_EQ(result, FindPathResult::enFound);
  EXPECT_EQ(walker->mover->moves.size(), 1u);
}

TEST_F(ActionsTest, NeighboursAreCountedByCampAlsoWhenDead) {
  auto self = field->Spawn({});
  field->Spawn({.position = {5, 0}});
  auto deadEnemy = field->Spawn({.camp = 2, .position = {0, 5}});
  deadEnemy->state = EnEntityState::DEAD;
  field->Spawn({.camp = 2, .position = {0, 5}, .withRecord = false});
  field->Spawn({.camp = 3, .position = {500, 0}});
  // Only the neighbour at (5, 0) counts: the entity itself shares the camp but is left out.
  EXPECT_EQ(CAIActionMisc::GetAroundEntityCount(self, 100, true), 1);
  // Of the two enemies at (0, 5) the dead one counts and the one without a record does not. The
  // wider radius below also takes in camp 3 at 500, which makes 2.
  EXPECT_EQ(CAIActionMisc::GetAroundEntityCount(self, 100, false), 1);
  EXPECT_EQ(CAIActionMisc::GetAroundEntityCount(self, 1000, false), 2);
}

TEST_F(ActionsTest, WalkingToTheNearestEnemyBaseOrBuilding) {
  auto walker = field->Spawn({});
  field->Spawn({.position = {5, 0}, .entityClass = 4});  // our own base
  auto building = field->Spawn({.camp = 2, .position = {300, 0}, .entityClass = 2});
  auto base = field->Spawn({.camp = 2, .position = {0, 200}, .entityClass = 4});
  struct Case {
    int32_t type;
    Vector2 destination;
  };
  // Type 1 prefers the base at 200 to the building at 300, while type 2 goes to the building
  // although it is farther. Our own base, only 5 away, must not be chosen.
  for (const Case& c : {Case{0, base->position}, Case{1, base->position}, Case{2, building->position}}) {
    // Types 0 and 1 share a destination, so a path left over from one could keep the next move
    // from starting, and old moves would spoil the comparison.
    walker->mover->path.clear();
    walker->mover->moves.clear();
    CAIActionMisc::MoveToEnemyBase(walker, false, c.type);
    EXPECT_EQ(walker->mover->moves, std::vector<Vector2>{c.destination}) << "type " << c.type;
  }
  EXPECT_TRUE(field->HasLog(0, "[Move]: sid=1 Target:Base sid=4  pos=(0, 200)"));
  // With the base dead, type 1 falls back to the building.
  base->state = EnEntityState::DEAD;
  walker->mover->path.clear();
  walker->mover->moves.clear();
  CAIActionMisc::MoveToEnemyBase(walker, false, 1);
  EXPECT_EQ(walker->mover->moves, std::vector<Vector2>{building->position});
}

TEST_F(ActionsTest, SummonsTakeTheOwnersCampAndTheGroupsLevel) {
  // Rows 30 and 34 share group 5 at levels 1 and 4. A summon of 30 that takes the summoner's
  // level, 4, therefore becomes 34.
  field->AddMonster(30, "", {}, 5, 1);
  field->AddMonster(34, "", {}, 5, 4);
  field->AddMonster(8, "", {}, 1, 4);  // the summoner's row: group level 4
  auto summoner = field->Spawn({.position = {7, 7}, .monster = 8});
  auto owner = field->Spawn({.camp = 2});
  owner->masterId = 66;

  // A count of 0 creates nothing.
  CAIActionMisc::CallMonster(summoner, 30, 0, 0, 10, 5, false, 1);
  EXPECT_TRUE(field->createdEntities.empty());

  // Creates two entities with the level switch on, so both the id and the owner's camp and master
  // are put to the test.
  CAIActionMisc::CallMonster(summoner, 30, 2, owner->sid, 10, 5, true, 1);
  field->suitablePosition = Vector2{9, 9};
  // Owner 0 leaves the summoner's own camp, 1, and with the switch off the id stays 30. The totals
  // so far are 2 + 1, and the next call brings them to 4.
  CAIActionMisc::CallMonster(summoner, 30, 1, 0, 10, 5, false, 1);
  CAIActionMisc::CallMonster(summoner, 99, 1, 0, 10, 5, false, 1);  // no row: the id stays
  ASSERT_EQ(field->createdEntities.size(), 4u);
  const auto& first = *field->createdEntities[0];
  EXPECT_EQ(first.EntityID, 34u);
  EXPECT_EQ(first.CampID, 2u);
  EXPECT_EQ(first.MasterID, 66u);
  EXPECT_EQ(first.FieldNo, 7u);
  EXPECT_EQ(first.Position, (Vector2{7, 7}));  // no free position found: the summoner's own
  EXPECT_EQ(field->createdEntities[2]->EntityID, 30u);
  EXPECT_EQ(field->createdEntities[2]->CampID, 1u);
  EXPECT_EQ(field->createdEntities[2]->Position, (Vector2{9, 9}));
  EXPECT_EQ(field->createdEntities[3]->EntityID, 99u);

  // Unlike owner 0, an unknown sid makes the call create nothing, so the count stays at 4.
  CAIActionMisc::CallMonster(summoner, 30, 1, 12345, 10, 5, false, 1);  // an owner that does not exist
  EXPECT_EQ(field->createdEntities.size(), 4u);
}

TEST_F(ActionsTest, BuffsAndBubblesGoThroughTheHost) {
  auto self = field->Spawn({});
  self->masterId = 3;
  EXPECT_TRUE(CAIActionMisc::AddBuff(self, 11, 2, 9));
  EXPECT_TRUE(CAIActionMisc::IsBuffExist(self, 11, 2));
  EXPECT_EQ(self->buffs->adders, std::vector<uint32_t>{9});
  EXPECT_TRUE(CAIActionMisc::RemoveBuff(self, 11, 2, BattleCommon::EnBuffParamFlag::BuffID));
  self->buffs->allowAdd = false;
  EXPECT_FALSE(CAIActionMisc::AddBuff(self, 11, 2, 9));
  // Allowed again first, so that the refusal below can only come from the entity being dead.
  self->buffs->allowAdd = true;
  self->state = EnEntityState::DEAD;
  EXPECT_FALSE(CAIActionMisc::AddBuff(self, 11, 2, 9));

  // The entity is still dead here, and its bubble is reported all the same.
  CAIActionMisc::PopoTalk(self, 77);
  ASSERT_EQ(field->reports.size(), 1u);
  auto bubble = Orrin::Cast<PopoTalkReportContext>(field->reports[0]);
  EXPECT_EQ(bubble->PopoID, 77u);
  EXPECT_EQ(bubble->MasterID, 3u);
}

TEST_F(ActionsTest, TheAgentsOwnMethods) {
  auto self = field->Spawn({});
  auto agent = New<CEntityController>();
  ASSERT_TRUE(agent->Create(self, {101}));
  self->SetProp(ENTITYPROP::prop_hp, 37);
  self->SetProp(ENTITYPROP::prop_max_hp, 120);
  // 37 * 100 / 120 is 30.8, truncated to 30.
  EXPECT_EQ(agent->GetPercentHP(false), 30);
  // 2000000000 * 100 does not fit 32 bits, so this fails if the product is taken in int32.
  self->SetProp(ENTITYPROP::prop_hp, 2000000000);
  self->SetProp(ENTITYPROP::prop_max_hp, 2000000000);
  EXPECT_EQ(agent->GetPercentHP(false), 100);
  // A maximum of 0 must give 0 instead of a division by zero.
  self->SetProp(ENTITYPROP::prop_max_hp, 0);
  EXPECT_EQ(agent->GetPercentHP(false), 0);
  EXPECT_EQ(agent->GetPercentHP(true), -1);  // no target
  EXPECT_EQ(agent->GetTargetDistance(), 2147483647);

  // The host's random number runs up to 10000 and is scaled to 0 through 1, both ends included.
  field->randomValue = 10000;
  EXPECT_EQ(agent->GetRandom(), 1.0f);
  field->randomValue = 0;
  EXPECT_EQ(agent->GetRandom(), 0.0f);

  std::vector<int32_t> passed;
  agent->AddCustomParamHandler("GlobalCounter", [&](const std::string&, int32_t value) { passed.push_back(value); });
  agent->SetCustomParam("GlobalCounter", 1, false);
  // With true the value is added, 1 + 1 = 2, yet the handler receives the 1 that was passed and
  // not the sum.
  agent->SetCustomParam("GlobalCounter", 1, true);
  EXPECT_EQ(agent->GetCustomParam("GlobalCounter"), 2);
  EXPECT_EQ(passed, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(agent->GetCustomParam("unset"), 0);

  EXPECT_EQ(agent->GetSkillResult(), EnSkillResult::OK);  // before any use
  // The agent was created with one skill, so 0 is its only valid index. Both 1 and -1 fail before
  // the caster is reached, which the empty list of uses confirms.
  EXPECT_EQ(agent->UseSkill(1), BehaviourTree::TreeStatus::Failure);
  EXPECT_EQ(agent->UseSkill(-1), BehaviourTree::TreeStatus::Failure);
  EXPECT_FALSE(agent->CanUseSkill(1));
  EXPECT_TRUE(self->skills->uses.empty());
  EXPECT_TRUE(agent->SetNumProp(ENTITYPROP::prop_speed, 4));
  EXPECT_EQ(agent->GetNumProp(ENTITYPROP::prop_speed), 4);
}

// The example of docs/ai-trees.md, on a field.
TEST_F(ActionsTest, TheDocumentedFighterPlays) {
  field->AddTree("fighter", R"((tree CEntityController
  (on Event_Die $murderer
    (CallMonster 3001 2 $murderer 300 100 false 1))

  (sequence
    (SetCustomParam "SubscribeEvent_Die" 1 false)
    (selector
      (sequence (check (GetPercentHP false) < 30) (CanUseSkill 1) (SearchTarget 1 NEAREST) (UseSkill 1))
      (sequence (SearchTarget 0 NEAREST) (UseSkill 0))   ; Running while the caster is busy after the skill
      (MoveToEnemyBase 0)))))");
  field->AddMonster(7, "fighter", {101, 102});
  // The mask is the target type of an enemy creature with movement 256, as in the first test.
  field->AddSkill(101, 16384 + 1 + 256, 100);
  field->AddSkill(102, 16384 + 1 + 256, 100);
  bool created = false;
  auto fighter = field->Spawn({.monster = 7, .eyeshot = 100}, &created);
  ASSERT_TRUE(created);
  auto base = field->Spawn({.camp = 2, .position = {900, 0}, .entityClass = 4});
  field->Step();
  // No enemy stands within the eyeshot of 100, so the skill branches fail and the selector falls
  // through to the walk to the base.
  EXPECT_EQ(fighter->mover->moves, std::vector<Vector2>{base->position});

  auto enemy = field->Spawn({.camp = 2, .position = {50, 0}});
  // Low health opens the first branch, whose UseSkill 1 means the second entry of {101, 102};
  // hence skill 102 below.
  fighter->SetProp(ENTITYPROP::prop_hp, 20);
  field->Step();
  ASSERT_EQ(fighter->skills->uses.size(), 1u);
  EXPECT_EQ(fighter->skills->uses[0].skill, 102u);
  EXPECT_EQ(fighter->skills->uses[0].victim, enemy->sid);

  // The death handler summons 2 monsters with the murderer as owner, so the enemy's sid must
  // belong to an existing entity.
  field->Kill(fighter, enemy->sid);
  EXPECT_EQ(field->createdEntities.size(), 2u);
}

}  // namespace
}  // namespace AiTest
