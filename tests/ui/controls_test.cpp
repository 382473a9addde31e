/*
 * Drives button and toggle controls through simulated touches and mouse input and checks what they
 * report and how they look. The fixture's constructor builds the canvas, raycaster and event
 * system; a test then creates a control, subscribes named callbacks that append to a shared log,
 * and taps at (25, 25), the control's centre. A Touch runs one frame of a clock that advances 0.1
 * s per frame, so frame counts double as durations. The objects are destroyed in the fixture's
 * destructor, while the log still exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/input/input.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "ui/controls/button_scale.h"
#include "ui/controls/double_click_button.h"
#include "ui/controls/pre_heat_toggle.h"
#include "ui/controls/press_button.h"
#include "ui/controls/select_buttons.h"
#include "ui/controls/state_button.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

// A 200 × 100 overlay canvas with a raycaster and an event system; one 50 × 50 control at its lower left.
class Controls : public ::testing::Test {
 protected:
  Controls() {
    // Set before any object exists, so no component here takes a time from another clock.
    Time::SetClock(std::make_unique<SteppedClock>(0.1));
    Input::SetScreen(200, 100, 0.0f);
    root = New<SceneObject>("canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<GraphicRaycaster>();
    events = New<SceneObject>("events");
    events->AddComponent<EventSystem>();
  }
  // Callbacks from Listen hold a plain `this`. Destroying the trees in the destructor's body,
  // before the members go, means an event raised during shutdown still finds a live log.
  ~Controls() override {
    EngineObject::DestroyNow(root);
    EngineObject::DestroyNow(events);
  }

  /// An image beside the controls, for check marks and switch knobs.
  Ref<Image> Picture() {
    auto object = New<SceneObject>("picture");
    object->SetParent(root, false);
    object->AddComponent<RectTransform>();
    return object->AddComponent<Image>();
  }

  // Anchored to the canvas's lower left corner, the control covers 0 to 50 on both axes. `image`
  // is overwritten by each call and refers to the newest control. The target graphic is assigned
  // last, so whatever T does while being added happens before that.
  template <class T>
  Ref<T> Control() {
    auto object = New<SceneObject>("control");
    object->SetParent(root, false);
    auto rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetSizeDelta({50, 50});
    rect->SetAnchoredPosition({25, 25});
    image = object->AddComponent<Image>();
    auto control = object->AddComponent<T>();
    control->targetGraphic = image;
    return control;
  }

  void Touch(Vector2 at, TouchPhase phase) {
    Input::FeedTouch(0, at, phase);
    Runtime::RunFrame();
  }

  void Tap(Vector2 at = {25, 25}) {
    Touch(at, TouchPhase::Began);
    Touch(at, TouchPhase::Ended);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Runtime::RunFrame();
  }

  // `name` is captured by copy: the parameter may be bound to a temporary made from a literal,
  // which is gone when the event fires.
  void Listen(const Ref<UiEvent>& event, const std::string& name) {
    event->AddListener(Callback<void()>([this, name] { log.push_back(name); }));
  }

  Ref<SceneObject> root;
  Ref<SceneObject> events;
  Ref<Image> image;
  std::vector<std::string> log;
};

TEST_F(Controls, PressButtonReportsPressAndReleaseOnlyWhileInteractable) {
  auto button = Control<PressButton>();
  Listen(button->GetonPress(), "press");
  Listen(button->GetonExit(), "exit");
  Touch({25, 25}, TouchPhase::Began);
  EXPECT_EQ(log, (std::vector<std::string>{"press"}));
  EXPECT_EQ(button->CurrentState(), SelectionState::Pressed);
  Touch({25, 25}, TouchPhase::Ended);
  EXPECT_EQ(log, (std::vector<std::string>{"press", "exit"}));

  log.clear();
  button->SetInteractable(false);
  Touch({25, 25}, TouchPhase::Began);
  Touch({25, 25}, TouchPhase::Ended);
  EXPECT_TRUE(log.empty());
}

TEST_F(Controls, PressButtonSubmitFlashesWithoutEvents) {
  auto button = Control<PressButton>();
  Listen(button->GetonPress(), "press");
  button->OnSubmit();
  // The pressed colour must be there before a frame has run; three frames, 0.3 s, are then enough
  // for it to leave again.
  EXPECT_EQ(image->GetColor(), button->colors.pressed);
  Runtime::RunFrame();
  Runtime::RunFrame();
  Runtime::RunFrame();
  EXPECT_NE(image->GetColor(), button->colors.pressed);
  EXPECT_TRUE(log.empty());
}

TEST_F(Controls, StateButtonScalesAndClicksEvenWhenNotInteractable) {
  auto button = Control<StateButton>();
  button->pressedSize = 0.9f;
  button->SetInteractable(false);
  Listen(button->onClick, "click");
  // Press and release are checked apart: the scale drops to 0.9 at the press, but the click
  // belongs to the release, so the log is still empty in between.
  Touch({25, 25}, TouchPhase::Began);
  EXPECT_EQ(button->GetTransform()->LocalScale(), (Vector3{0.9f, 0.9f, 0.9f}));
  EXPECT_TRUE(log.empty());
  Touch({25, 25}, TouchPhase::Ended);
  EXPECT_EQ(button->GetTransform()->LocalScale(), (Vector3{1, 1, 1}));
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
}

TEST_F(Controls, StateButtonUndoesEachStateBeforeTheNext) {
  auto button = Control<StateButton>();
  button->tint = false;
  auto normal = New<Sprite>();
  auto selected = New<Sprite>();
  image->SetSprite(normal);
  // An alpha of 0.8 differs from 1 and from the blank 0.25, which tells a restored value from a
  // default or a leftover.
  image->SetColor({1, 1, 1, 0.8f});
  button->blankOpacity = 0.25f;
  button->selectedSprite = selected;

  struct Case {
    double state;
    StateButton::State expected;
    float alpha;
    Ref<Sprite> sprite;
  };
  // Truncation toward zero: 2.9 is Selected and -0.5 is Blank; repeating Blank does not stack its alpha.
  for (const Case& c :
       {Case{2.9, StateButton::State::Selected, 0.8f, selected}, Case{-0.5, StateButton::State::Blank, 0.25f, normal},
        Case{0, StateButton::State::Blank, 0.25f, normal}, Case{2, StateButton::State::Selected, 0.8f, selected},
        Case{1, StateButton::State::Normal, 0.8f, normal}}) {
    // Each case starts from the previous one's result, so their order matters. If the second Blank
    // saved the opacity again, it would store 0.25, and the Selected after it would show 0.25
    // instead of 0.8.
    button->SetState(c.state);
    EXPECT_EQ(button->curState, c.expected) << c.state;
    EXPECT_FLOAT_EQ(image->GetColor().a, c.alpha) << c.state;
    EXPECT_EQ(image->GetSprite(), c.sprite) << c.state;
  }
  // Back at Normal there is nothing left to undo. A negative oldOpacity marks that, because 0 is
  // itself a valid alpha.
  EXPECT_LT(button->oldOpacity, 0.0f);
  EXPECT_FALSE(button->oldSprite);

  // Without a selected sprite the sprite stays.
  button->selectedSprite = nullptr;
  button->SetState(2);
  EXPECT_EQ(image->GetSprite(), normal);
}

TEST_F(Controls, DoubleClickButtonTellsSingleFromDoubleClicks) {
  auto button = Control<DoubleClickButton>();
  Listen(button->GetonClick(), "click");
  Listen(button->GetonDoubleClick(), "double");
  Tap();  // the click lands at 0.2 s; the single click 0.25 s later, in the third frame after it
  // After two frames the wait has lasted 0.2 s, short of 0.25; the third makes it 0.3 s. The click
  // is held back because a second one could still turn it into a double.
  Frames(2);
  EXPECT_TRUE(log.empty());
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));

  log.clear();
  Frames(10);  // out of the double-click window
  // A Tap takes two frames, so these clicks fall 0.2 s apart, inside the 0.25 s window. The second
  // drops the pending single click; the idle frames afterwards would reveal a late one from the
  // third.
  Tap();
  Tap();
  Tap();  // a third quick click does nothing
  Frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"double"}));

  // The right mouse button does not count.
  log.clear();
  Frames(10);
  // The pointer has to lie over the control, or the right press would miss it and the empty log
  // would prove nothing.
  Input::FeedMouseMove({25, 25});
  Input::FeedMouseButton(MouseButton::Right, true);
  Frames(1);
  Input::FeedMouseButton(MouseButton::Right, false);
  Frames(10);
  EXPECT_TRUE(log.empty());
}

TEST_F(Controls, SelectButtonFlipsOnEachInteractablePressAndClickButtonClicksOnPress) {
  auto selecting = Control<SelectButton>();
  auto on = New<Sprite>();
  selecting->selectedSprite = on;
  Listen(selecting->GetonSelect(), "select");
  Listen(selecting->GetonUnSelect(), "unselect");
  Touch({25, 25}, TouchPhase::Began);
  EXPECT_TRUE(selecting->m_Selected);
  EXPECT_EQ(image->GetOverrideSprite(), on);
  Touch({25, 25}, TouchPhase::Ended);
  Tap();
  EXPECT_FALSE(selecting->m_Selected);
  EXPECT_FALSE(image->GetOverrideSprite());  // no unselected sprite clears the override
  selecting->SetInteractable(false);
  Tap();
  EXPECT_EQ(log, (std::vector<std::string>{"select", "unselect"}));

  log.clear();
  // Both controls would occupy the same square, so the first goes before the second is made.
  EngineObject::DestroyNow(selecting->Owner());
  auto clicking = Control<ClickButton>();
  clicking->unSelectedSprite = on;
  Listen(clicking->GetonClick(), "click");
  Touch({25, 25}, TouchPhase::Began);
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
  // With just the unselected sprite set, UnSelect puts the override on and Select clears it.
  // Neither raises the click event.
  clicking->UnSelect();
  EXPECT_EQ(image->GetOverrideSprite(), on);
  clicking->Select();
  EXPECT_FALSE(image->GetOverrideSprite());
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Controls, ButtonScaleEasesToThePressedScaleAndBack) {
  auto button = Control<PressButton>();
  auto scale = button->Owner()->AddComponent<ButtonScale>();
  const auto transform = button->GetTransform();
  Touch({25, 25}, TouchPhase::Began);
  Frames(1);
  EXPECT_GT(transform->LocalScale().x, 1.05f);  // the curve overshoots on the way
  Frames(2);
  EXPECT_EQ(transform->LocalScale(), (Vector3{1.05f, 1.05f, 1.05f}));
  Touch({25, 25}, TouchPhase::Ended);
  Frames(3);
  EXPECT_EQ(transform->LocalScale(), (Vector3{1, 1, 1}));  // an all-zero origin returns to one

  transform->SetLocalScale({2, 2, 2});
  // The rate applies to the current scale: 2 × 0.5 = 1. Setting the rate before the scale would
  // work from 1 instead.
  scale->SetScaleRate(0.5f);
  EXPECT_EQ(scale->down, (Vector3{1, 1, 1}));
  scale->Scale(scale->down);
  scale->SetEnabled(false);  // restores the origin at once
  EXPECT_EQ(transform->LocalScale(), (Vector3{2, 2, 2}));

  // Switched off, it ignores presses and leaves the scale on disable.
  scale->SetEnabled(true);
  scale->_enable = false;
  // Half a second lets any scaling still under way end before 3 is written by hand.
  Frames(5);
  transform->SetLocalScale({3, 3, 3});
  Tap();
  scale->SetEnabled(false);
  EXPECT_EQ(transform->LocalScale(), (Vector3{3, 3, 3}));

  // A failing tween (its object inactive) switches the component off.
  scale->SetEnabled(true);
  button->Owner()->SetActive(false);
  scale->Scale({1, 1, 1});
  EXPECT_FALSE(scale->IsEnabled());
}

TEST_F(Controls, PreHeatToggleOnlyAnnouncesAndSetMovesTheSwitchOnce) {
  auto toggle = Control<PreHeatToggle>();
  auto mark = Picture();
  auto knob = Picture();
  toggle->graphic = mark;
  toggle->switchImage = knob;
  // The mark and knob are wired up before this frame, in which the toggle starts and applies its
  // initial look.
  Frames(1);
  EXPECT_FLOAT_EQ(mark->GetColor().a, 0.0f);  // start shows the off value at once

  std::vector<bool> asked;
  toggle->onValueWillChanged->AddListener(Callback<void(bool)>([&](bool value) { asked.push_back(value); }));
  Tap({25, 25});
  // The event carries the value the toggle would take; the value itself waits for an explicit Set.
  EXPECT_EQ(asked, (std::vector<bool>{true}));
  EXPECT_FALSE(toggle->GetisOn());

  const Vector3 start = knob->GetTransform()->Position();
  // Two requests for true move the knob by 37, not 74: the second finds the value already set.
  // Neither call announces anything, so `asked` keeps one entry to the end.
  toggle->Set(true);
  toggle->SetisOn(true);
  EXPECT_TRUE(toggle->GetisOn());
  EXPECT_EQ(knob->GetTransform()->Position(), (start + Vector3{37, 0, 0}));
  Time::SetTimeScale(0);  // the fade runs on unscaled time: a paused game still shows the change
  Frames(2);
  // The time scale is static state, so it is restored for everything that runs after this line.
  Time::SetTimeScale(1);
  EXPECT_FLOAT_EQ(mark->GetColor().a, 1.0f);  // faded in
  toggle->toggleTransition = PreHeatToggle::ToggleTransition::None;
  toggle->Set(false, false);
  EXPECT_EQ(knob->GetTransform()->Position(), start);
  EXPECT_FLOAT_EQ(mark->GetColor().a, 0.0f);  // at once

  // The right button asks nothing; without a switch image nothing changes, not even the value.
  Frames(10);
  Input::FeedMouseMove({25, 25});
  Input::FeedMouseButton(MouseButton::Right, true);
  Frames(1);
  Input::FeedMouseButton(MouseButton::Right, false);
  Frames(1);
  EXPECT_EQ(asked.size(), 1u);
  toggle->switchImage = nullptr;
  toggle->Set(true);
  EXPECT_FALSE(toggle->GetisOn());
  toggle->SetInteractable(false);
  toggle->OnSubmit();
  EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace Orrin::UI
