/*
 * Exercises on-screen widgets and input helpers: a crosshair, a compass strip, swipes, a drag
 * handle, camera glides, gyroscope and mouse wheel. A test adds the component to an object, feeds
 * input or calls it directly, lets frames pass and compares positions, mesh vertices or callback
 * values. Expected numbers follow from the 400 pixel screen width and the frame step kStep. Many
 * callbacks write to locals of the test, so an object that reports while being destroyed has to be
 * destroyed inside the test body.
 */
#include "ui/input/gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

// The canvas is fitted to the screen before anything is placed in it.
class Gestures : public Testing::UiTest {
 protected:
  Gestures() { Frames(1); }
};

// The texture takes 8 × 4 pixels of four bytes, 128 in all. Its 2:1 shape equals that of the 200 ×
// 100 compass, so keeping the aspect leaves that rectangle whole.
Ref<Sprite> WhiteSprite() {
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(8, 4, Bytes::Zeroed(8 * 4 * 4));
  return sprite;
}

TEST_F(Gestures, CrosshairArmsGoRoundFromTheLeftAndSpreadWithFiring) {
  auto object = Child("crosshair", root, {200, 100, 10, 10});
  auto crosshair = object->AddComponent<Crosshair>();
  EXPECT_EQ(Crosshair::GetInstance(), crosshair);
  crosshair->m_CrosshairSprite = WhiteSprite();
  crosshair->CreateImgs();
  ASSERT_EQ(crosshair->images.Count(), 4);
  const Vector3 centre = object->GetTransform()->Position();
  // Arm i points at 180 + 90 × i degrees: left, down, right, up. Its centre lies 5 from the
  // crosshair's.
  const Vector2 directions[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    const Vector3 arm = crosshair->images[i]->GetTransform()->Position() - centre;
    EXPECT_NEAR(arm.x, directions[i].x * 5, 1e-4f) << i;
    EXPECT_NEAR(arm.y, directions[i].y * 5, 1e-4f) << i;
    EXPECT_EQ(crosshair->images[i]->Owner()->Name(), "Crosshair:" + std::to_string(i));
  }

  crosshair->OnWeaponFire();
  crosshair->OnWeaponFire();
  // Shots add up, 0.1 each.
  EXPECT_FLOAT_EQ(crosshair->m_AdditionalFireSpace, 0.2f);
  crosshair->Show();
  Frames(1);  // shrinks by the fraction 0.15 of a frame's time
  EXPECT_NEAR(crosshair->m_AdditionalFireSpace, 0.2f * (1 - 0.15f * kStep), 1e-5f);
  EXPECT_GT(crosshair->m_Alpha, 0.0f);
  crosshair->Hide();
  Frames(1);
  EXPECT_EQ(crosshair->images[0]->GetColor().a, 0.0f);

  // The four arms go before the count changes, so CreateImgs starts from none and the index 0
  // below is the new single arm.
  crosshair->DestroyImgs();
  crosshair->m_CrosshairCount = 1;
  crosshair->CreateImgs();
  Frames(1);
  const Vector3 single = crosshair->images[0]->GetTransform()->Position() - centre;
  EXPECT_LT(single.x, 0.0f);
  EXPECT_NEAR(single.y, 0.0f, 1e-4f);
  // With one arm a shot does not add its 0.1.
  crosshair->OnWeaponFire();
  EXPECT_EQ(crosshair->m_AdditionalFireSpace, 0.0f);
}

