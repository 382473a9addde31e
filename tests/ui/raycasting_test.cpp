/*
 * Touches are fed through a canvas to see which of them reach a button under different covers, and
 * single graphics are asked directly whether they are hit. The Raycasting fixture counts clicks
 * without drawing. HoleOverButton also draws the screen and reads pixels back, so that what is
 * seen and what can be clicked are compared for the same hole. Input is handled only when a frame
 * runs, so each press, release or change of layout is followed by a frame before its effect is
 * read.
 */
#include "ui/input/raycasting.h"

#include "ui/controls/double_click_button.h"
#include "ui/input/holes.h"
#include "ui/input/irregular_image.h"
#include "ui/input/make_hole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/selectable.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "lua_frames.h"
#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

// A 200 × 100 overlay canvas under a `GRaycaster`: a button at the bottom and, above it, any number of
// full-screen click-through layers.
class Raycasting : public ::testing::Test {
 protected:
  // Time moves 0.1 s per frame whatever the real time. The button is made first, so each later
  // layer is a later child of the canvas and lies above it.
  Raycasting() {
    Time::SetClock(std::make_unique<SteppedClock>(0.1));
    Input::SetScreen(200, 100, 0.0f);
    root = New<SceneObject>("canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<GRaycaster>();
    events = New<SceneObject>("events");
    events->AddComponent<EventSystem>();
    auto object = Layer("button");
    object->AddComponent<Image>();
    button = object->AddComponent<Button>();
    button->onClick->AddListener(Callback<void()>([this] { ++clicks; }));
  }
  // BlockAll is static, so leaving it set would block the hits of the tests that follow.
  ~Raycasting() override {
    GRaycaster::BlockAll = false;
    EngineObject::DestroyNow(root);
    EngineObject::DestroyNow(events);
  }

  Ref<SceneObject> Layer(const std::string& name) {
    auto object = New<SceneObject>(name);
    object->SetParent(root, false);
    auto rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    return object;
  }

  // Press and release get a frame each, so that the event system sees the finger down before it is
  // lifted.
  void Tap(Vector2 at = {50, 50}) {
    Input::FeedTouch(0, at, TouchPhase::Began);
    Runtime::RunFrame();
    Input::FeedTouch(0, at, TouchPhase::Ended);
    Runtime::RunFrame();
  }

  Ref<SceneObject> root;
  Ref<SceneObject> events;
  Ref<Button> button;
  int clicks = 0;
};

TEST_F(Raycasting, BlockAllSwallowsEveryHitUntilCleared) {
  GRaycaster::BlockAll = true;
  Tap();
  EXPECT_EQ(clicks, 0);
  GRaycaster::BlockAll = false;
  Tap();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Raycasting, StackedEventPassesClickWhatLiesBelowOnce) {
  auto cover = Layer("cover");
  cover->AddComponent<Empty4Raycast>();
  Tap();
  EXPECT_EQ(clicks, 0);  // an invisible graphic still catches the hit

  // Both passes lie above the cover, and the tap has to get through all three layers. It must add
  // one click, not one per pass, and the second tap shows that the first leaves nothing behind
  // that blocks it.
  for (const char* name : {"lower pass", "upper pass"}) {
    auto pass = Layer(name);
    pass->AddComponent<Empty4Raycast>();
    pass->AddComponent<UIEventPass>();
  }
  Tap();
  EXPECT_EQ(clicks, 1);
  Tap();
  EXPECT_EQ(clicks, 2);
}

TEST_F(Raycasting, AHoleImageUnderAHoleMaskLetsClicksThroughOnlyInTheHole) {
  auto maskObject = New<SceneObject>("hole");
  maskObject->SetParent(root, false);
  auto rect = maskObject->AddComponent<RectTransform>();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({0, 0});
  // Centred on (50, 50), the window spans 40 to 60 both ways.
  rect->SetSizeDelta({20, 20});
  rect->SetAnchoredPosition({50, 50});
  maskObject->AddComponent<Image>();
  auto mask = maskObject->AddComponent<HoleMask>();
  auto cover = New<SceneObject>("cover");
  cover->SetParent(maskObject, false);
  auto coverRect = cover->AddComponent<RectTransform>();
  coverRect->SetAnchorMin({0, 0});
  coverRect->SetAnchorMax({0, 0});
  // The cover is centred on the window's lower left corner at (40, 40), so it spans -160 to 240
  // across and -60 to 140 up, which is more than the screen.
  coverRect->SetSizeDelta({400, 200});
  auto overlay = cover->AddComponent<HoleImage>();
  overlay->SetColor({1, 0, 0, 1});

  const Ref<Material> drawn = overlay->GetMaterialForRendering();
  // With reference 1 and NotEqual, the overlay is drawn only where the stencil does not hold 1,
  // that is, outside the hole.
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencilComp), static_cast<int32_t>(CompareFunction::NotEqual));
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencil), 1);

  Tap({50, 50});  // in the hole
  EXPECT_EQ(clicks, 1);
  Tap({150, 50});  // on the overlay
  EXPECT_EQ(clicks, 1);
  mask->SetEnabled(false);  // a disabled mask lets every point through to the overlay's own test
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST(IrregularImage, PointsInPolygonCountEdgesFromTheirLowerEnd) {
  // The low sides belong to the square and the high sides do not: (5, 0) and (0, 5) are inside,
  // (5, 10) and (10, 5) outside. Squares laid side by side would therefore not both claim a point
  // on their common edge.
  const List<Vector2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    Vector2 point;
    bool inside;
  };
  for (const Case& c : {Case{{5, 5}, true}, Case{{5, 0}, true}, Case{{5, 10}, false}, Case{{15, 5}, false},
                        Case{{-1, 5}, false}, Case{{0, 5}, true}, Case{{10, 5}, false}})
    EXPECT_EQ(IrregularImage::IsPointInPolygon(c.point, square), c.inside) << c.point.x << ", " << c.point.y;
  EXPECT_FALSE(IrregularImage::IsPointInPolygon({0, 0}, List<Vector2>()));
}

