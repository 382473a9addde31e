/*
 * Drives buff effects, sustained buff effects and winning streaks through Load, Play, Unload and
 * Clear, with a hooked asset loader that answers only when a test calls Deliver. This lets a
 * result arrive before a play, after it, or after the episode was unloaded. Loaded templates can
 * be shared through the scene object pool by bundle name, and the playing instance is held in
 * `particle`. Frames moves time on for delays and durations.
 */
#include "base/scene_object_pool.h"
#include "battle/battle_actor_node.h"
#include "battle/episode_action.h"
#include "battle/episode_buff_fx.h"
#include "battle/episode_winning_streak.h"
#include "battle/presentation/battle_fx_manager.h"
#include "battle/role.h"
#include "bridge/lua_machine.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/transform.h"
#include "episode_fixture.h"
#include "script/lua_environment.h"

namespace Orrin::Battle::Testing {
namespace {

// `lua` refers to the shared script environment, not to a machine of this fixture, so the hooks
// would stay after the test. The destructor clears them and resets the static
// CanExecuteBeforeResLoad flag.
class EffectEpisodesTest : public EpisodeTest {
 protected:
  EffectEpisodesTest() : lua(*Script::LuaEnvironment::LuaEnv()) {
    // Request numbers in the tests assume that the bundle has no pooled template yet, since a
    // pooled one is used without asking the loader.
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
    // Looping keeps the particle system from ending by itself, so an effect that stops was ended
    // by its episode.
    particles->loop = true;
    particles->playOnCreate = false;
    return effect;
  }
  // Requests count from 1 in the order of the Load calls and stay in the list after delivery, so
  // later numbers do not shift. A null asset plays the part of a bundle without its effect.
  void Deliver(int request, const Ref<Engine::SceneObject>& asset) {
    lua.SetGlobal("asset", asset);
    lua.Run("pending[" + std::to_string(request) + "](asset)", "deliver");
  }
  int Requests() { return static_cast<int>(lua.Run("return #pending", "count")[0].As<int64_t>()); }
  std::string Released() { return lua.Run("return table.concat(released, ', ')", "released")[0].As<std::string>(); }

  // Id 3 is the actor added by the constructor, whose node gives the effect its place.
  Ref<EpisodeBuffFx> BuffFx(const std::string& res) {
    Ref<EpisodeBuffFx> fx = Make<EpisodeBuffFx>();
    fx->id = 3;
    fx->res = res;
    return fx;
  }

