// The service and the AI part on a test field: creation, waiting, stepping, events and their subscriptions.

#include <gtest/gtest.h>

#include "core/log.h"
#include "test_field.h"

namespace AiTest {
namespace {

// The tree's one action is a log line, so the number of "step" lines in the field's log is the
// number of times a tree step really ran.
constexpr const char* kStepTree = "(tree CEntityController (LogMessage \"step\"))";

// Carries nothing but its type, which is enough here: the field passes the context on as it is,
// and the hurt handlers below read no value from it.
struct DamageContext : Orrin::Object, IEventContext {
  ORRIN_OBJECT_CLASS;
  BattleEventType GetEventType() const override { return BattleEventType::Damage; }
};

class AIPartTest : public testing::Test {
 protected:
  void SetUp() override { field->Open(); }

  /// An entity of camp `camp` running `tree` as the tree "t" of monster 7.
  Ref<TestEntity> Spawn(const std::string& tree, EntitySpec traits = {}) {
    // The file and the row must be in place before the spawn, because the field looks up the row
    // and creates the AI part within that call.
    field->AddTree("t", tree);
    field->AddMonster(7, "t", {101});
    traits.monster = 7;
    // The field leaves this flag alone when the monster has no row or no tree name, so starting
    // from false turns those cases into a failure too.
    bool created = false;
    auto entity = field->Spawn(traits, &created);
    EXPECT_TRUE(created);
    return entity;
  }

  Ref<TestField> field = New<TestField>();
};

TEST_F(AIPartTest, TheTreeWaitsForTheEntityToBeBorn) {
  struct Case {
    int32_t born;
    uint32_t timePerFrame;
    uint32_t firstFrame;
  };
  // Spawned at frame 10, a birth of 250 at 100 per frame counts as 2 whole frames, so the first
  // step comes at 10 + 2 = 12. With no birth time, or with 0 per frame, nothing is waited for and
  // the next frame, 11, already steps.
  for (const Case& c : {Case{250, 100, 12}, Case{0, 100, 11}, Case{250, 0, 11}}) {
    field = New<TestField>();
    field->Open();
    field->timePerFrame = c.timePerFrame;
    field->frame = 10;
    Spawn(kStepTree, {.born = c.born});
    uint32_t firstStep = 0;
    // The bound at frame 20 makes a tree that never starts end as a failed comparison with
    // firstStep 0 instead of an endless loop.
    while (firstStep == 0 && field->frame < 20) {
      field->Step();
      if (field->CountLog("step") == 1) firstStep = field->frame;
    }
    EXPECT_EQ(firstStep, c.firstFrame) << "born " << c.born << ", " << c.timePerFrame << " per frame";
  }
}

TEST_F(AIPartTest, CreateFailsWithoutTreeOrRowAndSaysWho) {
  // The row names tree "x", but no such file was added, so the row is found and the load is what
  // fails.
  field->AddMonster(7, "x");
  bool created = true;
  auto entity = field->Spawn({.monster = 7}, &created);
  EXPECT_FALSE(created);
  EXPECT_TRUE(field->HasLog(2, "CAIPart.Create: Load tree 'x' FAIL!  sid=1  id=7"));

  // Monster 8 has no row, so the field gives this entity no AI part. The test makes one by hand to
  // reach the row check inside Create.
  auto rowless = field->Spawn({.monster = 8});
  Ref<CAIPart> part = field->service->CreateAIPart(rowless);
  EXPECT_FALSE(part->Create(rowless));
  EXPECT_TRUE(field->HasLog(2, "CAIPart.Create: oMonsterCfg == null  sid=2  id=8"));

  field->noFiles = true;  // a field that cannot give its files
  field->AddTree("y", kStepTree);
  field->AddMonster(10, "y");
  field->Spawn({.monster = 10}, &created);
  EXPECT_FALSE(created);
  EXPECT_TRUE(field->HasLog(2, "CAIPart.Create: Load tree 'y' FAIL!  sid=3  id=10"));

  field->AddMonster(9, "");  // no tree: no AI, and no failure
  // An empty tree name also makes the field skip the part, hence the direct calls. The entity that
  // counts is the one passed to Create, not the one the part was made for.
  EXPECT_TRUE(field->service->CreateAIPart(rowless)->Create(field->Spawn({.monster = 9})));
}

// File trouble goes to the system log rather than the field's.
TEST_F(AIPartTest, FileTroubleIsLoggedWithTheFileItConcerns) {
  std::vector<std::string> errors;
  Orrin::LogListener listener = [&](const std::string& message, const std::string&, Orrin::LogType type) {
    if (type == Orrin::LogType::Error) errors.push_back(message);
  };
  Orrin::AddLogListener(listener);
  field->AddTree("y", kStepTree);
  field->AddMonster(10, "y");
  field->noFiles = true;
  field->Spawn({.monster = 10});
  // The flag has to be set before Open, since opening the service is what reads the meta file.
  auto blind = New<TestField>();
  blind->noFiles = true;
  blind->Open();
  auto bare = New<TestField>();
  // Removes the meta file that the field's constructor puts in, so here the file manager exists
  // and only the opening fails.
  bare->files.clear();
  bare->Open();
  // The listener writes into the local vector, so it must be gone before the test returns.
  Orrin::RemoveLogListener(listener);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "tree format: fileManager == null!  fullPath=Data/AI/y.tree",
                        "meta file: fileManager == null  metaFile=Data/AI/BattleAI  ext=.meta",
                        "meta file: fileManager.FileOpen FAIL!  metaFile=Data/AI/BattleAI  ext=.meta",
                    }));
}

