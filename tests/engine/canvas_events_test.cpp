/*
 * Feeds touches to a 200 by 100 overlay canvas and checks which objects are notified, and in which
 * order. Input holds a touch until the next frame, when the event system finds the graphic under
 * it and calls its handlers. Recorders on the objects append "name.what" to one shared log, so its
 * order is the order of dispatch across all of them; tests filter it with Only and clear it
 * between steps. Touch runs a frame after each feed, so tests that need two fingers in one frame
 * feed Input themselves.
 */
#include "canvas_fixture.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/mask.h"

namespace Engine::Testing {
namespace {

using CanvasEvents = CanvasTest;

TEST_F(CanvasEvents, ATapPressesTheTopmostGraphicAndCountsClicksInARow) {
  Panel("back", root, {0, 0, 200, 100});
  auto front = Panel("front", root, {50, 25, 100, 50});
  front->Owner()->AddComponent<PointerRecorder>();
  auto back = root->Find("back");
  back->AddComponent<PointerRecorder>();

  Tap({100, 50});  // both rectangles hold the point; the later sibling draws on top
  EXPECT_EQ(Only(log, "click"), Log{"front.click"});
  auto recorder = front->Owner()->FindComponent<PointerRecorder>();
  EXPECT_EQ(recorder->lastClickCount, 1);
  Tap({100, 50});  // 0.2 s later: the second click in a row
  EXPECT_EQ(recorder->lastClickCount, 2);
  // Half a second without a touch ends the row, so the next tap counts from 1 again.
  Frames(5);
  Tap({100, 50});
  EXPECT_EQ(recorder->lastClickCount, 1);

  log.clear();
  // The front panel spans 50 to 150 across and 25 to 75 up, so this point meets only the back one.
  Tap({10, 10});  // outside the front panel
  EXPECT_EQ(Only(log, "click"), Log{"back.click"});
  log.clear();
  // The front panel is still drawn on top, but hits now pass through it to the one behind.
  front->raycastTarget = false;
  Tap({100, 50});
  EXPECT_EQ(Only(log, "click"), Log{"back.click"});
}

TEST_F(CanvasEvents, AReleaseAfterADragSendsUpThenDropThenDragEnd) {
  auto target = Panel("target", root, {120, 0, 80, 100});
  target->Owner()->AddComponent<PointerRecorder>();
  auto item = Panel("item", root, {0, 0, 50, 50});
  item->Owner()->AddComponent<PointerRecorder>();

  Touch({25, 25}, TouchPhase::Began);
  Touch({29, 25}, TouchPhase::Moved);  // within the drag threshold: no drag yet
  EXPECT_EQ(log, (Log{"item.enter", "item.down"}));
  // A single move crosses the threshold and changes the object under the finger. The exit and
  // enter come first, then dragBegin and the first drag within the same frame.
  Touch({150, 50}, TouchPhase::Moved);
  Touch({150, 50}, TouchPhase::Ended);
  // The pressed object keeps the up and the dragEnd although the finger has left it; the object
  // under the finger gets the drop between them. There is no click, and the target's exit comes
  // last, once the finger is gone.
  EXPECT_EQ(log, (Log{"item.enter", "item.down", "item.exit", "target.enter", "item.dragBegin", "item.drag", "item.up",
                      "target.drop", "item.dragEnd", "target.exit"}));
}

TEST_F(CanvasEvents, WithoutADragAReleaseSendsUpThenClickAndDropsBubbleToTheNearestHandler) {
  auto zone = Child("zone", root, {100, 0, 100, 100});
  zone->AddComponent<PointerRecorder>();
  auto inner = Panel("inner", zone, {10, 10, 50, 50});  // no handler of its own: notifications bubble
  auto item = Panel("item", root, {0, 0, 50, 50});
  item->Owner()->AddComponent<PointerRecorder>();

  Tap({25, 25});
  EXPECT_EQ(log, (Log{"item.enter", "item.down", "item.up", "item.click", "item.exit"}));
  log.clear();
  Touch({25, 25}, TouchPhase::Began);
  Touch({130, 30}, TouchPhase::Moved);
  Touch({130, 30}, TouchPhase::Ended);
  // The finger lifts at (130, 30), inside inner, which covers (110, 10) to (160, 60) on the
  // screen. Inner has no handler, so the drop climbs to its parent.
  EXPECT_EQ(Only(log, "drop"), Log{"zone.drop"});
  (void)inner;
}

TEST_F(CanvasEvents, SeveralFingersDragApart) {
  auto left = Panel("left", root, {0, 0, 90, 100});
  left->Owner()->AddComponent<PointerRecorder>();
  auto right = Panel("right", root, {110, 0, 90, 100});
  right->Owner()->AddComponent<PointerRecorder>();
  // Both fingers are fed before one frame runs, so the two presses are handled together.
  Input::FeedTouch(0, {20, 50}, TouchPhase::Began);
  Input::FeedTouch(1, {180, 50}, TouchPhase::Began);
  Frames(1);
  Input::FeedTouch(0, {60, 50}, TouchPhase::Moved);
  Input::FeedTouch(1, {130, 50}, TouchPhase::Moved);
  Frames(1);
  Input::FeedTouch(0, {60, 50}, TouchPhase::Ended);
  Frames(1);
  // Lifting the first finger must leave the second one's drag running.
  EXPECT_EQ(Only(log, "dragEnd"), Log{"left.dragEnd"});
  Input::FeedTouch(1, {130, 50}, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Only(log, "dragEnd"), (Log{"left.dragEnd", "right.dragEnd"}));
  EXPECT_EQ(Only(log, "dragBegin"), (Log{"left.dragBegin", "right.dragBegin"}));
}

/// Accepts hits only in the left half of the screen.
class LeftHalf : public Component, public IHitFilter {
  ORRIN_CLASS(LeftHalf, Component);

