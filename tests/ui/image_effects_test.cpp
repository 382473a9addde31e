/*
 * Tests components that change how a picture looks: stepping through sprites, turning a flip book,
 * swapping in gray materials and easing a selected card, together with the Slerp function on its
 * own. Most steps are driven by direct calls, with frames run only where a component starts up,
 * animates or reports later. The card test sets its own stepped clock, so that the progress per
 * frame is known exactly.
 */
#include "ui/assets/image_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "lua_frames.h"
#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

class Effects : public Testing::UiTest {
 protected:
  Effects() { Frames(1); }
};

TEST_F(Effects, SpriteChangeStepsThroughItsListBothWays) {
  auto object = Child("icon", root, {0, 0, 10, 10});
  auto image = object->AddComponent<Image>();
  auto change = object->AddComponent<SpriteChange>();
  std::vector<Ref<Sprite>> sprites{New<Sprite>(), New<Sprite>(), New<Sprite>()};
  for (const Ref<Sprite>& sprite : sprites) change->spriteList.Add(sprite);
  change->offset = 1;
  Frames(1);
  EXPECT_EQ(image->GetSprite(), sprites[1]);
  // The step starts at 0 and the offset of 1 is added to it, so sprite 1 shows first. Steps 1 and
  // 2 then give 2 and 3, and 3 wraps round to 0 in a list of three.
  for (int32_t expected : {2, 0}) {
    change->Change(1);
    EXPECT_EQ(image->GetSprite(), sprites[static_cast<size_t>(expected)]);
  }
  // The step stood at 2, so 2 - 4 = -2. A plain remainder of the resulting -1 would be negative in
  // C++ and no valid index.
  change->Change(-4);  // -2 + 1 wraps to the last
  EXPECT_EQ(image->GetSprite(), sprites[2]);
  change->spriteList.Clear();
  change->Change(1);  // an empty list shows nothing new
  EXPECT_EQ(image->GetSprite(), sprites[2]);
}

TEST_F(Effects, TheFlipBookTurnsItsLoopsAfterStopThenEndsOnce) {
  auto book = New<SceneObject>("book");
  auto page = New<SceneObject>("page");
  auto under = New<SceneObject>("under");
  auto controller = book->AddComponent<FlipBookController>();
  // The component stays disabled while its fields are filled in, because enabling it already puts
  // the first two materials on the page and on the one beneath.
  controller->SetEnabled(false);
  controller->mesh = page->AddComponent<SkinnedMeshRenderer>();
  controller->di_mesh = under->AddComponent<MeshRenderer>();
  for (int i = 0; i < 3; ++i) controller->page_material.Add(New<Material>());
  // Two more turns are owed after Stop, so only the third call to OnFlipLast ends the book and
  // hides the lower page.
  controller->minLoop = 2;
  controller->SetEnabled(true);
  EXPECT_EQ(controller->mesh->GetSharedMaterial(), controller->page_material[0]);
  EXPECT_EQ(controller->di_mesh->GetSharedMaterial(), controller->page_material[1]);
  int ended = 0;
  controller->Stop(Callback<void()>([&] { ++ended; }));
  controller->OnFlipLast();
  controller->OnFlipLast();
  EXPECT_TRUE(under->IsActiveSelf());
  controller->OnFlipLast();  // the third ends the book
  EXPECT_FALSE(under->IsActiveSelf());
  EXPECT_EQ(ended, 0);  // reported by the delayed call
  Frames(2);
  EXPECT_EQ(ended, 1);
  // Stopped again without re-enabling: the loops are used up, so the next turn ends it.
  controller->Stop(Callback<void()>([&] { ended += 10; }));
  controller->OnFlipLast();
  Frames(2);
  // The first callback adds 1 and the second adds 10, so 11 means that each ran exactly once.
  EXPECT_EQ(ended, 11);
  for (const Ref<SceneObject>& object : {book, page, under}) EngineObject::DestroyNow(object);
}

