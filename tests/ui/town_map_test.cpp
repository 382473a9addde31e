/*
 * Exercises the touchable and visual parts of a town scene: building effects, touch feedback, ray
 * casts from the screen, parallax layers and a level marker used from Lua. Effects are started by
 * a call and then carried on by frames of 0.05 s, so the tests alternate calls with Frames and
 * read scale, colour or position in between. The fixture keeps the objects it makes and destroys
 * them at the end, which keeps cameras and colliders out of the next test.
 */
#include "ui/town_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "lua_frames.h"

namespace Orrin::Game {
namespace {

using namespace Engine;

class Town : public ::testing::Test {
 protected:
  Town() { Time::SetClock(std::make_unique<SteppedClock>(0.05)); }
  ~Town() override {
    for (const Ref<SceneObject>& object : made) EngineObject::DestroyNow(object);
  }
  Ref<SceneObject> Make(const std::string& name) {
    made.push_back(New<SceneObject>(name));
    return made.back();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Runtime::RunFrame();
  }
  std::vector<Ref<SceneObject>> made;
};

TEST_F(Town, ABuildingPulsesOnceAndBlinksUntilDeselected) {
  auto building = Make("market");
  auto sprite = Make("sprite");
  sprite->SetParent(building, false);
  sprite->GetTransform()->SetLocalScale({2, 2, 2});
  auto renderer = sprite->AddComponent<SpriteRenderer>();
  // Items are authored with their scaled part, so the item is made on an inactive object and filled in first.
  building->SetActive(false);
  auto item = building->AddComponent<GameItem>();
  item->m_ScaleTransform = sprite->GetTransform();
  building->SetActive(true);
  // The item takes its renderer from the scaled part, so that part must be assigned before this
  // call. Selection later colours this renderer.
  item->OnCreate();
  ASSERT_EQ(item->m_Renderer, renderer);

  item->StartScaleEffect(0.25f, 1.5f, 0.04f);  // a step shorter than a frame: one step a frame
  // The sprite is authored at scale 2 and the effect multiplies that, so halving gives the level.
  // The first step of 0.25 is applied by the call itself, before a frame has run; the level then
  // reaches 1.5, holds it for one step and returns to 1.
  std::vector<float> levels{sprite->GetTransform()->LocalScale().x / 2};
  for (int frame = 0; frame < 7; ++frame) {
    Frames(1);
    levels.push_back(sprite->GetTransform()->LocalScale().x / 2);
  }
  EXPECT_EQ(levels, (std::vector<float>{1.25f, 1.5f, 1.5f, 1.25f, 1.0f, 1.0f, 1.0f, 1.0f}));

  item->SetSelected(true, 0.25f, 0.2f, 0.05f);
  EXPECT_EQ(Color8(renderer->color).a, 191);  // 0.75 of fifteen sixteenths, the low bits kept
  Frames(3);
  EXPECT_NE(Color8(renderer->color).a, 255);
  item->SetSelected(false, 0.25f, 0.2f, 0.05f);
  // Deselecting restores the colour at once. The frames that follow show that the blinking has
  // really stopped and does not write a faded colour again.
  EXPECT_EQ(renderer->color, Color::White());
  Frames(3);
  EXPECT_EQ(renderer->color, Color::White());

  int touched = 0;
  item->SetiType(static_cast<int32_t>(GameItem::ItemType::MarketHouse));
  item->onTouchItem = [&](int32_t type) { touched = type; };
  item->OnTouched();
  EXPECT_EQ(touched, 12);
}

TEST_F(Town, TouchablesReportAtOnceAndAfterTheirPress) {
  Frames(1);  // a frame's time has passed when the touch comes
  auto object = Make("shrine");
  auto touchable = object->AddComponent<Common::SelectableObjectBase>();
  touchable->SetObjectId(7);
  std::vector<int32_t> downs, touches;
  touchable->onTouchedDown = [&](int32_t id) { downs.push_back(id); };
  // The touch-down callback runs even without onTouch; only the press animation depends on it, so
  // no routine is started here.
  touchable->OnTouched();  // no onTouch: no press
  EXPECT_EQ(downs, (std::vector<int32_t>{7}));
  EXPECT_FALSE(touchable->_currentRoutine);

  touchable->onTouch = [&](int32_t id) { touches.push_back(id); };
  touchable->OnTouched();
  EXPECT_NEAR(object->GetTransform()->LocalScale().x, 1.1f, 1e-5f);  // half way up after one frame's time
  Frames(1);
  EXPECT_NEAR(object->GetTransform()->LocalScale().x, 1.2f, 1e-5f);
  touchable->OnTouched();  // a new touch restarts the press; the first never reports
  // Ten frames are 0.5 s, enough for the press to grow, shrink back to 1 and report. One entry in
  // touches, not two, shows that the second touch replaced the first routine.
  Frames(10);
  EXPECT_EQ(touches, (std::vector<int32_t>{7}));
  EXPECT_EQ(object->GetTransform()->LocalScale(), Vector3::One());
}

TEST_F(Town, ScreenPointsFindTheGroundOnItsLayer) {
  LayerMask::SetLayerName(9, "Terrain");
  EXPECT_EQ(PhysicsUtility::ScreenPosToWorldPos(100, 100, -1), Vector3::Zero());  // no main camera
  // On a 200 × 200 screen the point 100,100 is the centre, so the ray runs straight along z from
  // the camera. The box is 1 deep around the origin: its near face lies at z = -0.5, which is 9.5
  // from the camera at -10.
  Input::SetScreen(200, 200, 0);
  auto eye = Make("eye");
  // The camera is found by this tag.
  eye->SetTag("MainCamera");
  eye->AddComponent<Camera>();
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto ground = Make("ground");
  ground->SetLayer(9);
  auto box = ground->AddComponent<BoxCollider>();
  box->size = {100, 100, 1};
  const Vector3 hit = PhysicsUtility::ScreenPosToWorldPos(100, 100, -1);
  EXPECT_NEAR(hit.z, -0.5f, 1e-4f);
  EXPECT_EQ(PhysicsUtility::ScreenPosToWorldPos(100, 100, 3), Vector3::Zero());  // nothing on that layer
  EXPECT_NEAR(PhysicsUtility::RaycastDist({0, 0, -10}, {0, 0, 1}, 100, -1), 9.5, 1e-4);
  // A ray that hits nothing gives -1, which no real distance can be.
  EXPECT_EQ(PhysicsUtility::RaycastDist({0, 0, -10}, {0, 1, 0}, 100, -1), -1.0);
  EXPECT_TRUE(PhysicsUtility::Linecast({0, 0, -10}, {0, 0, 10}, -1));
}

TEST_F(Town, ParallaxLayersFollowTheCameraEachALittleMore) {
  auto eye = Make("eye");
  auto back = Make("back");
  auto far = Make("far");
  auto parallax = Make("bg")->AddComponent<BackgroundParallax>();
  parallax->cam = eye->GetTransform();
  parallax->backgrounds = List<Ref<Transform>>{back->GetTransform(), far->GetTransform()};
  parallax->parallaxScale = 1;
  parallax->parallaxReductionFactor = 1;
  parallax->smoothing = 20;  // with frames of 0.05 s: all the way each frame
  // One frame with the camera at rest comes first, so that the move to -1 is measured from 0.
  // Layer i then shifts against the camera by 1 * (1 + i): 1 for the first and 2 for the second.
  // Smoothing 20 * 0.05 s = 1 covers the whole way in one frame.
  Frames(1);
  eye->GetTransform()->SetPosition({-1, 0, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(back->GetTransform()->Position().x, 1.0f);
  EXPECT_FLOAT_EQ(far->GetTransform()->Position().x, 2.0f);
}

TEST_F(Town, ScriptsHearLevelTouches) {
  auto marker = Make("level")->AddComponent<HookLevel>();
  UI::Testing::Machine().SetGlobal("marker", marker);
  // A Lua function is assigned straight to the native callback, and OnTouched passes it the level.
  // RunFrames hands the script's result back as text, hence the string 42.
  const std::string result = UI::Testing::RunFrames(R"(
    local heard
    marker.level = 42
    marker.onTouchLevel = function(id) heard = id end
    marker:OnTouched()
    return heard
  )");
  UI::Testing::Machine().SetGlobal("marker", nullptr);
  EXPECT_EQ(result, "42");
}

}  // namespace
}  // namespace Orrin::Game
