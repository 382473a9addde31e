#include <algorithm>
#include <cstdlib>

#include "base/utility_tool.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_float_text_manager.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_boss.h"
#include "battle/presentation/battle_hud_data.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "battle/role.h"
#include "engine/animation/animation_clip.h"
#include "engine/render/graphics.h"
#include "presentation_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

Ref<Sprite> Solid(Color8 color) {
  constexpr int32_t kSize = 4;
  Bytes pixels = Bytes::Zeroed(kSize * kSize * 4);
  for (size_t i = 0; i < kSize * kSize; ++i) {
    pixels[i * 4] = color.r;
    pixels[i * 4 + 1] = color.g;
    pixels[i * 4 + 2] = color.b;
    pixels[i * 4 + 3] = color.a;
  }
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(kSize, kSize, pixels);
  return sprite;
}

// Draws a HUD on the headless context: an HP bar 200 wide and 20 high at the screen's centre, growing from its left
// edge, over a grey background with a white trail, and an MP bar below it. Screenshots go where
// ORRIN_SCREENSHOTS says, when it is set.
class HudDrawing : public PresentationTest {
 protected:
  HudDrawing() {
    started = Graphics::Start(kScreenWidth, kScreenHeight);
    camera->backgroundColor = Color::Black();
    auto object = Child(hudManager->Owner(), "hud", {200, 40});
    object->SetActive(false);
    hud = object->AddComponent<BattleHud>();
    hud->hp_bg = Bar(object, "hp_bg", {80, 80, 80}, 10);
    hud->hp_di = Bar(object, "hp_di", {255, 255, 255}, 10);
    hud->hp_bar = Bar(object, "hp_bar", {220, 30, 30}, 10);
    hud->mp_bg = Bar(object, "mp_bg", {80, 80, 80}, -15);
    hud->mp_bar = Bar(object, "mp_bar", {40, 90, 240}, -15);
    object->SetActive(true);
  }
  ~HudDrawing() override { Graphics::Stop(); }

  static Ref<Image> Bar(const Ref<SceneObject>& parent, const std::string& name, Color8 color, float y) {
    auto image = AnImage(parent, name, {200, 20});
    auto rect = image->GetRectTransform();
    rect->SetPivot({0, 0.5f});
    rect->SetAnchoredPosition({-100, y});
    image->SetSprite(Solid(color));
    return image;
  }

  Color8 At(int32_t x, int32_t y) {
    const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(kScreenHeight - 1 - y) * kScreenWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  void Draw(const char* name) {
    Frames(1);
    screen = Graphics::ReadScreen();
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
  }

  /// The box of the pixels in [x0, x1) × [y0, y1) that are not black; empty when there are none.
  Rect Lit(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t left = x1, bottom = y1, right = x0, top = y0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x)
        if (At(x, y) != Color8(0, 0, 0)) {
          left = std::min(left, x), right = std::max(right, x + 1);
          bottom = std::min(bottom, y), top = std::max(top, y + 1);
        }
    return right > left ? Rect::FromMinMax({float(left), float(bottom)}, {float(right), float(top)}) : Rect();
  }

  bool started = false;
  Ref<BattleHud> hud;
  Ref<Texture> screen;
};

TEST_F(HudDrawing, TheTrailShowsBetweenTheBarAndWhereItWas) {
  ASSERT_TRUE(started);
  auto record = New<BattleHudData>();
  record->hp = record->hp_max = 1000;
  record->mp = 50;
  record->mp_max = 100;
  hud->SetData(record);
  hudManager->Reset();
  hud->AnimateHp(-500, 0, 0, 0);
  Frames(1);
  Draw("hud_trail");
  // Screen centre is (200, 150); the HP bar spans x 100 to 300 at y 160.
  EXPECT_EQ(At(150, 160), Color8(220, 30, 30));    // what is left
  EXPECT_EQ(At(225, 160), Color8(255, 255, 255));  // what was just lost
  EXPECT_EQ(At(285, 160), Color8(80, 80, 80));     // the trail has already drained past it
  EXPECT_EQ(At(150, 135), Color8(40, 90, 240));    // half the MP
  EXPECT_EQ(At(250, 135), Color8(80, 80, 80));
  EXPECT_EQ(At(50, 160), Color8(0, 0, 0));
}

// A boss bar of three layers, 200 wide and 20 high at the screen's centre: red, green and blue value fills over
// white trails, all of them the same rectangle.
class BossDrawing : public HudDrawing {
 protected:
  BossDrawing() {
    auto object = Child(hudManager->Owner(), "boss", {200, 20});
    object->SetActive(false);
    boss = object->AddComponent<BattleHudBoss>();
    const Color8 colours[] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}};
    for (Color8 colour : colours) {
      boss->bar_di.Add(Fill(Bar(object, "di", {255, 255, 255}, 0)));
      boss->bar.Add(Fill(Bar(object, "bar", colour, 0)));
    }
    object->SetActive(true);
  }
  static Ref<Image> Fill(const Ref<Image>& image) {
    image->SetType(ImageType::Filled);
    image->SetFillMethod(FillMethod::Horizontal);
    return image;
  }

  Ref<BattleHudBoss> boss;
};

