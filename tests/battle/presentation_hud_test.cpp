/*
 * Feeds HUD records and changes to a battle HUD and reads back bar widths, fill amounts, effects,
 * icons and materials. A test hands the HUD a record with SetData and lets the manager bring the
 * bars in line with it, through Reset or InitializeAfterLoad. The Animate calls then change the
 * HUD's own values, and Frames lets the slower bars catch up. The record is shared, not copied:
 * the Modify calls write to it, and a maximum changed in it later counts at the next call.
 */
#include <cmath>

#include "base/utility_tool.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/role.h"
#include "presentation_fixture.h"
#include "ui/assets/asset_lists.h"

namespace Orrin::Battle::Testing {
namespace {

using Direction = BattleHudStyle::Direction;

// One HUD under a HUD manager: HP background, trail and bar, MP background and bar, shield background and bar,
// each 100 wide and 10 high, a level label, a buff row and an effect root.
class HudTest : public PresentationTest {
 protected:
  HudTest() {
    style = New<BattleHudStyle>();
    style->mpEffect = New<SceneObject>("mp effect");
    style->hpWarningEffect = New<SceneObject>("warning effect");
    style->buffTemplate = New<SceneObject>("buff");
    style->buffTemplate->AddComponent<RectTransform>();
    Child(style->buffTemplate, "count")->AddComponent<Text>();
    style->buffTemplate->AddComponent<Image>();
    style->buffIcons = New<UI::SpriteAssets>();
    poison = New<Sprite>();
    poison->SetName("poison");
    style->buffIcons->AddSpriteList({poison});

    manager = hudManager;
    // This replaces the bare style the base fixture set, and it comes before MakeHud so that the
    // HUD is created under a manager with the full style.
    manager->style = style;
    hud = MakeHud(manager->Owner(), "hud");
  }

  Ref<BattleHud> MakeHud(const Ref<SceneObject>& parent, const std::string& name) {
    auto object = Child(parent, name);
    object->SetActive(false);  // created once its fields are set, as a copy of a template is
    auto made = object->AddComponent<BattleHud>();
    made->hp_bg = AnImage(object, "hp_bg");
    made->hp_di = AnImage(object, "hp_di");
    made->hp_bar = AnImage(object, "hp_bar");
    made->mp_bg = AnImage(object, "mp_bg");
    made->mp_bar = AnImage(object, "mp_bar");
    made->sp_bg = AnImage(object, "sp_bg");
    made->sp_bar = AnImage(object, "sp_bar");
    made->level = AText(object, "level");
    made->buffList = Child(object, "buffs")->GetTransform();
    made->root = Child(object, "root")->GetTransform();
    object->SetActive(true);
    return made;
  }

  Ref<BattleHudData> Record(double hp, double hpMax, float mp = 0, float mpMax = 100) {
    auto record = New<BattleHudData>();
    record->hp = hp;
    record->hp_max = hpMax;
    record->mp = mp;
    record->mp_max = mpMax;
    record->sp_max = static_cast<float>(hpMax);
    record->level = 7;
    return record;
  }

  // The bars are 100 wide when full, so a width reads directly as a percentage.
  static float Width(const Ref<Image>& image) { return image->GetRectTransform()->GetRect().width; }

  /// The trail's width after each of `count` frames.
  std::vector<float> Trail(int count) {
    std::vector<float> widths;
    for (int i = 0; i < count; ++i) {
      Frames(1);
      widths.push_back(Width(hud->hp_di));
    }
    return widths;
  }