TEST_F(AIPartTest, NoAgentBeforeCreateOrAfterClose) {
  auto entity = field->Spawn({.monster = 7});
  // Constructed but not given its Create call, so this service has no agent to hand out. It shares
  // the fixture's field, which is why both failures are counted in one log below.
  auto unopened = New<CAIService>(Ref<IBattleField>(field.Get()));
  EXPECT_FALSE(unopened->CreateAIPart(entity));
  field->service->Close();
  EXPECT_FALSE(field->service->CreateAIPart(entity));
  EXPECT_EQ(field->CountLog("CreateAgent FAIL!  sid=1  id=7"), 2u);
}

TEST_F(AIPartTest, TheServiceCountsFramesAndLeavesSteppingToTheParts) {
  auto entity = Spawn(kStepTree);
  // Calls the service directly instead of the field's Step, which would go on to update the parts
  // and log "step".
  field->service->OnUpdate();
  field->service->OnUpdate();
  EXPECT_EQ(field->service->GetBehaviourTreeManager().GetWorkspace()->FrameCount(), 2u);
  EXPECT_EQ(field->invalidations, 2);
  EXPECT_EQ(field->CountLog("step"), 0u);
}

TEST_F(AIPartTest, PartsOfOneEntityAreIndependent) {
  auto entity = Spawn(kStepTree);
  // The entity keeps pointing to its first part, so the field steps only that one; the second has
  // to be updated by hand further down.
  Ref<CAIPart> second = field->service->CreateAIPart(entity);
  ASSERT_TRUE(second->Create(entity));
  // The largest int32 is the answer for a target without a record. The count of 0 that follows
  // shows that asking does not create one.
  EXPECT_EQ(entity->ai->GetTargetPriority(5), 2147483647);
  EXPECT_EQ(entity->ai->GetPriorityDictCount(), 0);
  entity->ai->SetTargetPriority(5, 3);
  EXPECT_EQ(entity->ai->GetTargetPriority(5), 3);
  EXPECT_TRUE(entity->ai->IsPriorityRecordExist(5));
  EXPECT_FALSE(second->IsPriorityRecordExist(5));
  field->Step();
  second->OnUpdate();
  EXPECT_EQ(field->CountLog("step"), 2u);
}

TEST_F(AIPartTest, TheDeadAreNotStepped) {
  auto entity = Spawn(kStepTree);
  // Sets the state directly rather than through Kill, so no death event is raised and only the
  // state can hold back the step.
  entity->state = EnEntityState::DEAD;
  field->Step();
  field->Step();
  EXPECT_EQ(field->CountLog("step"), 0u);
}

// The handlers sit beside the sequence that turns on their switches, so nothing is heard until the
// tree has stepped once. The die handler stores the murderer in a property, where the test can
// read it back.
constexpr const char* kListener = R"((tree CEntityController
    (on Event_Die $murderer (LogMessage "die") (SetNumProp prop_population $murderer))
    (on Event_MasterDie (LogMessage "master"))
    (on Event_Hurt (LogMessage "hurt"))
    (sequence
      (SetCustomParam "SubscribeEvent_Die" 1 false)
      (SetCustomParam "SubscribeEvent_MasterDie" 1 false)
      (SetCustomParam "SubscribeEvent_Hurt" 1 false))))";

