/*
 * Checks the canvas widgets through what they produce: vertices, stencil values, batches, layout
 * sizes and the values that controls report. The drawing tests set properties on an image, call
 * Rebuild themselves and read the mesh, while those on batching and masks run a frame so that the
 * canvas collects and orders its graphics. The interactive ones feed touches through the fixture
 * and let frames of 0.1 s pass for dragging, gliding and tweens. Rectangles are given from their
 * parent's lower left corner, but vertices count from the pivot in the middle, so a rectangle 100
 * wide has its vertices between -50 and 50.
 */
#include <limits>

#include "canvas_fixture.h"
#include "engine/assets/content_loader.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/mesh_effect.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/selectable.h"
#include "engine/canvas/text.h"
#include "engine/canvas/tween.h"

namespace Engine::Testing {
namespace {

using CanvasWidgets = CanvasTest;

// Each call makes a texture of its own, with four zeroed bytes per pixel, so two sprites share a
// texture only if a test uses one sprite twice. The batching test depends on this.
Ref<Sprite> MakeSprite(int32_t width, int32_t height, Vector4 border = {}) {
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(width, height, Bytes::Zeroed(static_cast<size_t>(width * height * 4)));
  sprite->border = border;
  return sprite;
}

TEST_F(CanvasWidgets, AFillAmountIsLimitedWhenSet) {
  auto image = Panel("image", root, {0, 0, 100, 50});
  image->SetType(ImageType::Filled);
  image->SetFillMethod(FillMethod::Horizontal);
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    float written;
    float read;
    int32_t vertices;
  };
  // NaN reads back as 0 and the infinities as the nearer end. An empty fill must give no vertices
  // at all, not a quad without width.
  for (Case c : {Case{2.4f, 1, 4}, Case{-1, 0, 0}, Case{0.25f, 0.25f, 4}, Case{kNaN, 0, 0}, Case{kInfinity, 1, 4},
                 Case{-kInfinity, 0, 0}, Case{1, 1, 4}, Case{0, 0, 0}}) {
    // Starting each case from 0.5 shows that the next write took effect: a setter that ignored NaN
    // would still read 0.5.
    image->SetFillAmount(0.5f);
    image->SetFillAmount(c.written);
    EXPECT_EQ(image->GetFillAmount(), c.read) << c.written;
    image->Rebuild();
    EXPECT_EQ(image->VertexCount(), c.vertices) << c.written;
  }
}

TEST_F(CanvasWidgets, ATemplatesFillAmountReadsBackLimited) {
  // The content loader writes the stored field itself, past the setter.
  struct Case {
    const char* stored;
    float read;
  };
  for (Case c : {Case{"2.4", 1}, Case{"-1", 0}, Case{"0.25", 0.25f}}) {
    // The number is pasted in as text, so the loader parses it just as it would an authored file.
    const std::string text = std::string(R"({"template": {"name": "Bar", "components": [)") +
                             R"({"class": "Engine.Image", "fields": {"fillAmount_": )" + c.stored + "}}]}}";
    auto bar = Cast<SceneObject>(ContentLoader::Load(text, "ui/bar"));
    ASSERT_TRUE(bar) << c.stored;
    // The setter did not run, so the limit has to be applied on loading or on reading.
    EXPECT_EQ(bar->FindComponent<Image>()->GetFillAmount(), c.read) << c.stored;
  }
}

TEST_F(CanvasWidgets, ImagesBuildTheirShapes) {
  auto image = Panel("image", root, {0, 0, 100, 50});
  // The border of 8 on each side cuts the sprite into nine parts, which is why the sliced case
  // below expects 9 * 4 = 36 vertices.
  image->SetSprite(MakeSprite(64, 32, {8, 8, 8, 8}));
  image->SetNativeSize();
  EXPECT_EQ(image->GetRectTransform()->SizeDelta(), Vector2(64, 32));

  struct Case {
    ImageType type;
    FillMethod method;
    float amount;
    int32_t vertices;
  };
  for (Case c :
       {Case{ImageType::Simple, FillMethod::Horizontal, 1, 4}, Case{ImageType::Sliced, FillMethod::Horizontal, 1, 36},
        Case{ImageType::Filled, FillMethod::Horizontal, 0.5f, 4}, Case{ImageType::Filled, FillMethod::Radial360, 0, 0},
        Case{ImageType::Filled, FillMethod::Radial360, 0.25f, 34}}) {
    image->SetType(c.type);
    image->SetFillMethod(c.method);
    image->SetFillAmount(c.amount);
    // Type, method and amount are all set before the one rebuild that is measured.
    image->Rebuild();
    EXPECT_EQ(image->VertexCount(), c.vertices) << static_cast<int>(c.type) << " " << c.amount;
  }
  // A half horizontal fill from the left covers the left half of the rectangle.
  image->SetFillMethod(FillMethod::Horizontal);
  // The image is still Filled from the last case. Its rectangle is 64 wide around the pivot, from
  // -32 to 32, so half of it ends at 0.
  image->SetFillAmount(0.5f);
  image->Rebuild();
  float right = -INFINITY;
  for (const CanvasVertex& v : image->Mesh().Vertices()) right = std::max(right, v.position.x);
  EXPECT_FLOAT_EQ(right, 0.0f);
  // A quarter of a clockwise radial fill from the top sweeps the upper right quarter.
  image->SetFillMethod(FillMethod::Radial360);
  image->SetFillOrigin(2);
  image->SetFillAmount(0.25f);
  image->Rebuild();
  for (const CanvasVertex& v : image->Mesh().Vertices()) {
    // Vertices on the two axes may fall slightly below 0 through rounding, hence the small margin.
    EXPECT_GE(v.position.x, -0.01f);
    EXPECT_GE(v.position.y, -0.01f);
  }
}

TEST_F(CanvasWidgets, ATrimmedSpriteIsDrawnWhereItStoodInTheFullSprite) {
  // Packed from a 64 by 32 picture whose left 8 and right 24 columns were transparent.
  auto sprite = MakeSprite(64, 32);
  // The picture lies at 16 to 48 in a texture 64 wide, which gives the uv range 0.25 to 0.75.
  sprite->rect = {16, 0, 32, 32};
  // The padding restores the full width: 8 + 32 + 24 = 64. The native size uses that width, not
  // the trimmed 32.
  sprite->padding = {8, 0, 24, 0};
  EXPECT_EQ(sprite->OuterUv(), Vector4(0.25f, 0, 0.75f, 1));
  auto image = Panel("image", root, {0, 0, 10, 10});
  image->SetSprite(sprite);
  image->SetNativeSize();
  EXPECT_EQ(image->GetRectTransform()->SizeDelta(), Vector2(64, 32));
  image->Rebuild();
  float left = INFINITY, right = -INFINITY, uLow = INFINITY, uHigh = -INFINITY;
  for (const CanvasVertex& v : image->Mesh().Vertices()) {
    left = std::min(left, v.position.x);
    right = std::max(right, v.position.x);
    uLow = std::min(uLow, v.uv0.x);
    uHigh = std::max(uHigh, v.uv0.x);
  }
  // The padding moves the edges inwards: -32 + 8 = -24 on the left and 32 - 24 = 8 on the right,
  // while the uvs still cover the whole trimmed picture.
  EXPECT_FLOAT_EQ(left, -24.0f);  // the rectangle spans -32 to 32
  EXPECT_FLOAT_EQ(right, 8.0f);
  EXPECT_FLOAT_EQ(uLow, 0.25f);
  EXPECT_FLOAT_EQ(uHigh, 0.75f);
}

TEST_F(CanvasWidgets, ATiledImageRepeatsItsSpriteAndCutsTheLastTiles) {
  auto image = Panel("image", root, {0, 0, 100, 50});
  image->SetSprite(MakeSprite(40, 40));
  image->SetType(ImageType::Tiled);
  image->Rebuild();
  EXPECT_EQ(image->VertexCount(), 3 * 2 * 4);  // 40 + 40 + 20 across, 40 + 10 up
  // The rectangle spans -50 to 50 and -25 to 25: the right column is 20 wide, the top row 10 high.
  for (const CanvasVertex& v : image->Mesh().Vertices()) {
    // Only the outer edge of the cut column is checked: it shows 20 of the sprite's 40 pixels, so
    // u stops at 0.5. The cut row shows 10 of 40, hence 0.25.
    if (v.position.x == 50.0f) {
      EXPECT_FLOAT_EQ(v.uv0.x, 0.5f) << "the cut column shows half the sprite";
    }
    if (v.position.y == 25.0f) {
      EXPECT_FLOAT_EQ(v.uv0.y, 0.25f);
    }
    EXPECT_LE(v.position.x, 50.0f);
    EXPECT_LE(v.position.y, 25.0f);
  }
  // A huge rectangle of tiny tiles stays within one mesh.
  image->GetRectTransform()->SetSizeDelta({100000, 100000});
  image->Rebuild();
  EXPECT_LE(image->VertexCount(), 65536);
  EXPECT_GT(image->VertexCount(), 4);
}

TEST_F(CanvasWidgets, NeighboursSharingATextureAreOneBatchAndAnUnchangedFrameRebuildsNothing) {
  Ref<Sprite> shared = MakeSprite(4, 4);
  std::vector<Ref<Image>> images;
  for (int i = 0; i < 10; ++i) {
    images.push_back(Panel("image" + std::to_string(i), root, {static_cast<float>(i * 10), 0, 10, 10}));
    images.back()->SetSprite(shared);
  }
  Frames(1);
  EXPECT_EQ(canvas->BatchCount(), 1);
  // The counter is shared by all canvases and keeps growing, so the test compares differences.
  int64_t rebuilt = Canvas::MeshRebuilds();
  Frames(3);
  EXPECT_EQ(Canvas::MeshRebuilds(), rebuilt);
  images[4]->SetColor(Color(1, 0, 0, 1));
  Frames(1);
  // Changing one image's colour rebuilds that image's mesh alone, not its nine neighbours.
  EXPECT_EQ(Canvas::MeshRebuilds(), rebuilt + 1);
  EXPECT_EQ(canvas->BatchCount(), 1);  // a colour lives in the vertices
  images[4]->SetSprite(MakeSprite(4, 4));
  Frames(1);
  // The fifth image now has its own texture and splits the run: images 0 to 3, image 4, then
  // images 5 to 9.
  EXPECT_EQ(canvas->BatchCount(), 3);
  // Resizing a rectangle after its mesh was built rebuilds that mesh at the new size.
  rebuilt = Canvas::MeshRebuilds();
  images[2]->GetRectTransform()->SetSizeDelta({30, 10});
  Frames(1);
  EXPECT_EQ(Canvas::MeshRebuilds(), rebuilt + 1);
  float right = -INFINITY;
  for (const CanvasVertex& v : images[2]->Mesh().Vertices()) right = std::max(right, v.position.x);
  // Measured from the rectangle's own left edge, so the result does not depend on where the pivot
  // stands.
  EXPECT_FLOAT_EQ(right - images[2]->GetRectTransform()->GetRect().x, 30.0f);
}

TEST_F(CanvasWidgets, MasksWriteAndTestTheStencilAndNest) {
  auto outer = Panel("outer", root, {0, 0, 100, 100});
  outer->Owner()->AddComponent<Mask>();
  auto inner = Panel("inner", outer->Owner(), {10, 10, 50, 50});
  inner->Owner()->AddComponent<Mask>();
  auto leaf = Panel("leaf", inner->Owner(), {0, 0, 20, 20});
  auto plain = Panel("plain", root, {0, 0, 10, 10});
  Frames(1);
  // Reads the material used for drawing, because the masks above a graphic decide its stencil
  // values. The order is reference, comparison, operation and read mask.
  auto stencil = [](const Ref<Graphic>& graphic) {
    Ref<Material> m = graphic->RenderingMaterial();
    return std::vector<int32_t>{m->GetInt("_Stencil"), m->GetInt("_StencilComp"), m->GetInt("_StencilOp"),
                                m->GetInt("_StencilReadMask")};
  };
  EXPECT_EQ(stencil(outer), (std::vector<int32_t>{1, 8, 2, 255}));  // always, replace with bit 1
  EXPECT_EQ(stencil(inner), (std::vector<int32_t>{3, 3, 2, 1}));    // where bit 1 is set, add bit 2
  EXPECT_EQ(stencil(leaf), (std::vector<int32_t>{3, 3, 0, 3}));     // only where both are set
  EXPECT_EQ(stencil(plain), (std::vector<int32_t>{0, 8, 0, 255}));
  // Each mask is drawn again after what it holds, to take its bit out.
  EXPECT_EQ(canvas->Draws().size(), 6u);
  EXPECT_EQ(canvas->Draws()[3].graphic.Get(), inner.Get());
  EXPECT_EQ(canvas->Draws()[4].graphic.Get(), outer.Get());
  // With the inner mask off, the leaf tests the outer bit alone. Its values must follow although
  // the leaf itself did not change.
  inner->Owner()->FindComponent<Mask>()->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(stencil(leaf), (std::vector<int32_t>{1, 3, 0, 1}));
}

TEST_F(CanvasWidgets, ShadowsAndOutlinesCopyTheMeshUnderIt) {
  auto image = Panel("image", root, {0, 0, 10, 10});
  auto shadow = image->Owner()->AddComponent<Shadow>();
  shadow->SetEffectDistance({2, -2});
  image->Rebuild();
  // Under a mesh effect a quad counts as six vertices, two separate triangles, so the image and
  // its shadow make twelve.
  ASSERT_EQ(image->VertexCount(), 12);
  // The shadow's six vertices come first and the image's own follow, which puts the shadow
  // underneath. Vertices 0 and 6 are the same corner, 2 apart.
  EXPECT_EQ(image->Mesh().Vertices()[0].position.x, image->Mesh().Vertices()[6].position.x + 2);
  EXPECT_EQ(image->Mesh().Vertices()[0].color, Color8(0, 0, 0, 128));
  // Turned off so that the outline is counted alone: four copies and the image, five times six.
  shadow->SetEnabled(false);
  image->Owner()->AddComponent<Outline>();
  image->Rebuild();
  EXPECT_EQ(image->VertexCount(), 30);
}

TEST_F(CanvasWidgets, ScalersFitTheReferenceResolutionAndLayoutFollowsText) {
  auto scaler = root->AddComponent<CanvasScaler>();
  scaler->scaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {400, 200};
  Frames(1);
  // The screen is 200 wide and the reference 400, so one canvas unit is half a pixel and the
  // canvas is 400 by 200 units.
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  EXPECT_EQ(canvas->GetRectTransform()->GetRect().Size(), Vector2(400, 200));
  // A match of 1 goes by height alone: 200 / 200 = 1. Going by width would still give 0.5.
  scaler->matchWidthOrHeight = 1.0f;
  Input::SetScreen(200, 200, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);

  auto column = Child("column", root, {0, 0, 100, 100});
  auto group = column->AddComponent<LayoutGroup>();
  group->spacing = 5;
  auto fitter = column->AddComponent<SizeFitter>();
  fitter->verticalFit = FitMode::PreferredSize;
  auto label = Child("label", column, {0, 0, 100, 10})->AddComponent<Text>();
  label->SetFontSize(20);
  label->SetText("one");
  Panel("icon", column, {0, 0, 30, 30})->SetSprite(MakeSprite(30, 30));
  // Lays the column out at once, so its height can be read without running a frame.
  Layout::RebuildImmediate(Cast<RectTransform>(column->GetTransform()));
  float oneLine = Cast<RectTransform>(column->GetTransform())->GetRect().height;
  // The icon's 30, the spacing of 5 and at least 15 for one line of size 20. The exact line height
  // depends on the font, so only a lower bound is checked.
  EXPECT_GT(oneLine, 30 + 5 + 15);
  label->SetText("one\ntwo\nthree");
  Layout::RebuildImmediate(Cast<RectTransform>(column->GetTransform()));
  EXPECT_GT(Cast<RectTransform>(column->GetTransform())->GetRect().height, oneLine + 30);
  // The icon sits under the text, in the column's order.
  EXPECT_LT(root->Find("column/icon")->GetTransform()->LocalPosition().y,
            root->Find("column/label")->GetTransform()->LocalPosition().y);
}

TEST_F(CanvasWidgets, ButtonsTogglesAndSlidersAnswerThePointer) {
  auto button = Panel("button", root, {0, 0, 50, 50})->Owner()->AddComponent<Button>();
  int clicks = 0;
  button->onClick->AddListener(Callback<void()>([&] { ++clicks; }));
  Tap({25, 25});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(EventSystem::Current()->CurrentSelected(), button->Owner());  // a press selects
  EXPECT_EQ(button->CurrentState(), SelectionState::Selected);
  button->SetInteractable(false);
  Tap({25, 25});
  // The count did not move: a button that cannot be used ignores the tap.
  EXPECT_EQ(clicks, 1);

  auto group = New<SceneObject>("group")->AddComponent<ToggleGroup>();
  auto first = Panel("first", root, {60, 0, 40, 40})->Owner()->AddComponent<Toggle>();
  auto second = Panel("second", root, {110, 0, 40, 40})->Owner()->AddComponent<Toggle>();
  first->SetGroup(group);
  second->SetGroup(group);
  // An authored listener: the second toggle's change also switches the button, by method name.
  second->onValueChanged->authored.Add(UiListener{button, "SetInteractable"});
  first->SetIsOn(true);
  Tap({130, 20});
  EXPECT_TRUE(second->IsOn());
  EXPECT_FALSE(first->IsOn());
  EXPECT_TRUE(button->IsInteractable());
  Tap({130, 20});  // the last one on stays on
  EXPECT_TRUE(second->IsOn());

  auto slider = Panel("slider", root, {0, 60, 200, 20})->Owner()->AddComponent<Slider>();
  slider->SetMaxValue(10);
  slider->SetWholeNumbers(true);
  std::vector<float> values;
  slider->onValueChanged->AddListener(Callback<void(float)>([&](float v) { values.push_back(v); }));
  Touch({50, 70}, TouchPhase::Began);
  Touch({151, 70}, TouchPhase::Moved);
  Touch({151, 70}, TouchPhase::Ended);
  EXPECT_EQ(values, (std::vector<float>{3, 8}));  // 2.5 rounds to even, 7.55 to 8
  // A value set from code is limited to the maximum as well.
  slider->SetValue(42);
  EXPECT_EQ(slider->GetValue(), 10);
}

TEST_F(CanvasWidgets, AScrollViewDragsGlidesAndSpringsBack) {
  auto view = Panel("view", root, {0, 0, 100, 100});
  view->Owner()->AddComponent<Mask>();
  auto scroll = view->Owner()->AddComponent<ScrollView>();
  scroll->horizontal = false;
  // The content spans -300 to 100 in the view, so its top edge meets the view's top and 300 units
  // hang out below.
  auto content = Child("content", view->Owner(), {0, -300, 100, 400});
  Panel("item", content, {0, 0, 100, 400});
  scroll->content = Cast<RectTransform>(content->GetTransform());
  scroll->SetNormalizedPosition({0, 1});  // the top of the content shows
  float top = scroll->content->AnchoredPosition().y;

  Touch({50, 20}, TouchPhase::Began);
  Touch({50, 40}, TouchPhase::Moved);
  Touch({50, 60}, TouchPhase::Moved);
  // The finger moved 40 in all, but the drag only began at the move to 40, so the content follows
  // the last 20.
  EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, top + 20);  // from where the drag began
  Touch({50, 80}, TouchPhase::Ended);
  float released = scroll->content->AnchoredPosition().y;
  EXPECT_GT(scroll->GetVelocity().y, 0);
  Frames(3);
  EXPECT_GT(scroll->content->AnchoredPosition().y, released);  // a fling glides on
  Frames(100);
  // The glide has to come to a full stop, not just to a very small speed.
  EXPECT_EQ(scroll->GetVelocity(), Vector2());

