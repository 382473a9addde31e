#include <cstdlib>
#include <memory>

#include "canvas_fixture.h"
#include "engine/animation/skeletal.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/text.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/display_surface.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"

namespace Engine::Testing {
namespace {

Ref<Texture> Solid(Color8 color, int32_t size = 4) {
  Bytes pixels = Bytes::Zeroed(static_cast<size_t>(size * size * 4));
  for (int32_t i = 0; i < size * size; ++i) {
    pixels[static_cast<size_t>(i * 4)] = color.r;
    pixels[static_cast<size_t>(i * 4 + 1)] = color.g;
    pixels[static_cast<size_t>(i * 4 + 2)] = color.b;
    pixels[static_cast<size_t>(i * 4 + 3)] = color.a;
  }
  return New<Texture>(size, size, pixels);
}

Ref<Sprite> SolidSprite(Color8 color) {
  auto sprite = New<Sprite>();
  sprite->texture = Solid(color);
  return sprite;
}

/// Draws on the headless context; screenshots go where ORRIN_SCREENSHOTS says, when it is set.
class Drawing : public CanvasTest {
 protected:
  Drawing() { started = Graphics::Start(kWidth, kHeight); }
  ~Drawing() override { Graphics::Stop(); }

  /// The screen pixel at x, y counted from the lower left.
  Color8 At(int32_t x, int32_t y) {
    if (!screen) screen = Graphics::ReadScreen();
    const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  void Draw(const char* name) {
    Frames(1);
    screen = nullptr;
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
  }

  bool started = false;
  Ref<Texture> screen;
};

TEST_F(Drawing, AMaskedImageShowsOnlyInsideItsMaskAndMasksNest) {
  ASSERT_TRUE(started);
  auto outer = Panel("outer", root, {0, 0, 100, 100});
  outer->Owner()->AddComponent<Mask>()->SetShowMaskGraphic(false);
  auto inner = Panel("inner", outer->Owner(), {50, 0, 100, 50});  // pokes out of the outer mask
  inner->Owner()->AddComponent<Mask>()->SetShowMaskGraphic(false);
  auto red = Panel("red", inner->Owner(), {-50, 0, 300, 100});
  red->SetSprite(SolidSprite({255, 0, 0}));
  auto blue = Panel("blue", root, {150, 50, 50, 50});  // after the masks: unmasked
  blue->SetSprite(SolidSprite({0, 0, 255}));
  Draw("mask");
  EXPECT_EQ(At(75, 25), Color8(255, 0, 0));  // inside both
  EXPECT_EQ(At(25, 25), Color8(0, 0, 0));    // inside the outer only
  EXPECT_EQ(At(125, 25), Color8(0, 0, 0));   // inside the inner only
  EXPECT_EQ(At(75, 75), Color8(0, 0, 0));
  EXPECT_EQ(At(175, 75), Color8(0, 0, 255));
}

TEST_F(Drawing, GreyAndDissolveChangeThePixels) {
  ASSERT_TRUE(started);
  auto grey = Panel("grey", root, {0, 0, 100, 100});
  grey->SetSprite(SolidSprite({255, 0, 0}));
  grey->SetMaterial(New<Material>("Unlit/Gray"));
  auto dissolving = Panel("dissolving", root, {100, 0, 100, 100});
  dissolving->SetSprite(SolidSprite({0, 255, 0}));
  auto material = New<Material>("UI/Dissolve");
  material->SetFloat("_Dissolve", 0.5f);
  dissolving->SetMaterial(material);
  Draw("grey_dissolve");
  EXPECT_EQ(At(50, 50), Color8(76, 76, 76));
  int shown = 0;
  for (int y = 0; y < 100; y += 2)
    for (int x = 100; x < 200; x += 2) shown += At(x, y).g > 0;
  EXPECT_GT(shown, 2500 / 4);
  EXPECT_LT(shown, 2500 * 3 / 4);
}

TEST_F(Drawing, SortingLayersDecideOverlapAndCamerasRenderIntoTextures) {
  ASSERT_TRUE(started);
  SortingLayers::Add("Back");
  SortingLayers::Add("Front");
  auto eye = New<SceneObject>("eye");
  eye->SetTag("MainCamera");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto camera = eye->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 0.5f;  // a 2 by 1 view of the world
  camera->backgroundColor = Color(0, 0, 0.5f, 1);
  auto sprite = [&](const char* name, Color8 color, const char* layer, int32_t order, float x) {
    auto object = New<SceneObject>(name);
    object->GetTransform()->SetPosition({x, 0, 0});
    auto renderer = object->AddComponent<SpriteRenderer>();
    auto picture = SolidSprite(color);
    picture->pixelsPerUnit = 4;  // one unit wide
    renderer->sprite = picture;
    renderer->SetSortingLayerName(layer);
    renderer->sortingOrder = order;
    return renderer;
  };
  sprite("front", {255, 255, 0}, "Front", -5, 0.25f);
  sprite("back", {0, 255, 255}, "Back", 50, -0.25f);
  Draw("sorting");
  EXPECT_EQ(At(100, 50), Color8(255, 255, 0));  // the overlap: the front layer wins over a higher order
  EXPECT_EQ(At(40, 50), Color8(0, 255, 255));
  EXPECT_EQ(At(5, 50), Color8(0, 0, 128));

  // The same camera into a texture, shown by a raw image on the canvas.
  auto target = RenderTexture::GetTemporary(64, 32);
  camera->targetTexture = target;
  camera->renderOnDemand = true;
  camera->Render();
  Ref<Texture> drawn = target->ReadPixels();
  const uint8_t* middle = drawn->Pixels().Data() + (16 * 64 + 32) * 4;
  EXPECT_EQ(Color8(middle[0], middle[1], middle[2], middle[3]), Color8(255, 255, 0));
  auto shown = Child("shown", root, {0, 0, 200, 100})->AddComponent<RawImage>();
  shown->SetRenderTexture(target);
  Draw("render_texture");
  EXPECT_EQ(At(100, 50), Color8(255, 255, 0));
  EXPECT_EQ(At(5, 50), Color8(0, 0, 128));
  RenderTexture::ReleaseTemporary(target);
  EXPECT_EQ(RenderTexture::TemporaryInUse(), 0);
  EXPECT_EQ(RenderTexture::GetTemporary(64, 32), target);  // reused from the pool
}

TEST_F(Drawing, WrappedChineseAndLatinTextIsDrawn) {
  ASSERT_TRUE(started);
  auto text = Child("text", root, {0, 0, 200, 100})->AddComponent<Text>();
  text->SetFontSize(22);
  text->SetText("Hello, world! 你好，世界。中文和 Latin 一起换行。");
  Draw("text");
  int lit[2] = {0, 0};  // upper and lower half
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) lit[y >= 50] += At(x, y).r > 128;
  EXPECT_GT(lit[1], 100);  // the first line
  EXPECT_GT(lit[0], 100);  // wrapped onto the next
}

TEST_F(Drawing, ImagesSharingATextureAreOneDrawCall) {
  ASSERT_TRUE(started);
  Ref<Sprite> shared = SolidSprite({0, 255, 0});
  for (int i = 0; i < 100; ++i) Panel("image", root, {static_cast<float>(i * 2), 0, 2, 2})->SetSprite(shared);
  Draw("batch");
  EXPECT_EQ(Graphics::DrawCallsLastFrame(), 1);
  Shader::WarmUp(List<std::string>{"UI/Default", "Unlit/Gray"});
  EXPECT_TRUE(Shader::Find("Unlit/Gray")->IsWarmedUp());
  EXPECT_FALSE(Shader::Find("UI/Blink")->IsWarmedUp());
  EXPECT_EQ(At(101, 1), Color8(0, 255, 0));
}

TEST_F(Drawing, ATiledImageRepeatsItsSprite) {
  ASSERT_TRUE(started);
  // Left half red, right half blue (blended between, the texture being filtered); 40 canvas units wide at ten
  // pixels per unit.
  Bytes pixels = Bytes::Zeroed(4 * 4 * 4);
  for (int32_t i = 0; i < 16; ++i) {
    bool left = i % 4 < 2;
    pixels[static_cast<size_t>(i * 4)] = left ? 255 : 0;
    pixels[static_cast<size_t>(i * 4 + 2)] = left ? 0 : 255;
    pixels[static_cast<size_t>(i * 4 + 3)] = 255;
  }
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(4, 4, pixels);
  sprite->pixelsPerUnit = 10;
  auto tiled = Panel("tiled", root, {0, 0, 100, 50});
  tiled->SetSprite(sprite);
  tiled->SetType(ImageType::Tiled);
  Draw("tiled");
  for (auto [x, red] : {std::pair{10, true}, {30, false}, {50, true}, {70, false}, {90, true}, {94, true}})
    EXPECT_EQ(At(x, 25), red ? Color8(255, 0, 0) : Color8(0, 0, 255)) << x;
  EXPECT_EQ(At(105, 25), Color8(0, 0, 0));
}

TEST_F(Drawing, ATextureGivenNewPixelsInPlaceIsUploadedAgain) {
  ASSERT_TRUE(started);
  Ref<Sprite> sprite = SolidSprite({0, 255, 0});
  Panel("image", root, {0, 0, 8, 8})->SetSprite(sprite);
  Draw("before-replace");
  EXPECT_EQ(At(1, 1), Color8(0, 255, 0));
  sprite->texture->Replace(2, 2, Solid({255, 0, 0}, 2)->Pixels());
  Draw("after-replace");
  EXPECT_EQ(At(1, 1), Color8(255, 0, 0));
  EXPECT_THROW(sprite->texture->Replace(3, 3, Bytes::Zeroed(4)), ArgumentError);
}

TEST_F(Drawing, WorldTextCameraCanvasesAndTheBlink) {
  ASSERT_TRUE(started);
  auto eye = New<SceneObject>("eye");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto camera = eye->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 5;  // 20 by 10 units
  camera->backgroundColor = Color::Black();
  auto label = New<SceneObject>("label")->AddComponent<TextMeshRenderer>();
  label->text = "WORLD";
  label->settings.fontSize = 40;
  label->settings.anchor = TextAnchor::MiddleCenter;
  label->characterSize = 0.1f;  // 4 units high
  label->GetTransform()->SetPosition({-5, 0, 0});

  // The canvas stands in front of the camera; its panel covers the right quarter of the screen.
  canvas->renderMode = CanvasMode::Camera;
  canvas->worldCamera = camera;
  canvas->planeDistance = 5;
  auto panel = Panel("panel", root, {150, 0, 50, 100});
  panel->SetColor(Color(0, 0, 0, 1));
  auto blink = New<Material>("UI/Blink");
  blink->SetColor("_BlinkColor", Color(1, 0, 0, 1));
  blink->SetFloat("_BlinkSpeed", 0);  // holds the pulse at its middle
  panel->SetMaterial(blink);
  Draw("world_text");
  int lit = 0;
  for (int y = 30; y < 70; ++y)
    for (int x = 0; x < 100; ++x) lit += At(x, y).r > 128;
  EXPECT_GT(lit, 200);
  EXPECT_EQ(At(120, 50), Color8(0, 0, 0));
  EXPECT_EQ(At(175, 50), Color8(128, 0, 0));  // black plus half the blink colour
}

/// A camera over a 2 by 1 view of the world: one unit is 100 pixels, the origin the middle of the screen.
Ref<Camera> WorldCamera() {
  auto eye = New<SceneObject>("eye");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto camera = eye->AddComponent<Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 0.5f;
  camera->backgroundColor = Color::Black();
  return camera;
}

/// A skeletal piece half a unit square at `x`.
Ref<SkinnedSprite> Piece(const char* name, const Ref<SceneObject>& parent, Color8 color, float x, int32_t order) {
  auto object = New<SceneObject>(name);
  if (parent) object->SetParent(parent);
  object->GetTransform()->SetPosition({x, 0, 0});
  auto piece = object->AddComponent<SkinnedSprite>();
  piece->sprite = SolidSprite(color);
  piece->sprite->pixelsPerUnit = 8;
  piece->sortingOrder = order;
  return piece;
}

TEST_F(Drawing, SkeletalPiecesFollowTheirBonesAndACombinerDrawsThemInItsPlace) {
  ASSERT_TRUE(started);
  WorldCamera();
  // A lone piece whose left edge follows one bone and right edge another: raising the second skews it.
  auto arm = Piece("arm", nullptr, {255, 0, 0}, -0.5f, 0);
  auto shoulder = New<SceneObject>("shoulder"), hand = New<SceneObject>("hand");
  shoulder->GetTransform()->SetPosition({-0.75f, 0, 0});
  hand->GetTransform()->SetPosition({-0.25f, 0, 0});
  arm->bones = List<Ref<Transform>>{shoulder->GetTransform(), hand->GetTransform()};
  // A figure of two pieces over a sprite renderer of a lower order than the combiner's, higher than the pieces'.
  auto figure = New<SceneObject>("figure");
  figure->GetTransform()->SetPosition({0.5f, 0, 0});
  Piece("body", figure, {0, 0, 255}, 0.5f, 1);
  Piece("head", figure, {0, 255, 0}, 0.5f, 2)->Owner()->GetTransform()->SetPosition({0.6f, 0.1f, 0});
  auto combiner = figure->AddComponent<SpriteCombiner>();
  combiner->sortingOrder = 10;
  auto cover = New<SceneObject>("cover");
  cover->GetTransform()->SetPosition({0.5f, 0, 0});
  auto renderer = cover->AddComponent<SpriteRenderer>();
  renderer->sprite = SolidSprite({255, 255, 0});
  renderer->sprite->pixelsPerUnit = 8;
  renderer->sortingOrder = 5;
  Draw("skeletal_bound");
  EXPECT_EQ(At(50, 30), Color8(255, 0, 0));
  EXPECT_EQ(At(70, 90), Color8(0, 0, 0));
  EXPECT_EQ(At(130, 30), Color8(0, 0, 255)) << "the combiner's order puts its pieces over the sprite";
  EXPECT_EQ(At(165, 65), Color8(0, 255, 0)) << "the head over the body, by the pieces' own orders";

  hand->GetTransform()->SetPosition({-0.25f, 0.2f, 0});
  combiner->SetEnabled(false);  // the pieces draw alone again, by their own orders: under the sprite
  Draw("skeletal_moved");
  EXPECT_EQ(At(70, 90), Color8(255, 0, 0)) << "the right edge went up with its bone";
  EXPECT_EQ(At(70, 30), Color8(0, 0, 0));
  EXPECT_EQ(At(30, 30), Color8(255, 0, 0)) << "the left edge stayed with its bone";
  EXPECT_EQ(At(130, 30), Color8(255, 255, 0));
  EXPECT_EQ(At(180, 80), Color8(0, 255, 0)) << "the head pokes out beyond the sprite";

  arm->sharedMaterial = New<Texture>(1, 1, Bytes::Zeroed(4));  // no material: not drawn
  Draw("skeletal_unmaterialled");
  EXPECT_EQ(At(50, 50), Color8(0, 0, 0));
}

TEST_F(Drawing, ParticlesAndSkinnedMeshesAreDrawn) {
  ASSERT_TRUE(started);
  WorldCamera();
  auto fx = New<SceneObject>("fx");
  fx->GetTransform()->SetPosition({-0.5f, 0, 0});
  fx->GetTransform()->SetLocalEulerAngles({0, 90, 0});  // edge on to the camera: the quads still face it
  auto system = fx->AddComponent<ParticleSystem>();
  system->startSpeed = 0;
  system->startSize = 0.4f;
  system->startColor = Color(1, 0, 1, 1);
  fx->AddComponent<ParticleSystemRenderer>();
  system->Simulate(1.0f);
  ASSERT_GT(system->ParticleCount(), 0);

  auto skin = New<SceneObject>("skin");
  skin->GetTransform()->SetPosition({0.5f, 0, 0});
  auto mesh = New<Mesh>();
  mesh->vertices = List<Vector3>{{-0.2f, -0.2f, 0}, {-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}};
  mesh->colors = List<Color>{Color(0, 1, 1, 1), Color(0, 1, 1, 1), Color(0, 1, 1, 1), Color(0, 1, 1, 1)};
  mesh->SetTriangles(List<int32_t>{0, 1, 2, 2, 3, 0});
  skin->AddComponent<SkinnedMeshRenderer>()->sharedMesh = mesh;
  Draw("particles_skinned");
  EXPECT_EQ(At(50, 50), Color8(255, 0, 255));
  EXPECT_EQ(At(10, 50), Color8(0, 0, 0));
  EXPECT_EQ(At(150, 50), Color8(0, 255, 255));
  EXPECT_EQ(At(185, 50), Color8(0, 0, 0));
}

TEST_F(Drawing, ACameraCanvasStandsInFrontOfItsCameraWhereverTheCameraHangs) {
  ASSERT_TRUE(started);
  // Where the camera hangs: apart from the canvas, below it (a layout whose root is the canvas), or on the
  // canvas's own object, which the canvas cannot stand in front of; the world must show in every case.
  enum class Hangs { Apart, Below, OnTheCanvas };
  for (auto [hangs, name] : {std::pair{Hangs::Apart, "camera_canvas_apart"},
                             {Hangs::Below, "camera_canvas_below"},
                             {Hangs::OnTheCanvas, "camera_canvas_on_it"}}) {
    SCOPED_TRACE(name);
    auto layout = New<SceneObject>("layout");
    layout->AddComponent<RectTransform>();
    auto ui = layout->AddComponent<Canvas>();
    Ref<Camera> camera;
    if (hangs == Hangs::OnTheCanvas) {
      layout->GetTransform()->SetPosition({0, 0, -10});
      camera = layout->AddComponent<Camera>();
      camera->orthographic = true;
      camera->orthographicSize = 0.5f;
    } else {
      camera = WorldCamera();
      if (hangs == Hangs::Below) camera->Owner()->SetParent(layout, true);
    }
    camera->backgroundColor = Color(0, 0, 0.5f, 1);
    ui->renderMode = CanvasMode::Camera;
    ui->worldCamera = camera;
    ui->planeDistance = 5;
    Panel("panel", layout, {75, 25, 50, 50})->SetSprite(SolidSprite({255, 0, 0}));
    auto sprite = New<SceneObject>("sprite")->AddComponent<SpriteRenderer>();
    sprite->sprite = SolidSprite({255, 255, 0});
    sprite->sprite->pixelsPerUnit = 4;  // one unit wide: the middle half of the screen
    Frames(5);
    Draw(name);
    EXPECT_EQ(camera->GetTransform()->Position(), Vector3(0, 0, -10));
    EXPECT_EQ(At(5, 50), Color8(0, 0, 128)) << "the camera's background";
    EXPECT_EQ(At(60, 50), Color8(255, 255, 0)) << "the sprite beside the panel";
    if (hangs != Hangs::OnTheCanvas) {
      EXPECT_EQ(At(100, 50), Color8(255, 0, 0)) << "the panel over the sprite";
    }
    EngineObject::DestroyNow(layout);
    EngineObject::DestroyNow(sprite->Owner());
    if (hangs == Hangs::Apart) EngineObject::DestroyNow(camera->Owner());
  }
}

TEST_F(Drawing, ACameraCanvasWithoutItsCameraStandsOnTheScreenAsAnOverlayDoes) {
  ASSERT_TRUE(started);
  auto layout = New<SceneObject>("layout");
  layout->AddComponent<RectTransform>();
  auto ui = layout->AddComponent<Canvas>();
  ui->renderMode = CanvasMode::Camera;  // and no camera
  Panel("panel", layout, {75, 25, 50, 50})->SetSprite(SolidSprite({255, 0, 0}));
  Frames(2);
  Draw("camera_canvas_without_camera");
  EXPECT_EQ(At(100, 50), Color8(255, 0, 0)) << "the panel where its overlay layout puts it";
  EXPECT_EQ(At(10, 50), Color8(0, 0, 0));
  EngineObject::DestroyNow(layout);
}

/// A window's side of drawing that the test plays: it counts what drawing asks of it, and its context becomes
/// current or not as told, without making one.
class StandInSurface final : public DisplaySurface {
 public:
  explicit StandInSurface(bool becomesCurrent) : becomesCurrent_(becomesCurrent) {}
  bool MakeCurrent() override {
    ++madeCurrent;
    return becomesCurrent_;
  }
  void Present(int32_t) override { ++presented; }
  int32_t DrawableWidth() const override { return 200; }
  int32_t DrawableHeight() const override { return 100; }