TEST_F(AIPartTest, FieldEventsBecomeTreeEventsWhileSubscribed) {
  auto summoner = field->Spawn({});
  auto minion = Spawn(kListener, {.summoner = summoner->sid});
  field->Raise(BattleEventType::Damage, minion->sid, New<DamageContext>());
  EXPECT_EQ(field->CountLog("hurt"), 0u);  // not yet subscribed

  // The tree turns its switches on at every step; the field keeps one subscription of each all the same.
  for (int step = 0; step < 3; ++step) field->Step();
  // One each for the minion's own death, its summoner's death and its own damage.
  EXPECT_EQ(field->Subscriptions(minion->ai), 3u);
  field->Raise(BattleEventType::Damage, minion->sid, New<DamageContext>());
  // The summoner goes first, while the minion is still alive to hear it. The 42 below belongs to
  // no entity; it only has to arrive unchanged as $murderer.
  field->Kill(summoner, 99);
  field->Kill(minion, 42);
  EXPECT_EQ(field->CountLog("hurt"), 1u);
  EXPECT_EQ(field->CountLog("master"), 1u);
  EXPECT_EQ(field->CountLog("die"), 1u);
  EXPECT_EQ(minion->propWrites[static_cast<int>(ENTITYPROP::prop_population)], std::vector<int32_t>{42});

  // Holds the part by its own reference and counts by it as the sink: destroying it must take back
  // all three subscriptions.
  Ref<CAIPart> part = minion->ai;
  part->Destroy();
  EXPECT_EQ(field->Subscriptions(part), 0u);
}

TEST_F(AIPartTest, WithoutASummonerTheMasterDieSwitchSubscribesNothing) {
  auto entity = Spawn(kListener);
  field->Step();
  // Own death and own damage only, since there is no summoner whose death could be watched.
  EXPECT_EQ(field->Subscriptions(entity->ai), 2u);
  entity->ai->Restore();
  EXPECT_EQ(field->Subscriptions(entity->ai), 0u);
  field->Step();  // a restored part waits for a new Create
  EXPECT_EQ(field->Subscriptions(entity->ai), 0u);
  ASSERT_TRUE(entity->ai->Create(entity));
  field->Step();
  EXPECT_EQ(field->Subscriptions(entity->ai), 2u);
}

TEST_F(AIPartTest, ADyingMonsterSummonsForItsMurdererWithinTheDispatch) {
  // The row has an empty tree name, so the summoned monster needs no tree file.
  field->AddMonster(9001, "");
  auto bomber = Spawn(R"((tree CEntityController
      (on Event_Die $murderer (CallMonster 9001 1 $murderer 50 10 false 1))
      (sequence (SetCustomParam "SubscribeEvent_Die" 1 false) (LogMessage "step"))))");
  auto murderer = field->Spawn({.camp = 2});
  field->Step();
  // The summon comes from the death handler inside this call. The camp of 2 is the murderer's,
  // while the bomber keeps the default one.
  field->Kill(bomber, murderer->sid);
  ASSERT_EQ(field->createdEntities.size(), 1u);
  EXPECT_EQ(field->createdEntities[0]->CampID, 2u);
  EXPECT_EQ(field->createdEntities[0]->EntityID, 9001u);
  // The count stays at 1, from the step before the death: a dead entity still handles its death
  // event but gets no further steps.
  field->Step();
  EXPECT_EQ(field->CountLog("step"), 1u);
}

TEST_F(AIPartTest, ASkillThatDestroysItsCastersAIEndsTheStepCleanly) {
  field->AddSkill(101, 16384 + 1 + 256, 500);
  auto caster = Spawn(R"((tree CEntityController
      (on Event_Hurt (LogMessage "hurt"))
      (sequence
        (SetCustomParam "SubscribeEvent_Hurt" 1 false)
        (SearchTarget 0 NONE)
        (UseSkill 0)
        (LogMessage "after"))))");
  field->Spawn({.camp = 2, .position = {10, 0}});
  // A weak reference, so that the test itself does not keep the part alive and the last check can
  // see it go.
  Orrin::Weak<CAIPart> part = caster->ai;
  // Runs in the middle of UseSkill, with the tree's step still on the stack. The damage is raised
  // first because Destroy ends the subscription; clearing the pointer then drops the entity's own
  // reference.
  caster->skills->duringUse = [&](uint32_t) {
    field->Raise(BattleEventType::Damage, caster->sid, New<DamageContext>());
    caster->ai->Destroy();
    caster->ai = nullptr;
  };
  field->Step();
  EXPECT_EQ(caster->skills->uses.size(), 1u);
  EXPECT_EQ(field->CountLog("hurt"), 1u);
  // UseSkill returned normally, yet the sequence must not go on to its next node once the part is
  // destroyed.
  EXPECT_EQ(field->CountLog("after"), 0u);
  EXPECT_FALSE(part.Lock());  // and nothing holds on to it
}

}  // namespace
}  // namespace AiTest
