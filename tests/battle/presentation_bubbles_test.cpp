#include <cmath>

#include "base/utility_tool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_event.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/battle_random.h"
#include "battle/presentation/battle_hud_data.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "battle/role.h"
#include "engine/text/font_face.h"
#include "presentation_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

using State = BattleIntroductionBubble::BubbleState;

// A bubble manager on the scene's canvas with a speech style whose scale curve ends at 0.8 s and alpha curve at
// 1.2 s, speech templates of three styles, an introduction template with every part at its path, and static
// bubbles, one named after node 4 and four that name no node; an actor manager of six slot nodes, where node 4 holds a
// live actor whose tap area is the square of side 40 around (100, 50) and whose card stands at (100, 80); the battle
// player with its seeded source; tap input.
class BubblesTest : public PresentationTest {
 protected:
  BubblesTest() {
    player = New<SceneObject>("player")->AddComponent<BattlePlayer>();
    player->random = New<BattleRandom>(12345);
    hub->player = player;
    hub->input = canvas->AddComponent<BattleInput>();
    auto actors = Child(canvas, "actors");
    actors->SetActive(false);
    hub->actorManager = actors->AddComponent<BattleActorManager>();
    for (int i = 0; i < kSlots; ++i) {
      auto node = Child(actors, Format("node{0}", i))->AddComponent<BattleActorNode>();
      node->bubbleStyle = static_cast<BubbleStyle>(3);
      hub->actorManager->nodeList.Add(node);
    }
    actors->SetActive(true);
    node = hub->actorManager->nodeList[4];
    node->vb = {{80, 30}, {120, 30}, {120, 70}, {80, 70}};
    node->ib = {0, 1, 2, 0, 2, 3};
    actor = New<SceneObject>("actor");
    actor->GetTransform()->SetLocalPosition({100, 80, 0});
    node->card = actor->AddComponent<Card>();
    role = New<Role>(player);
    role->node = node;
    node->role = role;
    role->bubbleData = Data();

    auto managerObject = Child(canvas, "CanvasTalkingBubble", {kScreenWidth, kScreenHeight});
    for (const char* name : {"Bubble_4", "Bubble", "Bubble_x", "Bubble_4_1", "Bubble_9"}) {
      auto label = Child(managerObject, name);
      AText(label, "text");
      statics.Add(label->AddComponent<BattleStaticBubble>());
    }
    statics[0]->bubbleId = 40;
    statics[1]->bubbleId = 41;
    managerObject->SetActive(false);  // created once its fields are set, as a template's copy is
    manager = managerObject->AddComponent<BattleTalkingBubbleManager>();
    manager->staticBubbles = statics;
    manager->style = New<BattleTalkingBubbleStyle>();
    manager->style->scale = Curve::Linear(0, 0.5f, 0.8f, 1);
    manager->style->alpha = Curve::Linear(0, 0, 1.2f, 1);
    manager->collection = New<BattleTalkingBubbleCollection>();
    for (BubbleStyle style : {BubbleStyle::TopLeft, BubbleStyle::BottomLeft, BubbleStyle::TopRight})
      manager->collection->bubbles.Add(SpeechTemplate(style));
    manager->collection->introductionBubbles.Add(IntroductionTemplate(BubbleStyle::BottomLeft));
    manager->collection->introductionBubbles.Add(IntroductionTemplate(BubbleStyle::TopLeft));
    manager->collection->camps.Add(New<Sprite>());
    manager->collection->OnEnable();
    managerObject->SetActive(true);
  }
  ~BubblesTest() override {
    for (const Ref<SceneObject>& made : templates) EngineObject::DestroyNow(made);
    EngineObject::DestroyNow(actor);
    EngineObject::DestroyNow(player->Owner());
  }

  /// A finger down and up at a screen point, one frame each.
  void Tap(Vector2 at) {
    Input::FeedTouch(0, at, TouchPhase::Began);
    Frames(1);
    Input::FeedTouch(0, at, TouchPhase::Ended);
    Frames(1);
  }

  /// A frame whose sprite is 60 by 40 pixels, with a label inset 10 left and right and 5 above and below.
  Ref<BattleTalkingBubble> SpeechTemplate(BubbleStyle style) {
    auto object = New<SceneObject>("speech");
    templates.push_back(object);
    object->AddComponent<RectTransform>();
    auto frame = object->AddComponent<Image>();
    frame->SetSprite(New<Sprite>());
    frame->GetSprite()->rect = {0, 0, 60, 40};
    auto label = AText(object, "text");
    label->SetFontSize(20);
    auto rect = label->GetRectTransform();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    RectUtility::SetOffsets(rect, {10, 5}, {-10, -5});
    auto bubble = object->AddComponent<BattleTalkingBubble>();
    bubble->style = style;
    return bubble;
  }

