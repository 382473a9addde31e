/*
 * Photographs battle slots into textures and compares the pixels, the measured frame and the
 * cached results with values worked out from the slot's size. A slot from `Slot` goes to the one
 * `NodeSnapshotManager`, which draws it through the on-demand camera and returns an info object
 * holding the texture and, when asked, a display plane. That plane is then drawn on the headless
 * screen to compare it with the slot it stands for. The configuration switch that lets snapshots
 * happen is global, so the fixture turns it on before each test and off after it.
 */
#include "base/switches.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "battle/presentation/node_snapshot_manager.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

// A layer number, not a mask: the camera's culling mask needs it as 1 << 20.
constexpr int32_t kSnapshotLayer = 20;

/// A slot with a frame of `width` × `height` units and a red sprite, photographed by an on-demand camera.
class SnapshotTest : public StageDrawing {
 protected:
  SnapshotTest() {
    Base::Config::EnableMoveAttackBehaviour = true;
    LayerMask::SetLayerName(kSnapshotLayer, "Snapshot");
    auto eye = Child("snapshot camera");
    shooter = eye->AddComponent<Camera>();
    shooter->renderOnDemand = true;
    shooter->cullingMask = 1 << kSnapshotLayer;
    shooter->backgroundColor = Color(0, 0, 0, 0);
    manager = Child("layout")->AddComponent<NodeSnapshotManager>();
    manager->snapshotCamera = shooter;
    manager->displayMaterail = New<Material>("Unlit/Texture");
  }
  ~SnapshotTest() override { Base::Config::EnableMoveAttackBehaviour = false; }

  // The card sits on the same object as the artwork, so destroying the card's owner removes the
  // picture of the hero too and leaves the frame.
  Ref<BattleActorNode> Slot(float width, float height, Color8 color = {255, 0, 0}) {
    auto object = Child("slot");
    auto node = object->AddComponent<BattleActorNode>();
    node->Frame = Child("frame", object);
    AddMesh(node->Frame, Quad(-width / 2, -height / 2, width / 2, height / 2), New<Material>("Sprites/Default"));
    // Frame and artwork lie in the same plane, so the lower order is what keeps the frame behind
    // the artwork.
    node->Frame->FindComponent<MeshRenderer>()->sortingOrder = -1;
    auto art = Child("art", object)->AddComponent<SpriteRenderer>();
    art->sprite = SolidSprite(color, 1, 1);
    node->card = art->Owner()->AddComponent<Card>();
    return node;
  }

  Ref<Camera> shooter;
  Ref<NodeSnapshotManager> manager;
};

