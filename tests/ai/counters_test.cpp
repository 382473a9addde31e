// Counter groups, summon bookkeeping and independent fields, on test fields running real trees.

#include <gtest/gtest.h>

#include "test_field.h"

namespace AiTest {
namespace {

constexpr int kPopulation = static_cast<int>(ENTITYPROP::prop_population);

// Joins the counter on its first step; every count it hears goes into prop_population.
constexpr const char* kCounted = R"((tree CEntityController
    (on Event_CounterUpdate $count (SetNumProp prop_population $count))
    (SetCustomParam "GlobalCounter" 1 false)))";

class CountersTest : public testing::Test {
 protected:
  // Only the row and tree are shared by the tests; each test spawns its own members, so group
  // sizes start from nothing.
  void SetUp() override {
    field->Open();
    field->AddTree("counted", kCounted);
    field->AddMonster(7, "counted");
  }
  Ref<TestEntity> Member(uint32_t camp) { return field->Spawn({.camp = camp, .monster = 7}); }
  // Each notice writes the property once, so the list holds the counts in the order they were
  // heard and its length is the number of notices.
  static std::vector<int32_t> Heard(const Ref<TestEntity>& entity) { return entity->propWrites[kPopulation]; }

  Ref<TestField> field = New<TestField>();
};