  Ref<BattleIntroductionBubble> IntroductionTemplate(BubbleStyle style) {
    auto object = New<SceneObject>("introduction");
    templates.push_back(object);
    object->AddComponent<RectTransform>();
    auto frame = Child(object, "BubbleFrame", {200, 120});
    auto first = Child(frame, "TextFrame1", {200, 30.667f});
    AText(AText(first, "Text")->Owner(), "Text");
    auto second = Child(frame, "TextFrame2", {200, 30.667f});
    second->GetTransform()->SetLocalPosition({0, -40, 0});
    AText(AText(second, "Text")->Owner(), "Text");
    AnImage(frame, "Camp");
    AText(frame, "Name");
    AText(Child(frame, "Star"), "label");
    AText(frame, "Words");
    AText(frame, "TipsWord");
    Child(frame, "superStar");
    auto bubble = object->AddComponent<BattleIntroductionBubble>();
    bubble->style = style;
    return bubble;
  }

  Ref<BattleBubbleData> Data() {
    auto data = New<BattleBubbleData>();
    data->valid = true;
    data->heroName = "Aster";
    data->starLv = 5;
    data->info1 = "first line";
    data->info2 = "second line";
    data->words = "Onwards!";
    data->campID = 1;
    return data;
  }

  Ref<BattleIntroductionBubble> Introduction() {
    return manager->introductionBubble ? manager->introductionBubble->FindComponent<BattleIntroductionBubble>()
                                       : nullptr;
  }
  static bool Shown(const Ref<Component>& part) { return part->Owner()->IsActiveSelf(); }

  static constexpr int kSlots = 6;
  /// Node 4's tap area on screen.
  static constexpr Vector2 kOnActor{300, 200};
  Ref<BattlePlayer> player;
  Ref<BattleActorNode> node;
  Ref<SceneObject> actor;
  Ref<Role> role;
  Ref<BattleTalkingBubbleManager> manager;
  List<Ref<BattleStaticBubble>> statics;
  std::vector<Ref<SceneObject>> templates;
};

TEST_F(BubblesTest, SpeechTemplatesAreDrawnFromTheBattlesSeededSource) {
  // The oracle: xorshift128 seeded with 12345, each draw taken modulo the two templates that fit.
  const std::vector<int> expected{1, 1, 3, 1, 3, 3, 3, 1};
  for (int play = 0; play < 2; ++play) {
    auto random = New<BattleRandom>(12345);
    std::vector<int> picked;
    for (int i = 0; i < 8; ++i) {
      auto chosen = manager->collection->SelectTalkingBubble(3, random);
      picked.push_back(manager->collection->bubbles.IndexOf(chosen) + 1);
    }
    EXPECT_EQ(picked, expected);
  }
  auto random = New<BattleRandom>(1);
  EXPECT_FALSE(manager->collection->SelectTalkingBubble(8, random));
  EXPECT_EQ(manager->collection->SelectIntroductionBubble(3), manager->collection->introductionBubbles[1]);
  EXPECT_EQ(manager->collection->GetSpriteByCampID(1), manager->collection->camps[0]);
  EXPECT_FALSE(manager->collection->GetSpriteByCampID(2));
  EXPECT_FALSE(manager->collection->GetSpriteByCampID(0));
}

TEST_F(BubblesTest, ASpeechBubbleStandsOverItsPointSizesToItsTextAndLivesAsLongAsItsCurves) {
  auto speech = manager->collection->bubbles[0];
  manager->Show(speech->Owner(), "", {});                      // an empty text shows nothing
  EXPECT_EQ(manager->Owner()->ChildCount(), statics.Count());  // the static bubbles alone
  manager->Show(speech->Owner(), "hi", {50, -20, 0});
  ASSERT_EQ(manager->dynamicBubbles.Count(), 1);
  auto bubble = manager->dynamicBubbles[0];
  auto rect = Cast<RectTransform>(bubble->GetTransform());
  EXPECT_NEAR(rect->AnchoredPosition().x, 50, 1e-3);
  EXPECT_NEAR(rect->AnchoredPosition().y, -20, 1e-3);
  EXPECT_EQ(bubble->image->GetColor().a, 0);
  Frames(1);  // a short text keeps the sprite's size
  EXPECT_EQ(rect->GetRect().width, 60);
  EXPECT_EQ(rect->GetRect().height, 40);
  EXPECT_EQ(bubble->text->GetText(), "hi");
  int frames = 1;
  while (bubble && frames < 40) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 11);  // ten steps of 0.125 s from the sizing frame on cover 1.2 s; the eleventh frame ends it
  EXPECT_EQ(manager->dynamicBubbles.Count(), 0);
}