TEST_F(Raycasting, AnIrregularImageIsHitOnlyInsideItsPolygon) {
  auto object = New<SceneObject>("shape");
  object->SetParent(root, false);
  auto rect = object->AddComponent<RectTransform>();
  rect->SetSizeDelta({50, 50});  // centred on the screen
  auto image = object->AddComponent<IrregularImage>();
  Runtime::RunFrame();
  EXPECT_FALSE(image->Raycast({100, 50}, nullptr));  // no collider: never hit

  auto collider = object->AddComponent<PolygonCollider2D>();
  // The points are relative to the shape's centre at (100, 50), and the slanted side is the line x
  // + y = 0. The point (90, 40) is (-10, -10) from the centre and inside; (120, 70) is (20, 20)
  // and beyond that side.
  collider->points.AddRange({{-25, -25}, {25, -25}, {-25, 25}});
  // A frame has already run without a collider, so the start step is run by hand now that the
  // polygon exists.
  image->OnStart();
  EXPECT_EQ(image->referenceRes, (Vector2{200, 100}));
  EXPECT_TRUE(image->Raycast({90, 40}, nullptr));
  EXPECT_FALSE(image->Raycast({120, 70}, nullptr));  // inside the rectangle, outside the triangle
}

TEST_F(Raycasting, AMadeHoleFollowsItsTargetAndPassesClicksInsideIt) {
  auto target = Layer("target");
  auto targetRect = target->FindComponent<RectTransform>();
  targetRect->SetAnchorMin({0, 0});
  targetRect->SetAnchorMax({0, 0});
  targetRect->SetSizeDelta({20, 20});
  targetRect->SetAnchoredPosition({50, 50});
  auto hole = Layer("overlay")->AddComponent<UIMakeHole>();
  hole->SetArrow(targetRect);
  Runtime::RunFrame();
  EXPECT_EQ(hole->center, (Vector2{50, 50}));
  EXPECT_EQ(hole->size, (Vector2{20, 20}));
  const MeshBuilder& mesh = hole->Mesh();
  // Four strips of four vertices surround the window. With centre 50 and size 20, its lower and
  // left edges lie at 50 - 10 = 40.
  ASSERT_EQ(mesh.VertexCount(), 16);
  // Left strip from the overlay's lower left corner (its pivot in the middle) to the window's left edge.
  const Rect area = hole->GetRectTransform()->GetRect();
  EXPECT_EQ(mesh.GetVertex(0).position, (Vector3{-area.width / 2, -area.height / 2, 0}));
  EXPECT_EQ(mesh.GetVertex(2).position, (Vector3{40, area.height / 2, 0}));
  EXPECT_EQ(mesh.GetVertex(13).position, (Vector3{40, 40, 0}));  // the bottom strip's window corner

  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
  Tap({150, 50});
  EXPECT_EQ(clicks, 1);
  hole->RemoveArrow();
  Runtime::RunFrame();
  // Without a target the window shrinks to nothing, so the overlay now catches the tap at the
  // point where one passed before.
  EXPECT_EQ(hole->size, (Vector2{0, 0}));
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

// A full-screen red overlay drawn outside a 60 × 60 hole, over a full-screen green double-click button, on a canvas
// under a `GRaycaster`.
class HoleOverButton : public Testing::UiTest {
 protected:
  HoleOverButton() {
    // Removed at once rather than at the end of a frame, so that GRaycaster is the only raycaster
    // on the canvas.
    EngineObject::DestroyNow(root->FindComponent<GraphicRaycaster>());
    EXPECT_EQ(root->AddComponent<GRaycaster>()->Getcanvas(), canvas);
    const Ref<SceneObject>& screen = root;
    auto buttonObject = Child("button", screen, {0, 0, kWidth, kHeight});
    buttonObject->AddComponent<Image>()->SetColor({0, 1, 0, 1});
    button = buttonObject->AddComponent<DoubleClickButton>();
    auto hole = Child("hole", screen, kHole);
    hole->AddComponent<Image>();
    // The mask still marks the hole but does not paint its own image, which would hide the green
    // button.
    hole->AddComponent<HoleMask>()->SetShowMaskGraphic(false);
    // Being a child of the hole, the cover is moved back by the hole's corner (100, 60) to start
    // at the corner of the screen.
    auto cover = Child("cover", hole, {-kHole.x, -kHole.y, kWidth, kHeight});
    cover->AddComponent<HoleImage>()->SetColor({1, 0, 0, 1});
    Orrin::UI::Testing::Machine().SetGlobal("button", button);
  }
  // The script machine outlives the fixture, so the global must be cleared or it would go on
  // referring to a button that is gone.
  ~HoleOverButton() override { Orrin::UI::Testing::Machine().SetGlobal("button", nullptr); }

  static constexpr Rect kHole{100, 60, 60, 60};
  Ref<DoubleClickButton> button;
};

TEST_F(HoleOverButton, IsRedOutsideTheHoleAndClicksOnlyThroughIt) {
  ASSERT_TRUE(StartDrawing()) << "the drawing service cannot start here";
  Draw("hole_over_button");
  const Color8 red{255, 0, 0, 255}, green{0, 255, 0, 255};
  // Four of these points lie one pixel or so beyond the hole's edges at x = 100 and 160 and y = 60
  // and 120.
  for (const Vector2 at :
       {Vector2{10, 10}, Vector2{99, 90}, Vector2{161, 90}, Vector2{130, 59}, Vector2{130, 121}, Vector2{390, 190}})
    EXPECT_EQ(At(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)), red) << at.x << "," << at.y;
  for (int32_t y = 61; y < 120; y += 7)
    for (int32_t x = 101; x < 160; x += 7) EXPECT_EQ(At(x, y), green) << x << "," << y;

  // Frames are 0.1 s: a single click is heard in the first frame 0.25 s after the finger lifts, a double one at once
  // and alone; a tap on the overlay or while every hit is blocked, nothing.
  const std::string heard = Orrin::UI::Testing::RunFrames(R"(
    local Input, Phase = Host.Engine.Input, Host.Engine.TouchPhase
    local log, frame = {}, 0
    button.onClick:AddListener(function() log[#log + 1] = "click@" .. frame end)
    button.onDoubleClick:AddListener(function() log[#log + 1] = "double@" .. frame end)
    local function step() frame = frame + 1; coroutine.yield() end   -- frame: the one running
    local function tap(x, y)
      Input.FeedTouch(0, Host.Engine.Vector2(x, y), Phase.Began); step()
      Input.FeedTouch(0, Host.Engine.Vector2(x, y), Phase.Ended); step()
    end
    local function rest() for i = 1, 6 do step() end end
    tap(130, 90); log[#log + 1] = "lifted@" .. frame; rest()
    tap(130, 90); tap(130, 90); rest()
    tap(300, 150); rest()
    Host.Orrin.UI.GRaycaster.BlockAll = true
    tap(130, 90); rest()
    Host.Orrin.UI.GRaycaster.BlockAll = false
    return table.concat(log, " ")
  )");
  // The first tap takes frames 1 and 2. Frame 4 is only 0.2 s after the lift, so the click comes
  // in frame 5, at 0.3 s. Six frames of rest end at frame 8; the next two taps take frames 9 to
  // 12, and the second lift gives the double click in 12.
  EXPECT_EQ(heard, "lifted@2 click@5 double@12");
}

}  // namespace
}  // namespace Orrin::UI