TEST_F(BossDrawing, TheValueLayerShowsOverItsTrailAndTheDimmedLayerBelow) {
  ASSERT_TRUE(started);
  hud->Owner()->SetActive(false);
  auto record = New<BattleHudData>();
  record->hp = 2500;
  record->hp_max = 3000;
  record->layerCount = 3;
  boss->SetData(record);
  hudManager->Reset();
  boss->AnimateHp(-1000, 0, 0, 0);  // from half of the top layer to half of the middle one
  Frames(5);
  Draw("boss_trail");  // the trail has drained the top layer and a quarter of the middle one
  ASSERT_EQ(boss->currentLayer, 1);
  ASSERT_EQ(boss->currentPercent, 0.75f);
  // The bar spans x 100 to 300 at y 150.
  EXPECT_EQ(At(150, 150), Color8(30, 200, 30));    // the value: half of the middle layer
  EXPECT_EQ(At(225, 150), Color8(255, 255, 255));  // its trail up to three quarters
  EXPECT_EQ(At(290, 150), Color8(81, 11, 11));     // the bottom layer, dimmed, beyond the trail
}

// Two floating numbers in white: over a node on the left a hit with no role to measure it by, and over a node on the
// right a hit of twice a role's maximum HP, which the style's HP rule draws at double size.
class FloatTextDrawing : public HudDrawing {};

TEST_F(FloatTextDrawing, NumbersRiseShortenedOverTheirNodesAtTheirChosenScale) {
  ASSERT_TRUE(started);
  hud->Owner()->SetActive(false);
  auto texts = Child(canvas, "texts", {kScreenWidth, kScreenHeight});
  auto label = AText(Child(Child(texts, "FloatText", {120, 30}), "animated", {120, 30}), "label", {120, 30});
  label->SetFontSize(20);
  label->SetAlignment(TextAnchor::MiddleCenter);
  auto manager = texts->AddComponent<BattleFloatTextManager>();
  manager->styles = New<BattleFloatTextStyleCollection>();
  auto style = New<BattleFloatTextStyle>();
  style->styleName = "hit";
  style->animation = New<AnimationClip>();
  style->animation->SetCurve("", "Engine.Transform", "LocalPosition.y", Curve::Linear(0, 0, 1, 40));
  BattleFloatTextStyle::ScaleInfo rule;
  rule.playerProperty = BattleFloatTextStyle::PlayerProperty::HP;
  rule.enable = true;
  rule.scaleRanges = {{1, 1}, {5, 2}};
  style->scaleInfos = {rule};
  manager->styles->styles.Add(style);
  manager->styles->OnEnable();
  auto role = New<Role>(nullptr);
  role->hudData->hp_max = 1000;
  auto left = New<SceneObject>("left")->GetTransform();
  left->SetPosition({-100, 40, 0});
  auto right = New<SceneObject>("right")->GetTransform();
  right->SetPosition({100, -60, 0});
  const int32_t shortened = manager->FloatText("hit", "-123456", left, 0, false, {}, nullptr);
  manager->FloatText("hit", "-2000", right, 0, false, {}, role);
  EXPECT_EQ(
      manager->FindFloatText(shortened)->root->FindComponent<Text>(ComponentSearch::SelfAndDescendants)->GetText(),
      "-123k");
  Frames(4);  // the clip has risen by 15 at 0.375 s
  Draw("float_texts");
  const Rect small = Lit(0, 0, kScreenWidth / 2, kScreenHeight);
  const Rect large = Lit(kScreenWidth / 2, 0, kScreenWidth, kScreenHeight);
  EXPECT_NEAR(small.x + small.width / 2, 100, 4);  // centred over the node, 15 above it
  EXPECT_NEAR(small.y + small.height / 2, 205, 6);
  EXPECT_NEAR(large.x + large.width / 2, 300, 4);
  EXPECT_NEAR(large.height / small.height, 2, 0.25);
  EngineObject::DestroyNow(left->Owner());
  EngineObject::DestroyNow(right->Owner());
}

// A speech bubble whose frame sprite is 60 by 40, with a label inset by 10 and 5, over the screen's centre.
class BubbleDrawing : public HudDrawing {};

