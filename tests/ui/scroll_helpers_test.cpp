/*
 * Two scroll views are driven by drags: a pager that proposes where to stop, and a list that
 * shares its drags with the pager around it. CScrollRect is called directly, with no input or
 * frames, and its handlers record what it reports. NestedScrolls feeds mouse or touch input
 * instead and runs a frame after each event, so the choice between list and pager is made through
 * the event system as in the game.
 */
#include "ui/scroll_helpers.h"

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

namespace Orrin::UI {
namespace {

using Engine::Vector2;

// One drag from begin to end, with the whole-number distance and the stopping place the pager
// should report.
struct Proposal {
  float begin;
  float end;
  int32_t distance;
  float proposed;
};

TEST(CScrollRect, ProposesTheBoundaryInTheDragsDirection) {
  auto object = New<Engine::SceneObject>("pager");
  object->AddComponent<Engine::RectTransform>();
  auto pager = object->AddComponent<CScrollRect>();
  auto content = New<Engine::SceneObject>("content");
  content->SetParent(object, false);
  pager->content = content->AddComponent<Engine::RectTransform>();
  EXPECT_EQ(pager->GetItemWidth(), 103);

  std::vector<std::string> calls;
  int32_t reported = 0;
  float at = 0;
  float proposed = 0;
  pager->onBeginDrag = [&] { calls.push_back("begin"); };
  pager->onEndDrag = [&](int32_t d, float x, float end) {
    calls.push_back("end");
    reported = d;
    at = x;
    proposed = end;
  };
  // An item is 103 wide. Moving left from 0 to -250 gives -2.43 items and proposes -3, or -309.
  // Moving right, the fraction is dropped: -250 gives -2 items or -206, and 250 gives 206. No
  // movement proposes 0. A move of -0.6 is reported as distance 0 yet still proposes -103, so the
  // direction must not be taken from the whole-number distance.
  const Proposal cases[] = {
      {0, -250, -250, -309}, {-300, -250, 50, -206}, {-250, -250, 0, 0}, {0, -0.6f, 0, -103}, {0, 250, 250, 206},
  };
  const auto event = New<Engine::PointerEvent>();
  for (const Proposal& c : cases) {
    // The start must be in place before OnDragBegin and the end before OnDragEnd, since the
    // distance is measured between the two calls.
    pager->SetContentAnchoredPosition(c.begin);
    pager->OnDragBegin(event);
    pager->OnDrag(event);  // no drag handler set: nothing happens
    pager->SetContentAnchoredPosition(c.end);
    pager->OnDragEnd(event);
    EXPECT_EQ(reported, c.distance) << c.begin << " to " << c.end;
    EXPECT_FLOAT_EQ(at, c.end);
    EXPECT_NEAR(proposed, c.proposed, 1e-3) << c.begin << " to " << c.end;
    EXPECT_EQ(pager->content->AnchoredPosition().x, c.end);  // the scripts move it
  }
  // Five cases with one begin and one end each, so the OnDrag calls added nothing.
  EXPECT_EQ(calls.size(), 10u);
  int moved = 0;
  pager->onValueChanged->AddListener([&](Engine::Vector2) { ++moved; });
  pager->SetContentAnchoredPosition(-40);
  pager->SetContentAnchoredPosition(-40);
  EXPECT_EQ(moved, 1);  // its listeners hear of a move, once
  // With no item width there is nothing to divide by, and the proposal is simply where the content
  // stands.
  pager->SetItemWidth(0);
  pager->OnDragBegin(event);
  pager->SetContentAnchoredPosition(-10);
  pager->OnDragEnd(event);
  EXPECT_EQ(proposed, -10);
}

// A vertical list inside a horizontal pager, both filling a 200 by 100 screen.
class NestedScrolls : public ::testing::Test {
 protected:
  NestedScrolls() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Engine::Input::SetScreen(200, 100, 0.0f);
    auto root = New<Engine::SceneObject>("canvas");
    root->AddComponent<Engine::RectTransform>();
    root->AddComponent<Engine::Canvas>();
    root->AddComponent<Engine::GraphicRaycaster>();
    New<Engine::SceneObject>("events")->AddComponent<Engine::EventSystem>();
    parent = View<Engine::ScrollView>("pager", root);
    parent->vertical = false;
    // Without inertia the content stops with the finger, so one drag does not run on into the next
    // measurement.
    parent->inertia = false;
    child = View<VHScrollRect>("list", parent->content->Owner());
    child->horizontal = false;
    child->inertia = false;
    child->isVertical = true;
    child->parentScroll = parent;
  }

