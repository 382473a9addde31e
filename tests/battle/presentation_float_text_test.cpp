/*
 * Plays float texts under a stepped clock and checks what they show, where they stand, how large
 * they are and when they return to the pool. A FloatText call returns an id, and the record behind
 * a shown text can be found under it until the text ends. Frames then moves time on by 0.125 s
 * steps: the root object follows the scene node while the clip moves the animated child below it.
 * Styles are shared state, since the scale one call picks stays on the style until a later call
 * picks another.
 */
#include <cmath>

#include "battle/battle_player.h"
#include "battle/presentation/battle_float_text_manager.h"
#include "battle/presentation/battle_hud_data.h"
#include "engine/animation/animation_clip.h"
#include "engine/render/camera.h"
#include "presentation_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

// A float-text manager with "FloatText" template (a root, the animated child, its label and marker), one style "hit"
// whose clip raises the text by 40 over 1 s, and a scene node at (50, 20).
class FloatTextTest : public PresentationTest {
 protected:
  FloatTextTest() {
    auto managerObject = Child(canvas, "texts", {kScreenWidth, kScreenHeight});
    auto floatText = Child(managerObject, "FloatText", {50, 20});
    auto animated = Child(floatText, "animated", {50, 20});
    AText(animated, "label");
    AnImage(animated, "marker");
    manager = managerObject->AddComponent<BattleFloatTextManager>();
    manager->styles = New<BattleFloatTextStyleCollection>();
    hit = Style("hit");
    node = New<SceneObject>("node")->GetTransform();
    node->SetLocalPosition({50, 20, 0});
  }
  // The node is a scene root, not a child of the canvas that the base destructor destroys, so it
  // has to be destroyed here.
  ~FloatTextTest() override { EngineObject::DestroyNow(node->Owner()); }

  Ref<BattleFloatTextStyle> Style(const std::string& name) {
    auto style = New<BattleFloatTextStyle>();
    style->styleName = name;
    style->animation = New<AnimationClip>();
    // The empty path binds the curve to the object the clip plays on, which is the animated child.
    // The root stays free to follow the node, so the rise never shows up in At.
    style->animation->SetCurve("", "Engine.Transform", "LocalPosition.y", Curve::Linear(0, 0, 1, 40));
    manager->styles->styles.Add(style);
    manager->styles->OnEnable();
    return style;
  }

  /// The live text object of an id.
  Ref<SceneObject> Shown(int32_t id) { return manager->FindFloatText(id)->root; }
  /// Where the text stands, to the camera's rounding.
  static Vector2 At(const Ref<SceneObject>& text) {
    const Vector2 at = Cast<RectTransform>(text->GetTransform())->AnchoredPosition();
    // The position has been through the camera's projection, so float noise such as 49.99997 would
    // fail an exact comparison with 50.
    return {std::round(at.x * 1000) / 1000, std::round(at.y * 1000) / 1000};
  }
  static Ref<Text> Label(const Ref<SceneObject>& text) {
    return text->FindComponent<Text>(ComponentSearch::SelfAndDescendants);
  }

  Ref<BattleFloatTextManager> manager;
  Ref<BattleFloatTextStyle> hit;
  Ref<Transform> node;
};

TEST_F(FloatTextTest, SignedNumbersAreShortenedInTheirPlaceAndCollected) {
  struct Case {
    const char* text;
    const char* shown;
    std::vector<double> numbers;
  };
  // Shortening starts at 100000, so 99999 stays whole, and it cuts instead of rounding: 2500000
  // gives 2m. The shown value stops at the 32-bit limit, hence -2147m for -9999999999, while the
  // collected number keeps its full size and its fraction. A number without a sign is neither
  // shortened nor collected, as "damage 300" shows.
  const Case cases[] = {
      {"-123456", "-123k", {-123456}},
      {"-1234.56", "-1234", {-1234.56}},
      {"-9999999999", "-2147m", {-9999999999}},
      {"-2500000", "-2m", {-2500000}},
      {"-100000 +1000000", "-100k +1000k", {-100000, 1000000}},
      {"+100 -100000", "+100 -100k", {100, -100000}},
      {"+99999", "+99999", {99999}},
      {"damage 300", "damage 300", {}},
      {"暴击 -123456!", "暴击 -123k!", {-123456}},
  };
  for (const Case& c : cases) {
    List<double> numbers;
    EXPECT_EQ(manager->FormatByUnits(c.text, numbers), c.shown);
    EXPECT_EQ(numbers.ToVector(), c.numbers) << c.text;
  }
  // Millions begin strictly above 1000000, so the exact million is still written in thousands.
  EXPECT_EQ(BattleFloatTextManager::Number2UnitsFormat(1000000), "1000k");
  EXPECT_EQ(BattleFloatTextManager::Number2UnitsFormat(1000001), "1m");
  // The list is optional; null only skips the collecting.
  EXPECT_EQ(manager->FormatByUnits("-5", nullptr), "-5");
}

