/*
 * Plays picture, dialog and narration cutscenes on a small scene and checks, frame by frame, what
 * each of them shows. A shared fixture wires a battle player to tap input and records the text key
 * that every started line reports through a static event. Builders for each kind of cutscene
 * choose timings that are whole numbers of frames, so a test advances a counted number of frames
 * and then reads textures, alpha, text or positions. Where input is captured, it is released after
 * the playback, and the tests then check that the battle's taps are back or that no handler is
 * left behind. A last test draws a picture cutscene and reads pixels.
 */
#include <string>
#include <vector>

#include "base/switches.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_event.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_cutscene_cartoon.h"
#include "battle/presentation/battle_cutscene_dialog.h"
#include "battle/presentation/battle_cutscene_narration.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "presentation_stage_fixture.h"
#include "ui/assets/sprite_switcher.h"
#include "ui/text_helpers.h"

namespace Orrin::Battle::Testing {
namespace {

constexpr int kFramesPerSecond = 8;  // at 0.125 s a frame

/// A battle player whose hub has tap input, and a cutscene root under a canvas.
class CutsceneTest : public StageTest {
 protected:
  // The scene is wired by hand: the hub sits on its own object under the battle, and the player
  // reaches the input only through the hub. The canvas is separate from the battle, and each
  // builder hangs its cutscene under it.
  CutsceneTest() {
    auto battle = Child("battle");
    player = battle->AddComponent<BattlePlayer>();
    auto hubObject = Child("hub", battle);
    player->hub = hubObject->AddComponent<BattleComponentHub>();
    input = hubObject->AddComponent<BattleInput>();
    player->hub->input = input;
    canvas = Child("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    // The callback captures this fixture while the event is static and outlives it. It is kept in
    // a member so that the destructor can remove the very callback that was added; a leftover one
    // would write into a destroyed fixture.
    dialogKeys = [this](int32_t key) { keys.push_back(key); };
    BattleEvent::OnBattleDialog.Add(dialogKeys);
  }
  ~CutsceneTest() override {
    BattleEvent::OnBattleDialog.Remove(dialogKeys);
    // The language hook is static too, so a test that sets it to Chinese would otherwise change
    // which pictures the following tests see.
    Common::GameSchemeProxy::OnGetUseLang = nullptr;
  }

  Ref<SceneObject> Ui(const std::string& name, const Ref<SceneObject>& parent) {
    auto object = Child(name, parent);
    object->AddComponent<RectTransform>();
    return object;
  }

  /// A line's label with its text key.
  Ref<Text> Label(const Ref<SceneObject>& parent, const std::string& text, int32_t key) {
    // The key goes into the object's name, which keeps sibling lines apart, and into the
    // localization component, whose key is what the recorded events are compared with.
    auto label = Ui("line" + std::to_string(key), parent)->AddComponent<Text>();
    label->SetText(text);
    label->Owner()->AddComponent<UI::LocalizationText>()->TextKey = key;
    return label;
  }

  void Tap() { input->ExcuteOnClick({1, 1}); }

  Ref<BattlePlayer> player;
  Ref<BattleInput> input;
  Ref<SceneObject> canvas;
  std::vector<int32_t> keys;
  Callback<void(int32_t)> dialogKeys;
};

// ---- pictures ----

class CartoonTest : public CutsceneTest {
 protected:
  // The two picture counts are separate so that a test can make sets of unequal length. Chinese
  // pictures differ in their blue channel and English ones in their red, but picture 0 is black in
  // both sets, so the colour alone cannot tell those two apart.
  Ref<BattleCutsceneCartoon> MakeCartoon(int pictures, int english) {
    auto root = Ui("cartoon", canvas);
    auto picture = Ui("image", root);
    auto cartoon = root->AddComponent<BattleCutsceneCartoon>();
    cartoon->image = picture->AddComponent<RawImage>();
    group = picture->AddComponent<CanvasGroup>();
    auto next = Ui("next", root);
    next->AddComponent<Image>();
    cartoon->nextImage = next->AddComponent<UI::SpriteSwitcher>();
    // Two sprites are needed because the cutscene picks index 0 for Chinese and index 1 otherwise.
    cartoon->nextImage->SpriteList.AddRange({New<Sprite>(), New<Sprite>()});
    for (int i = 0; i < pictures; ++i) cartoon->zh_texs.Add(Solid({0, 0, static_cast<uint8_t>(i)}));
    for (int i = 0; i < english; ++i) cartoon->en_texs.Add(Solid({static_cast<uint8_t>(i), 0, 0}));
    cartoon->player = player;
    return cartoon;
  }
  Ref<Texture> Shown(const Ref<BattleCutsceneCartoon>& cartoon) { return cartoon->image->GetTexture(); }

