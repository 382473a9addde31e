/*
 * Checks the black plane that darkens a battle while the effects of chosen participants stay
 * bright. One fixture reads the plane's alpha, its callbacks and the sorting layers of registered
 * effect groups after each frame, and the other draws a small scene and reads pixels. A fade runs
 * as a routine of the battle player, so the player has to be set on the renderer before a fade is
 * asked for. The player's set of lit participants decides which groups move to a layer above the
 * plane, and they return to their own layer when the fade-out ends.
 */
#include "battle/presentation/dim_plane_renderer.h"

#include "base/switches.h"
#include "battle/battle_player.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

constexpr float kStep = 0.0625f;  // 0.75 over 12 fixed steps

/// A battle player with its "DimPlane" child: a black sprite with the default settings.
class DimPlaneTest : public StageTest {
 protected:
  // The effect is switched on first, since the renderer refuses requests while it is off. The
  // plane must be a child of the battle object named "DimPlane", because that is how it is looked
  // up.
  DimPlaneTest() {
    Base::Config::EnableDimEffect = true;
    auto battle = Child("battle");
    planeObject = Child("DimPlane", battle);
    sprite = planeObject->AddComponent<SpriteRenderer>();
    sprite->sprite = SolidSprite({0, 0, 0});
    planeObject->AddComponent<DimPlaneConfig>();
    dim = planeObject->AddComponent<DimPlaneRenderer>();
    player = battle->AddComponent<BattlePlayer>();
    dim->SetBattlePlayer(player);
  }
  ~DimPlaneTest() override {
    // Both the plane's info and the switch are static, so they are reset here to keep one test's
    // state out of the next.
    DimPlaneRenderer::dimPlaneInfo = nullptr;
    Base::Config::EnableDimEffect = false;
  }

  /// Frames until the fade ends (at most `limit`), with the alpha after each.
  std::vector<float> Fade(int limit = 40) {
    // The number of values returned is the length of the fade in frames, which the tests compare
    // directly. The limit keeps a fade that never ends from hanging the test. With no fade running
    // the result is empty, so back() may be used only after one has started.
    std::vector<float> alphas;
    while (dim->IsFading() && static_cast<int>(alphas.size()) < limit) {
      Frames(1);
      alphas.push_back(sprite->color.a);
    }
    return alphas;
  }

  // The renderer sits on a child and starts on "Effects", so a test sees both that the group's
  // descendants are moved to "HeroLayer1" and that their former layer is remembered.
  Ref<DimPlaneRenderer::DimRendererInfo> Group(uint32_t roleId, const std::string& name) {
    auto root = Child(name);
    auto spark = Child("spark", root)->AddComponent<SpriteRenderer>();
    spark->SetSortingLayerName("Effects");
    auto info = New<DimPlaneRenderer::DimRendererInfo>();
    info->roleId = roleId;
    info->rootObj = root;
    info->dimSortingLayerName = "HeroLayer1";
    info->dimPlaneRenderer = dim;
    return info;
  }

  static std::string LayerOf(const Ref<DimPlaneRenderer::DimRendererInfo>& info) {
    return info->rootObj->Find("spark")->FindComponent<SpriteRenderer>()->GetSortingLayerName();
  }

  Ref<SceneObject> planeObject;
  Ref<SpriteRenderer> sprite;
  Ref<DimPlaneRenderer> dim;
  Ref<BattlePlayer> player;
};

TEST_F(DimPlaneTest, FadesByAFixedStepAndRunsItsCallbacksOnce) {
  int calls = 0;
  Callback<void()> done = [&calls] { ++calls; };
  ASSERT_TRUE(dim->SetDimPlaneActive(true, false, done));
  dim->AddAnimationCompleteAction(done);  // the same callback twice runs once
  EXPECT_TRUE(dim->IsFading());
  EXPECT_TRUE(dim->IsDim());
  std::vector<float> alphas = Fade();
  ASSERT_EQ(alphas.size(), 12u);
  for (size_t i = 0; i < alphas.size(); ++i) EXPECT_NEAR(alphas[i], kStep * static_cast<float>(i + 1), 1e-6) << i;
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(sprite->IsEnabled());

  // Dimmed and idle: the same request starts nothing, and its callback waits for the next fade.
  dim->SetDimPlaneActive(true, false, done);
  EXPECT_FALSE(dim->IsFading());
  Time::SetTimeScale(2.0f);
  dim->SetDimPlaneActive(false, false, nullptr);
  // At double speed the step is 0.125, and 0.75 / 0.125 = 6 frames.
  EXPECT_EQ(Fade().size(), 6u);  // twice the step
  Time::SetTimeScale(1.0f);
  // The second call belongs to the request that started nothing: its callback stayed queued and
  // ran at the end of this fade.
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(sprite->color.a, 0.0f);
  EXPECT_FALSE(sprite->IsEnabled());  // faded out: the plane is off
}