  Bridge::LuaMachine& lua;
};

TEST_F(EffectEpisodesTest, EffectsOfOneBundleShareItsTemplateAndEndAtTheirDuration) {
  Ref<EpisodeBuffFx> first = BuffFx("fx/burn");
  first->Load();
  EXPECT_FALSE(first->IsLoaded());
  Deliver(1, Effect(2.0f));
  EXPECT_TRUE(first->IsLoaded());
  Ref<EpisodeBuffFx> second = BuffFx("fx/burn");
  second->Load();
  EXPECT_TRUE(second->IsLoaded());
  // The second effect was loaded at once from the template the first one brought, so the loader
  // was asked only once.
  EXPECT_EQ(Requests(), 1);

  first->Play(true);
  ASSERT_TRUE(first->particle);
  EXPECT_TRUE(first->IsPlaying());
  EXPECT_EQ(first->particle->Owner()->GetTransform()->Position(),
            player->GetRole(3, false)->node->GetTransform()->Position());
  // A looping effect still ends at its main duration.
  Frames(static_cast<int>(1.9 / kFrameStep));
  EXPECT_TRUE(first->IsPlaying());
  Frames(static_cast<int>(0.2 / kFrameStep));
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_FALSE(first->particle);

  // Cleared while the routine waits: the clear gives the instance back and the routine ends quietly.
  second->Play(true);
  // Clear empties `particle`, so the object is remembered first to check afterwards that it is no
  // longer shown.
  Ref<Engine::SceneObject> shown = second->particle->Owner();
  second->Clear();
  EXPECT_FALSE(second->particle);
  // A few frames let the routine that was waiting for the end of the effect resume and find its
  // instance already gone.
  Frames(3);
  EXPECT_TRUE(!shown || !shown->IsActiveSelf());  // pooled, or destroyed where the kind is not pooled
}

TEST_F(EffectEpisodesTest, AnEarlyPlayStartsWhenTheEffectArrivesAndAnUnloadedOneNever) {
  Episode::CanExecuteBeforeResLoad = true;
  Ref<EpisodeBuffFx> early = BuffFx("fx/early");
  early->Load();
  EXPECT_TRUE(early->IsLoaded());  // it does not hold the loading
  early->Play(false);
  // The episode counts as playing while it still waits for its effect; only the delivery creates
  // the particle. The argument of Play is kept until then, hence isMain is false.
  EXPECT_TRUE(early->IsPlaying());
  EXPECT_TRUE(early->ShouldWait());
  Deliver(1, Effect(1.0f));
  ASSERT_TRUE(early->particle);
  EXPECT_FALSE(early->isMain);

  Ref<EpisodeBuffFx> dropped = BuffFx("fx/late");
  dropped->Load();
  dropped->Play(false);
  dropped->Unload();
  dropped->Clear();
  // Reused for another effect meanwhile: the late result still changes nothing.
  dropped->res = "fx/other";
  dropped->Load();
  // Request 2 is the one for fx/late, although the episode now waits for fx/other as request 3.
  // The late asset must not be taken for the new one: its bundle is given back and no template is
  // pooled.
  Deliver(2, Effect(1.0f));
  EXPECT_FALSE(dropped->particle);
  EXPECT_FALSE(dropped->templateObject);
  EXPECT_EQ(Released(), "fx/late");
  EXPECT_FALSE(Base::SceneObjectPool::GetAssetTemplate("fx/late"));
}

TEST_F(EffectEpisodesTest, BundlesWithoutTheirEffectAreNamedInTheLog) {
  Ref<EpisodeBuffFx> fx = BuffFx("fx/empty");
  fx->Load();
  Ref<EpisodeBuffFxSustained> sustained = Make<EpisodeBuffFxSustained>();
  sustained->id = 3;
  sustained->operation = BuffOperation::Add;
  sustained->res = "fx/empty-buff";
  sustained->Load();
  Ref<EpisodeWinningStreak> streak = Make<EpisodeWinningStreak>();
  streak->caster = 3;
  streak->assetPath = "fx/empty-streak";
  streak->Load();
  // The episodes were loaded in the order buff effect, sustained effect, streak, so requests 1 to
  // 3 belong to them in that order.
  for (int request = 1; request <= 3; ++request) Deliver(request, nullptr);
  const std::string errors = Logged(LogType::Error);
  for (const char* line : {"battle effect did not load: fx/empty", "battle buff effect did not load: fx/empty-buff",
                           "battle winning streak did not load: fx/empty-streak"})
    EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
  // Loaded, with nothing to show: playing shows nothing and fails nothing.
  fx->Play(true);
  sustained->Play(true);
  streak->Play(true);
  EXPECT_FALSE(fx->particle);
  sustained->Unload();
}

// A step appended to a skill has that skill as its parent and leaves the waiting to it. The same
// kind of effect without a parent holds the battle itself.
TEST_F(EffectEpisodesTest, OnlyTopLevelEffectsHoldTheBattle) {
  Ref<EpisodeBuffFx> top = BuffFx("fx/a");
  EXPECT_TRUE(top->ShouldWait());
  Ref<EpisodeAction> skill = Make<EpisodeAction>();
  Ref<EpisodeBuffFx> child = BuffFx("fx/a");
  skill->AppendSubEpisode(child, 0);
  EXPECT_FALSE(child->ShouldWait());
}

TEST_F(EffectEpisodesTest, SustainedBuffsLoadOnlyToAddAndGiveTheirBundleBackOnce) {
  // A removal goes through the hub's effect manager, so one must exist before Play. The hook below
  // stands in for its RemoveBuffFx and records buff id and level.
  hub->fxManager = scene->AddComponent<BattleFxManager>();
  lua.Run(R"(
    removed = {}
    Host.SetHook('Orrin.Battle.BattleFxManager', 'RemoveBuffFx', function(self, node, id, level)
      removed[#removed + 1] = id .. '/' .. level
    end)
  )",
          "hook");
  Ref<EpisodeBuffFxSustained> removal = Make<EpisodeBuffFxSustained>();
  removal->operation = BuffOperation::Remove;
  removal->id = 3;
  removal->buffId = 12;
  removal->buffLevel = 2;
  List<Ref<LoadingTask>> tasks;
  removal->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 0);
  // Nothing to load: a removal plays at once.
  removal->Play(false);
  EXPECT_EQ(lua.Run("return table.concat(removed, ', ')", "removed")[0].As<std::string>(), "12/2");
  lua.Run("Host.ClearHook('Orrin.Battle.BattleFxManager', 'RemoveBuffFx')", "clear");

