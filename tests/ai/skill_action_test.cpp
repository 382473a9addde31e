// Target search and skill use, driven by trees on a test field.

#include <gtest/gtest.h>

#include "test_field.h"

namespace AiTest {
namespace {

// The two masks differ only in their last term, 256 or 512, which corresponds to an enemy spawned
// with move 1 or 2. The other bits are the same, so joining the masks with | accepts both kinds.
constexpr int32_t kEnemyFloorCreature = 16384 + 1 + 256;
constexpr int32_t kEnemyFlyingCreature = 16384 + 1 + 512;
// The 0 is an index into the monster's skill list, so it stands for skill 101. The search has to
// succeed first, or the sequence ends before the skill is used.
constexpr const char* kFighter = "(tree CEntityController (sequence (SearchTarget 0 NONE) (UseSkill 0)))";

class SkillActionTest : public testing::Test {
 protected:
  void SetUp() override { field->Open(); }

  /// A caster of camp 1 at the origin with skills 101 and 102, running `tree`.
  Ref<TestEntity> Caster(const std::string& tree) {
    field->AddTree("t", tree);
    field->AddMonster(7, "t", {101, 102});
    bool created = false;
    auto caster = field->Spawn({.monster = 7}, &created);
    EXPECT_TRUE(created);
    return caster;
  }
  // Sids are handed out in order of spawning. With the caster spawned first it has sid 1 and the
  // first enemy sid 2, which the expected log lines rely on.
  Ref<TestEntity> Enemy(Vector2 at, int32_t move = 1) {
    return field->Spawn({.camp = 2, .position = at, .move = move});
  }

  Ref<TestField> field = New<TestField>();
};

TEST_F(SkillActionTest, TheStiffTimeKeepsTheCasterBusy) {
  field->AddSkill(101, kEnemyFloorCreature, 100);
  field->AddSkill(102, kEnemyFloorCreature, 100);
  // The probe asks about index 1, a skill the tree never uses, so "busy" tells about the caster as
  // a whole and not about the skill just used.
  auto caster = Caster(R"((tree CEntityController
      (on Event_CounterUpdate $probe
        (selector (sequence (CanUseSkill 1) (LogMessage "free")) (LogMessage "busy")))
      (sequence (SearchTarget 0 NONE) (UseSkill 0) (LogMessage "done"))))");
  Enemy({10, 0});
  // The 250 is what keeps the caster busy: the probe finds it so after steps 1 to 3 and free after
  // step 4.
  caster->skills->answer = {SkillResultStatus::SRS_OK, 0, 250};
  std::vector<std::string> seen;
  for (int step = 0; step < 4; ++step) {
    field->Step();
    // Fired after the step, and it logs exactly one of two words. The last log line is therefore
    // the probe's answer, even in the step that also logs "done".
    caster->ai->FireAIEvent("Event_CounterUpdate", 0);
    seen.push_back(field->logs.back().text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"busy", "busy", "busy", "free"}));
  EXPECT_EQ(field->CountLog("done"), 1u);  // Running, Running, Running, Success
  // Four steps but one use: while UseSkill is running, the tree resumes it instead of casting
  // again.
  EXPECT_EQ(caster->skills->uses.size(), 1u);
  EXPECT_EQ(field->skillInstances, std::vector<uint32_t>{101});
  EXPECT_EQ(caster->mover->stops, 1);
}

TEST_F(SkillActionTest, TheSkillsMaskChoosesTheTarget) {
  field->AddSkill(101, kEnemyFlyingCreature, 100);
  auto caster = Caster(kFighter);
  // Nearer than the flier but of the wrong kind, so distance alone would pick this one.
  Enemy({10, 0});
  auto flier = Enemy({50, 0}, 2);
  field->Step();
  ASSERT_EQ(caster->skills->uses.size(), 1u);
  EXPECT_EQ(caster->skills->uses[0].victim, flier->sid);
  EXPECT_EQ(caster->skills->uses[0].point, (Vector2{50, 0}));
}