 public:
  LeftHalf() = default;
  // The limit is half the fixture's screen width; a point at exactly 100 is refused.
  bool AcceptsHit(Vector2 point, const Ref<Camera>&) override { return point.x < 100; }
};

TEST_F(CanvasEvents, HitFiltersOnTheObjectAndItsParentsAndGroupsAndMasksNarrowHits) {
  auto holder = Child("holder", root, {0, 0, 200, 100});
  holder->AddComponent<LeftHalf>();
  auto panel = Panel("panel", holder, {0, 0, 200, 100});
  panel->Owner()->AddComponent<PointerRecorder>();
  Tap({50, 50});
  Tap({150, 50});
  // The filter sits on the parent, yet it decides for the panel below it: the tap at 150 leaves no
  // entry.
  EXPECT_EQ(Only(log, "click"), Log{"panel.click"});

  log.clear();
  // The filter has to be off for the last tap of this test, whose x of 150 it would refuse.
  holder->FindComponent<LeftHalf>()->SetEnabled(false);
  auto group = holder->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Tap({50, 50});
  EXPECT_TRUE(Only(log, "click").empty());
  // Put back because the last step needs the panel to be hit again.
  group->blocksRaycasts = true;

  // A mask clips hits to its rectangle, as it clips drawing.
  auto window = Panel("window", root, {0, 0, 40, 40});
  window->Owner()->AddComponent<Mask>();
  auto inside = Panel("inside", window->Owner(), {0, 0, 200, 100});
  inside->Owner()->AddComponent<PointerRecorder>();
  log.clear();
  Tap({20, 20});
  Tap({150, 80});
  // Inside covers the whole screen, but the mask leaves it only a 40 by 40 corner. At (150, 80)
  // the hit falls through to the panel behind.
  EXPECT_EQ(Only(log, "click"), (Log{"inside.click", "panel.click"}));
}

TEST_F(CanvasEvents, RaycastersSortByCanvasOrderAndResultsByDepth) {
  Panel("low", root, {0, 0, 200, 100})->Owner()->AddComponent<PointerRecorder>();
  auto top = New<SceneObject>("top");
  top->AddComponent<RectTransform>();
  auto topCanvas = top->AddComponent<Canvas>();
  top->AddComponent<GraphicRaycaster>();
  Panel("high", top, {0, 0, 200, 100})->Owner()->AddComponent<PointerRecorder>();
  topCanvas->sortingOrder = -1;  // drawn first, so under the other canvas
  Tap({100, 50});
  EXPECT_EQ(Only(log, "click"), Log{"low.click"});
  topCanvas->sortingOrder = 1;
  Tap({100, 50});
  // The log was not cleared, so the first click is still in it and only the second entry is new.
  EXPECT_EQ(Only(log, "click"), (Log{"low.click", "high.click"}));

  auto event = New<PointerEvent>();
  event->position = {100, 50};
  List<RaycastResult> results;
  // Asks for the whole list of hits on both canvases, topmost first, where a tap would notify just
  // the winner.
  EventSystem::Current()->RaycastAll(event, results);
  ASSERT_EQ(results.Count(), 2);
  EXPECT_EQ(results[0].sceneObject->Name(), "high");
  EXPECT_EQ(results[1].sceneObject->Name(), "low");
}

/// Destroys an object, at once, when clicked.
class Destroyer : public Component, public IPointerClickHandler {
  ORRIN_CLASS(Destroyer, Component);