  Ref<BattleHudStyle> style;
  Ref<BattleHudManager> manager;
  Ref<BattleHud> hud;
  Ref<Sprite> poison;
};

TEST_F(HudTest, TheBarJumpsAndTheTrailFollowsAtTheStyleSpeed) {
  ASSERT_EQ(manager->huds.Count(), 1);
  hud->SetData(Record(1000, 1000));
  manager->InitializeAfterLoad();
  EXPECT_EQ(Width(hud->hp_bar), 100);
  EXPECT_EQ(hud->level->GetText(), "7");
  hud->AnimateHp(-250, 0, 0, 0);
  EXPECT_EQ(Width(hud->hp_bar), 75);
  // The trail loses 6.25 a frame, 50 a second at 0.125 s a step, and stops on the bar's 75 without
  // passing it.
  EXPECT_EQ(Trail(5), (std::vector<float>{93.75f, 87.5f, 81.25f, 75, 75}));
  EXPECT_FALSE(hud->hpWarningEffect);
  hud->AnimateHp(-746, 0, 0, 0);  // 4 HP left: a living actor shows at least 1 %
  EXPECT_EQ(Width(hud->hp_bar), 1);
  ASSERT_TRUE(hud->hpWarningEffect);
  EXPECT_EQ(hud->hpWarningEffect->GetParent(), hud->root->Owner());
  EXPECT_EQ(hud->hpWarningEffect->GetTransform()->LocalScale(), Vector3(100, 100, 100));
  hud->AnimateHp(-10, 0, 0, 0);
  // 4 - 10 is clamped to 0, and at 0 the minimum of 1 % no longer applies.
  EXPECT_EQ(Width(hud->hp_bar), 0);
  EXPECT_EQ(hud->hp, 0);
  EXPECT_EQ(hud->data->hp, 1000);  // per-hit changes leave the record alone
  hud->AnimateHp(300, 0, 0, 0);    // 300 of 1000 in single precision rounds up to 31
  EXPECT_EQ(Width(hud->hp_bar), 31);
  EXPECT_TRUE(hud->hpWarningEffect);  // 0.3 is below the limit's single-precision 0.3
  hud->AnimateHp(1, 0, 0, 0);
  EXPECT_FALSE(hud->hpWarningEffect);
}

TEST_F(HudTest, AbsoluteChangesMoveTheRecordAndLargeHpIsInThousandths) {
  auto record = Record(800, 1000);
  record->isLargeHp = true;
  hud->SetData(record);
  manager->Reset();
  // With isLargeHp the changes come in thousandths while the record holds whole HP: -5000 takes 5
  // from 800.
  hud->AnimateHp(-5000, 0, 0, 0);
  EXPECT_EQ(hud->hp, 795);
  // The second argument is the new value itself, not a difference, and it is scaled down in the
  // same way.
  hud->ModifyHp(0, 500000);
  EXPECT_EQ(hud->hp, 500);
  EXPECT_EQ(record->hp, 500);
  EXPECT_EQ(Width(hud->hp_bar), 50);
  hud->ModifyMaxHp(0, 400000);  // below the shown HP: both follow
  EXPECT_EQ(record->hp_max, 400);
  EXPECT_EQ(record->hp, 400);
  EXPECT_EQ(Width(hud->hp_bar), 100);
  // The maximum never drops below 1, which keeps it usable as a divisor, and the HP ends at that 1
  // too.
  hud->ModifyMaxHp(0, 0);
  EXPECT_EQ(record->hp_max, 1);
  EXPECT_EQ(record->hp, 1);
}

TEST_F(HudTest, MpClampsBelowZeroAndShowsItsEffectWhenFull) {
  hud->SetData(Record(1000, 1000, 50, 100));
  manager->Reset();
  EXPECT_EQ(Width(hud->mp_bar), 50);
  hud->AnimateMp(-80);
  EXPECT_EQ(hud->mp, 0);
  ASSERT_EQ(errors.size(), 1u);
  // The message carries the value before the clamp, 50 - 80.
  EXPECT_EQ(errors[0], "异常扣除能量，能量为负:-30");
  Frames(8);  // half a bar a second: empty after 0.5 s
  EXPECT_EQ(Width(hud->mp_bar), 0);
  hud->AnimateMp(150);  // no upper clamp on the value, but the bar stops full
  EXPECT_EQ(hud->mp, 150);
  ASSERT_TRUE(hud->effect);
  EXPECT_EQ(hud->effect->GetTransform()->LocalPosition(), style->mpEffectOffset);
  Frames(16);
  EXPECT_EQ(Width(hud->mp_bar), 100);
  // 150 - 100 leaves 50, below the maximum, so the effect is taken away.
  hud->AnimateMp(-100);
  EXPECT_FALSE(hud->effect);
  style->mpEffect = nullptr;  // no template: no effect, and no complaint
  hud->AnimateMp(100);
  EXPECT_FALSE(hud->effect);
}

TEST_F(HudTest, AShieldShowsItsBarAndHidesItsBackground) {
  auto record = Record(1000, 1000);
  hud->SetData(record);
  manager->Reset();
  hud->AnimateSp(200);
  EXPECT_TRUE(hud->sp_bar->Owner()->IsActiveSelf());
  EXPECT_FALSE(hud->sp_bg->Owner()->IsActiveSelf());
  Frames(4);
  EXPECT_EQ(Width(hud->sp_bar), 20);  // 6.25 a frame, and it stops on its target
  // 200 - 500 is clamped to 0 as MP is, but silently: the list at the end of the test holds only
  // the line about the maximum.
  hud->AnimateSp(-500);
  EXPECT_EQ(hud->sp, 0);
  EXPECT_FALSE(hud->sp_bar->Owner()->IsActiveSelf());
  EXPECT_TRUE(hud->sp_bg->Owner()->IsActiveSelf());
  record->sp_max = 0;
  // A share of a zero maximum cannot be formed, so the change is refused and logged and the shield
  // stays at 0.
  hud->AnimateSp(10);
  EXPECT_EQ(hud->sp, 0);
  EXPECT_EQ(errors, std::vector<std::string>{"Invalid sp max value"});
}

TEST_F(HudTest, ARepeatedBuffCountsOnOneIcon) {
  hud->SetData(Record(1000, 1000));
  hud->AddBuff(3, "poison");
  hud->AddBuff(3, "poison");
  ASSERT_EQ(hud->buffs.Count(), 1);
  const auto icon = hud->buffs.Get(3).icon;
  EXPECT_EQ(icon->GetParent(), hud->buffList->Owner());
  EXPECT_EQ(icon->FindComponent<Image>()->GetSprite(), poison);
  auto label = icon->FindComponent<Text>(ComponentSearch::SelfAndDescendants);
  EXPECT_TRUE(label->IsEnabled());
  EXPECT_EQ(label->GetText(), "2");
  // The label is shown only for a count above 1; the icon itself stays until the last removal.
  hud->RemoveBuff(3);
  EXPECT_FALSE(label->IsEnabled());
  hud->RemoveBuff(3);
  EXPECT_EQ(hud->buffs.Count(), 0);
  EXPECT_FALSE(icon->IsActiveInHierarchy());
  hud->RemoveBuff(3);  // gone already
  style->buffIcons = nullptr;
  hud->AddBuff(4, "poison");  // no sprites: ignored
  EXPECT_EQ(hud->buffs.Count(), 0);
}

TEST_F(HudTest, LowHpBlinksOnOwnMaterialCopiesAndClearKeepsAuthoredOnes) {
  style->enableHpWarningBlink = true;
  auto authored = New<Material>("UI/Blink");
  authored->SetFloat("_UseUIBlink", 0);
  auto plain = New<Material>("UI/Blink");
  plain->SetFloat("_UseUIBlink", 0);
  auto marked = AnImage(hud->Owner(), "glow");
  // Both images use the same material, so turning the blink on in it would change the other image
  // too. This is why the HUD has to work on a copy.
  marked->SetMaterial(plain);
  marked->Owner()->SetActive(false);
  auto shared = AnImage(hud->Owner(), "frame");
  shared->SetMaterial(plain);
  // The last member is an authored blink material. Without one the HUD copies the image's current
  // material and switches the blink on in the copy; with one it uses that as it is. A Trigger
  // image is active only while the HUD blinks.
  hud->hpBlinkGraphics.Add({BattleHud::ShowModel::Trigger, marked, nullptr, nullptr});
  hud->hpBlinkGraphics.Add({BattleHud::ShowModel::Always, shared, nullptr, authored});
  hud->SetData(Record(1000, 1000));
  manager->Reset();

  // 200 of 1000 is a share of 0.2, below the warning limit of 0.3.
  hud->AnimateHp(-800, 0, 0, 0);
  EXPECT_TRUE(hud->isHpBlinking);
  EXPECT_TRUE(marked->Owner()->IsActiveSelf());
  const auto copy = marked->GetMaterial();
  EXPECT_NE(copy, plain);
  EXPECT_EQ(copy->GetFloat("_UseUIBlink"), 1);
  EXPECT_TRUE(copy->IsKeywordEnabled("UI_BLINK"));
  EXPECT_EQ(shared->GetMaterial(), authored);

  hud->AnimateHp(600, 0, 0, 0);
  EXPECT_FALSE(hud->isHpBlinking);
  EXPECT_FALSE(marked->Owner()->IsActiveSelf());
  EXPECT_EQ(marked->GetMaterial(), plain);
  hud->AnimateHp(-600, 0, 0, 0);
  EXPECT_EQ(marked->GetMaterial(), copy);  // the same copy again

  hud->Clear();
  Frames(1);
  EXPECT_FALSE(copy);  // the HUD's own copy is destroyed
  EXPECT_TRUE(authored);
  EXPECT_EQ(marked->GetMaterial(), plain);
  EXPECT_EQ(shared->GetMaterial(), plain);
  EXPECT_TRUE(hud->isHpBlinking);  // left as it was
  EXPECT_FALSE(hud->hpWarningEffect);
}

TEST_F(HudTest, FillModeStacksTheShieldOverOrUnderTheHpBar) {
  hud->directionOverride = Direction::Fill;
  hud->sp_bar->SetType(ImageType::Filled);
  hud->sp_bar->SetFillMethod(FillMethod::Horizontal);
  hud->sp_bar->SetFillAmount(0);
  auto record = Record(800, 1000);
  record->sp = 500;
  hud->SetData(record);
  manager->Reset();
  EXPECT_FLOAT_EQ(hud->hp_bar->GetFillAmount(), 0.8f);
  auto fill = hud->spFillHelp;
  // The target is the HP share plus the shield share, 0.8 + 0.5.
  EXPECT_FLOAT_EQ(fill->fillTarget, 1.3f);
  Frames(24);  // one full length a second
  EXPECT_FLOAT_EQ(fill->curFillAmount, 1.3f);
  EXPECT_EQ(hud->sp_bar->GetFillOrigin(), 1);  // from the right, over the HP bar
  // Past a total of 1 there is no room behind the HP, so the shield's own share of 0.5 is drawn
  // from the right end, as the last sibling and therefore on top.
  EXPECT_NEAR(hud->sp_bar->GetFillAmount(), 0.5f, 1e-6);
  EXPECT_EQ(hud->sp_bar->Owner()->SiblingIndex(), hud->Owner()->ChildCount() - 1);
  // The shield value is capped at its maximum: 500 + 1000 becomes 1000, not 1500. That is why
  // taking 1000 away below empties it, and adding 100 then gives 0.8 + 0.1.
  hud->AnimateSp(1000);  // 0.8 + 1 is within the limit of 2; 1.5 of the maximum would not be
  Frames(24);
  EXPECT_NEAR(hud->sp_bar->GetFillAmount(), 1.0f, 1e-6);
  hud->AnimateSp(-1000);
  hud->AnimateSp(100);  // 0.9 in all: under the HP bar from the left
  Frames(24);
  EXPECT_EQ(hud->sp_bar->GetFillOrigin(), 0);
  // Under the HP bar the fill covers the whole total of 0.9; the HP hides the first 0.8 and the
  // last 0.1 shows as shield.
  EXPECT_FLOAT_EQ(hud->sp_bar->GetFillAmount(), 0.9f);
  EXPECT_EQ(hud->sp_bar->Owner()->SiblingIndex(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(HudTest, AFillBarOverItsMaximumShowsFullAndFallsAtOnce) {
  hud->directionOverride = Direction::Fill;
  hud->SetData(Record(1000, 1000, 150, 100));
  manager->Reset();
  // Were 1.5 kept here, the first frames after a spend would move from 1.5 towards 1 and change
  // nothing on screen.
  EXPECT_EQ(hud->mp_size, 1.0f) << "the bar holds what it shows, not the record's 1.5";
  hud->AnimateMp(-100);
  Frames(1);
  EXPECT_LT(hud->mp_bar->GetFillAmount(), 1.0f) << "the spend shows in its first frame";
}

TEST_F(HudTest, TheManagerShowsHudsWithRecordsAndFitsThemToTallScreens) {
  auto other = MakeHud(manager->Owner(), "empty");
  hud->GetTransform()->SetLocalPosition({0, 40, 0});
  other->GetTransform()->SetLocalPosition({0, -40, 0});
  hud->SetData(New<BattleHudData>());  // never filled: empty bars, not NaN
  manager->Reset();
  EXPECT_TRUE(hud->Owner()->IsActiveSelf());
  EXPECT_FALSE(other->Owner()->IsActiveSelf());
  EXPECT_EQ(Width(hud->hp_bar), 0);
  EXPECT_EQ(Width(hud->mp_bar), 0);

  auto scaler = manager->Owner()->FindComponent<CanvasScaler>();
  EXPECT_EQ(hub->scalers.ToVector(), std::vector<Ref<CanvasScaler>>{scaler});
  // The 400 × 300 screen is now 100 higher than the reference, and half of that, 50, is the shift
  // for the top and for the bottom.
  scaler->referenceResolution = {400, 200};
  Base::UtilityTool::HasNotchScreen = [] { return true; };
  EXPECT_EQ(manager->MatchingScreen(), 50);
  // The hook is global, so it is cleared before it can reach other tests.
  Base::UtilityTool::HasNotchScreen = nullptr;
  EXPECT_EQ(hud->GetTransform()->LocalPosition().y, 40);  // up by 50, less the notch
  // HUDs above the centre move up and those below move down, hidden ones included. Only the upper
  // one gives way to the notch, by 50 here: 40 + 50 - 50.
  EXPECT_EQ(other->GetTransform()->LocalPosition().y, -90);

  auto role = New<Role>(nullptr);
  role->node = Child(canvas, "slot")->AddComponent<BattleActorNode>();
  role->node->Hud = hud;
  manager->NotifyDead(role);
  EXPECT_FALSE(hud->Owner()->IsActiveSelf());
  manager->NotifyDead(New<Role>(nullptr));  // a participant without a node
}

TEST_F(HudTest, BarsFadeInOnceAndTakeColourAndAlpha) {
  hud->SetData(Record(1000, 1000));
  manager->Reset();
  Frames(1);  // the first step inside the call moves by the last frame's time
  manager->FadeInBar();
  // The alpha grows by 0.5 a second, 0.0625 a step. One step inside the call and 15 frames make
  // 16, exactly 1, and these binary fractions allow exact comparison.
  EXPECT_EQ(hud->hp_bar->GetColor().a, 0.0625f);
  Frames(15);
  EXPECT_EQ(manager->alpha, 1);
  EXPECT_EQ(hud->hp_bar->GetColor(), Color::White());
  manager->SetBarColor({1, 0, 0, 1});
  // The alpha replaces the one in the bar colour and leaves its red, green and blue alone.
  manager->SetAlpha(0.5f);
  EXPECT_EQ(hud->mp_bg->GetColor(), Color(1, 0, 0, 0.5f));
  manager->FadeInBar();  // already faded in
  EXPECT_EQ(hud->mp_bg->GetColor(), Color(1, 0, 0, 0.5f));
  hud->SetScale({2, 2, 2});
  EXPECT_EQ(hud->GetTransform()->LocalScale(), Vector3(2, 2, 2));
}

}  // namespace
}  // namespace Orrin::Battle::Testing