TEST_F(SkillActionTest, NearestAndFarthestTiesGoToTheLater) {
  for (const char* priority : {"NEAREST", "FAREST"}) {
    // A new field for each priority, so that no enemy or remembered target is left from the round
    // before.
    field = New<TestField>();
    field->Open();
    field->AddSkill(101, kEnemyFloorCreature, 100);
    auto caster =
        Caster(std::string("(tree CEntityController (sequence (SearchTarget 0 ") + priority + ") (UseSkill 0)))");
    // Two enemies at distance 10 and two at 50, so either priority ends in a tie and only the
    // order of spawning can settle it.
    Enemy({10, 0});
    auto nearLater = Enemy({0, 10});
    Enemy({50, 0});
    auto farLater = Enemy({0, 50});
    field->Step();
    ASSERT_EQ(caster->skills->uses.size(), 1u) << priority;
    EXPECT_EQ(caster->skills->uses[0].victim, std::string(priority) == "NEAREST" ? nearLater->sid : farLater->sid)
        << priority;
  }
}

TEST_F(SkillActionTest, UnreachableTargetsLoseTheirPriority) {
  field->AddSkill(101, kEnemyFloorCreature, 100);
  auto caster = Caster(kFighter);
  auto near = Enemy({10, 0});
  auto far = Enemy({200, 0});
  // Too far makes the caster walk toward its target, and the path error then makes that walk fail.
  // Only both together lower the priority.
  caster->skills->answer.status = SkillResultStatus::SRS_TOO_FAR;
  caster->mover->pathResult = FindPathResult::enError;

  field->Step();
  // One failed walk costs 100: 2147483647 - 100 = 2147483547.
  EXPECT_EQ(caster->ai->GetTargetPriority(near->sid), 2147483547);
  EXPECT_EQ(caster->mover->moves, std::vector<Vector2>{near->position});
  EXPECT_TRUE(
      field->HasLog(0, "[AI-MoveToPos]: ptDestPos=(10, 0)  Targetsid=2  enResult = enError  sid=1 cur pos=(0, 0)"));

  field->Step();  // the untouched farther enemy now wins
  ASSERT_EQ(caster->skills->uses.size(), 2u);
  EXPECT_EQ(caster->skills->uses[1].victim, far->sid);
  // The comparison starts from the smallest int32 and sid 0, so the first candidate wins whatever
  // its priority is.
  EXPECT_TRUE(field->HasLog(0,
                            " [Filter-Multi]: Cur:[nPriority=-2147483648, uiPriorTargetSid=0]  "
                            "Next:[nCurPriority=2147483547, uiEntitySid=2]"));
  // Its own walk failed as well, so both enemies now stand at the same lowered value, which sets
  // up the tie in the next step.
  EXPECT_EQ(caster->ai->GetTargetPriority(far->sid), 2147483547);

  caster->mover->pathResult = FindPathResult::enFound;
  field->Step();  // equal priorities keep the earlier; a found path clears the mark
  EXPECT_EQ(caster->skills->uses[2].victim, near->sid);
  EXPECT_FALSE(caster->ai->IsPriorityRecordExist(near->sid));

  caster->mover->pathResult = FindPathResult::enPartical;
  caster->mover->path.clear();
  field->Step();
  // The near enemy's record was cleared in the step before, so it counts as 2147483647 again and
  // beats the far one's 2147483547.
  EXPECT_EQ(caster->skills->uses[3].victim, near->sid);
  // A partial path leaves a record holding the same value as having none, so only the existence
  // check can tell the two cases apart.
  EXPECT_EQ(caster->ai->GetTargetPriority(near->sid), 2147483647);
  EXPECT_TRUE(caster->ai->IsPriorityRecordExist(near->sid));
}

TEST_F(SkillActionTest, ARememberedTargetStaysUnlessSomethingFitsBetter) {
  field->AddSkill(101, kEnemyFloorCreature | kEnemyFlyingCreature, 100);
  auto caster = Caster(R"((tree CEntityController
      (sequence (SearchTarget 0 NONE) (SearchTarget 0 FLY) (UseSkill 0))))");
  auto walker = Enemy({10, 0});
  auto flier = Enemy({150, 0}, 2);  // in sight, but beyond the attack range
  // The second search finds no flier within the range of 100, since this one is at 150, and must
  // leave the first search's target in place.
  field->Step();
  EXPECT_EQ(caster->skills->uses.back().victim, walker->sid);

  // At 20 the flier is within range, so the second search now replaces the walker even though the
  // walker is nearer.
  flier->position = {20, 0};
  field->Step();
  EXPECT_EQ(caster->skills->uses.back().victim, flier->sid);
}