TEST_F(BubblesTest, MeasuringWrapsAtTheWidestLine) {
  auto bubble = manager->collection->bubbles[0];
  auto face = FontFace::Default();
  ASSERT_TRUE(face);
  const float advance = std::round(face->GetGlyph(U'M', 20, FontStyle::Normal).advance);
  bubble->maxWidth = advance * 6.5f;  // six glyphs fit, the seventh starts a second line
  const Vector2 size = bubble->DeterminSize("MMMMMMMMMM");
  bubble->text->SetText("");
  const float line = bubble->text->PreferredHeight();
  EXPECT_EQ(size.x, bubble->maxWidth);
  EXPECT_EQ(size.y, line * 2 + bubble->text->GetLineSpacing());
  EXPECT_EQ(bubble->DeterminSize("MMM"), Vector2(advance * 3, line));
  manager->Show(bubble->Owner(), "MMMMMMMMMM", {});
  Frames(1);
  auto shown = manager->dynamicBubbles[0];
  EXPECT_EQ(shown->GetTransform()->Owner()->FindComponent<Image>()->GetRectTransform()->GetRect().width,
            bubble->maxWidth + 20);
  manager->Clear();  // ends live bubbles at once
  Frames(1);
  EXPECT_FALSE(shown);
  EXPECT_EQ(manager->dynamicBubbles.Count(), 0);
}

TEST_F(BubblesTest, StaticBubblesTakeTheScriptsTextsOrHide) {
  manager->LayoutLoaded();  // no handler: all hidden
  EXPECT_FALSE(Shown(statics[0]));
  EXPECT_FALSE(Shown(statics[1]));
  BattleEvent::RequireBubbleTextHandler handler([](int32_t id) -> std::optional<std::string> {
    if (id == 40) return std::string("");
    return std::nullopt;
  });
  BattleEvent::OnRequireBubbleText.Add(handler);
  manager->LayoutLoaded();
  BattleEvent::OnRequireBubbleText.Remove(handler);
  EXPECT_TRUE(Shown(statics[0]));  // an empty text shows, an absent one hides
  EXPECT_FALSE(Shown(statics[1]));
  manager->Reset();
  EXPECT_TRUE(Shown(statics[1]));

  // "Bubble_4" belongs to node 4; "Bubble", "Bubble_x", "Bubble_4_1" and "Bubble_9" (past the nodes) to none.
  ASSERT_EQ(manager->staticBubbleIndex.Count(), 1);
  EXPECT_EQ(manager->staticBubbleIndex.Get(node).ToVector(), std::vector<Ref<BattleStaticBubble>>{statics[0]});
  node->card = nullptr;  // an empty slot after loading
  manager->InitializeAfterLoad();
  EXPECT_FALSE(Shown(statics[0]));
  EXPECT_TRUE(Shown(statics[1]));
  manager->Reset();
  manager->NotifyDead(role);
  EXPECT_FALSE(Shown(statics[0]));
}

TEST_F(BubblesTest, TapsOnAnActorOpenItsIntroductionThenItsWordsThenCloseIt) {
  manager->NotifyBattleBegin();
  Tap(kOnActor);
  auto bubble = Introduction();
  ASSERT_TRUE(bubble);
  EXPECT_EQ(manager->actorNode, node);
  EXPECT_EQ(bubble->curState, State::STATE_INTRADUCTION);
  EXPECT_EQ(bubble->style, BubbleStyle::TopLeft);  // the first template that fits the node
  auto rect = Cast<RectTransform>(bubble->GetTransform());
  EXPECT_NEAR(rect->AnchoredPosition().y, 80, 1e-3);  // over the card
  Tap(kOnActor);
  EXPECT_EQ(bubble->curState, State::STATE_TALKING);
  Tap(kOnActor);
  EXPECT_FALSE(manager->introductionBubble);
  EXPECT_FALSE(manager->actorNode);

  Tap(kOnActor);
  EXPECT_TRUE(manager->introductionBubble);
  Tap({10, 10});  // elsewhere: closed, and the tap is left to others
  EXPECT_FALSE(manager->introductionBubble);
  EXPECT_FALSE(manager->OnClick({10, 10}));

  manager->Show(node, static_cast<int32_t>(State::STATE_INTRADUCTION), "");
  role->NotifyDead();                       // no hub on this player: only the flag
  EXPECT_TRUE(manager->OnClick(kOnActor));  // a dead actor closes any open introduction
  EXPECT_FALSE(manager->introductionBubble);
  role->roleState = Role::State::Unknown;
  manager->NotifyBattleEnd();
  EXPECT_FALSE(manager->OnClick(kOnActor));
  EXPECT_FALSE(manager->introductionBubble);
}

