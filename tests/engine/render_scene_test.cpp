/*
 * Checks the values that rendering works from, without drawing anything: camera conversions,
 * material sharing, sorting layers, triangle checks and world bounds. Cameras take their pixel
 * size from the screen given to Input, so that is set before any conversion. The expected numbers
 * follow from simple sizes and positions, which are worked out beside them.
 */
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

using RenderScene = EngineTest;

// Compares z too, since in screen and viewport points it carries the distance from the camera.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST_F(RenderScene, CamerasConvertBetweenWorldViewportAndScreen) {
  Input::SetScreen(200, 100, 0);
  auto eye = New<SceneObject>("eye");
  eye->SetTag("MainCamera");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto camera = eye->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), camera);
  camera->orthographic = true;
  camera->orthographicSize = 5;
  // The orthographic size is half the view's height: 10 units over 100 pixels, so 10 pixels per
  // unit and 20 units across. The world origin falls mid-screen, 10 units in front of the camera.
  ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {100, 50, 10});
  ExpectNear(camera->WorldToScreenPoint({10, 5, 0}), {200, 100, 10});
  // The way back: (50 - 100) / 10 = -5 and (25 - 50) / 10 = -2.5, while depth 10 from z = -10
  // gives z = 0.
  ExpectNear(camera->ScreenToWorldPoint({50, 25, 10}), {-5, -2.5f, 0});
  Ray ray = camera->ScreenPointToRay({200, 0, 0});
  ExpectNear(ray.direction, {0, 0, 1});
  // Orthographic rays are parallel, so the pixel moves the origin, on the near plane, and not the
  // direction.
  ExpectNear(ray.origin, {10, -5, -10 + camera->nearClipPlane});

  camera->orthographic = false;
  camera->fieldOfView = 90;
  ExpectNear(camera->WorldToViewportPoint({0, 10, 0}), {0.5f, 1, 10});  // tan(45°) × 10 is the top edge
  ExpectNear(camera->ViewportToWorldPoint({0.5f, 1, 10}), {0, 10, 0});
  ray = camera->ViewportPointToRay({0.5f, 1, 0});
  ExpectNear(ray.direction, Vector3(0, 1, 1).Normalized());
  camera->viewportRect = {0.5f, 0, 0.5f, 1};  // the right half of the screen
  EXPECT_EQ(camera->PixelRect(), Rect(100, 0, 100, 100));
  // The viewport's corner is the corner of the camera's own rectangle, 0.5 × 200 = 100 pixels in.
  ExpectNear(camera->ViewportToScreenPoint({0, 0, 1}), {100, 0, 1});

  auto late = New<SceneObject>("late")->AddComponent<Camera>();
  late->depth = -1;
  // The list goes by depth, lowest first, not by the order of creation.
  EXPECT_EQ(Camera::AllCameras()[0], late);
}

TEST_F(RenderScene, MaterialsAreSharedUntilARendererAsksForItsOwn) {
  auto shared = New<Material>("Sprites/Default");
  auto first = New<SceneObject>("first")->AddComponent<SpriteRenderer>();
  auto second = New<SceneObject>("second")->AddComponent<SpriteRenderer>();
  first->SetSharedMaterial(shared);
  second->SetSharedMaterial(shared);
  // The first request gives this renderer a material of its own; the shared one and the second
  // renderer stay as they were.
  Ref<Material> own = first->GetMaterial();
  EXPECT_NE(own, shared);
  EXPECT_EQ(first->GetMaterial(), own);  // made once
  own->SetColor("_Color", Color(1, 0, 0, 1));
  EXPECT_EQ(shared->GetColor("_Color"), Color::White());
  EXPECT_EQ(second->GetSharedMaterial(), shared);

  EXPECT_TRUE(shared->HasProperty("_Stencil"));
  EXPECT_FALSE(shared->HasProperty("_Nothing"));
  EXPECT_EQ(shared->GetInt("_StencilComp"), 8);
  shared->SetInt("_Stencil", 3);
  shared->SetFloat("_Grayness", 0.5f);
  shared->EnableKeyword("GRAY_ON");
  shared->SetOverrideTag("RenderType", "Transparent");
  // A copy takes over values, keywords and tags, and later changes to it do not reach the source.
  auto copy = New<Material>(shared);
  EXPECT_EQ(copy->GetInt("_Stencil"), 3);
  EXPECT_TRUE(copy->IsKeywordEnabled("GRAY_ON"));
  copy->DisableKeyword("GRAY_ON");
  EXPECT_TRUE(shared->IsKeywordEnabled("GRAY_ON"));
  EXPECT_EQ(copy->GetTag("RenderType"), "Transparent");
  EXPECT_EQ(copy->GetTag("Queue", "none"), "none");
  EXPECT_EQ(New<Material>("Unlit/Gray")->GetFloat("_Grayness"), 1.0f);
  EXPECT_EQ(Shader::Find("No/Such"), nullptr);
  // Find reports an unknown shader as null, but a material made with that name falls back to a
  // usable one.
  EXPECT_EQ(New<Material>("No/Such")->GetShader()->Name(), "UI/Default");

  auto block = New<PropertyBlock>();
  block->SetColor("_Color", Color(0, 1, 0, 1));
  first->SetPropertyBlock(block);
  EXPECT_EQ(first->GetPropertyBlock()->GetColor("_Color"), Color(0, 1, 0, 1));

  SortingLayers::Add("Back");
  first->SetSortingLayerName("Front");
  // Layers are ranked by ValueOf, not by comparing their ids.
  EXPECT_GT(SortingLayers::ValueOf(first->GetSortingLayerId()), SortingLayers::ValueOf(SortingLayers::IdOf("Back")));
  EXPECT_EQ(first->GetSortingLayerName(), "Front");
}

TEST_F(RenderScene, MeshesCheckTheirTrianglesAndRenderersKnowTheirBounds) {
  auto mesh = New<Mesh>();
  mesh->vertices = List<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
  mesh->SetTriangles(List<int32_t>{0, 1, 2});
  // Indices must be below the vertex count, 3 here, and come in threes. A refused list leaves the
  // earlier triangles in place.
  EXPECT_THROW(mesh->SetTriangles(List<int32_t>{0, 1, 3}), RangeError);
  EXPECT_THROW(mesh->SetTriangles(List<int32_t>{0, 1}), RangeError);
  EXPECT_EQ(mesh->GetTriangles().Count(), 3);
  auto object = New<SceneObject>("mesh");
  object->GetTransform()->SetPosition({5, 0, 0});
  object->AddComponent<MeshFilter>()->mesh = mesh;
  auto renderer = object->AddComponent<MeshRenderer>();
  Box bounds = renderer->WorldBounds();
  EXPECT_EQ(bounds.Min(), Vector3(5, 0, 0));
  EXPECT_EQ(bounds.Max(), Vector3(6, 2, 0));

  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(200, 100, Bytes::Zeroed(200 * 100 * 4));
  auto sprites = New<SceneObject>("sprite")->AddComponent<SpriteRenderer>();
  sprites->sprite = sprite;
  // 200 by 100 pixels become 2 by 1 units at the sprite's default of 100 pixels per unit.
  EXPECT_EQ(sprites->WorldBounds().Size(), Vector3(2, 1, 0));
}

}  // namespace
}  // namespace Engine::Testing
