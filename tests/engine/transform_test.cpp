/*
 * Checks transform arithmetic against poses worked out by hand, without running frames. The first
 * test goes from local to world and back through a moved, turned and scaled parent. The second
 * lays out a rectangle by anchors, size delta and pivot, then changes the parent, the position and
 * the size in turn, so each step builds on the state left by the one before.
 */
#include "fixture.h"

namespace Engine::Testing {
namespace {

using Transforms = EngineTest;

// The tolerance absorbs the rounding of the quaternion and matrix steps. The layout test compares
// exactly, as its numbers have exact float values.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(Transforms, WorldPoseFollowsTheAncestors) {
  auto parent = New<SceneObject>("parent");
  auto child = New<SceneObject>("child");
  child->SetParent(parent);
  Ref<Transform> p = parent->GetTransform(), c = child->GetTransform();
  p->SetLocalPosition({0, 1, 0});
  p->SetLocalEulerAngles({0, 0, 90});
  p->SetLocalScale({2, 2, 2});
  c->SetLocalPosition({1, 0, 0});
  ExpectNear(c->Position(), {0, 3, 0});  // x turned to y, doubled, raised by one
  // A direction is turned but not scaled: the parent's scale of 2 leaves it at length one.
  ExpectNear(c->TransformDirection(Vector3::Right()), Vector3::Up());
  c->SetPosition({0, 0, 0});
  // The way back: take off the parent's offset for (0, -1, 0), turn by -90 degrees for (-1, 0, 0),
  // halve for (-0.5, 0, 0).
  ExpectNear(c->LocalPosition(), {-0.5f, 0, 0});
  c->SetRotation(Quaternion::Identity());
  // Cancelling the parent's 90 degrees takes -90, which is reported as 270.
  ExpectNear(c->LocalEulerAngles(), {0, 0, 270});
  ExpectNear(c->InverseTransformPoint(c->TransformPoint({1, 2, 3})), {1, 2, 3});
  ExpectNear(c->LocalToWorld().MultiplyPoint({0, 0, 0}), c->Position());
}

TEST_F(Transforms, RectTransformsLayOutInTheirParentsRectangle) {
  auto canvas = New<SceneObject>("canvas");
  auto panel = New<SceneObject>("panel");
  canvas->GetTransform()->SetLocalPosition({5, 5, 0});
  auto area = canvas->AddComponent<RectTransform>();
  EXPECT_EQ(canvas->GetTransform(), area);
  EXPECT_EQ(area->LocalPosition(), Vector3(5, 5, 0));  // the pose of the plain transform stays
  // An object has one transform, so a second RectTransform is refused.
  EXPECT_THROW(canvas->AddComponent<RectTransform>(), StateError);
  area->SetSizeDelta({200, 100});
  area->SetPivot({0, 0});

  panel->SetParent(canvas, false);
  auto rect = panel->AddComponent<RectTransform>();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 0.5f});  // the lower half, stretched
  rect->SetSizeDelta({-20, 0});   // ten short at each side
  rect->SetPivot({0.5f, 0.5f});
  rect->SetAnchoredPosition({0, 0});
  // The anchors span 200 x 50 of the parent, and the size delta makes that 180 x 50. The rectangle
  // is measured from the pivot, here the centre, so it begins at (-90, -25).
  EXPECT_EQ(rect->GetRect(), Rect(-90, -25, 180, 50));
  EXPECT_EQ(rect->LocalPosition(), Vector3(100, 25, 0));

  area->SetSizeDelta({400, 100});  // the parent grows: the child follows
  EXPECT_EQ(rect->GetRect().width, 380.0f);
  EXPECT_EQ(rect->LocalPosition(), Vector3(200, 25, 0));

  rect->SetLocalPosition({210, 30, 1});
  // The anchors' centre is at (200, 25), so local (210, 30) is (10, 5) away from it.
  EXPECT_EQ(rect->AnchoredPosition(), Vector2(10, 5));
  rect->SetSize({50, 50});
  // The size is stored relative to the anchors' span: 50 - 400 = -350 across and 50 - 50 = 0 up.
  EXPECT_EQ(rect->SizeDelta(), Vector2(-350, 0));
}

}  // namespace
}  // namespace Engine::Testing