TEST_F(DimPlaneTest, AReversalContinuesFromTheCurrentAlphaAndAStoppedFadeBlocksNothing) {
  dim->SetDimPlaneActive(true, false, nullptr);
  Frames(3);
  EXPECT_NEAR(sprite->color.a, 3 * kStep, 1e-6);
  dim->SetDimPlaneActive(false, false, nullptr);
  std::vector<float> back = Fade();
  EXPECT_EQ(back.size(), 12u);
  // A fade takes 12 steps from wherever it starts, so its step is scaled to the starting alpha.
  // Here that is 0.1875 / 12 = 0.015625, and the first frame gives 0.171875.
  EXPECT_NEAR(back[0], 3 * kStep * (1 - 1 / 12.0f), 1e-6);
  EXPECT_FLOAT_EQ(back.back(), 0.0f);

  dim->SetDimPlaneActive(true, false, nullptr);
  Frames(2);
  // Stopping the player's routines also ends the fade, halfway and without its normal completion.
  // The renderer must notice this, or it would take the next request for one made during a running
  // fade.
  player->StopAllRoutines();  // the battle stopped mid-fade
  EXPECT_FALSE(dim->IsFading());
  dim->SetDimPlaneActive(false, false, nullptr);
  EXPECT_TRUE(dim->IsFading());
  EXPECT_FLOAT_EQ(Fade().back(), 0.0f);

  // At once: no routine, the plane off, callbacks left waiting.
  int calls = 0;
  dim->SetDimPlaneActive(true, false, [&calls] { ++calls; });
  Frames(1);
  // The second flag applies the end state immediately. The fade it interrupts never completes, so
  // the callback given above is neither run nor dropped.
  dim->SetDimPlaneActive(false, true, nullptr);
  EXPECT_FALSE(dim->IsFading());
  EXPECT_FALSE(sprite->IsEnabled());
  EXPECT_FLOAT_EQ(sprite->color.a, 0.0f);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(dim->animationCompleteAction.Count(), 1);
}

// Participant 5 is lit before its group is added, so adding alone already moves the group;
// participant 6 is not, and its group stays where it was.
TEST_F(DimPlaneTest, LitGroupsStandAboveThePlaneUntilTheFadeOutEnds) {
  player->lightTargetsSet.Add(5);
  auto lit = Group(5, "buff5");
  auto other = Group(6, "buff6");
  dim->AddDimObject(lit);
  dim->AddDimObject(other);
  EXPECT_EQ(LayerOf(lit), "HeroLayer1");
  EXPECT_EQ(LayerOf(other), "Effects");

  dim->SetDimPlaneActive(true, false, nullptr);
  Fade();
  dim->SetDimPlaneActive(false, false, nullptr);
  Frames(1);
  // Participant 5 leaves the lit set while the plane is still partly dark. Moving the group back
  // at this point would make it drop behind the plane in mid-fade.
  player->lightTargetsSet.Remove(5);
  dim->ResetSortingLayer(false);
  EXPECT_EQ(LayerOf(lit), "HeroLayer1");  // stays lit while the plane fades
  Fade();
  EXPECT_EQ(LayerOf(lit), "Effects");

  player->lightTargetsSet.Add(6);
  dim->ResetSortingLayer(false);
  EXPECT_EQ(LayerOf(other), "HeroLayer1");
  dim->ResetSortingLayer(true);  // forced dim: all back
  EXPECT_EQ(LayerOf(other), "Effects");

  dim->ResetSortingLayer(false);
  dim->RemoveDimObject(other->rootObj);  // removed while lit: still lit, until its layers are given back
  EXPECT_EQ(LayerOf(other), "HeroLayer1");
  other->RestoreSortingLayers();
  EXPECT_EQ(LayerOf(other), "Effects");
  // Only the group of participant 5 is still registered.
  EXPECT_EQ(dim->dimRendererSet.Count(), 1);

  dim->AddDimObject(New<DimPlaneRenderer::DimRendererInfo>());
  EXPECT_TRUE(Logged("AddDimObject rootObj不能为空"));
  // Clearing also deactivates the plane's object and lets go of the player, so the renderer needs
  // a new player before it can be used again.
  dim->Clear();
  EXPECT_EQ(dim->dimRendererSet.Count(), 0);
  EXPECT_FALSE(planeObject->IsActiveSelf());
  EXPECT_FALSE(dim->player.Lock());
}