  // Dragged past its end, the content springs back to it.
  scroll->SetNormalizedPosition({0, 1});
  Touch({50, 50}, TouchPhase::Began);
  Touch({50, 30}, TouchPhase::Moved);
  Touch({50, 10}, TouchPhase::Moved);
  EXPECT_LT(scroll->content->AnchoredPosition().y, top);
  EXPECT_GT(scroll->content->AnchoredPosition().y, top - 40);  // the rubber band gives less than the finger
  Touch({50, 10}, TouchPhase::Ended);
  Frames(60);
  // The spring closes in on the end little by little, so half a unit of distance is allowed.
  EXPECT_NEAR(scroll->content->AnchoredPosition().y, top, 0.5f);
}

TEST_F(CanvasWidgets, TweensEndOnTheirTargetAndTheLaterOneWins) {
  auto image = Panel("image", root, {0, 0, 10, 10});
  Ref<Transform> transform = image->GetTransform();
  Vector3 start = transform->LocalPosition();
  Tween::MoveTo(transform, start + Vector3(10, 0, 0), 0.35f);
  Frames(2);
  // The first move has run for 0.2 of its 0.35 s when this one takes over the same transform. The
  // fade and the scale change other properties and run beside it.
  Tween::MoveTo(transform, start + Vector3(0, 20, 0), 0.2f);
  Tween::FadeTo(image, 0.25f, 0.5f, Ease::InOut);
  Tween::ScaleTo(transform, {2, 2, 2}, 0.3f);
  Frames(10);
  // Compared exactly, because a tween has to finish on its target itself and not on a sum of
  // steps.
  EXPECT_EQ(transform->LocalPosition().y, start.y + 20);
  EXPECT_NE(transform->LocalPosition().x, start.x + 10);
  EXPECT_EQ(image->GetColor().a, 0.25f);
  EXPECT_EQ(transform->LocalScale(), Vector3(2, 2, 2));
  auto handle = Tween::MoveTo(transform, start, 1.0f);
  // Stopped before a frame has run, so the transform stays where it is and does not jump to the
  // tween's target.
  handle->Stop();
  Frames(12);
  EXPECT_EQ(transform->LocalPosition().y, start.y + 20);
}

