#pragma once
// A screen-sized overlay canvas with a raycaster and an event system on a stepped clock, rectangles placed in it,
// touches fed as a finger would, and drawing on the headless context for the tests that look at pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

namespace Orrin::UI::Testing {

class UiTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 400;
  static constexpr int32_t kHeight = 200;
  static constexpr double kStep = 0.1;

  UiTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kStep));
    Engine::Input::SetScreen(kWidth, kHeight, 0.0f);
    root = New<Engine::SceneObject>("canvas");
    root->AddComponent<Engine::RectTransform>();
    canvas = root->AddComponent<Engine::Canvas>();
    root->AddComponent<Engine::GraphicRaycaster>();
    events = New<Engine::SceneObject>("events");
    events->AddComponent<Engine::EventSystem>();
  }
  ~UiTest() override {
    if (drawing) Engine::Graphics::Stop();
    Engine::EngineObject::DestroyNow(root);
    Engine::EngineObject::DestroyNow(events);
  }

  /// A child of `parent` whose rectangle is `area` in the parent's lower-left based space (anchors at its lower
  /// left, pivot in the middle).
  Ref<Engine::SceneObject> Child(const std::string& name, const Ref<Engine::SceneObject>& parent, Engine::Rect area) {
    auto object = New<Engine::SceneObject>(name);
    object->SetParent(parent, false);
    auto rect = object->AddComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetSizeDelta(area.Size());
    rect->SetAnchoredPosition(area.Center());
    return object;
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }

  /// One frame with the finger at `at`.
  void Touch(Engine::Vector2 at, Engine::TouchPhase phase, int32_t finger = 0) {
    Engine::Input::FeedTouch(finger, at, phase);
    Frames(1);
  }

  void Tap(Engine::Vector2 at) {
    Touch(at, Engine::TouchPhase::Began);
    Touch(at, Engine::TouchPhase::Ended);
  }

  /// Starts the headless drawing context; false where there is none.
  bool StartDrawing() {
    drawing = Engine::Graphics::Start(kWidth, kHeight);
    return drawing;
  }

  /// Draws a frame and keeps its pixels; the screenshot goes where ORRIN_SCREENSHOTS says, when it is set.
  void Draw(const std::string& name) {
    Frames(1);
    screen = Engine::Graphics::ReadScreen();
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Engine::Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
  }

  /// The pixel of the last drawn frame at x, y from the lower left.
  Engine::Color8 At(int32_t x, int32_t y) const {
    const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  Ref<Engine::SceneObject> root;
  Ref<Engine::Canvas> canvas;
  Ref<Engine::SceneObject> events;
  Ref<Engine::Texture> screen;
  bool drawing = false;
};

}  // namespace Orrin::UI::Testing