  Ref<EpisodeBuffFxSustained> add = Make<EpisodeBuffFxSustained>();
  add->operation = BuffOperation::Add;
  add->res = "fx/shield";
  add->CollectLoadingTask(tasks);
  // The list is the one the removal was given, which added nothing to it, so the single task is
  // the one for adding.
  EXPECT_EQ(tasks.Count(), 1);
  add->Load();
  add->Unload();  // still in flight
  Deliver(1, Effect(1.0f));
  // The first Unload came before the delivery, so the bundle went back when the asset arrived.
  // This second call must not return it again.
  add->Unload();
  add->Load();
  Deliver(2, Effect(1.0f));
  EXPECT_TRUE(add->IsLoaded());
  add->Unload();
  // Two loads, two give-backs: one for the delivery after the early Unload, one for the Unload of
  // the loaded effect. Another entry would mean a bundle returned twice.
  EXPECT_EQ(Released(), "fx/shield, fx/shield");
}

TEST_F(EffectEpisodesTest, AWinningStreakStandsHighOnTheCastersBox) {
  Ref<Role> caster = player->GetRole(3, false);
  // The box is set by hand, so the expected position does not depend on the size of any sprite.
  caster->node->flags = BattleActorNode::Flag::ManualBound;
  caster->node->bounds = Engine::Box::FromMinMax({0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 1.0f});
  Ref<EpisodeWinningStreak> streak = Make<EpisodeWinningStreak>();
  streak->caster = 3;
  streak->assetPath = "fx/streak";
  streak->delayTime = 0.5f;
  streak->Load();
  // Unloaded before its asset arrives. Unlike the buff effect above, the streak still lets the
  // template into the pool, so the next Load is complete without a new request.
  streak->Unload();
  Deliver(1, Effect(1.0f));  // arrives late: the cache takes it, the episode does not
  EXPECT_EQ(streak->state, LoadingState::Unloaded);
  ASSERT_TRUE(Base::SceneObjectPool::GetAssetTemplate("fx/streak"));
  streak->assetPath = "fx/streak";
  streak->Load();
  EXPECT_TRUE(streak->IsLoaded());
  streak->Play(false);
  EXPECT_FALSE(streak->particle);
  // The delay is 0.5 seconds. No instance exists right after Play, and about 0.6 seconds later it
  // does.
  Frames(static_cast<int>(0.6 / kFrameStep));
  ASSERT_TRUE(streak->particle);
  const Engine::Vector3 at = streak->particle->Owner()->GetTransform()->Position();
  EXPECT_FLOAT_EQ(at.x, 1.0f);
  // The box spans 0 to 4 in y, so 3.5 is near its top. In x the effect stands in the middle of 0
  // to 2, and in z at the upper bound of 1.
  EXPECT_FLOAT_EQ(at.y, 3.5f);
  EXPECT_FLOAT_EQ(at.z, 1.0f);
  streak->Clear();
  EXPECT_FALSE(streak->particle);
}

}  // namespace
}  // namespace Orrin::Battle::Testing
