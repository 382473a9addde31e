/*
 * Plays touch sequences against draggable items, drop zones, panels and pointer-hit helpers, then
 * checks parents, positions and callback order. The fixture's layout makes (50, 50), (150, 50) and
 * (350, 50) hit a, b and the zone, while (250, 150) is empty unless a test puts something there. A
 * drag is a press, a first move that starts it, further moves and a release, which DragTo bundles.
 * Draggable keeps the one current drag in static state, so a test that starts a drag also ends or
 * cancels it.
 */
#include "ui/input/drag_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "ui/input/pointer_hits.h"
#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

// Two slots side by side, each holding one draggable item, a drop zone on the right and empty screen above.
class DragDrop : public Testing::UiTest {
 protected:
  DragDrop() {
    // The canvas takes the screen's size in this frame; the rectangles below count on it.
    Frames(1);
    slotA = Child("slotA", root, {0, 0, 100, 100});
    slotB = Child("slotB", root, {100, 0, 100, 100});
    zone = Child("zone", root, {300, 0, 100, 100});
    for (const Ref<SceneObject>& slot : {slotA, slotB, zone}) slot->AddComponent<Image>();
    dropZone = zone->AddComponent<DropZone>();
    a = Item("a", slotA);
    b = Item("b", slotB);
  }

  // Scaled by 0.5, the 80 × 80 item measures 40 × 40 on screen and in slot A covers 30 to 70 on
  // both axes. A scale other than 1 also shows whether a drag that changes parents gives the item
  // its own scale back. The image is what raycasts hit.
  Ref<Draggable> Item(const std::string& name, const Ref<SceneObject>& slot) {
    auto object = New<SceneObject>(name);
    object->SetParent(slot, false);
    object->AddComponent<RectTransform>()->SetSizeDelta({80, 80});
    object->GetTransform()->SetLocalScale({0.5f, 0.5f, 1});
    object->AddComponent<Image>();
    return object->AddComponent<Draggable>();
  }

  // The 20 pixel step starts the drag away from the target, so the step to `to` is a plain move.
  // The release repeats `to`, because the drop goes to what lies under the pointer at that moment.
  void DragTo(Vector2 from, Vector2 to, int32_t finger = 0) {
    Touch(from, TouchPhase::Began, finger);
    Touch(from + Vector2{20, 0}, TouchPhase::Moved, finger);
    Touch(to, TouchPhase::Moved, finger);
    Touch(to, TouchPhase::Ended, finger);
  }

  Ref<SceneObject> slotA, slotB, zone;
  Ref<DropZone> dropZone;
  Ref<Draggable> a, b;
};

TEST_F(DragDrop, ReleasesSwapMoveIntoTheZoneOrGoBack) {
  struct Case {
    const char* name;
    Vector2 to;
    bool accept;
    bool swapped;
  };
  // The cases that leave both items in place come first; the accepted swap puts a in slot B and
  // would change the start for a case after it.
  for (const Case& c :
       {Case{"on b, refused", {150, 50}, false, false}, Case{"into the zone, refused", {350, 50}, false, false},
        Case{"on empty screen", {250, 150}, true, false}, Case{"on b, accepted", {150, 50}, true, true}}) {
    std::vector<Any> asked;
    // The callbacks refer to this round's `asked` and `c`, so they are installed anew for each
    // case.
    b->onAccept = [&](Any data) {
      asked.push_back(data);
      return c.accept;
    };
    dropZone->onAccept = [&](Any) { return c.accept; };
    a->getUserData = [] { return Any(int64_t{7}); };
    const Vector3 from = a->GetTransform()->Position();
    DragTo({from.x, from.y}, c.to);
    EXPECT_EQ(a->Owner()->GetParent(), c.swapped ? slotB : slotA) << c.name;
    EXPECT_EQ(b->Owner()->GetParent(), c.swapped ? slotA : slotB) << c.name;
    // A local position of zero is the slot's centre, where an item must end up whether it was
    // swapped or sent back.
    EXPECT_EQ(a->GetTransform()->LocalPosition(), Vector3::Zero()) << c.name;
    EXPECT_EQ(b->GetTransform()->LocalPosition(), Vector3::Zero()) << c.name;
    EXPECT_EQ(a->GetTransform()->LocalScale(), (Vector3{0.5f, 0.5f, 1})) << c.name;
    // The image must be a raycast target again after the drop, or the item could not be pressed
    // for the next drag.
    EXPECT_TRUE(a->Owner()->FindComponent<Image>()->raycastTarget) << c.name;
    EXPECT_FALSE(Draggable::GetcurDraggable()) << c.name;
    if (c.to.x == 150) {
      // One entry means b was asked once, and the 7 is what a's getUserData returned.
      EXPECT_EQ(asked, (std::vector<Any>{Any(int64_t{7})})) << c.name;
    }
  }
  // Accepted by the zone: a child of it, first.
  auto extra = Child("extra", zone, {0, 0, 10, 10});
  dropZone->onAccept = [](Any) { return true; };
  // After the swap b lies in slot A, so its drag starts there. `extra` was in the zone earlier,
  // yet b must take index 0.
  const Vector3 from = b->GetTransform()->Position();
  DragTo({from.x, from.y}, {390, 90});
  EXPECT_EQ(b->Owner()->GetParent(), zone);
  EXPECT_EQ(b->Owner()->SiblingIndex(), 0);
}

