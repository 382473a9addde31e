/*
 * Plays a cutscene episode twice, once cut short by Clear and once to its end, and checks each
 * time that battle input returns and the instance goes.
 */
#include "battle/episode_cutscene.h"

#include "battle/battle_input.h"
#include "battle/presentation/battle_cutscene.h"
#include "bridge/lua_machine.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

using StructuralEpisodesTest = EpisodeTest;

TEST_F(StructuralEpisodesTest, ACutsceneHoldsTheInputUntilItEndsOrTheBattleClears) {
  Bridge::LuaMachine& lua = *Script::LuaEnvironment::LuaEnv();
  // The hook reads the global `running` on every call, so changing that global later is enough to
  // end the cutscene.
  lua.Run("running = true; Host.SetHook('Orrin.Battle.BattleCutscene', 'IsPlaying', function(self) return running end)",
          "hooks");
  Ref<EpisodeCutscene> cutscene = Make<EpisodeCutscene>();
  cutscene->template_ = New<Engine::SceneObject>("Cutscene");
  cutscene->template_->AddComponent<BattleCutscene>();
  cutscene->Play(true);
  ASSERT_TRUE(cutscene->cutscene);
  Ref<Engine::SceneObject> shown = cutscene->cutscene->Owner();
  EXPECT_EQ(cutscene->cutscene->player, player);
  EXPECT_FALSE(hub->input->IsEnabled());
  EXPECT_TRUE(cutscene->IsPlaying());
  // Cleared while it plays: the input comes back and the instance goes.
  cutscene->Clear();
  EXPECT_TRUE(hub->input->IsEnabled());
  // The instance is destroyed with the frame, not inside Clear.
  Frames(1);
  EXPECT_FALSE(shown);  // a destroyed object tests as null

  cutscene->Play(true);
  lua.Run("running = false", "end");
  // This query also does the cleanup: no frame runs before the next two checks, so they depend on
  // it coming first.
  EXPECT_FALSE(cutscene->IsPlaying());
  EXPECT_TRUE(hub->input->IsEnabled());
  EXPECT_FALSE(cutscene->cutscene);
  lua.Run("Host.ClearHook('Orrin.Battle.BattleCutscene', 'IsPlaying')", "clear");
}

}  // namespace
}  // namespace Orrin::Battle::Testing