TEST_F(FloatTextTest, ATextPlaysItsClipOverItsNodeAndGoesBackToThePool) {
  const int32_t id = manager->FloatText("hit", "-250", node, 0, false, {0, 10}, nullptr);
  auto record = manager->FindFloatText(id);
  auto text = record->root;
  EXPECT_EQ(Label(text)->GetText(), "-250");
  EXPECT_FALSE(text->FindComponent<Image>(ComponentSearch::SelfAndDescendants)->IsEnabled());
  Frames(1);
  EXPECT_EQ(At(text), Vector2(50, 30));
  node->SetLocalPosition({-20, 0, 0});  // the text follows a moving node
  Frames(4);
  EXPECT_EQ(At(text), Vector2(-20, 10));
  // A text's first frame samples the clip at 0, so frame n stands at (n - 1) × 0.125 s. This is
  // the fifth frame, 0.5 s, and half of the 40 is 20.
  EXPECT_FLOAT_EQ(text->GetChild(0)->GetTransform()->LocalPosition().y, 20);  // the clip at 0.5 s
  Frames(4);                                                                  // the ninth frame samples the clip's end
  EXPECT_TRUE(text->IsActiveSelf());
  Frames(1);
  EXPECT_FALSE(text->IsActiveSelf());
  EXPECT_FALSE(manager->FindFloatText(id));
  EXPECT_EQ(manager->goPools.Count(), 1);
  EXPECT_EQ(manager->textPools.Count(), 1);
  // A finished text handed back as a later hit is not bound again, nor pooled twice.
  EXPECT_EQ(manager->FloatText("hit", "-2", node, 0, false, {}, nullptr, record, "", -1), -1);
  EXPECT_EQ(manager->textPools.Count(), 1);
  // Ids are not recycled with the objects: the refused call above used none up, so this one is id
  // + 1 although the same scene object comes back.
  const int32_t next = manager->FloatText("hit", "-1", node, 0, false, {}, nullptr);
  EXPECT_EQ(next, id + 1);
  EXPECT_EQ(Shown(next), text);  // the pooled object again
  EXPECT_EQ(manager->Owner()->ChildCount(), 2);
  EXPECT_TRUE(errors.empty());
}

TEST_F(FloatTextTest, ADelayedTextWaitsHiddenAndAFixedTimeOneLingers) {
  hit->animationInfo = {BattleFloatTextStyle::AnimationDuration::FixedTime, 2};
  const int32_t id = manager->FloatText("hit", "+5", node, 0.5f, false, {}, nullptr);
  auto text = Shown(id);
  EXPECT_FALSE(text->IsActiveSelf());
  Frames(4);
  EXPECT_TRUE(text->IsActiveSelf());
  Frames(1);
  EXPECT_EQ(At(text), Vector2(50, 20));
  // With the frame before, 17 frames have run since the delay ended. The first samples 0, so the
  // last stands at 2 s, the fixed time itself, and the text is still there.
  Frames(16);  // the clip's second and a lingering one
  EXPECT_TRUE(manager->FindFloatText(id));
  Frames(2);
  EXPECT_FALSE(manager->FindFloatText(id));
  hit->animationInfo.duration = -1;  // for ever
  const int32_t forever = manager->FloatText("hit", "+5", node, 0, false, {}, nullptr);
  Frames(80);
  EXPECT_TRUE(manager->FindFloatText(forever));
}