TEST_F(DragDrop, OnlyOneDragRunsAndASecondFingerOnTheSameItemIsIgnored) {
  int ends = 0;
  // Counts b's finished drags: still 0 after the refused attempt, 1 after the real one at the end.
  b->onEndDrag = [&] { ++ends; };
  bool zoneAsked = false;
  dropZone->onAccept = [&](Any) {
    zoneAsked = true;
    return true;
  };
  Touch({50, 50}, TouchPhase::Began, 0);
  Touch({70, 50}, TouchPhase::Moved, 0);  // a is dragged
  ASSERT_EQ(Draggable::GetcurDraggable(), a);
  // Another finger on b is refused: b stays and gets no end.
  Input::FeedTouch(1, {150, 50}, TouchPhase::Began);
  // FeedTouch alone runs no frame; finger 0's Stationary touch does, and it keeps a's drag going.
  // Finger 1's steps are thus handled one per frame, as a real drag would be.
  Touch({70, 50}, TouchPhase::Stationary, 0);
  Input::FeedTouch(1, {170, 50}, TouchPhase::Moved);
  Touch({70, 50}, TouchPhase::Stationary, 0);
  Input::FeedTouch(1, {350, 50}, TouchPhase::Moved);
  Touch({70, 50}, TouchPhase::Stationary, 0);
  Input::FeedTouch(1, {350, 50}, TouchPhase::Ended);
  Touch({70, 50}, TouchPhase::Stationary, 0);
  EXPECT_EQ(b->Owner()->GetParent(), slotB);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(zoneAsked);  // the zone is asked about a refused drag, and the item stays
  // A second finger on a itself leaves a's drag running.
  const Vector3 lifted = a->GetTransform()->Position();
  Input::FeedTouch(2, {lifted.x, lifted.y}, TouchPhase::Began);
  Touch({70, 50}, TouchPhase::Stationary, 0);
  Input::FeedTouch(2, {lifted.x + 30, lifted.y}, TouchPhase::Moved);
  Touch({70, 50}, TouchPhase::Stationary, 0);
  Input::FeedTouch(2, {lifted.x + 30, lifted.y}, TouchPhase::Ended);
  Touch({90, 60}, TouchPhase::Moved, 0);
  // This is exactly finger 0's latest point. Had finger 2 taken over, a would lie 30 further right
  // or would already have been dropped.
  EXPECT_EQ(a->GetTransform()->Position(), (Vector3{90, 60, 0}));
  EXPECT_EQ(Draggable::GetcurDraggable(), a);
  Touch({90, 60}, TouchPhase::Ended, 0);
  EXPECT_FALSE(Draggable::GetcurDraggable());
  // The release at (90, 60) is still within slot A.
  EXPECT_EQ(a->Owner()->GetParent(), slotA);
  // And the next drag is allowed.
  DragTo({150, 50}, {250, 150});
  EXPECT_EQ(ends, 1);
}

TEST_F(DragDrop, ScriptsCancelADragAndRefuseOthers) {
  // A callback that returns false stops the drag before it starts; a null one, as on b below,
  // allows it.
  a->getDragEnable = [] { return false; };
  DragTo({50, 50}, {150, 150});
  EXPECT_EQ(a->Owner()->GetParent(), slotA);
  EXPECT_FALSE(a->IsDragEnable());

  b->getDragEnable = nullptr;
  Touch({150, 50}, TouchPhase::Began);
  Touch({170, 50}, TouchPhase::Moved);
  // A dragged item hangs under the root instead of its slot, so its parent tells whether the drag
  // is still running.
  EXPECT_EQ(b->Owner()->GetParent(), root);
  Draggable::CancelDragging(a);  // not the current one: nothing
  EXPECT_EQ(b->Owner()->GetParent(), root);
  // Null stands for whichever drag is current, so b goes back to its slot although the finger is
  // still down.
  Draggable::CancelDragging(nullptr);
  EXPECT_EQ(b->Owner()->GetParent(), slotB);
  EXPECT_FALSE(Draggable::GetcurDraggable());
  Touch({170, 50}, TouchPhase::Ended);
}