TEST_F(CanvasWidgets, OffsetsCornersAndCameraCanvases) {
  Frames(1);  // the canvas takes the screen's size
  auto panel = Child("panel", root, {20, 10, 60, 40});
  auto rect = Cast<RectTransform>(panel->GetTransform());
  EXPECT_EQ(RectUtility::OffsetMin(rect), Vector2(20, 10));
  // With both anchors at the parent's lower left, the far corner is 20 + 60 by 10 + 40.
  EXPECT_EQ(RectUtility::OffsetMax(rect), Vector2(80, 50));
  rect->SetAnchorMax({1, 1});  // stretched: the offsets now count from the far anchors
  // A negative far offset moves inwards: the parent's 200 by 100 loses 10 on every side and leaves
  // 180 by 80.
  RectUtility::SetOffsets(rect, {10, 10}, {-10, -10});
  EXPECT_EQ(rect->GetRect().Size(), Vector2(180, 80));
  EXPECT_EQ(RectUtility::OffsetMin(rect), Vector2(10, 10));
  EXPECT_EQ(RectUtility::OffsetMax(rect), Vector2(-10, -10));
  List<Vector3> corners = RectUtility::WorldCorners(rect);
  EXPECT_EQ(corners[0], Vector3(10, 10, 0));  // the overlay canvas's world space is screen pixels
  EXPECT_EQ(corners[2], Vector3(190, 90, 0));

  // A camera canvas fills its camera's view, so screen points still land where the rectangles show.
  auto eye = New<SceneObject>("eye");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto camera = eye->AddComponent<Camera>();
  canvas->renderMode = CanvasMode::Camera;
  canvas->worldCamera = camera;
  canvas->planeDistance = 5;
  Frames(1);
  EXPECT_EQ(canvas->EventCamera(), camera);
  Vector2 local;
  // The middle of the screen must map to the middle of the rectangle, since its margins are the
  // same on all sides.
  ASSERT_TRUE(RectUtility::ScreenPointToLocal(rect, {100, 50}, camera, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  rect->Owner()->AddComponent<Image>();
  rect->Owner()->AddComponent<PointerRecorder>();
  // With margins of 10 pixels the first tap falls inside the panel and the second outside, so a
  // single click is expected.
  Tap({15, 15});
  Tap({5, 5});
  EXPECT_EQ(Only(log, "click"), Log{"panel.click"});
}

}  // namespace
}  // namespace Engine::Testing