TEST_F(SnapshotTest, PhotographsASlotOnceAndBuildsItsDisplayPlane) {
  ASSERT_TRUE(started);
  auto slot = Slot(6, 4);
  auto edge = Child("edge", slot->Owner())->AddComponent<SpriteRenderer>();
  edge->sprite = SolidSprite({0, 255, 0});
  // The sprite is one unit wide and covers x from -3 to -2, the leftmost sixth of the frame.
  edge->GetTransform()->SetLocalPosition({-2.5f, 0, 0});  // at the frame's left end
  slot->Owner()->GetTransform()->SetPosition({1, 0, 0});
  auto info = manager->Snapshot(slot, true);
  ASSERT_TRUE(info);
  // A unit takes 100 pixels: 6 × 4 units ask for 600 × 400, and the width is held at 512 while the
  // height stays.
  EXPECT_EQ(info->renderTexture->Width(), 512);  // 600 limited
  EXPECT_EQ(info->renderTexture->Height(), 400);
  EXPECT_EQ(slot->Frame->Layer(), 0);  // layers given back
  Ref<Texture> picture = info->renderTexture->ReadPixels();
  // `picture` is captured by reference, so the same lambda reads the second photograph once
  // `picture` is assigned again.
  auto pixel = [&](int32_t x, int32_t y) {
    const uint8_t* p = picture->Pixels().Data() + (static_cast<size_t>(y) * picture->Width() + x) * 4;
    return Color8(p[0], p[1], p[2], p[3]);
  };
  EXPECT_EQ(pixel(256, 200), Color8(255, 0, 0));    // the artwork in the middle
  EXPECT_EQ(pixel(10, 10), Color8(255, 255, 255));  // the frame around it
  // Squeezed, the green sixth takes pixels 0 to 85. Had the picture been cropped to the middle 512
  // pixels instead, green would end near pixel 56 and this one would be white.
  EXPECT_EQ(pixel(70, 200), Color8(0, 255, 0));     // squeezed into 512 pixels, the whole width is there

  ASSERT_TRUE(info->displaySceneObject);
  EXPECT_FALSE(info->displaySceneObject->IsActiveSelf());
  EXPECT_EQ(info->displaySceneObject->GetParent(), manager->Owner());
  EXPECT_EQ(info->position, Vector3(1, 0, -5));
  EXPECT_EQ(info->mesh->Name(), "frame_tmpMesh");
  EXPECT_EQ(info->boundSize, Vector3(6, 4, 0));
  // Corners are scaled by the frame's bounds: (-3, -2) becomes (0, 0) and (3, 2) becomes (1, 1).
  EXPECT_EQ(info->normalizedPos[0], Vector2(0, 0));
  EXPECT_EQ(info->normalizedPos[2], Vector2(1, 1));
  // The corner positions are the frame's own, without the slot's shift to x = 1.
  EXPECT_EQ(info->tlPos, Vector3(-3, 2, 0));
  EXPECT_EQ(info->brPos, Vector3(3, -2, 0));
  // Triangles (0, 1, 2) and (0, 2, 3): the outline walk meets 0, 1, 2, 3.
  ASSERT_EQ(info->mesh->uv2.Count(), 4);
  EXPECT_EQ(info->mesh->uv2[1], Vector2(0, 1));
  EXPECT_EQ(info->mesh->uv2[3], Vector2(1, 0));
  // Six triangle indices name four different vertices, as 0 and 2 are shared.
  EXPECT_EQ(manager->tmpVerticesSet.Count(), 4);
  EXPECT_EQ(info->displaySceneObject->FindComponent<MeshRenderer>()->GetSharedMaterial()->GetRenderTexture("_MainTex"),
            info->renderTexture);

  // On its display plane, halved to fit the screen, the picture covers the frame as it stood.
  slot->Owner()->SetActive(false);
  Ref<Transform> plane = info->displaySceneObject->GetTransform();
  plane->SetLocalScale({0.5f, 0.5f, 0.5f});
  plane->SetPosition({0, 0, 0});
  info->displaySceneObject->SetActive(true);
  Draw("snapshot_plane");
  EXPECT_EQ(At(0, 0), Color8(255, 0, 0));
  // At half scale -1.1 on the screen is -2.2 on the frame, inside the green strip from -3 to -2.
  // Likewise (1.3, 0.9) is (2.6, 1.8), still on the frame.
  EXPECT_EQ(At(-1.1f, 0), Color8(0, 255, 0));
  EXPECT_EQ(At(1.3f, 0.9f), Color8(255, 255, 255));
  info->displaySceneObject->SetActive(false);
  slot->Owner()->SetActive(true);

  EXPECT_EQ(manager->Snapshot(slot, false), info);  // cached
  EXPECT_EQ(manager->GetCachedSnapshot(slot->Owner()), info);

  // Another hero on the pooled slot is photographed again, into the same texture.
  EngineObject::DestroyNow(slot->card->Owner());
  auto blue = Child("blue art", slot->Owner())->AddComponent<SpriteRenderer>();
  blue->sprite = SolidSprite({0, 0, 255});
  slot->card = blue->Owner()->AddComponent<Card>();
  EXPECT_EQ(manager->Snapshot(slot, true), info);
  picture = info->renderTexture->ReadPixels();
  EXPECT_EQ(pixel(256, 200), Color8(0, 0, 255));

  // Clearing also empties the generated mesh, even for someone who still holds the info object.
  manager->Clear();
  EXPECT_FALSE(manager->GetCachedSnapshot(slot->Owner()));
  EXPECT_EQ(info->mesh->vertices.Count(), 0);
}

TEST_F(SnapshotTest, SmallFramesKeepTheirSizeAndNothingHappensWhileSwitchedOff) {
  auto slot = Slot(3, 2);
  // 3 × 2 units at 100 pixels each stay below the limit of 512.
  auto info = manager->Snapshot(slot, false);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->renderTexture->Width(), 300);
  EXPECT_EQ(info->renderTexture->Height(), 200);
  EXPECT_FALSE(info->displaySceneObject);
  EXPECT_EQ(manager->Snapshot(slot, true), info);  // the first call decides
  EXPECT_FALSE(info->displaySceneObject);

  Base::Config::EnableMoveAttackBehaviour = false;
  EXPECT_FALSE(manager->Snapshot(Slot(1, 1), true));
  // The switch goes back on first, so that the missing camera alone accounts for the next empty
  // result.
  Base::Config::EnableMoveAttackBehaviour = true;
  manager->snapshotCamera = nullptr;
  EXPECT_FALSE(manager->Snapshot(Slot(1, 1), true));
  EXPECT_TRUE(Logged("Snapshot 未正确配置摄像机"));
}

TEST_F(SnapshotTest, OnlyFourCornersGetAnOutline) {
  auto triangle = New<Mesh>();
  triangle->vertices.AddRange({Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)});
  triangle->SetTriangles({0, 1, 2});
  // The offset is added to each vertex, (1, 0, 0) becoming (2, 0, 0), and the triangle indices are
  // carried over.
  auto copy = NodeSnapshotManager::CloneMesh(triangle, {1, 0, 0});
  EXPECT_EQ(copy->vertices[2], Vector3(2, 0, 0));
  EXPECT_EQ(copy->GetTriangles().Count(), 3);
  // The value is placed within its range and then limited: 5 of 0 to 4 would be 1.25 and gives 1,
  // while 1 gives 0.25.
  EXPECT_FLOAT_EQ(manager->Clamp01(5, 0, 4), 1.0f);
  EXPECT_FLOAT_EQ(manager->Clamp01(1, 0, 4), 0.25f);
  EXPECT_FALSE(manager->AddGeometryVertex(-1, List<int32_t>()));
}

}  // namespace
}  // namespace Orrin::Battle::Testing