TEST_F(BubblesTest, SpeechOverAnActorUsesTheBattlesRandomSource) {
  manager->Show(node, "");  // an empty text still draws, as the template is chosen first
  for (int i = 0; i < 7; ++i) manager->Show(node, "hello");
  std::vector<BubbleStyle> styles;
  for (const Ref<BattleTalkingBubble>& bubble : manager->dynamicBubbles) styles.push_back(bubble->style);
  const BubbleStyle L = BubbleStyle::TopLeft, R = BubbleStyle::TopRight;
  EXPECT_EQ(styles, (std::vector<BubbleStyle>{L, R, L, R, R, R, L}));  // draws 2 to 8 of the seeded stream
  auto first = Cast<RectTransform>(manager->dynamicBubbles[0]->GetTransform());
  EXPECT_NEAR(first->AnchoredPosition().x, 100, 1e-3);
  EXPECT_NEAR(first->AnchoredPosition().y, 80, 1e-3);
}

TEST_F(BubblesTest, TheIntroductionBubbleFillsItsFacesAndGrowsForTallLines) {
  Base::UtilityTool::GetLanguage = [](int32_t key) -> std::optional<std::string> { return Format("text {0}", key); };
  auto top = manager->collection->introductionBubbles[1];
  manager->Show(top->Owner(), Data(), {0, 0, 0}, static_cast<int32_t>(State::STATE_INTRADUCTION), "tap");
  auto bubble = Introduction();
  ASSERT_TRUE(bubble);
  EXPECT_EQ(bubble->manager, manager);
  EXPECT_EQ(bubble->heroName->GetText(), "Aster");
  auto star = bubble->stars->Owner()->FindComponent<Text>(ComponentSearch::SelfAndDescendants);
  EXPECT_EQ(star->GetText(), "text 60044");
  EXPECT_EQ(star->GetColor(), Color(243 / 255.0f, 141 / 255.0f, 1));
  EXPECT_EQ(bubble->camp->GetSprite(), manager->collection->camps[0]);
  EXPECT_EQ(bubble->info1->GetText(), "first line");
  EXPECT_EQ(bubble->_info1->GetText(), "first line");
  EXPECT_TRUE(Shown(bubble->info1));
  EXPECT_FALSE(Shown(bubble->words));
  bubble->SetStar(1);  // no label for it: unchanged
  EXPECT_EQ(star->GetText(), "text 60044");
  Base::UtilityTool::GetLanguage = nullptr;

  bubble->info1->GetRectTransform()->SetSizeDelta({200, 61.334f});  // the label wrapped to two lines
  Frames(1);
  EXPECT_NEAR(bubble->bubbleFrame->SizeDelta().y, 150.667f, 1e-3);
  EXPECT_NEAR(bubble->textFrame1->SizeDelta().y, 61.334f, 1e-3);
  EXPECT_NEAR(bubble->textFrame2->LocalPosition().y, -70.667f, 1e-3);  // down, for a bubble on top

  bubble->onClick();
  EXPECT_EQ(bubble->curState, State::STATE_TALKING);
  EXPECT_TRUE(Shown(bubble->words));
  EXPECT_FALSE(Shown(bubble->info1));
  EXPECT_FALSE(Shown(bubble->superStar));
  bubble->onClick();  // the words face closes
  EXPECT_FALSE(manager->introductionBubble);
  EXPECT_EQ(bubble->curState, State::STATE_UNKNOWN);
  EXPECT_EQ(bubble->bubbleFrame->SizeDelta().y, 120);  // the authored frames again
  EXPECT_EQ(bubble->textFrame2->LocalPosition().y, -40);
  EXPECT_FALSE(bubble->Owner()->IsActiveInHierarchy());

  manager->Show(top->Owner(), Data(), {0, 0, 0}, static_cast<int32_t>(State::STATE_TIPS_CLICK), "tap");
  EXPECT_EQ(Introduction(), bubble);  // the pooled instance, starting from its authored frames
  EXPECT_TRUE(Shown(bubble->tipsWord));
  EXPECT_FALSE(Shown(bubble->info1));
  EXPECT_EQ(bubble->tipsWord->GetText(), "tap");
  bubble->SwitchState();
  EXPECT_EQ(bubble->curState, State::STATE_INTRADUCTION);
  EXPECT_TRUE(Shown(bubble->info1));
  EXPECT_FALSE(Shown(bubble->tipsWord));
  manager->Clear();
  EXPECT_FALSE(manager->introductionBubble);
}

TEST_F(BubblesTest, ABottomBubbleMovesItsSecondLineUp) {
  auto bottom = manager->collection->introductionBubbles[0];
  manager->Show(bottom->Owner(), Data(), {0, 0, 0}, static_cast<int32_t>(State::STATE_INTRADUCTION), "");
  auto bubble = Introduction();
  bubble->info1->GetRectTransform()->SetSizeDelta({200, 61.334f});
  Frames(1);
  EXPECT_NEAR(bubble->textFrame2->LocalPosition().y, -9.333f, 1e-3);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
