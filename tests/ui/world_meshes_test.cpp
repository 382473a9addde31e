/*
 * Checks world-space sprite and text components by reading what they leave in memory: mesh
 * vertices and indices, child transforms and colours, a renderer's property block. The
 * filled-sprite tests share one builder, set the fill directly or from a Lua script, then read the
 * resulting mesh or its counts. In the other tests the children or the sprite are put in place
 * before the component under test looks for them.
 */
#include "ui/render/world_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/render/material.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "lua_frames.h"

namespace Orrin::Render {
namespace {

using namespace Engine;

/// A 1 × 1 sprite (100 pixels at 100 per unit) on an object with a mesh filter and renderer.
Ref<FilledSprite> MakeFilled(Ref<SceneObject>& object) {
  object = New<SceneObject>("ring");
  object->AddComponent<MeshFilter>();
  object->AddComponent<MeshRenderer>();
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(100, 100, Bytes::Zeroed(100 * 100 * 4));
  sprite->rect = Rect(0, 0, 100, 100);
  auto filled = object->AddComponent<FilledSprite>();
  filled->sprite = sprite;
  // Init runs last, once the sprite it works from is assigned.
  filled->Init();
  return filled;
}

// The absolute value keeps triangles of opposite winding from cancelling out; overlapping ones
// count twice, so an overlap shows as too large an area.
double Area(const Mesh& mesh) {
  double total = 0;
  const List<int32_t> triangles = mesh.GetTriangles();
  for (int32_t i = 0; i + 2 < triangles.Count(); i += 3) {
    const Vector3 a = mesh.vertices[triangles[i]], b = mesh.vertices[triangles[i + 1]],
                  c = mesh.vertices[triangles[i + 2]];
    total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return total;
}

TEST(FilledSprite, PartialFillsCutAtMostFourQuartersAndCoverTheirShare) {
  Ref<SceneObject> object;
  auto filled = MakeFilled(object);
  const double tan18 = std::tan(std::numbers::pi / 10), tan36 = std::tan(std::numbers::pi / 5);
  struct Case {
    float fill;
    int32_t vertices;
    double area;
  };
  for (int32_t direction = 0; direction < 4; ++direction) {
    for (bool clockwise : {true, false}) {
      filled->fillDirection = static_cast<FilledSprite::FillDirection>(direction);
      filled->SetfillClockwise(clockwise);
      // The centre splits the sprite into quarters of side 0.5, each built as a quad of 4
      // vertices. A fill of 0.3 is one whole quarter, 0.25, plus 0.05 of a turn, 18 degrees, which
      // cuts off a triangle of 0.5 · 0.5 · tan 18° / 2 = tan18 / 8. At 0.9 the missing tenth is 36
      // degrees, so tan36 / 8 comes off the full area of 1.
      for (const Case& c : {Case{0.125f, 4, 0.125}, Case{0.3f, 8, 0.25 + tan18 / 8}, Case{0.5f, 8, 0.5},
                            Case{0.9f, 16, 1 - tan36 / 8}}) {
        filled->SetfillAmount(c.fill);
        // fillDirection is assigned as a plain field, so the mesh is rebuilt explicitly before it
        // is read.
        filled->OnPopulateMesh();
        const Mesh& mesh = *object->FindComponent<MeshFilter>()->mesh;
        EXPECT_EQ(mesh.vertices.Count(), c.vertices) << direction << clockwise << c.fill;
        EXPECT_NEAR(Area(mesh), c.area, 1e-4) << direction << clockwise << c.fill;
      }
    }
  }
  // A sliver this thin yields no vertices at all, while 1.5 is clamped to 1 and drawn as one quad
  // instead of four quarters.
  filled->SetfillAmount(0.0005f);
  EXPECT_EQ(filled->GetcurrentVertCount(), 0);
  filled->SetfillAmount(1.5f);
  EXPECT_EQ(filled->GetfillAmount(), 1.0f);
  EXPECT_EQ(filled->GetcurrentVertCount(), 4);
  EXPECT_EQ(filled->GetcurrentIndexCount(), 6);
  const uint64_t version = object->FindComponent<MeshFilter>()->mesh->Version();
  filled->SetfillAmount(1.0f);  // no change, no rebuild
  EXPECT_EQ(object->FindComponent<MeshFilter>()->mesh->Version(), version);
  EngineObject::DestroyNow(object);
}

TEST(FilledSprite, ScriptsSetTheFillAndReadWhatWasBuilt) {
  Ref<SceneObject> object;
  auto filled = MakeFilled(object);
  UI::Testing::Machine().SetGlobal("ring", filled);
  // Each assignment has to rebuild the mesh at once, since the counts are read in the next
  // statement with no frame in between.
  const auto results = UI::Testing::Machine().Run(R"(
    local counts = {}
    for _, fill in ipairs({0.125, 0.3, 0.5, 0.9, 1.5}) do
      ring.fillAmount = fill
      counts[#counts + 1] = ring.currentVertCount .. "/" .. ring.currentIndexCount
    end
    return table.concat(counts, " ") .. " " .. ring.fillAmount
  )");
  UI::Testing::Machine().SetGlobal("ring", nullptr);
  EXPECT_EQ(results[0].As<std::string>(), "4/6 8/12 8/12 16/24 4/6 1.0");
  EngineObject::DestroyNow(object);
}

TEST(FilledSprite, HalfFromTheTopClockwiseIsTheRightHalf) {
  Ref<SceneObject> object;
  auto filled = MakeFilled(object);
  filled->SetfillAmount(0.5f);
  const Mesh& mesh = *object->FindComponent<MeshFilter>()->mesh;
  // Direction and turn are left at their defaults; the small tolerance allows for rounding on the
  // centre line.
  for (const Vector3& vertex : mesh.vertices) EXPECT_GE(vertex.x, -1e-6f);
  EngineObject::DestroyNow(object);
}

TEST(OutlineText, CopiesSitDiagonallyBehindTheMainText) {
  auto object = New<SceneObject>("label");
  auto main = object->AddComponent<TextMeshRenderer>();
  main->sortingOrder = 5;
  for (int i = 0; i < OutlineTextMeshWrapper::TIMES; ++i) {
    auto copy = New<SceneObject>("@@@@@@" + std::to_string(i));
    copy->SetParent(object, false);
    copy->AddComponent<TextMeshRenderer>();
  }
  auto stray = New<SceneObject>("shadow");
  stray->SetParent(object, false);
  stray->AddComponent<TextMeshRenderer>();
  // The list is checked right after the wrapper is added, with no frame run, so the children must
  // already exist here.
  auto wrapper = object->AddComponent<OutlineTextMeshWrapper>();
  ASSERT_EQ(wrapper->m_AllTextMesh.Count(), 5);  // the main text and the four copies, not the stray one
  EXPECT_EQ(wrapper->m_AllTextMesh[0], main);
  wrapper->SetoutlineColor(Color::Black());
  EXPECT_EQ(wrapper->m_AllTextMesh[3]->GetTransform()->LocalPosition(), (Vector3{-0.01f, 0.01f, 0.001f}));
  EXPECT_EQ(wrapper->m_AllTextMesh[4]->GetTransform()->LocalPosition(), (Vector3{0.01f, 0.01f, 0.001f}));
  EXPECT_EQ(wrapper->m_AllTextMesh[1]->sortingOrder, 4);
  wrapper->Settext("42");
  for (const Ref<TextMeshRenderer>& mesh : wrapper->m_AllTextMesh) EXPECT_EQ(mesh->text, "42");
  wrapper->Setcolor(Color::White());
  // Recolouring the main text must leave the copies in the outline colour.
  EXPECT_EQ(wrapper->m_AllTextMesh[1]->settings.color, Color::Black());
  EngineObject::DestroyNow(object);
}

TEST(SpriteUVTranslate, HandsTheSpriteRectangleAsFractions) {
  auto object = New<SceneObject>("sprite");
  auto renderer = object->AddComponent<SpriteRenderer>();
  renderer->sprite = New<Sprite>();
  renderer->sprite->texture = New<Texture>(256, 256, Bytes::Zeroed(256 * 256 * 4));
  renderer->sprite->rect = Rect(128, 64, 64, 32);
  object->AddComponent<::Render::SpriteUVTranslate>();
  Runtime::RunFrame();
  const Ref<PropertyBlock> block = renderer->GetPropertyBlock();
  ASSERT_TRUE(block);
  // 128/256, 64/256, 64/256 and 32/256: position and size are each divided by the texture's size.
  EXPECT_EQ(std::get<Vector4>(block->Values().at("_Rect")), (Vector4{0.5f, 0.25f, 0.25f, 0.125f}));
  renderer->sprite->rect = Rect();  // a sprite of its whole texture
  object->FindComponent<::Render::SpriteUVTranslate>()->SetData();
  EXPECT_EQ(std::get<Vector4>(renderer->GetPropertyBlock()->Values().at("_Rect")), (Vector4{0, 0, 1, 1}));
  EngineObject::DestroyNow(object);
}

}  // namespace
}  // namespace Orrin::Render
