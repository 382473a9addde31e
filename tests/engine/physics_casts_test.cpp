/*
 * Checks scene queries by placing colliders at known spots and comparing hits with distances
 * worked out by hand. The 3D half fires rays and segments along z and narrows them by layer,
 * length and active state. The 2D half tests an L-shaped outline as bare points, then through a
 * moved and scaled collider.
 */
#include "engine/physics/physics.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

using PhysicsCasts = EngineTest;

TEST_F(PhysicsCasts, RaysHitTheNearestColliderOnTheMasksLayers) {
  auto nearBox = New<SceneObject>("near");
  nearBox->GetTransform()->SetPosition({0, 0, 5});
  nearBox->AddComponent<BoxCollider>()->size = {2, 2, 2};
  nearBox->SetLayer(8);
  auto farBall = New<SceneObject>("far");
  farBall->GetTransform()->SetPosition({0, 0, 10});
  farBall->AddComponent<SphereCollider>()->radius = 1;

  Ray ray({0, 0, 0}, {0, 0, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.collider->Owner(), nearBox);
  // The box is 2 deep around z = 5, so its near face is at 5 - 1 = 4.
  EXPECT_FLOAT_EQ(hit.distance, 4);
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
  // Clearing bit 8 leaves the box out, and the ray goes on to the ball's surface at 10 - 1 = 9.
  ASSERT_TRUE(Physics::Raycast(ray, hit, INFINITY, ~(1 << 8)));
  EXPECT_EQ(hit.collider->Owner(), farBall);
  EXPECT_FLOAT_EQ(hit.distance, 9);
  EXPECT_EQ(Physics::RaycastAll(ray).Count(), 2);
  EXPECT_FALSE(Physics::Raycast(ray, hit, 3.0f));
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 3.9f}, hit));
  EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 4.1f}, hit));
  // A turned box is hit on its turned face.
  nearBox->GetTransform()->SetEulerAngles({0, 45, 0});
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  // Turned by 45 degrees, the box points an edge at the ray, half a diagonal (√2) before its
  // centre: about 3.586.
  EXPECT_NEAR(hit.distance, 5 - std::sqrt(2.0f), 1e-4f);
  nearBox->SetActive(false);
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.collider->Owner(), farBall);

  LayerMask::SetLayerName(8, "Ground");
  EXPECT_EQ(LayerMask::NameToLayer("Ground"), 8);
  // An unknown name adds no bit and does not throw.
  EXPECT_EQ(LayerMask::GetMask(List<std::string>{"Ground", "UI", "nothing"}), (1 << 8) | (1 << 5));
  EXPECT_THROW(LayerMask::SetLayerName(32, "x"), RangeError);
}

TEST_F(PhysicsCasts, PointsInPolygons) {
  // The point (3, 3) lies within the outline's bounding square but in its notch, so a bounds check
  // alone would fail.
  List<Vector2> ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};  // an L, concave
  struct Case {
    Vector2 point;
    bool inside;
  };
  for (Case c : {Case{{0.5f, 0.5f}, true}, Case{{3, 0.5f}, true}, Case{{0.5f, 3}, true}, Case{{3, 3}, false},
                 Case{{-1, 0.5f}, false}, Case{{5, 0.5f}, false}})
    EXPECT_EQ(PolygonCollider2D::IsPointInPolygon(c.point, ell), c.inside) << c.point.x << "," << c.point.y;
  EXPECT_FALSE(PolygonCollider2D::IsPointInPolygon({0, 0}, List<Vector2>{{0, 0}, {1, 1}}));

  auto object = New<SceneObject>("shape");
  object->GetTransform()->SetPosition({10, 10, 0});
  object->GetTransform()->SetLocalScale({2, 2, 1});
  auto polygon = object->AddComponent<PolygonCollider2D>();
  polygon->points = ell;
  EXPECT_TRUE(polygon->OverlapPoint({11, 17}));  // (0.5, 3.5) in its own space
  // (16 - 10) / 2 = 3 on both axes: the notch again.
  EXPECT_FALSE(polygon->OverlapPoint({16, 16}));
  EXPECT_EQ(Physics2D::OverlapPoint({11, 17}), polygon);
  EXPECT_EQ(Physics2D::OverlapPoint({11, 17}, 1 << 3), nullptr);
}

}  // namespace
}  // namespace Engine::Testing