 public:
  Destroyer() = default;
  Ref<SceneObject> victim;
  // The victim is gone before this handler returns, while the event system is still working
  // through the frame's touches.
  void OnPointerClick(const Ref<PointerEvent>&) override { EngineObject::DestroyNow(victim); }
};

TEST_F(CanvasEvents, AGraphicDestroyedByAHandlerIsNeitherHitNorDrawnAgain) {
  auto victim = Panel("victim", root, {100, 0, 100, 100});
  victim->Owner()->AddComponent<PointerRecorder>();
  auto killer = Panel("killer", root, {0, 0, 100, 100})->Owner()->AddComponent<Destroyer>();
  killer->victim = victim->Owner();
  // Lets the canvas take in both graphics before one of them is destroyed.
  Frames(1);
  Input::FeedTouch(0, {50, 50}, TouchPhase::Began);
  Frames(1);
  // The click destroys the victim before the second finger's hit test in the same frame.
  Input::FeedTouch(0, {50, 50}, TouchPhase::Ended);
  Input::FeedTouch(1, {150, 50}, TouchPhase::Began);
  Frames(1);
  Input::FeedTouch(1, {150, 50}, TouchPhase::Ended);
  Frames(2);
  EXPECT_TRUE(Only(log, "victim.down").empty());
  // Only the killer's image is left, so the destroyed graphic was also taken off the canvas's own
  // list.
  EXPECT_EQ(canvas->Graphics().Count(), 1);
}

TEST_F(CanvasEvents, UnderAScaledCanvasTouchesHitWhereTheButtonIsDrawn) {
  auto scaler = root->AddComponent<CanvasScaler>();
  scaler->scaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {100, 50};  // the screen is twice that: one canvas unit is two pixels
  auto button = Panel("button", root, {10, 10, 20, 10});
  button->Owner()->AddComponent<PointerRecorder>();
  // The button covers 10 to 30 by 10 to 20 canvas units, which is 20 to 60 by 20 to 40 pixels.
  // Testing pixels against unscaled units would miss here.
  Tap({25, 25});  // canvas (12.5, 12.5): on the button
  Tap({65, 25});  // canvas (32.5, 12.5): beside it
  EXPECT_EQ(Only(log, "click"), Log{"button.click"});
  Vector2 local;
  // Pixel (40, 30) is canvas (20, 15), the middle of the button. An overlay canvas has no camera,
  // hence the null.
  ASSERT_TRUE(RectUtility::ScreenPointToLocal(button->GetRectTransform(), {40, 30}, nullptr, local));
  EXPECT_EQ(local, Vector2(0, 0));  // the button's centre
}

}  // namespace
}  // namespace Engine::Testing