TEST_F(DragDrop, AGhostImageIsDraggedAndTheItemStays) {
  auto object = Child("ghosted", root, {200, 100, 40, 40});
  object->AddComponent<Image>();
  auto item = object->AddComponent<DraggableImage>();
  Touch({220, 120}, TouchPhase::Began);
  Touch({240, 120}, TouchPhase::Moved);
  Touch({260, 150}, TouchPhase::Moved);
  // Ends the test here if there is no replacement, since the next lines dereference it.
  ASSERT_TRUE(item->m_goReplace);
  EXPECT_EQ(item->m_goReplace->Name(), "ghosted_drag_replace");
  // The replacement's centre follows the pointer, while the item keeps its own: 200 + 40 / 2 = 220
  // and 100 + 40 / 2 = 120.
  EXPECT_EQ(item->m_goReplace->GetTransform()->Position(), (Vector3{260, 150, 0}));
  EXPECT_EQ(object->GetTransform()->Position(), (Vector3{220, 120, 0}));
  Touch({260, 150}, TouchPhase::Ended);
  EXPECT_FALSE(item->m_goReplace);
}

TEST_F(DragDrop, PanelsFollowThePointerThatPressedThem) {
  auto panel = Child("panel", root, {200, 100, 100, 100});
  panel->AddComponent<Image>();
  auto controller = panel->AddComponent<DragUIController>();
  auto knob = Child("knob", panel, {0, 0, 20, 20});
  knob->AddComponent<Image>();
  Frames(1);
  const Vector3 start = panel->GetTransform()->Position();
  // The move is measured from the press, not from where the drag was recognised at x 310: 250 -
  // 290 = -40 and 150 - 190 = -40. The panel keeps its offset to the pointer instead of jumping to
  // it.
  DragTo({290, 190}, {250, 150});
  EXPECT_EQ(panel->GetTransform()->Position(), (start + Vector3{-40, -40, 0}));
  EXPECT_FALSE(controller->isEnter);
  // Pressed on its child, the panel stays but comes to the front.
  slotA->SetSiblingIndex(root->ChildCount() - 1);
  const Vector3 at = panel->GetTransform()->Position();
  // The knob's centre lies 10 from the panel's lower left corner and so 40 from its centre on both
  // axes; this press hits it. Slot A was the last sibling until now, so the panel's last place is
  // the result of this press.
  DragTo({at.x - 40, at.y - 40}, {at.x, at.y});
  EXPECT_EQ(panel->GetTransform()->Position(), at);
  EXPECT_EQ(panel->SiblingIndex(), root->ChildCount() - 1);
}

