/*
 * Exercises the pause episode against a slot mask and tap input, and the load callbacks of the
 * pause, cutscene and prelude episodes. The pause tests share a fixture that stands actor 4 on a
 * slot, gives its mask a shared material and registers an older tap handler, so a test can see
 * whether a tap was swallowed or passed on. The loading test puts script hooks in place of the
 * asset loader and so decides when each load finishes and with what.
 */
#include "battle/episode_suspend.h"

#include "battle/battle_event.h"
#include "battle/battle_input.h"
#include "battle/episode_cutscene.h"
#include "battle/episode_ludus.h"
#include "battle/presentation/battle_cutscene.h"
#include "bridge/lua_machine.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

using StructuralEpisodesTest = EpisodeTest;

class SuspendTest : public EpisodeTest {
 protected:
  SuspendTest() {
    Ref<Role> actor = AddActor(4);
    maskRenderer = actor->node->Mask->FindComponent<Engine::MeshRenderer>(Engine::ComponentSearch::SelfAndDescendants);
    shared = New<Engine::Material>("Battle/Mask");
    shared->SetInt("_Stencil", 4);
    maskRenderer->SetSharedMaterial(shared);
    pause = Make<EpisodeSuspend>();
    pause->caster = 4;
    pause->template_ = New<Engine::SceneObject>("PauseMask");
    New<Engine::SceneObject>("Ring")->SetParent(pause->template_, false);
    pause->state = LoadingState::Loaded;
    // Registered before a pause plays, so it counts just the taps that the pause's own handler
    // lets through.
    hub->input->RegisterOnClickHandler([this](Engine::Vector2) {
      ++olderTaps;
      return true;
    });
  }

  Ref<Engine::MeshRenderer> maskRenderer;
  Ref<Engine::Material> shared;
  Ref<EpisodeSuspend> pause;
  int olderTaps = 0;
};

TEST_F(SuspendTest, APauseMarksTheSlotMaskAndSwallowsTheTapThatEndsIt) {
  std::vector<int32_t> shown;
  BattleEvent::OnBattleSuspend.Add([&](int32_t caster) { shown.push_back(caster); });
  // The caster is negated so that one list holds both events and their order: 4 for the start, -4
  // for the tap that ends it.
  BattleEvent::OnClickBattleSuspend.Add([&](int32_t caster) { shown.push_back(-caster); });
  pause->Play(true);
  EXPECT_TRUE(pause->IsPlaying());
  ASSERT_TRUE(pause->maskGo);
  Ref<Engine::Material> marked = maskRenderer->GetSharedMaterial();
  EXPECT_NE(marked, shared);
  // The slot's own 4 plus 128. The mark goes on a material of its own, as the shared one must
  // still read 4 afterwards.
  EXPECT_EQ(marked->GetInt("_Stencil"), 132);
  EXPECT_EQ(marked->GetInt("_StencilWriteMask"), 132);

  hub->input->ExcuteOnClick({10.0f, 10.0f});
  EXPECT_EQ(olderTaps, 0);
  EXPECT_FALSE(pause->IsPlaying());
  EXPECT_EQ(maskRenderer->GetSharedMaterial(), shared);
  EXPECT_EQ(shared->GetInt("_Stencil"), 4);
  EXPECT_EQ(shown, (std::vector<int32_t>{4, -4}));
  // Over: taps reach the older handlers again.
  hub->input->ExcuteOnClick({10.0f, 10.0f});
  EXPECT_EQ(olderTaps, 1);
  // The events are static and the handlers hold a reference to the local list, so they must go
  // before the list does.
  BattleEvent::OnBattleSuspend.Clear();
  BattleEvent::OnClickBattleSuspend.Clear();
}