TEST_F(Gestures, CompassShowsAWindowThatWrapsAtTheSpriteEdges) {
  auto compass = Child("compass", root, {0, 0, 200, 100})  // the sprite's aspect
                     ->AddComponent<CompassImage>();
  compass->SetSprite(WhiteSprite());
  compass->Setoffset(0.95f);
  // The window is offset ± range / 2, 0.85 to 1.05, and crosses the sprite's edge at 1. It becomes
  // two quads, 0.85 to 1 and 0 to 0.05. The first holds 0.15 / 0.2 = 0.75 of the window and gets
  // 150 of the 200 units of width.
  compass->Setrange(0.2f);
  Frames(1);
  const std::vector<CanvasVertex>& mesh = compass->Mesh().Vertices();
  ASSERT_EQ(mesh.size(), 8u);
  EXPECT_NEAR(mesh[0].uv0.x, 0.85f, 1e-5f);
  EXPECT_NEAR(mesh[2].uv0.x, 1.0f, 1e-5f);
  EXPECT_NEAR(mesh[4].uv0.x, 0.0f, 1e-5f);
  EXPECT_NEAR(mesh[6].uv0.x, 0.05f, 1e-5f);
  EXPECT_NEAR(mesh[2].position.x - mesh[0].position.x, 0.75f * 200, 1e-3f);
  for (const CanvasVertex& vertex : mesh) EXPECT_EQ(vertex.color, Color8(255, 255, 255, 255));

  // An empty window is still drawn, as one quad whose left and right edges share the same texture
  // coordinate.
  compass->Setrange(0.0f);
  Frames(1);
  ASSERT_EQ(compass->Mesh().VertexCount(), 4);
  EXPECT_FLOAT_EQ(compass->Mesh().Vertices()[0].uv0.x, compass->Mesh().Vertices()[2].uv0.x);

  // A packed sprite whose left 20 of 200 pixels were trimmed leaves that share of the rectangle empty.
  auto trimmed = New<Sprite>();
  trimmed->texture = New<Texture>(180, 100, Bytes::Zeroed(180 * 100 * 4));
  trimmed->padding = {20, 0, 0, 0};
  compass->SetSprite(trimmed);
  // The 180 pixel texture and 20 of padding make up the full 200. On a rectangle from -100 to 100
  // the drawing therefore starts at -100 + 20 = -80; the other edges are not trimmed.
  EXPECT_EQ(compass->GetDrawingDimensions(true), (Vector4{-80, -50, 100, 50}));
  // The window 0.25 to 0.75 stays inside the sprite, hence a single quad.
  compass->Setoffset(0.5f);
  compass->Setrange(0.5f);
  Frames(1);
  ASSERT_EQ(compass->Mesh().VertexCount(), 4);
  EXPECT_FLOAT_EQ(compass->Mesh().Vertices()[0].position.x, -80);
}

TEST_F(Gestures, SwipesStartRightOfTheForbiddenEdgeAwayFromTheUiWithOneFinger) {
  auto swipe = Child("swipe", root, {0, 0, 1, 1})->AddComponent<SwipeOnScreen>();
  Child("button", root, {300, 0, 100, 50})->AddComponent<Image>();
  std::vector<std::string> log;
  swipe->onMove->AddListener(Callback<void(Vector2)>([&](Vector2 d) { log.push_back(std::to_string(d.x)); }));
  swipe->onMoveEnd->AddListener(Callback<void(Vector2)>([&](Vector2) { log.push_back("end"); }));

  for (const Vector2 start : {Vector2{50, 150}, Vector2{350, 25}}) {  // the left 30 %, then over the button
    // (50, 150) lies left of 0.3 × 400 = 120; (350, 25) lies right of it but on the button. Each
    // start breaks one rule alone.
    Touch(start, TouchPhase::Began);
    Touch(start + Vector2{40, 0}, TouchPhase::Moved);
    Touch(start + Vector2{40, 0}, TouchPhase::Ended);
  }
  EXPECT_TRUE(log.empty());

  Touch({200, 150}, TouchPhase::Began);
  Touch({240, 150}, TouchPhase::Moved);  // 10 × 40 / 400
  Input::FeedTouch(1, {250, 150}, TouchPhase::Began);
  Touch({240, 150}, TouchPhase::Stationary);
  Input::FeedTouch(1, {290, 150}, TouchPhase::Moved);
  Touch({240, 150}, TouchPhase::Stationary);  // the second finger moves nothing
  Touch({240, 150}, TouchPhase::Ended);
  // A move counted for the second finger would add another entry, since it also travels 40 pixels.
  // std::to_string prints six decimals.
  EXPECT_EQ(log, (std::vector<std::string>{"1.000000", "end"}));
}