TEST_F(BubbleDrawing, ASpeechBubbleGrowsItsFrameAroundItsText) {
  ASSERT_TRUE(started);
  hud->Owner()->SetActive(false);
  auto bubbles = Child(canvas, "bubbles", {kScreenWidth, kScreenHeight});
  auto manager = bubbles->AddComponent<BattleTalkingBubbleManager>();
  manager->style = New<BattleTalkingBubbleStyle>();
  manager->style->scale = Curve::Linear(0, 1, 1, 1);
  manager->style->alpha = Curve::Linear(0, 1, 1, 1);
  auto speech = New<SceneObject>("speech");
  speech->AddComponent<RectTransform>();
  auto frame = speech->AddComponent<Image>();
  frame->SetSprite(Solid({240, 230, 200}));
  frame->GetSprite()->rect = {0, 0, 60, 40};
  auto label = AText(speech, "text");
  label->SetFontSize(20);
  label->SetColor({0, 0, 0, 1});
  auto rect = label->GetRectTransform();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  RectUtility::SetOffsets(rect, {10, 5}, {-10, -5});
  speech->AddComponent<BattleTalkingBubble>()->maxWidth = 120;
  manager->Show(speech, "Onwards, and do not look back!", {0, 0, 0});
  Frames(2);
  Draw("speech_bubble");
  auto shown = manager->dynamicBubbles[0]->image->GetRectTransform()->GetRect();
  EXPECT_EQ(shown.width, 140);                          // the widest line and the insets
  EXPECT_GT(shown.height, 40);                          // wrapped onto more lines than the sprite holds
  EXPECT_EQ(At(200 - 65, 150), Color8(240, 230, 200));  // the frame, inside its left edge
  EXPECT_EQ(At(200 - 75, 150), Color8(0, 0, 0));        // outside it
  EngineObject::DestroyNow(speech);
}

// An introduction bubble over the screen's centre: a dark frame 240 by 120 with the hero's name at its top left, the
// star label at its top right and the two introduction lines below; the words face in its middle.
TEST_F(BubbleDrawing, AnIntroductionShowsItsNameStarsAndLinesThenItsWords) {
  ASSERT_TRUE(started);
  hud->Owner()->SetActive(false);
  auto bubbles = Child(canvas, "bubbles", {kScreenWidth, kScreenHeight});
  auto manager = bubbles->AddComponent<BattleTalkingBubbleManager>();
  manager->collection = New<BattleTalkingBubbleCollection>();
  auto introduction = New<SceneObject>("introduction");
  introduction->AddComponent<RectTransform>();
  auto frame = Child(introduction, "BubbleFrame", {240, 120});
  frame->AddComponent<Image>()->SetSprite(Solid({40, 40, 40}));
  auto place = [](const Ref<Text>& label, Vector2 at) {
    label->SetFontSize(18);
    label->GetRectTransform()->SetAnchoredPosition(at);
    return label;
  };
  place(AText(frame, "Name", {100, 24}), {-60, 40})->SetColor(Color::White());
  place(AText(Child(frame, "Star", {100, 24}), "label", {100, 24}), {60, 40});
  for (const char* line : {"TextFrame1", "TextFrame2"}) {
    auto text = Child(frame, line, {220, 30.667f});
    text->GetTransform()->SetLocalPosition({0, std::string(line) == "TextFrame1" ? 5.0f : -30.0f, 0});
    auto shadow = place(AText(text, "Text", {220, 30.667f}), {0, 0});  // drawn first, under the line itself
    shadow->SetColor(Color::Black());
    place(AText(shadow->Owner(), "Text", {220, 30.667f}), {-1, 1});
  }
  place(AText(frame, "Words", {220, 40}), {0, 0})->SetColor({1, 0.9f, 0.3f, 1});
  AText(frame, "TipsWord");
  auto made = introduction->AddComponent<BattleIntroductionBubble>();
  manager->collection->introductionBubbles.Add(made);
  Base::UtilityTool::GetLanguage = [](int32_t) -> std::optional<std::string> { return std::string("Epic"); };
  auto data = New<BattleBubbleData>();
  data->valid = true;
  data->heroName = "Aster";
  data->starLv = 5;
  data->info1 = "Keeper of the north gate";
  data->info2 = "Strikes twice";
  data->words = "Onwards!";
  manager->Show(introduction, data, {0, 0, 0},
                static_cast<int32_t>(BattleIntroductionBubble::BubbleState::STATE_INTRADUCTION), "");
  Base::UtilityTool::GetLanguage = nullptr;
  Frames(1);
  Draw("introduction_face");
  // Pixels near a colour: glyph edges blend into the frame.
  constexpr int kNear = 24;
  auto count = [&](Color8 colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t found = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const Color8 seen = At(x, y);
        found += std::abs(seen.r - colour.r) < kNear && std::abs(seen.g - colour.g) < kNear &&
                 std::abs(seen.b - colour.b) < kNear;
      }
    return found;
  };
  const Color8 purple(243, 141, 255), gold(255, 230, 76), white(255, 255, 255);
  // The frame spans x 80 to 320 and y 90 to 210.
  EXPECT_GT(count(purple, 210, 178, 320, 202), 20);  // the star label in its level's colour
  EXPECT_GT(count(white, 90, 178, 190, 202), 20);    // the name
  EXPECT_GT(count(white, 90, 140, 310, 170), 40);    // the first introduction line
  EXPECT_EQ(count(gold, 80, 90, 320, 210), 0);       // no words yet

  made = manager->introductionBubble->FindComponent<BattleIntroductionBubble>();
  made->SwitchState();
  Draw("introduction_words");
  EXPECT_GT(count(gold, 80, 130, 320, 170), 20);
  EXPECT_EQ(count(purple, 80, 90, 320, 210), 0);
  EngineObject::DestroyNow(introduction);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