// `Drag` hands the script the pointer's screen position at each step; `DragInforTransmit` relays the whole event.
TEST_F(DragDrop, DragReportersTellTheScriptsEachStep) {
  auto pad = Child("pad", root, {200, 100, 100, 100});
  pad->AddComponent<Image>();
  auto reporter = pad->AddComponent<Drag>();
  auto relay = pad->AddComponent<DragInforTransmit>();
  std::vector<std::string> steps;
  auto note = [&steps](const char* what) {
    // `what` points to a string literal, so copying the pointer is enough; `steps` is a reference
    // and must exist for as long as drags are reported.
    return [&steps, what](Vector2 at) {
      steps.push_back(Format("{0} {1},{2}", what, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
    };
  };
  reporter->onBeginDrag = note("begin");
  reporter->onDrag = note("drag");
  reporter->onEndDrag = note("end");
  reporter->onDrop = note("drop");
  std::vector<std::string> relayed;
  auto relay_note = [&relayed](const char* what) {
    return Callback<void(Ref<PointerEvent>)>([&relayed, what](Ref<PointerEvent> event) {
      relayed.push_back(Format("{0} {1}", what, static_cast<int32_t>(event->position.x)));
    });
  };
  relay->GetonBeginDrag()->AddListener(relay_note("begin"));
  relay->GetonDrag()->AddListener(relay_note("drag"));
  relay->GetonEndDrag()->AddListener(relay_note("end"));
  Frames(1);

  DragTo({220, 150}, {280, 150});  // the drag begins on the first move, at 240
  // The drop reaches the object under the pointer, here the pad itself, before the drag's end.
  EXPECT_EQ(steps,
            (std::vector<std::string>{"begin 240,150", "drag 240,150", "drag 280,150", "drop 280,150", "end 280,150"}));
  EXPECT_EQ(relayed, (std::vector<std::string>{"begin 240", "drag 240", "drag 280", "end 280"}));

  // Without callbacks, or with the relay's events replaced, a drag reports nothing and breaks nothing.
  reporter->onDrag = nullptr;
  // A new event has no listeners, so the drag entries vanish from `relayed` while begin and end
  // still arrive through the untouched events.
  relay->SetonDrag(New<DragInforTransmit::DragEvent>());
  steps.clear();
  relayed.clear();
  DragTo({220, 150}, {260, 150});
  EXPECT_EQ(steps, (std::vector<std::string>{"begin 240,150", "drop 260,150", "end 260,150"}));
  EXPECT_EQ(relayed, (std::vector<std::string>{"begin 240", "end 260"}));
}

// ---- pointer hits ---------------------------------------------------------------------------------------------

TEST_F(DragDrop, PressesAreToldApartFromTheUiAndTheWorld) {
  std::vector<std::string> lines;
  // The listener also hears unrelated log output; the prefix test keeps the lines that start with
  // the tag.
  const LogListener sink([&](const std::string& text, const std::string&, LogType) {
    if (text.rfind(ClickIsOverUI::kLogTag, 0) == 0) lines.push_back(text);
  });
  AddLogListener(sink);
  auto screen = Child("screen", root, {0, 0, 1, 1})->AddComponent<ClickedOnScreen>();
  std::vector<Vector2> clicks;
  screen->onClick->AddListener(Callback<void(Vector2)>([&](Vector2 at) { clicks.push_back(at); }));
  std::vector<bool> answers;  // asked once a frame, after the components' updates
  // One answer per frame makes the index a frame number: 0 is the settling frame, 1 the press on
  // slot A, 2 its release and 3 the press on nothing.
  const int32_t asker =
      Runtime::AddStageHandler(FrameStage::Animation, [&] { answers.push_back(ClickIsOverUI::IsOverUI()); });

  Frames(1);                           // the canvas takes in the new graphics
  Touch({50, 50}, TouchPhase::Began);  // on slot A
  Touch({50, 50}, TouchPhase::Ended);
  Input::FeedMouseMove({250, 150});
  Touch({250, 150}, TouchPhase::Began);  // on nothing
  Touch({250, 150}, TouchPhase::Stationary);
  Touch({250, 150}, TouchPhase::Ended);
  // The listener and the stage handler are registered globally and write to this test's locals, so
  // both have to go before it returns.
  RemoveLogListener(sink);
  Runtime::RemoveStageHandler(asker);
  // The handler asks in six frames, yet there are two lines, one for each press.
  EXPECT_EQ(lines, (std::vector<std::string>{"ClickIsOverUI: True", "ClickIsOverUI: False"}));
  EXPECT_TRUE(answers[1]);
  EXPECT_FALSE(answers[3]);
  EXPECT_EQ(clicks, (std::vector<Vector2>{Vector2{250, 150}}));

  // The shared result list holds the last query's hits.
  Ref<ClickIsOverUI> query = ClickIsOverUI::GetInstance();
  EXPECT_TRUE(query->IsPointerOverUIObject(Vector2{150, 50}));
  EXPECT_FALSE(query->IsPointerOverUIObject(Vector2{250, 150}));
  EXPECT_EQ(query->results.Count(), 0);
  EXPECT_TRUE(query->IsPointerOverUIObject(canvas, Vector2{350, 50}));
}

TEST_F(DragDrop, InvisibleAreasOverlaysAndTriggerListeners) {
  auto area = Child("area", root, {200, 100, 100, 100})->AddComponent<ClickedOnUI>();
  Vector2 clicked{-1, -1};
  area->onMouseClick = [&](Vector2 at) { clicked = at; };
  Frames(1);
  // With no vertices the area draws nothing, yet it still receives the tap. The point is reported
  // from its centre (250, 150): 260 - 250 = 10 and 170 - 150 = 20.
  EXPECT_EQ(area->VertexCount(), 0);
  Tap({260, 170});
  EXPECT_EQ(clicked, (Vector2{10, 20}));

  auto listener = EventTriggerListener::Get(slotB);
  // A second Get must find the first listener; another component on the same object would split
  // the subscriptions between two.
  EXPECT_EQ(EventTriggerListener::Get(slotB), listener);
  std::vector<std::string> log;
  auto note = [&](const char* what) {
    return Callback<void(Ref<SceneObject>)>(
        [&log, what](Ref<SceneObject> go) { log.push_back(std::string(what) + go->Name()); });
  };
  listener->onDown.Add(note("down:"));
  listener->onClick.Add(note("click:"));
  listener->onUp.Add(note("up:"));
  // The tap lands on b, which covers the middle of slot B. The events go up to the parent with the
  // listener and carry the slot's name, not b's.
  Tap({150, 50});
  EXPECT_EQ(log, (std::vector<std::string>{"down:slotB", "up:slotB", "click:slotB"}));

  auto overlay = Child("overlay", root, {0, 0, 10, 10});
  overlay->AddComponent<AnyTouch>();
  Input::FeedTouch(0, {5, 5}, TouchPhase::Began);
  Frames(1);  // a touch that began before the overlay looked still counts
  EXPECT_FALSE(overlay->IsActiveSelf());
  Touch({5, 5}, TouchPhase::Ended);
}

}  // namespace
}  // namespace Orrin::UI