  Ref<CanvasGroup> group;
};

TEST_F(CartoonTest, ShowsEachPictureForItsTimeFadingInAndFadesOutAtTheEnd) {
  auto cartoon = MakeCartoon(3, 3);
  cartoon->CaptureInput(input);
  EXPECT_FALSE(input->IsEnabled());  // no battle taps while it plays
  cartoon->Play();
  EXPECT_TRUE(cartoon->IsPlaying());
  EXPECT_EQ(cartoon->nextImage->UseIndex, 1);  // no language hook: not Chinese
  EXPECT_EQ(Shown(cartoon), cartoon->en_texs[0]);
  // A picture starts at alpha 0.3 and reaches 1 after half a second, which is 4 frames.
  EXPECT_FLOAT_EQ(group->GetAlpha(), 0.3f);
  Frames(kFramesPerSecond / 2);
  EXPECT_FLOAT_EQ(group->GetAlpha(), 1.0f);
  // This is 64 - 4 - 1 = 59 frames, 63 with the fade-in: the last frame on which the first picture
  // may still show. The single frame that follows completes its 8 seconds.
  Frames(8 * kFramesPerSecond - kFramesPerSecond / 2 - 1);
  EXPECT_EQ(Shown(cartoon), cartoon->en_texs[0]);
  Frames(1);
  EXPECT_EQ(Shown(cartoon), cartoon->en_texs[1]);
  EXPECT_FLOAT_EQ(group->GetAlpha(), 0.3f);
  // The two remaining pictures take 64 frames each. The fade-out then needs another 4 frames and
  // ends at alpha 0.1, not at 0, and only then does the cutscene count as finished.
  Frames(2 * 8 * kFramesPerSecond);
  EXPECT_TRUE(cartoon->IsPlaying());  // fading out
  Frames(kFramesPerSecond / 2);
  EXPECT_FLOAT_EQ(group->GetAlpha(), 0.1f);
  EXPECT_FALSE(cartoon->IsPlaying());
  cartoon->ReleaseInput(input);
  EXPECT_TRUE(input->IsEnabled());
}

TEST_F(CartoonTest, ATapShowsTheNextPictureAndOnTheLastStopsAfterTheFade) {
  // The hook has to be in place before Play, which picks the language and shows the first picture
  // at once.
  Common::GameSchemeProxy::OnGetUseLang = [] { return std::optional<std::string>("zh"); };
  auto cartoon = MakeCartoon(3, 3);
  cartoon->Play();
  cartoon->Play();  // playing already: nothing new
  EXPECT_EQ(cartoon->nextImage->UseIndex, 0);
  EXPECT_EQ(Shown(cartoon), cartoon->zh_texs[0]);
  Frames(3);
  // The request is picked up on the next frame, cutting the first picture short after 3 of its 64
  // frames. The new picture begins its own fade-in at 0.3.
  cartoon->ShowNext();
  Frames(1);
  EXPECT_EQ(Shown(cartoon), cartoon->zh_texs[1]);
  EXPECT_FLOAT_EQ(group->GetAlpha(), 0.3f);
  // This request comes while the second picture is still fading in, and it is honoured just the
  // same.
  cartoon->ShowNext();
  Frames(1);
  EXPECT_EQ(Shown(cartoon), cartoon->zh_texs[2]);
  Frames(kFramesPerSecond);
  cartoon->ShowNext();  // the last: fade out, stop half a second later
  // Three of the four fade-out frames: still playing, with the last picture in place. The fourth
  // frame ends it.
  Frames(kFramesPerSecond / 2 - 1);
  EXPECT_TRUE(cartoon->IsPlaying());
  EXPECT_EQ(Shown(cartoon), cartoon->zh_texs[2]);
  Frames(1);
  EXPECT_FALSE(cartoon->IsPlaying());
  EXPECT_FLOAT_EQ(group->GetAlpha(), 0.1f);
}

TEST_F(CartoonTest, PicturesMissingInEitherSetAreSkipped) {
  auto cartoon = MakeCartoon(3, 1);
  cartoon->Play();
  Frames(8 * kFramesPerSecond);
  // Pictures 1 and 2 exist in Chinese only: skipped at once, then the fade-out.
  EXPECT_EQ(cartoon->curIndex, 3);
  // Skipping leaves the texture alone, so the fade-out runs on the last picture that was really
  // shown.
  EXPECT_EQ(Shown(cartoon), cartoon->en_texs[0]);
  Frames(kFramesPerSecond / 2);
  EXPECT_FALSE(cartoon->IsPlaying());
  // Stopping a cutscene that has already ended must change nothing.
  cartoon->Stop();
  EXPECT_FALSE(cartoon->IsPlaying());
}

// ---- dialog ----

class DialogTest : public CutsceneTest {
 protected:
  // Builds a dialog of one shot with a label for each line, keyed from 100 upwards. The labels and
  // the next marker start inactive, so a test that finds one active knows that the dialog switched
  // it on.
  Ref<BattleCutsceneDialog> MakeDialog(const std::vector<std::string>& lines) {
    auto root = Ui("dialog", canvas);
    auto dialog = root->AddComponent<BattleCutsceneDialog>();
    // One character takes exactly one frame and the automatic advance takes 8, so frame counts can
    // be read as characters typed.
    dialog->textSpeed = 0.125f;
    dialog->autoNext = 1.0f;
    dialog->nextButton = Ui("next", root)->AddComponent<Image>();
    dialog->nextButton->Owner()->SetActive(false);
    BattleCutsceneDialog::Shot shot;
    for (size_t i = 0; i < lines.size(); ++i) {
      shot.scripts.Add(Label(root, lines[i], static_cast<int32_t>(100 + i)));
      shot.scripts[static_cast<int32_t>(i)]->Owner()->SetActive(false);
    }
    dialog->shotList.Add(shot);
    dialog->player = player;
    return dialog;
  }
  static std::string TextOf(const Ref<BattleCutsceneDialog>& dialog, int32_t line) {
    return dialog->shotList[0].scripts[line]->GetText();
  }
  static bool Marker(const Ref<BattleCutsceneDialog>& dialog) { return dialog->nextButton->Owner()->IsActiveSelf(); }
};

TEST_F(DialogTest, TypesOneCharacterAFrameReportsTheLineAndLeavesNoTapHandler) {
  auto dialog = MakeDialog({"你好ab", "next"});
  dialog->CaptureInput(input);
  dialog->Play();
  EXPECT_TRUE(dialog->IsPlaying());
  EXPECT_EQ(keys, std::vector<int32_t>{100});
  // Play has already reported the line and switched its label on, but the text is emptied until
  // the first frame types a character.
  EXPECT_EQ(TextOf(dialog, 0), "");
  EXPECT_TRUE(dialog->shotList[0].scripts[0]->Owner()->IsActiveSelf());
  std::vector<std::string> typed;
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    typed.push_back(TextOf(dialog, 0));
  }
  // Typing goes by whole characters, not bytes: each of the two Chinese characters takes several
  // bytes in UTF-8 but appears in a single step.
  EXPECT_EQ(typed, (std::vector<std::string>{"你", "你好", "你好a", "你好ab"}));
  EXPECT_FALSE(Marker(dialog));
  Frames(1);
  EXPECT_TRUE(Marker(dialog));                 // one step after the line is whole
  EXPECT_EQ(input->clickHandlers.Count(), 2);  // the episode's and its own
  // Seven frames after the marker the second line has not been reported; the eighth brings it and
  // hides the first label.
  Frames(kFramesPerSecond - 1);
  EXPECT_EQ(keys.size(), 1u);
  Frames(1);  // auto-advance after a second
  EXPECT_EQ(keys, (std::vector<int32_t>{100, 101}));
  EXPECT_FALSE(dialog->shotList[0].scripts[0]->Owner()->IsActiveSelf());

