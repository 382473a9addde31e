#include "engine/input/input.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

using Inputs = EngineTest;

TEST_F(Inputs, TouchesMoveThroughTheirPhasesFrameByFrame) {
  Input::FeedTouch(1, {10, 10}, TouchPhase::Began);
  Frames(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::FeedTouch(1, {15, 10}, TouchPhase::Moved);
  Input::FeedTouch(1, {20, 12}, TouchPhase::Moved);
  Input::FeedTouch(2, {50, 50}, TouchPhase::Began);
  Frames(1);
  ASSERT_EQ(Input::TouchCount(), 2);
  Touch first = Input::GetTouch(0);
  EXPECT_EQ(first.phase, TouchPhase::Moved);
  EXPECT_EQ(first.position, Vector2(20, 12));
  EXPECT_EQ(first.deltaPosition, Vector2(10, 2));
  Input::FeedTouch(1, {20, 12}, TouchPhase::Ended);
  Input::FeedTouch(2, {50, 50}, TouchPhase::Canceled);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  Frames(1);
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_THROW(Input::GetTouch(0), RangeError);
  Input::FeedTouch(3, {1, 1}, TouchPhase::Moved);  // a lost Began: the touch begins where it is
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
}

TEST_F(Inputs, KeysAndButtonsReportTheirEdgesForOneFrame) {
  Input::FeedKey(Key::Escape, true);
  Input::FeedKey(Key::A, true);
  Input::FeedKey(Key::A, false);  // pressed and released between two frames
  Frames(1);
  EXPECT_TRUE(Input::KeyWentDown(Key::Escape));
  EXPECT_TRUE(Input::IsKeyHeld(Key::Escape));
  EXPECT_TRUE(Input::KeyWentDown(Key::A));
  EXPECT_TRUE(Input::KeyWentUp(Key::A));
  EXPECT_FALSE(Input::IsKeyHeld(Key::A));
  Frames(1);
  EXPECT_FALSE(Input::KeyWentDown(Key::Escape));
  EXPECT_TRUE(Input::IsAnyKeyHeld());
  Input::FeedKey(Key::Escape, true);  // a repeat is no new press
  Input::FeedKey(Key::Escape, false);
  Frames(1);
  EXPECT_FALSE(Input::KeyWentDown(Key::Escape));
  EXPECT_TRUE(Input::KeyWentUp(Key::Escape));
  EXPECT_EQ(static_cast<int>(Key::Escape), 27);

  Input::FeedMouseMove({100, 100});
  Input::FeedMouseButton(MouseButton::Left, true);
  Input::FeedMouseWheel({0, 1});
  Input::FeedMouseWheel({0, 2});
  Frames(1);
  Input::FeedMouseMove({110, 95});
  Frames(1);
  EXPECT_EQ(Input::MouseDelta(), Vector2(10, -5));
  EXPECT_EQ(Input::MouseWheel(), Vector2());
  EXPECT_TRUE(Input::IsMouseButtonHeld(MouseButton::Left));
  EXPECT_FALSE(Input::MouseButtonWentDown(MouseButton::Left));
}

TEST_F(Inputs, GyroscopeAndScreen) {
  Input::FeedGyroRotationRate({0.5f, 0, 0});
  Frames(1);
  EXPECT_EQ(Input::GyroRotationRate(), Vector3());  // switched off
  Input::SetGyroEnabled(true);
  EXPECT_EQ(Input::GyroRotationRate(), Vector3(0.5f, 0, 0));
  Input::SetScreen(1280, 720, 320.0f);
  EXPECT_EQ(Input::ScreenWidth(), 1280);
  EXPECT_EQ(Input::ScreenHeight(), 720);
  EXPECT_EQ(Input::ScreenDpi(), 320.0f);
}

}  // namespace
}  // namespace Engine::Testing
