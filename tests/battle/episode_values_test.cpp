/*
 * Plays the short episodes that change values or show text, and checks what they pass on: events
 * to the scripts, calls on the HUD and log lines. The fixture gathers the events as strings in one
 * list, in order of arrival, so a test can compare all reports at once. No test here runs a frame,
 * so every effect must happen within Play itself.
 */
#include "battle/episode_values.h"

#include "battle/battle_event.h"
#include "battle/episode_multi_segment_float_text.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "bridge/lua_machine.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

class EpisodeValuesTest : public EpisodeTest {
 protected:
  EpisodeValuesTest() {
    BattleEvent::OnBattleLuaCallBack.Add([this](std::string text) { reports.push_back(text); });
    BattleEvent::OnWeaponPowerChange.Add([this](std::string text) { reports.push_back(text); });
    BattleEvent::OnBattleHpChange.Add([this](int32_t damage, uint32_t from, uint32_t caster) {
      reports.push_back("hp " + std::to_string(damage) + " " + std::to_string(from) + " " + std::to_string(caster));
    });
    BattleEvent::OnBubbleShow.Add([this](int32_t sound) { reports.push_back("sound " + std::to_string(sound)); });
  }
  // The handlers capture this fixture while the events are static, so they must be cleared before
  // it is gone.
  ~EpisodeValuesTest() override {
    BattleEvent::OnBattleLuaCallBack.Clear();
    BattleEvent::OnWeaponPowerChange.Clear();
    BattleEvent::OnBattleHpChange.Clear();
    BattleEvent::OnBubbleShow.Clear();
  }
  std::vector<std::string> reports;
};

TEST_F(EpisodeValuesTest, ReportsReachTheScriptsEvenForMissingParticipants) {
  // Weapon 13 is the sole participant registered; casters 7, 5 and 14 name nobody.
  player->RegisterWeapon(13);
  Ref<EpisodeCountDamage> damage = Make<EpisodeCountDamage>();
  damage->damage = 120;
  damage->from = 1;
  damage->caster = 7;
  damage->Play(false);
  Ref<EpisodeBuffHud> removal = Make<EpisodeBuffHud>();
  removal->caster = 7;
  removal->buffId = 1203;
  removal->operation = BuffOperation::Remove;
  removal->Play(false);
  Ref<EpisodeWeaponHub> power = Make<EpisodeWeaponHub>();
  power->caster = 13;
  power->value = -20;
  power->Play(false);
  // Played again for an unknown weapon, the episode logs an error and sends no report, so the list
  // below ends with weapon 13.
  power->caster = 14;
  power->Play(false);
  Ref<EpisodeRoleProp> prop = Make<EpisodeRoleProp>();
  prop->casterID = 5;
  prop->Play(false);
  EXPECT_EQ(reports, (std::vector<std::string>{"hp 120 1 7", "removeBuff#7#1203", "-20#13"}));
  const std::string errors = Logged(LogType::Error);
  EXPECT_NE(errors.find("Weapon actor can't find, caster = 14"), std::string::npos);
  EXPECT_NE(errors.find("RoleProp actor can't find, caster = 5"), std::string::npos);
  EXPECT_NE(errors.find("No pal in battle which id == 7"), std::string::npos);
}

TEST_F(EpisodeValuesTest, HudChangesMoveOnlyTheBarsThatChange) {
  AddActor(7);
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  // Each hook records the method's name and the first argument after self, so ModifyHp appears
  // below with 7 and not with the 40 that was set.
  lua.Run(R"(
    calls = {}
    for _, name in ipairs({ 'AnimateHp', 'AnimateMp', 'AnimateSp', 'ModifyHp', 'ModifyMaxHp', 'AddBuff' }) do
      Host.SetHook('Orrin.Battle.BattleHud', name, function(self, a, b) calls[#calls + 1] = name .. ' ' .. tostring(a) end)
    end
  )",
          "hooks");
  Ref<EpisodeHud> hud = Make<EpisodeHud>();
  hud->caster = 7;
  // The other deltas keep their defaults, so AnimateMp is the one bar animation expected.
  hud->deltaMP = 5;
  hud->Play(false);
  Ref<EpisodeHp> hp = Make<EpisodeHp>();
  hp->caster = 7;
  hp->hp = 40.0;
  hp->Play(false);
  Ref<EpisodeBuffHud> add = Make<EpisodeBuffHud>();
  add->caster = 7;
  add->buffId = 9;
  add->operation = BuffOperation::Add;
  add->Play(false);
  EXPECT_EQ(lua.Run("return table.concat(calls, ', ')", "calls")[0].As<std::string>(),
            "AnimateMp 5, ModifyHp 7, AddBuff 9");
  EXPECT_TRUE(reports.empty());
}

TEST_F(EpisodeValuesTest, ABubbleSoundsOnlyWithASound) {
  AddActor(7);
  hub->bubbleManager = scene->AddComponent<BattleTalkingBubbleManager>();
  Ref<EpisodeTalkingBubble> bubble = Make<EpisodeTalkingBubble>();
  bubble->caster = 7;
  bubble->text = "Ha!";
  bubble->Play(false);
  bubble->soundID = 31;
  bubble->Play(false);
  // Without a battle scene the bubble is not shown, and nothing sounds.
  player->hub = nullptr;
  bubble->Play(false);
  // Three plays give one report: the first has no sound, the third no scene.
  EXPECT_EQ(reports, (std::vector<std::string>{"sound 31"}));
}

TEST_F(EpisodeValuesTest, MultiSegmentTextsPadTheirSegmentsAndWarnPastTheLast) {
  Ref<EpisodeMultiSegmentFloatText> text = Make<EpisodeMultiSegmentFloatText>();
  auto info = [](const std::string& shown) {
    auto segment = New<EpisodeMultiSegmentFloatText::SegmentInfo>();
    segment->caster = 42;
    segment->text = shown;
    return segment;
  };
  // Index 2 of an empty list first pads 0 and 1 with empty segments, which makes the count 3.
  text->AppendSegment(info("third"), 2);
  ASSERT_EQ(text->mutiSegmentInfo.Count(), 3);
  EXPECT_EQ(text->mutiSegmentInfo[0]->text, "");
  // Replaces the padding at 0 instead of inserting before it; the total in the warning below is
  // still 3.
  text->AppendSegment(info("first"), 0);
  EXPECT_EQ(text->mutiSegmentInfo[0]->text, "first");
  EXPECT_THROW(text->AppendSegment(info("none"), -1), RangeError);
  // Four plays of three segments take the index to 3, one past the last valid 2. The extra play
  // must warn, not throw.
  for (int hit = 0; hit < 4; ++hit) text->Play(false);
  EXPECT_EQ(text->curSegmentIdx, 3);
  EXPECT_NE(Logged(LogType::Warning).find("多段伤害统计数不一致:3,total:3"), std::string::npos);
  text->Clear();
  EXPECT_EQ(text->curSegmentIdx, -1);
  EXPECT_EQ(text->mutiSegmentInfo.Count(), 0);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