TEST_F(DimPlaneTest, OffOrWithoutItsPartsItDoesNothing) {
  Base::Config::EnableDimEffect = false;
  EXPECT_FALSE(dim->SetDimPlaneActive(true, false, nullptr));
  dim->AddDimObject(Group(1, "ignored"));
  EXPECT_EQ(dim->dimRendererSet.Count(), 0);

  Base::Config::EnableDimEffect = true;
  // This renderer's battle has no plane among its children, so the request is refused and the log
  // asks for one to be created by hand.
  auto lonely = Child("elsewhere")->AddComponent<DimPlaneRenderer>();
  lonely->SetBattlePlayer(New<SceneObject>("empty battle")->AddComponent<BattlePlayer>());
  EXPECT_FALSE(lonely->SetDimPlaneActive(true, false, nullptr));
  EXPECT_TRUE(Logged("在子节点中未找到 DimPlane 节点，请手动创建"));

  planeObject->FindComponent<DimPlaneConfig>()->SetEnabled(false);
  EngineObject::DestroyNow(planeObject->FindComponent<DimPlaneConfig>());
  // A missing config is logged but does not prevent the fade, unlike a missing plane.
  EXPECT_TRUE(dim->SetDimPlaneActive(true, false, nullptr));
  EXPECT_TRUE(Logged("DimPlane节点未能找到 DimPlaneConfig 组件"));
  EXPECT_EQ(Fade().size(), 12u);  // the defaults
}

}  // namespace
}  // namespace Orrin::Battle::Testing

namespace Orrin::Battle::Testing {
namespace {

/// The dim plane drawn: a black sprite over the whole view in front of a red actor at (-1, 0), a green effect of
/// participant 5 at (1, 0) and a blue one of participant 6 at (0, 1), all on the default sorting layer.
class DimPlaneDrawing : public StageDrawing {
 protected:
  DimPlaneDrawing() {
    Base::Config::EnableDimEffect = true;
    // The layer is added after the default one and so draws over it. That is what lifts a lit
    // effect above the plane, whose order of 100 only beats the pieces, at order 1, within the
    // default layer.
    SortingLayers::Add("HeroLayer1");
    auto battle = Child("battle");
    auto plane = Child("DimPlane", battle);
    auto sprite = plane->AddComponent<SpriteRenderer>();
    sprite->sprite = SolidSprite({0, 0, 0}, 4, 4);
    sprite->sortingOrder = 100;
    plane->AddComponent<DimPlaneConfig>();
    dim = plane->AddComponent<DimPlaneRenderer>();
    player = battle->AddComponent<BattlePlayer>();
    dim->SetBattlePlayer(player);
    Piece("actor", {255, 0, 0}, {-1, 0, 0});
    dim->AddDimObject(Effect(5, {0, 255, 0}, {1, 0, 0}));
    dim->AddDimObject(Effect(6, {0, 0, 255}, {0, 1, 0}));
  }
  ~DimPlaneDrawing() override {
    DimPlaneRenderer::dimPlaneInfo = nullptr;
    Base::Config::EnableDimEffect = false;
  }

  static Ref<SceneObject> Piece(const std::string& name, Color8 color, Vector3 at) {
    auto object = Child(name);
    object->GetTransform()->SetPosition(at);
    auto art = object->AddComponent<SpriteRenderer>();
    art->sprite = SolidSprite(color);
    art->sortingOrder = 1;
    return object;
  }
  // Here the sprite is on the group's root object itself, not on a child as in the other fixture.
  Ref<DimPlaneRenderer::DimRendererInfo> Effect(uint32_t roleId, Color8 color, Vector3 at) {
    auto info = New<DimPlaneRenderer::DimRendererInfo>();
    info->roleId = roleId;
    info->rootObj = Piece("effect", color, at);
    info->dimSortingLayerName = "HeroLayer1";
    info->dimPlaneRenderer = dim;
    return info;
  }

  Ref<DimPlaneRenderer> dim;
  Ref<BattlePlayer> player;
};

TEST_F(DimPlaneDrawing, TheSpotlitParticipantsEffectShinesThroughThePlane) {
  ASSERT_TRUE(started);
  // The effects were registered before anyone was lit, so it is the dim request that has to move
  // participant 5's effect up.
  player->lightTargetsSet.Add(5);
  ASSERT_TRUE(dim->SetDimPlaneActive(true, false, nullptr));
  Frames(13);  // the end-of-frame start and twelve steps
  Draw("dim_plane_dimmed");
  EXPECT_NEAR(At(-1, 0).r, 64, 1);  // a quarter of the red through 0.75 of black
  EXPECT_EQ(At(1, 0), Color8(0, 255, 0));
  EXPECT_NEAR(At(0, 1).b, 64, 1);
  // No piece covers this corner, so it shows only the plane over the background.
  EXPECT_EQ(At(1.8f, -1.8f), Color8(0, 0, 0));

  player->lightTargetsSet.Remove(5);
  dim->SetDimPlaneActive(false, false, nullptr);
  Frames(13);
  Draw("dim_plane_clear");
  EXPECT_EQ(At(-1, 0), Color8(255, 0, 0));
  EXPECT_EQ(At(0, 1), Color8(0, 0, 255));
}

}  // namespace
}  // namespace Orrin::Battle::Testing