TEST_F(Effects, GrayMaterialsGoOnWhateverTheObjectHas) {
  auto object = Child("picture", root, {0, 0, 10, 10});
  auto image = object->AddComponent<Image>();
  auto gray = object->AddComponent<ImageGray>();
  gray->grayMaterial = New<Material>();
  gray->normalMaterial = New<Material>();
  gray->SetEnable(true);
  EXPECT_EQ(image->GetMaterial(), gray->grayMaterial);
  gray->SetEnable(false);
  // Switching gray off gives an image the default graphic material, not normalMaterial; the sprite
  // renderer below does receive normalMaterial.
  EXPECT_EQ(image->GetMaterial(), Graphic::DefaultMaterial());
  // The return value tells whether a fitting renderer was found. The object has no mesh renderer,
  // so this gives false, while the general renderer call further down finds the sprite renderer.
  EXPECT_FALSE(gray->SetMeshGrayEnable(true));
  auto renderer = object->AddComponent<SpriteRenderer>();
  gray->SetSpriteGrayEnable(true);
  EXPECT_EQ(renderer->GetSharedMaterial(), gray->grayMaterial);
  EXPECT_TRUE(gray->SetRendererGrayEnable(false));
  EXPECT_EQ(renderer->GetSharedMaterial(), gray->normalMaterial);
}

TEST_F(Effects, SelectPosesEaseAndLandOnTheirTargets) {
  // Quarter seconds are exact in binary, so the two steps of the 0.5 s fade add up without a
  // rounding error that would leave time over.
  Time::SetClock(std::make_unique<SteppedClock>(0.25));
  auto object = Child("card", root, {0, 0, 10, 10});
  auto select = object->AddComponent<ImageSelectAnimation>();
  select->m_FadeDuration = 0.5f;
  Frames(1);
  const Ref<Transform> transform = object->GetTransform();
  EXPECT_EQ(transform->LocalPosition(), Vector3::Zero());
  // Reached from scripts: the offset and scale of the selected pose.
  Testing::Machine().SetGlobal("card", select);
  Testing::Machine().Run(
      "card.m_PosOffset = Host.Engine.Vector3(0, 10, 0)\n"
      "card.m_ScaleFactor = Host.Engine.Vector3(1.5, 1.5, 1)");
  // Clearing the global keeps the Lua machine from holding on to the component after the test.
  Testing::Machine().SetGlobal("card", nullptr);
  select->Select();
  EXPECT_EQ(transform->LocalPosition(), Vector3::Zero());
  // Half of 0.5 s went at the start and half in the next frame: the time left lands exactly on 0, which ends
  // the transition on its targets rather than half way.
  Frames(1);
  EXPECT_EQ(transform->LocalPosition(), (Vector3{0, 10, 0}));
  EXPECT_EQ(transform->LocalScale(), (Vector3{1.5f, 1.5f, 1}));

  // At a full second the way back takes several quarter-second steps, so a single frame leaves the
  // card between its two poses.
  select->m_FadeDuration = 1.0f;
  select->UnSelect();
  Frames(1);
  EXPECT_GT(transform->LocalPosition().y, 0.0f);
  EXPECT_LT(transform->LocalPosition().y, 10.0f);
  select->Select();  // mid-way back: jump to rest, then ease out again
  EXPECT_EQ(transform->LocalPosition(), Vector3::Zero());
  // Four frames of 0.25 s cover the whole second, even though the new transition began in the
  // middle of another.
  Frames(4);
  EXPECT_EQ(transform->LocalPosition(), (Vector3{0, 10, 0}));
}

TEST(Slerp, TurnsDirectionsAndIsStraightFromZero) {
  // Direction and length are blended separately: half way between the axes is 45 degrees, and half
  // way between lengths 1 and 2 is 1.5, so both components are 1.5 * sqrt(0.5), about 1.06.
  const Vector3 half = Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
  EXPECT_NEAR(half.x, 1.5f * std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(half.y, 1.5f * std::sqrt(0.5f), 1e-5f);
  // A zero vector has no direction to turn from, so the result is a straight blend: a quarter of
  // 10 is 2.5.
  EXPECT_EQ(Slerp(Vector3::Zero(), {0, 10, 0}, 0.25f), (Vector3{0, 2.5f, 0}));
  // Between opposite vectors the plane of the turn is not defined, so only the length is checked.
  EXPECT_NEAR(Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f).Magnitude(), 1.0f, 1e-5f);
  // A factor above 1 is clamped and gives the end vector.
  EXPECT_EQ(Slerp({1, 0, 0}, {0, 1, 0}, 2.0f), (Vector3{0, 1, 0}));
}

}  // namespace
}  // namespace Orrin::UI