TEST_F(FloatTextTest, AMultiHitTextKeepsItsIdAndTheSegmentRulePicksTheScale) {
  auto multi = Style("combo");
  BattleFloatTextStyle::ScaleInfo rule;
  rule.playerProperty = BattleFloatTextStyle::PlayerProperty::Segment;
  rule.enable = true;
  // The first number of a pair is an inclusive upper bound: segment 1 takes 1.5, and 2 to 5 would
  // take 2.
  rule.scaleRanges = {{0, -1}, {1, 1.5f}, {5, 2}};  // -1 passes on: segment 0 keeps the style's scale
  multi->scaleInfos = {rule};
  const int32_t id = manager->FloatText("hit", "-10", node, 0, false, {}, nullptr, nullptr, "combo", 0);
  EXPECT_EQ(multi->GetScale(), Vector3::One());
  Frames(3);
  auto first = manager->FindFloatText(id);
  // Passing the live record rebinds that text instead of taking another from the pool, which is
  // why the id stays.
  EXPECT_EQ(manager->FloatText("hit", "-10 -20", node, 0, false, {}, nullptr, first, "combo", 1), id);
  EXPECT_EQ(multi->GetScale(), Vector3(1.5f, 1.5f, 1.5f));
  EXPECT_EQ(Label(first->root)->GetText(), "-10 -20");
  Frames(1);  // the clip restarted, and the multi style's scale survives its sampling
  EXPECT_EQ(first->animated->GetTransform()->LocalScale(), Vector3(1.5f, 1.5f, 1.5f));
  // Without the restart this fourth frame would sample 0.375 s and stand at 15.
  EXPECT_FLOAT_EQ(first->animated->GetTransform()->LocalPosition().y, 0);
  Frames(2);
  EXPECT_EQ(first->animated->GetTransform()->LocalScale(), Vector3(1.5f, 1.5f, 1.5f));
  manager->FloatText("hit", "-1", node, 0, false, {}, nullptr, nullptr, "combo", 9);  // above every range
  EXPECT_EQ(multi->GetScale(), Vector3(2, 2, 2));
}

TEST_F(FloatTextTest, TheHpRuleScalesDamageByItsShareOfTheRolesMaximum) {
  BattleFloatTextStyle::ScaleInfo rule;
  rule.playerProperty = BattleFloatTextStyle::PlayerProperty::HP;
  rule.enable = true;
  rule.scaleRanges = {{0.1f, 1}, {0.3f, 1.5f}, {1, 2}};
  hit->scaleInfos = {rule};
  auto role = New<Role>(nullptr);
  role->hudData->hp_max = 1000;
  const int32_t id = manager->FloatText("hit", "-250", node, 0, false, {}, role);
  // 250 of 1000 is a share of 0.25, above the bound 0.1 and within 0.3, so the factor is 1.5. The
  // sign is dropped for the share.
  EXPECT_EQ(hit->GetScale(), Vector3(1.5f, 1.5f, 1.5f));
  auto text = manager->FindFloatText(id);
  for (int frame = 0; frame < 9; ++frame) {  // the clip has no scale curve: the factor neither fades nor compounds
    Frames(1);
    EXPECT_EQ(text->animated->GetTransform()->LocalScale(), Vector3(1.5f, 1.5f, 1.5f)) << frame;
  }
  manager->FloatText("hit", "-2000", node, 0, false, {}, role);
  EXPECT_EQ(hit->GetScale(), Vector3(2, 2, 2));
  manager->FloatText("hit", "+100", node, 0, false, {}, role);  // a heal makes no choice
  EXPECT_EQ(hit->GetScale(), Vector3(2, 2, 2));
  role->hudData->hp_max = 0;
  manager->FloatText("hit", "-1", node, 0, false, {}, role);  // no maximum counts as a share of 1
  EXPECT_EQ(hit->GetScale(), Vector3(2, 2, 2));
}

TEST_F(FloatTextTest, UnknownStylesAndMarkersAreLoggedAndLeaveNoOrphan) {
  // An id comes back even for an unknown style, so a caller has to ask FindFloatText whether
  // anything is shown.
  const int32_t id = manager->FloatText("nope", "-1", node, 0, false, {}, nullptr);
  EXPECT_FALSE(manager->FindFloatText(id));
  EXPECT_EQ(errors, std::vector<std::string>{"Battle Float Text can not find style:nope"});
  EXPECT_EQ(manager->Owner()->ChildCount(), 2);  // the template and the pooled copy, inactive
  EXPECT_EQ(manager->goPools.Count(), 1);
  hit->identifyingName = "crit";
  manager->identifySet = New<BattleAssetIdentifyCollection>();
  const int32_t shown = manager->FloatText("hit", "-1", node, 0, false, {}, nullptr, nullptr, "gone", -1);
  EXPECT_TRUE(manager->FindFloatText(shown));  // shown with the main style alone, without a marker
  // This single call added two lines to the one already kept, and the marker's is the last.
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[2], "标识图片资源中未配置:crit");
  auto info = New<IdentifyingInfo>();
  info->name = "crit";
  info->sprite = New<Sprite>();
  manager->identifySet->identifyingSet.Add(info);
  manager->identifySet->OnEnable();
  auto text = Shown(manager->FloatText("hit", "-1", node, 0, false, {}, nullptr));
  auto marker = text->FindComponent<Image>(ComponentSearch::SelfAndDescendants);
  EXPECT_TRUE(marker->IsEnabled());
  EXPECT_EQ(marker->GetSprite(), info->sprite);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