TEST_F(Gestures, DragHandleStaysWithinItsRadiusAndSpringsBack) {
  auto area = Child("area", root, {0, 0, 400, 200});
  area->AddComponent<Image>();
  auto handleObject = Child("handle", area, {0, 0, 20, 20});
  handleObject->AddComponent<Image>();
  handleObject->GetTransform()->SetLocalPosition(Vector3::Zero());
  auto handle = handleObject->AddComponent<DragOnScreen>();
  int ends = 0;
  handle->GetonEndDrag()->AddListener(Callback<void()>([&] { ++ends; }));
  const Vector3 rest = handleObject->GetTransform()->Position();
  Touch({rest.x, rest.y}, TouchPhase::Began);
  Touch({rest.x - 20, rest.y}, TouchPhase::Moved);   // the drag begins
  Touch({rest.x - 320, rest.y}, TouchPhase::Moved);  // 0.8 screen widths
  // The pointer is 320 pixels away, but the handle stops at half the screen width, 200.
  EXPECT_NEAR(handleObject->GetTransform()->LocalPosition().x, -0.5f * kWidth, 1e-3f);
  Touch({rest.x - 320, rest.y}, TouchPhase::Ended);
  EXPECT_EQ(handleObject->GetTransform()->LocalPosition(), Vector3::Zero());
  EXPECT_EQ(ends, 1);
  EngineObject::DestroyNow(area);  // disabling the handle ends a drag too: once more, while `ends` still exists
  EXPECT_EQ(ends, 2);
}

TEST_F(Gestures, CameraGlidesOnRealTimeAndANewGlideStartsWhereTheOldOneIs) {
  auto cameraObject = New<SceneObject>("camera");
  cameraObject->AddComponent<Camera>();
  auto controller = cameraObject->AddComponent<Controller::CameraController>();
  controller->SetPosition(0, 0, -10);
  controller->SetPosition(1, 2, 0);  // a z of 0 keeps the z
  EXPECT_EQ(cameraObject->GetTransform()->Position(), (Vector3{1, 2, -10}));
  // The callbacks add 1, 10 and 100, so the sum tells which ran. A value of 10 after the
  // replacement means the first glide's callback was dropped; 110 means the third ran as well.
  int done = 0;
  controller->MoveTo(11, 2, 1.0f, Callback<void()>([&] { ++done; }));
  Frames(5);
  const float halfway = controller->GetPosition().x;
  EXPECT_GT(halfway, 1.0f);
  EXPECT_LT(halfway, 11.0f);
  controller->MoveTo(halfway, 12, 0.0f, Callback<void()>([&] { done += 10; }));  // replaces the first, lands at once
  EXPECT_EQ(controller->GetPosition(), (Vector2{halfway, 12}));
  Frames(20);
  EXPECT_EQ(done, 10);
  // NaN compares false with every number, so a check such as `duration <= 0` alone would not catch
  // it.
  controller->MoveTo(3, 4, std::nanf(""), Callback<void()>([&] { done += 100; }));  // no time to glide over: lands
  EXPECT_EQ(controller->GetPosition(), (Vector2{3, 4}));
  EXPECT_EQ(done, 110);
  // The camera was made without a parent, so destroying the canvas would not remove it.
  EngineObject::DestroyNow(cameraObject);
}

TEST_F(Gestures, GyroscopeAndWheelReachTheirCallbacks) {
  auto object = Child("input", root, {200, 100, 100, 100});
  auto gyro = object->AddComponent<GyroscopeInput>();
  EXPECT_TRUE(Input::IsGyroEnabled());
  Vector3 turned;
  gyro->onGetGyroscopeInput = [&](float x, float y, float z) { turned = {x, y, z}; };
  Input::FeedGyroRotationRate({1, 2, 3});
  Frames(1);
  // The rate is multiplied by the frame's time: 2 per second over kStep seconds.
  EXPECT_NEAR(turned.y, 2 * kStep, 1e-5f);
  gyro->SetEnabled(false);
  EXPECT_FALSE(Input::IsGyroEnabled());

  auto zoomer = object->AddComponent<Zoomer>();
  Vector2 centre;
  double amount = 0;
  zoomer->onZoom = [&](Vector2 at, double delta) {
    centre = at;
    amount = delta;
  };
  Input::FeedMouseMove({210, 120});
  Input::FeedMouseWheel({0, 2});
  Frames(1);
  EXPECT_EQ(amount, 2.0);
  // The centre is (250, 150), so 210 - 250 = -40 and 120 - 150 = -30.
  EXPECT_EQ(centre, (Vector2{-40, -30}));  // from the rectangle's centre
  EXPECT_EQ(gyro->GyroToEngine({1, 2, 3, 4}), (Quaternion{1, 2, -3, -4}));
}

}  // namespace
}  // namespace Orrin::UI