  dialog->Stop();
  dialog->ReleaseInput(input);
  EXPECT_FALSE(dialog->IsPlaying());
  EXPECT_EQ(input->clickHandlers.Count(), 0);
}

// The older handler is registered before the dialog captures input, and its counter must stay at 0
// through every tap. The first tap, after "ab" is typed, fills in the whole line on the next
// frame, and the marker follows one frame later. A tap from then on moves to the next line.
TEST_F(DialogTest, TapsCompleteTheLineThenAdvanceAndReachNoOlderHandler) {
  int older = 0;
  input->RegisterOnClickHandler([&older](Vector2) {
    ++older;
    return true;
  });
  auto dialog = MakeDialog({"abcdef", "gh"});
  dialog->CaptureInput(input);
  dialog->Play();
  Frames(2);
  Tap();
  Frames(1);
  EXPECT_EQ(TextOf(dialog, 0), "abcdef");
  EXPECT_FALSE(Marker(dialog));
  Frames(1);
  EXPECT_TRUE(Marker(dialog));
  Tap();  // advances without waiting for the time-out
  Frames(1);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(older, 0);
  // The same two taps on the last line: the first completes "gh", the second ends the dialog. The
  // second comes only one frame after the completion, earlier than the marker appeared on the
  // first line, and still counts.
  Tap();
  Frames(1);
  Tap();
  Frames(1);
  EXPECT_FALSE(dialog->IsPlaying());
  dialog->ReleaseInput(input);
  EXPECT_EQ(input->clickHandlers.Count(), 1);  // only the older one
}

TEST_F(DialogTest, AChoicePanelWaitsForATapWithoutLimit) {
  auto dialog = MakeDialog({"a"});
  auto panel = Ui("choices", dialog->Owner());
  panel->SetActive(false);
  dialog->shotList[0].selection.Add(panel);
  dialog->Play();
  Frames(3);
  EXPECT_TRUE(panel->IsActiveSelf());
  // Ten seconds pass although the automatic advance is set to one: an open choice panel suspends
  // that time-out, and only the selection ends the wait.
  Frames(10 * kFramesPerSecond);
  EXPECT_TRUE(dialog->IsPlaying());
  dialog->OnSelect();
  Frames(1);
  EXPECT_FALSE(panel->IsActiveSelf());
  EXPECT_FALSE(dialog->IsPlaying());
}

// ---- narration ----

class NarrationTest : public CutsceneTest {
 protected:
  // Lines are keyed by their index from 0. The alpha curve lasts a second and the position curve
  // half a second, rising from -10 to 0, so the two can be told apart by time. Input is captured
  // here already, so a test that counts handlers has to release it first.
  Ref<BattleCutsceneNarration> MakeNarration(const std::vector<BattleCutsceneNarration::AnimationStyle>& styles,
                                             bool needClick = false) {
    auto root = Ui("narration", canvas);
    auto narration = root->AddComponent<BattleCutsceneNarration>();
    narration->alpha = Curve::Linear(0, 0, 1, 1);
    narration->posy = Curve::Linear(0, -10, 0.5f, 0);
    narration->textSpeed = 0.125f;
    narration->autoNext = 2.0f;
    BattleCutsceneNarration::Shot shot;
    for (size_t i = 0; i < styles.size(); ++i) {
      BattleCutsceneNarration::Script script;
      script.style = styles[i];
      script.txt = Label(root, "abcd", static_cast<int32_t>(i));
      script.needClick = needClick;
      shot.scripts.Add(script);
    }
    narration->shotList.Add(shot);
    narration->CaptureInput(input);
    return narration;
  }
  static float Alpha(const Ref<BattleCutsceneNarration>& narration, int32_t line) {
    return narration->shotList[0].scripts[line].txt->GetColor().a;
  }
};

TEST_F(NarrationTest, LinesAppearInTurnAndStay) {
  using S = BattleCutsceneNarration::AnimationStyle;
  auto narration = MakeNarration({S::FadeIn, S::Flow, static_cast<S>(6)});
  narration->Play();
  // Lines whose turn has not come are made transparent at the start as well, or they would be
  // visible before their animation.
  EXPECT_FLOAT_EQ(Alpha(narration, 0), 0.0f);
  EXPECT_FLOAT_EQ(Alpha(narration, 1), 0.0f);
  EXPECT_FLOAT_EQ(Alpha(narration, 2), 0.0f);
  Frames(4);
  EXPECT_FLOAT_EQ(Alpha(narration, 0), 0.5f);
  Frames(5);  // the fade lasts the longer curve, one second, and its end is included
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 1}));
  Ref<RectTransform> place = narration->shotList[0].scripts[1].txt->GetRectTransform();
  EXPECT_FLOAT_EQ(place->AnchoredPosition().y, -10.0f);
  // Two frames are 0.25 s, half of the position curve, so the line has risen from -10 to -5.
  Frames(2);
  EXPECT_FLOAT_EQ(place->AnchoredPosition().y, -5.0f);
  // Each animated line takes 9 frames: 8 for the second and one for its end. The lines therefore
  // start at frames 0, 9 and 18, and the narration is over at 27.
  Frames(7);
  EXPECT_EQ(keys.size(), 3u);
  // Flags 2 and 4: the first set wins, Flow.
  Frames(9);
  EXPECT_FALSE(narration->IsPlaying());
  for (int32_t line = 0; line < 3; ++line) EXPECT_FLOAT_EQ(Alpha(narration, line), 1.0f);
  narration->Stop();  // the base's: nothing
  narration->ReleaseInput(input);
  EXPECT_EQ(input->clickHandlers.Count(), 0);
}

