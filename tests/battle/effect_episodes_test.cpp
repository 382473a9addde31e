#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/episode_winning_streak.h"
#include "battle/role.h"
#include "bridge/lua_machine.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/transform.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

class EffectEpisodesTest : public EpisodeTest {
 protected:
  EffectEpisodesTest() : lua(*Script::LuaEnvironment::LuaEnv()) {
    Base::SceneObjectPool::Initialize();
    AddActor(3);
    // The asset loader is the test's: requests wait until the test delivers them, and give-backs are counted.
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
  }
  ~EffectEpisodesTest() override {
    lua.Run(
        "Host.ClearHook('Orrin.Base.AssetLoader', 'LoadAssetAsync'); "
        "Host.ClearHook('Orrin.Base.AssetLoader', 'UnloadAssetBundle')",
        "clear");
    Episode::CanExecuteBeforeResLoad = false;
  }

  /// An effect template whose root particle system lasts `seconds` and loops.
  static Ref<Engine::SceneObject> Effect(float seconds) {
    auto effect = New<Engine::SceneObject>("Effect");
    auto particles = effect->AddComponent<Engine::ParticleSystem>();
    particles->duration = seconds;
    particles->loop = true;
    particles->playOnCreate = false;
    return effect;
  }
  void Deliver(int request, const Ref<Engine::SceneObject>& asset) {
    lua.SetGlobal("asset", asset);
    lua.Run("pending[" + std::to_string(request) + "](asset)", "deliver");
  }
  int Requests() { return static_cast<int>(lua.Run("return #pending", "count")[0].As<int64_t>()); }
  std::string Released() { return lua.Run("return table.concat(released, ', ')", "released")[0].As<std::string>(); }

  Bridge::LuaMachine& lua;
};

TEST_F(EffectEpisodesTest, AWinningStreakStandsHighOnTheCastersBox) {
  Ref<Role> caster = player->GetRole(3, false);
  caster->node->flags = BattleActorNode::Flag::ManualBound;
  caster->node->bounds = Engine::Box::FromMinMax({0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 1.0f});
  Ref<EpisodeWinningStreak> streak = Make<EpisodeWinningStreak>();
  streak->caster = 3;
  streak->assetPath = "fx/streak";
  streak->delayTime = 0.5f;
  streak->Load();
  streak->Unload();
  Deliver(1, Effect(1.0f));  // arrives late: the cache takes it, the episode does not
  EXPECT_EQ(streak->state, LoadingState::Unloaded);
  ASSERT_TRUE(Base::SceneObjectPool::GetAssetTemplate("fx/streak"));
  streak->assetPath = "fx/streak";
  streak->Load();
  EXPECT_TRUE(streak->IsLoaded());
  streak->Play(false);
  EXPECT_FALSE(streak->particle);
  Frames(static_cast<int>(0.6 / kFrameStep));
  ASSERT_TRUE(streak->particle);
  const Engine::Vector3 at = streak->particle->Owner()->GetTransform()->Position();
  EXPECT_FLOAT_EQ(at.x, 1.0f);
  EXPECT_FLOAT_EQ(at.y, 3.5f);
  EXPECT_FLOAT_EQ(at.z, 1.0f);
  streak->Clear();
  EXPECT_FALSE(streak->particle);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