TEST_F(CountersTest, EachCampIsOneGroupAndHearsItsSize) {
  auto a = Member(1);
  auto b = Member(1);
  // Timers fire at the start of a step, before the parts run. A join made in this step is
  // therefore announced in the next one at the earliest.
  field->Step();  // both join; the notice goes out when the timer fires
  EXPECT_TRUE(Heard(a).empty());
  auto c = Member(2);
  field->Step();
  EXPECT_EQ(Heard(a), std::vector<int32_t>{2});
  EXPECT_EQ(Heard(b), std::vector<int32_t>{2});
  // Camp 2's member joined during the second step, so its notice of 1 arrives in this third one.
  field->Step();
  EXPECT_EQ(Heard(c), std::vector<int32_t>{1});
  EXPECT_EQ(Heard(a).size(), 1u);  // joining the other camp's group told camp 1 nothing

  // Destroying the part also takes the entity out of its group: one step later the remaining
  // member hears 1 and the departed one hears nothing.
  b->ai->Destroy();
  field->Step();
  EXPECT_EQ(Heard(a), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(Heard(b), std::vector<int32_t>{2});
}

TEST_F(CountersTest, RepeatedOrUnknownRegistrationsScheduleNothing) {
  auto a = Member(1);
  field->Step();
  // Delivers the notice of the first join. The tree sets its switch again in every step, and that
  // repeat must not schedule another.
  field->Step();
  EXPECT_EQ(Heard(a), std::vector<int32_t>{1});
  field->service->AddCounterObserver(EnCounterType::MonsterID4, a);  // already counted
  field->service->RemoveCounterObserver(field->Spawn({}));           // never counted
  field->service->AddCounterObserver(EnCounterType::Min, field->Spawn({}));
  // Two steps follow, enough for a wrongly scheduled notice to show up as a second entry.
  field->service->UpdateCounter(EnCounterType::MonsterID4, 5);  // entity counters ignore it
  field->Step();
  field->Step();
  EXPECT_EQ(Heard(a), std::vector<int32_t>{1});
}

TEST_F(CountersTest, MembersLeavingDuringTheNoticeDoNotHideTheOthers) {
  // The "joined" mark lets the tree register only once. Without it the leaver would join again at
  // its next step and the group would be back at 3.
  field->AddTree("leaver", R"((tree CEntityController
      (on Event_CounterUpdate $count (SetNumProp prop_population $count) (SetCustomParam "GlobalCounter" 0 false))
      (sequence
        (check (GetCustomParam "joined") == 0)
        (SetCustomParam "joined" 1 false)
        (SetCustomParam "GlobalCounter" 1 false))))");
  field->AddMonster(8, "leaver");
  auto leaver = field->Spawn({.monster = 8});
  auto b = Member(1);
  auto c = Member(1);
  field->Step();
  field->Step();
  // All three hear 3 although the leaver goes out in the middle of the round, so its leaving
  // neither skips a member nor changes the count being told. The new size of 2 follows as a
  // separate notice.
  EXPECT_EQ(Heard(leaver), std::vector<int32_t>{3});
  EXPECT_EQ(Heard(b), std::vector<int32_t>{3});
  EXPECT_EQ(Heard(c), std::vector<int32_t>{3});
  field->Step();
  EXPECT_EQ(Heard(leaver), std::vector<int32_t>{3});
  EXPECT_EQ(Heard(b), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(Heard(c), (std::vector<int32_t>{3, 2}));
}

TEST_F(CountersTest, ObserversRemovedDuringTheNoticeAreSkipped) {
  auto a = Member(1);
  auto b = Member(1);
  auto c = Member(1);
  // What a's tree does with its notice makes the host take b out before b is told.
  a->onPropWrite = [&](int32_t, int32_t) { field->service->RemoveCounterObserver(b); };
  field->Step();
  field->Step();
  // The order of joining is a, b, c, so a's handler runs before b's turn. The removed b hears
  // nothing, while c still gets the 3 this round began with.
  EXPECT_EQ(Heard(a), std::vector<int32_t>{3});
  EXPECT_TRUE(Heard(b).empty());
  EXPECT_EQ(Heard(c), std::vector<int32_t>{3});
}

TEST_F(CountersTest, SummonsCountUntilTheyDie) {
  auto summoner = Member(1);
  std::vector<Ref<TestEntity>> summons = {field->Spawn({}), field->Spawn({}), field->Spawn({})};
  for (const auto& summon : summons) summoner->ai->AddCallMonster(summoner->sid, summon->sid, 1);
  // A summon is recorded by its sid, so this second entry changes nothing: 99 stays at 0 instead
  // of 5 and the first summoner keeps its 3.
  summoner->ai->AddCallMonster(99, summons[0]->sid, 5);  // already recorded, whoever asks
  EXPECT_EQ(summoner->ai->GetCallMonsterNum(summoner->sid), 3);
  EXPECT_EQ(summoner->ai->GetCallMonsterNum(99), 0);
  // The count falls through the death event that Kill raises, with no step of the field in
  // between.
  field->Kill(summons[0], 0);
  field->Kill(summons[1], 0);
  EXPECT_EQ(summoner->ai->GetCallMonsterNum(summoner->sid), 1);
  summoner->ai->Destroy();  // the bookkeeping still hears the last death
  field->Kill(summons[2], 0);
  EXPECT_EQ(summoner->ai->GetCallMonsterNum(summoner->sid), 0);
}

TEST_F(CountersTest, FieldsRunTheirOwnTreesInAnyInterleaving) {
  // Both fields use the same tree name and monster id with different texts, so anything shared
  // between them under those keys would show up as the wrong log line.
  auto other = New<TestField>();
  other->Open();
  field->AddTree("x", "(tree CEntityController (LogMessage \"first\"))");
  other->AddTree("x", "(tree CEntityController (LogMessage \"second\"))");
  field->AddMonster(9, "x");
  other->AddMonster(9, "x");
  field->Spawn({.monster = 9});
  other->Spawn({.monster = 9});
  // Alternating the steps makes each tree run between two runs of the other.
  for (int i = 0; i < 3; ++i) {
    field->Step();
    other->Step();
  }
  EXPECT_EQ(field->CountLog("first"), 3u);
  EXPECT_EQ(field->CountLog("second"), 0u);
  EXPECT_EQ(other->CountLog("second"), 3u);
  EXPECT_EQ(other->CountLog("first"), 0u);
}

}  // namespace
}  // namespace AiTest