  // A full-size scroll view under `parent`, with a full-size content that catches pointers.
  template <class T>
  Ref<T> View(const std::string& name, const Ref<Engine::SceneObject>& under) {
    auto object = New<Engine::SceneObject>(name);
    object->SetParent(under, false);
    Fill(object->AddComponent<Engine::RectTransform>());
    auto view = object->AddComponent<T>();
    // The content is no larger than its view, so a restricted view would hold it or pull it back
    // and the drag could not be measured.
    view->movementType = Engine::MovementType::Unrestricted;
    auto content = New<Engine::SceneObject>(name + "-content");
    content->SetParent(object, false);
    view->content = content->AddComponent<Engine::RectTransform>();
    Fill(view->content);
    // The image gives the pointer something to hit; an empty content would let the drag pass
    // unnoticed.
    content->AddComponent<Engine::Image>();
    return view;
  }

  static void Fill(const Ref<Engine::RectTransform>& rect) {
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
  }

  // Presses at the middle of the screen and makes four equal moves, so a step of (10, 2) ends at
  // (140, 58) and (1, -8) at (104, 18), both still on the screen.
  void Drag(Vector2 step, bool mouse) {
    Vector2 at{100, 50};
    Press(at, mouse, true);
    for (int i = 0; i < 4; ++i) {
      at = at + step;
      Move(at, mouse);
    }
    Press(at, mouse, false);
  }
  void Press(Vector2 at, bool mouse, bool down) {
    if (mouse) {
      // The pointer is moved first so that the button goes down at this point and not where the
      // last drag ended. A touch carries its own position.
      Engine::Input::FeedMouseMove(at);
      Engine::Input::FeedMouseButton(Engine::MouseButton::Left, down);
    } else {
      Engine::Input::FeedTouch(0, at, down ? Engine::TouchPhase::Began : Engine::TouchPhase::Ended);
    }
    Engine::Runtime::RunFrame();
  }
  void Move(Vector2 at, bool mouse) {
    if (mouse)
      Engine::Input::FeedMouseMove(at);
    else
      Engine::Input::FeedTouch(0, at, Engine::TouchPhase::Moved);
    Engine::Runtime::RunFrame();
  }

  Ref<Engine::ScrollView> parent;
  Ref<VHScrollRect> child;
};

TEST_F(NestedScrolls, TheFirstMovementChoosesWhoScrolls) {
  for (bool mouse : {false, true}) {
    // Read anew in each pass, because the mouse drags have already moved both contents when the
    // touch pass begins.
    const Vector2 pagerStart = parent->content->AnchoredPosition();
    const Vector2 listStart = child->content->AnchoredPosition();
    Drag({10, 2}, mouse);  // mainly across: the pager's for the whole drag
    EXPECT_FALSE(child->isSelf) << mouse;
    EXPECT_GT(parent->content->AnchoredPosition().x, pagerStart.x) << mouse;
    // Exactly equal: the small upward part of the drag must not leak into the list.
    EXPECT_EQ(child->content->AnchoredPosition().y, listStart.y) << mouse;

    // The choice belongs to one drag only, so the list gets this one although the pager had the
    // last.
    Drag({1, -8}, mouse);  // mainly along: the list's own
    EXPECT_TRUE(child->isSelf) << mouse;
    EXPECT_LT(child->content->AnchoredPosition().y, listStart.y) << mouse;
  }
}

}  // namespace
}  // namespace Orrin::UI
