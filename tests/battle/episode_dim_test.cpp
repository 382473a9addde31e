/*
 * Checks how light and dim steps move targets between sorting layers while the dim plane fades.
 * The steps share the player's set of lit targets and its one plane renderer, so the result of a
 * step depends on who else is still lit and on whether a fade is running. Some layer changes wait
 * for the end of the frame or of the fade, which is why the tests look both before and after
 * advancing frames.
 */
#include "battle/episode_dim.h"

#include "base/switches.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/card.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/role.h"
#include "engine/canvas/canvas.h"
#include "engine/render/renderer.h"
#include "episode_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

class EpisodeDimTest : public EpisodeTest {
 protected:
  EpisodeDimTest() {
    // The switch is global, so the destructor turns it off again for the tests that follow.
    Base::Config::EnableDimEffect = true;
    for (uint32_t id : {3u, 7u}) AddActor(id);
    player->dimPlaneRenderer->SetBattlePlayer(player);
  }
  ~EpisodeDimTest() override { Base::Config::EnableDimEffect = false; }

  Ref<EpisodeDim> Step(EpisodeDim::Operation operation, std::initializer_list<uint32_t> targets) {
    Ref<EpisodeDim> step = Make<EpisodeDim>();
    step->operation = operation;
    step->targetIdList = List<uint32_t>(targets);
    step->dimRenderer = player->dimPlaneRenderer;
    return step;
  }
  std::string CardLayer(uint32_t id) {
    return player->GetRole(id, false)
        ->node->card->Owner()
        ->FindComponent<Engine::Renderer>(Engine::ComponentSearch::SelfAndDescendants)
        ->GetSortingLayerName();
  }
  // Gives the layer name, with " (off)" added for a disabled canvas, or "none" if the HUD has no
  // canvas.
  std::string HudLayer(uint32_t id) {
    Ref<Engine::Canvas> canvas = player->GetRole(id, false)->node->Hud->Owner()->FindComponent<Engine::Canvas>();
    return canvas ? canvas->sortingLayerName + (canvas->IsEnabled() ? "" : " (off)") : "none";
  }
  bool Lit(uint32_t id) { return player->lightTargetsSet.Contains(id); }
  /// Frames until the plane's fade has ended.
  void Settle() {
    // The limit of 60 makes a fade that never ends fail a check instead of hanging the run. The
    // extra frame lets work put off to the frame's end finish.
    for (int i = 0; i < 60 && player->dimPlaneRenderer->IsFading(); ++i) Frames(1);
    Frames(1);
  }
};

TEST_F(EpisodeDimTest, LightThenDimInTwoSteps) {
  Ref<EpisodeDim> light = Step(EpisodeDim::Operation::Light, {3, 7});
  light->Play(false);
  EXPECT_TRUE(Lit(3) && Lit(7));
  EXPECT_EQ(CardLayer(3), "HeroLayer1");
  EXPECT_EQ(HudLayer(7), "HudLayer1");
  Settle();
  EXPECT_TRUE(player->dimPlaneRenderer->IsDim());

  // Target 7 stays lit, so the plane stays dim and 3 only waits for the end of the frame.
  Step(EpisodeDim::Operation::Dim, {3})->Play(false);
  EXPECT_FALSE(Lit(3));
  EXPECT_EQ(CardLayer(3), "HeroLayer1");  // at the end of the frame
  Frames(1);
  EXPECT_EQ(CardLayer(3), "Default");
  EXPECT_EQ(HudLayer(3), "Hud");
  EXPECT_EQ(CardLayer(7), "HeroLayer1");
  EXPECT_TRUE(player->dimPlaneRenderer->IsDim());  // 7 is still lit

  // This was the last lit target, so the plane fades out, and 7 keeps its raised layer until then
  // so that it does not drop behind the plane midway.
  Step(EpisodeDim::Operation::Dim, {7})->Play(false);
  Frames(1);
  EXPECT_FALSE(player->dimPlaneRenderer->IsDim());
  EXPECT_EQ(CardLayer(7), "HeroLayer1");  // until the fade-out completes
  Settle();
  EXPECT_EQ(CardLayer(7), "Default");
}

TEST_F(EpisodeDimTest, ATargetLitAgainBeforeTheFrameEndsKeepsItsLayer) {
  Step(EpisodeDim::Operation::Light, {3, 7})->Play(false);
  Settle();
  Step(EpisodeDim::Operation::Dim, {3})->Play(false);
  // The Dim step has already put off a layer reset for 3; lighting it again in the same frame must
  // keep that reset from taking effect.
  Step(EpisodeDim::Operation::Light, {3})->Play(false);
  Frames(2);
  EXPECT_EQ(CardLayer(3), "HeroLayer1");
  EXPECT_TRUE(Lit(3));
}

TEST_F(EpisodeDimTest, ClearingALightStepWhileItFadesInDimsAtOnce) {
  Ref<EpisodeDim> light = Step(EpisodeDim::Operation::Light, {7});
  light->Play(false);
  Frames(1);
  ASSERT_TRUE(player->dimPlaneRenderer->IsFading());
  // No frame runs after this, so the layer must be restored within Clear itself, without a
  // fade-out.
  light->Clear();
  EXPECT_FALSE(Lit(7));
  EXPECT_EQ(CardLayer(7), "Default");
  EXPECT_EQ(light->operation, EpisodeDim::Operation::Unknown);
  EXPECT_EQ(light->targetIdList.Count(), 0);
}

TEST_F(EpisodeDimTest, NothingLightsWithTheSwitchOffAndAnUnsetStepOnlyWarns) {
  Base::Config::EnableDimEffect = false;
  Step(EpisodeDim::Operation::Light, {3})->Play(false);
  EXPECT_FALSE(Lit(3));
  EXPECT_EQ(CardLayer(3), "Default");
  // The HUD has no canvas until its target is lit for the first time.
  EXPECT_EQ(HudLayer(3), "none");
  Step(EpisodeDim::Operation::Unknown, {3})->Play(false);
  EXPECT_NE(Logged(LogType::Warning).find("未正确设置 operation"), std::string::npos);
}

TEST_F(EpisodeDimTest, AClearedBattleDimsAtOnce) {
  Step(EpisodeDim::Operation::Light, {3})->Play(false);
  // Without a hub the dimming cannot wait for a later frame, so the layer is checked with none
  // advanced.
  player->hub = nullptr;
  // No role has id 42; it is logged as an error and does not keep 3 from being dimmed.
  Step(EpisodeDim::Operation::Dim, {3, 42})->Play(false);
  EXPECT_EQ(CardLayer(3), "Default");
  EXPECT_NE(Logged(LogType::Error).find("No pal in battle which id == 42"), std::string::npos);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