TEST_F(NarrationTest, TypedLinesIgnoreTapsAndPausesEndOnTheFirstTapAfterTheAnimation) {
  using S = BattleCutsceneNarration::AnimationStyle;
  auto narration = MakeNarration({S::Type, S::Type}, true);
  Tap();  // before the line: discarded
  narration->Play();
  Frames(2);
  Tap();  // during typing: no effect on the typing, but it stays pending and ends the pause at once
  // Four frames after the start "abcd" is whole. The second key is there already, because the
  // pending tap used up the first line's pause.
  Frames(2);
  EXPECT_EQ(narration->shotList[0].scripts[0].txt->GetText(), "abcd");
  EXPECT_EQ(keys.size(), 2u);
  Frames(4);
  EXPECT_EQ(narration->shotList[0].scripts[1].txt->GetText(), "abcd");
  // No tap is pending for the second line, so its pause runs the full 2 seconds, or 16 frames; one
  // frame earlier it is still playing.
  Frames(2 * kFramesPerSecond - 1);
  EXPECT_TRUE(narration->IsPlaying());
  Frames(1);  // the pause's time-out
  EXPECT_FALSE(narration->IsPlaying());
  narration->Skip();
  EXPECT_FALSE(narration->IsPlaying());
}

}  // namespace
}  // namespace Orrin::Battle::Testing