TEST_F(SuspendTest, AStoppedPauseLetsGoOfTheTaps) {
  pause->Play(true);
  pause->Stop();
  EXPECT_EQ(maskRenderer->GetSharedMaterial(), shared);
  hub->input->ExcuteOnClick({1.0f, 1.0f});
  EXPECT_EQ(olderTaps, 1);
  // Cleared after the battle scene went away, it still finds nothing left to undo.
  player->hub = nullptr;
  pause->Clear();
  // A pause with nothing to stand on ends at once.
  Ref<EpisodeSuspend> nowhere = Make<EpisodeSuspend>();
  nowhere->caster = 9;
  nowhere->Play(true);
  EXPECT_FALSE(nowhere->IsPlaying());
}

TEST_F(StructuralEpisodesTest, LoadResultsOfAnUnloadedPauseOrCutsceneAreGivenBack) {
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  // Callbacks are queued in the order of the requests, so pending[1] belongs to the pause and
  // pending[2] to the cutscene.
  lua.Run(R"(
    pending, released = {}, {}
    Host.SetHook('Orrin.Base.AssetLoader', 'LoadAssetAsync', function(bundle, asset, callback)
      pending[#pending + 1] = callback
    end)
    Host.SetHook('Orrin.Base.AssetLoader', 'UnloadAssetBundle', function(bundle, all)
      released[#released + 1] = bundle
    end)
  )",
          "hooks");
  Ref<EpisodeSuspend> pause = Make<EpisodeSuspend>();
  pause->res = "masks/pause";
  pause->Load();
  // Unloaded while its request is still open: the late result must go back to the loader and not
  // bring the episode back to life.
  pause->Unload();
  EXPECT_FALSE(pause->res);
  Ref<EpisodeCutscene> cutscene = Make<EpisodeCutscene>();
  cutscene->res = "cutscenes/intro";
  cutscene->Load();
  lua.SetGlobal("template", New<Engine::SceneObject>("Cutscene"));
  lua.Run("pending[1](template); pending[2](template)", "deliver");
  EXPECT_EQ(pause->state, LoadingState::Unloaded);
  EXPECT_FALSE(pause->template_);
  EXPECT_TRUE(cutscene->IsLoaded());
  cutscene->Unload();
  // A second unload must not release again; the list below names the cutscene's bundle once.
  cutscene->Unload();
  EXPECT_FALSE(cutscene->template_);
  EXPECT_EQ(lua.Run("return table.concat(released, ', ')", "released")[0].As<std::string>(),
            "masks/pause, cutscenes/intro");

  // A bundle without the asset it should hold is named in the log; the task stays waiting.
  Ref<EpisodeLudus> prelude = Make<EpisodeLudus>();
  prelude->res = "timelines/empty";
  prelude->Load();
  Ref<EpisodeCutscene> hollow = Make<EpisodeCutscene>();
  hollow->res = "cutscenes/empty";
  hollow->Load();
  Ref<EpisodeSuspend> bare = Make<EpisodeSuspend>();
  bare->res = "masks/empty";
  bare->Load();
  // The numbering runs on from the two requests above: 3 is the prelude, 4 the cutscene, 5 the
  // pause.
  lua.Run("pending[3](nil); pending[4](nil); pending[5](nil)", "deliver nothing");
  EXPECT_FALSE(prelude->IsLoaded());
  EXPECT_FALSE(hollow->IsLoaded());
  EXPECT_TRUE(bare->IsLoaded());  // a pause without its mask ends as soon as it plays
  const std::string errors = Logged(LogType::Error);
  EXPECT_NE(errors.find("battle timeline did not load: timelines/empty"), std::string::npos) << errors;
  EXPECT_NE(errors.find("battle cutscene did not load: cutscenes/empty"), std::string::npos) << errors;
  EXPECT_NE(errors.find("battle pause mask did not load: masks/empty"), std::string::npos) << errors;
  prelude->Unload();
  hollow->Unload();
  bare->Unload();
  lua.Run(
      "Host.ClearHook('Orrin.Base.AssetLoader', 'LoadAssetAsync'); "
      "Host.ClearHook('Orrin.Base.AssetLoader', 'UnloadAssetBundle')",
      "clear");
}

}  // namespace
}  // namespace Orrin::Battle::Testing