  int madeCurrent = 0;
  int presented = 0;

 private:
  bool becomesCurrent_;
};

// A process draws on one context: a window offered while the headless one draws is refused untouched, and a window
// whose context does not become current, or is no OpenGL ES 3, leaves drawing stopped rather than half started.
TEST_F(Drawing, DrawingStartsOnOneContextAndOnAWindowOnlyWhenItsContextIsOpenGlEs3) {
  ASSERT_TRUE(started);
  Panel("red", root, {0, 0, 50, 50})->SetSprite(SolidSprite({255, 0, 0}));
  auto window = std::make_shared<StandInSurface>(true);
  EXPECT_FALSE(Graphics::StartOn(window)) << "a second context, while the headless one draws";
  EXPECT_EQ(window->madeCurrent, 0) << "the refused window's context was made current";
  EXPECT_FALSE(Graphics::StartOn(nullptr));
  Draw("one_context");
  EXPECT_EQ(At(25, 25), Color8(255, 0, 0)) << "the headless screen stopped drawing";
  Graphics::Present();
  EXPECT_EQ(window->presented, 0);

  Graphics::Stop();
  for (const bool becomesCurrent : {false, true}) {
    // Made current, the stand-in leaves no context current at all, so the version drawing reads is none.
    auto refused = std::make_shared<StandInSurface>(becomesCurrent);
    EXPECT_FALSE(Graphics::StartOn(refused)) << "a window whose context becomes current: " << becomesCurrent;
    EXPECT_EQ(refused->madeCurrent, 1);
    EXPECT_FALSE(Graphics::IsStarted());
    Frames(1);
    Graphics::Present();
    EXPECT_EQ(refused->presented, 0) << "a window drawing refused was still presented";
  }
  EXPECT_TRUE(Graphics::Start(kWidth, kHeight)) << "the headless context after the refused windows";
}

}  // namespace
}  // namespace Engine::Testing
