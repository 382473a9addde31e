#pragma once
// Shared by the canvas and drawing tests: a screen-sized overlay canvas with a raycaster and an event system,
// rectangles placed in it, and touches fed as a finger would.

#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/input/input.h"
#include "fixture.h"

namespace Engine::Testing {

class CanvasTest : public EngineTest {
 protected:
  static constexpr int32_t kWidth = 200;
  static constexpr int32_t kHeight = 100;

  CanvasTest() {
    Input::SetScreen(kWidth, kHeight, 0.0f);
    root = New<SceneObject>("canvas");
    root->AddComponent<RectTransform>();
    canvas = root->AddComponent<Canvas>();
    root->AddComponent<GraphicRaycaster>();
    New<SceneObject>("events")->AddComponent<EventSystem>();
  }

  /// A child of `parent` whose rectangle is `area` in the parent's lower-left based space (anchors at its lower
  /// left, pivot in the middle).
  Ref<SceneObject> Child(const std::string& name, const Ref<SceneObject>& parent, Rect area) {
    auto object = New<SceneObject>(name);
    object->SetParent(parent, false);
    auto rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetSizeDelta(area.Size());
    rect->SetAnchoredPosition(area.Center());
    return object;
  }

  Ref<Image> Panel(const std::string& name, const Ref<SceneObject>& parent, Rect area) {
    return Child(name, parent, area)->AddComponent<Image>();
  }

  /// One frame with the finger at `at`.
  void Touch(Vector2 at, TouchPhase phase, int32_t finger = 0) {
    Input::FeedTouch(finger, at, phase);
    Frames(1);
  }

  void Tap(Vector2 at) {
    Touch(at, TouchPhase::Began);
    Touch(at, TouchPhase::Ended);
  }

  Ref<SceneObject> root;
  Ref<Canvas> canvas;
};

/// Writes each pointer notification it gets as "name.what" into the test's log.
class PointerRecorder : public Component,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler,
                        public IPointerEnterHandler,
                        public IPointerExitHandler,
                        public IDragBeginHandler,
                        public IDragHandler,
                        public IDragEndHandler,
                        public IDropHandler {
  ORRIN_CLASS(PointerRecorder, Component);

 public:
  PointerRecorder() = default;
  int32_t lastClickCount = 0;

  void OnPointerDown(const Ref<PointerEvent>&) override { Note("down"); }
  void OnPointerUp(const Ref<PointerEvent>&) override { Note("up"); }
  void OnPointerClick(const Ref<PointerEvent>& event) override {
    lastClickCount = event->clickCount;
    Note("click");
  }
  void OnPointerEnter(const Ref<PointerEvent>&) override { Note("enter"); }
  void OnPointerExit(const Ref<PointerEvent>&) override { Note("exit"); }
  void OnDragBegin(const Ref<PointerEvent>&) override { Note("dragBegin"); }
  void OnDrag(const Ref<PointerEvent>&) override { Note("drag"); }
  void OnDragEnd(const Ref<PointerEvent>&) override { Note("dragEnd"); }
  void OnDrop(const Ref<PointerEvent>&) override { Note("drop"); }

 private:
  void Note(const char* what) { recorded->push_back(Owner()->Name() + "." + what); }
};

}  // namespace Engine::Testing