namespace Orrin::Battle::Testing {
namespace {

/// A picture cutscene drawn over the whole screen: two pictures, red then green, on a canvas group that fades them.
class CartoonDrawing : public StageDrawing {};

TEST_F(CartoonDrawing, EachPictureFadesInOverTheBattleAndATapBringsTheNext) {
  ASSERT_TRUE(started);
  auto canvas = Child("canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  auto root = Child("cartoon", canvas);
  root->AddComponent<RectTransform>();
  auto picture = Child("image", root);
  auto rect = picture->AddComponent<RectTransform>();
  // Anchors from corner to corner stretch the picture over its parent, so a pixel in the middle
  // belongs to it.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  auto cartoon = root->AddComponent<BattleCutsceneCartoon>();
  cartoon->image = picture->AddComponent<RawImage>();
  picture->AddComponent<CanvasGroup>();
  cartoon->zh_texs = {Solid({255, 0, 0}), Solid({0, 255, 0})};
  // With the same pictures in both sets the result does not depend on the language.
  cartoon->en_texs = cartoon->zh_texs;
  cartoon->Play();
  Draw("cartoon_fading_in");  // a frame in: 0.3 and a quarter of the way to 1
  EXPECT_NEAR(At(0, 0).r, 0.475 * 255, 3);
  // With the frame already drawn this makes 4, the whole fade-in, so the red is at full strength.
  Frames(3);
  Draw("cartoon_first");
  EXPECT_EQ(At(0, 0), Color8(255, 0, 0));
  cartoon->ShowNext();
  Frames(1);
  Draw("cartoon_second");
  // No red is left: the new picture replaces the old one instead of blending with it.
  EXPECT_EQ(At(0, 0).r, 0);
  EXPECT_NEAR(At(0, 0).g, 0.475 * 255, 3);
  cartoon->Stop();
}

}  // namespace
}  // namespace Orrin::Battle::Testing