TEST_F(SkillActionTest, AForcedTargetReplacesTheRememberedOneWhereTheSkillAllows) {
  field->AddSkill(101, kEnemyFloorCreature, 100);
  // Skill 102 would accept the flier, but the tree uses index 0, so the mask of 101 is the one
  // that decides.
  field->AddSkill(102, kEnemyFlyingCreature, 100);
  auto caster = Caster(kFighter);
  auto first = Enemy({10, 0});
  auto second = Enemy({90, 0});
  auto flier = Enemy({20, 0}, 2);
  field->Step();
  caster->ai->ForceSwitchTarget(flier);  // outside skill 0's mask: ignored
  field->Step();
  // At 90 against 10 this enemy would not be chosen by distance, so a change of victim can only
  // come from the forced switch.
  caster->ai->ForceSwitchTarget(second);
  field->Step();
  std::vector<uint32_t> victims;
  for (const auto& use : caster->skills->uses) victims.push_back(use.victim);
  EXPECT_EQ(victims, (std::vector<uint32_t>{first->sid, first->sid, second->sid}));
}

TEST_F(SkillActionTest, ResultsOtherThanSuccessStillAnswerSuccess) {
  field->AddSkill(101, kEnemyFloorCreature, 100);
  // The selector is reached only if UseSkill answers success, and it logs one line per step. Three
  // lines for three statuses thus prove that none of them failed the sequence.
  auto caster = Caster(R"((tree CEntityController
      (sequence (SearchTarget 0 NONE) (UseSkill 0)
        (selector (sequence (check (GetSkillResult) == TargetInvalid) (LogMessage "invalid")) (LogMessage "other")))))");
  Enemy({10, 0});
  for (auto status :
       {SkillResultStatus::SRS_TARGET_NOEXIST, SkillResultStatus::SRS_MISS, SkillResultStatus::SRS_TARGET_INVALID}) {
    caster->skills->answer.status = status;
    field->Step();
  }
  // A missing target and an invalid one are both reported as TargetInvalid; the miss is the one
  // "other".
  EXPECT_EQ(field->CountLog("invalid"), 2u);
  EXPECT_EQ(field->CountLog("other"), 1u);
  EXPECT_TRUE(field->skillInstances.empty());
}

TEST_F(SkillActionTest, TheSummonLimitCountsLiveSummonsAndTheSkillsNumber) {
  // The last argument, 2, is the skill's monster number, which the log line below shows as
  // PrepareAddNum.
  field->AddSkill(101, kEnemyFloorCreature, 100, 2);
  auto caster = Caster(R"((tree CEntityController (sequence
      (selector (sequence (IsReachCallMonsterLimit 0 true 3) (LogMessage "open: reached")) (LogMessage "open: room"))
      (selector (sequence (IsReachCallMonsterLimit 0 false 3) (LogMessage "closed: reached"))
                (LogMessage "closed: room"))
      (selector (IsReachCallMonsterLimit 5 true 3) (LogMessage "no such skill")))))");
  caster->ai->AddCallMonster(caster->sid, 50, 1);
  caster->ai->AddCallMonster(caster->sid, 51, 1);
  field->Step();
  // Two summons are alive and the skill would add two: 2 + 2 = 4 is past the limit of 3, while the
  // 2 alone are not. The same numbers thus give "reached" with true and "room" with false.
  EXPECT_EQ(field->CountLog("open: reached"), 1u);
  EXPECT_EQ(field->CountLog("closed: room"), 1u);
  // Index 5 has no skill, so the check fails and the selector falls through to its log line.
  EXPECT_EQ(field->CountLog("no such skill"), 1u);
  EXPECT_TRUE(field->HasLog(0, "uiCallOwnerSid = 1 CallMonsterNum = 2 PrepareAddNum = 2 nLimitNum = 3"));
}

}  // namespace
}  // namespace AiTest
