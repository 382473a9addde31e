#include <gtest/gtest.h>

#include <map>

#include "base/auto_release_to_pool.h"
#include "base/cached_scene_object_pool.h"
#include "base/generic_object_pool.h"
#include "base/scene_object_pool.h"
#include "base/template_object_pool.h"
#include "core/hook.h"
#include "core/log.h"
#include "core/registry.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "support/hook_target.h"

namespace Orrin::Base {
namespace {

using Engine::SceneObject;

constexpr char kHero[] = R"({"template": {"name": "Hero", "children": [{"name": "Weapon"}]}})";
constexpr char kSpark[] = R"({"template": {"name": "Spark", "components": [
    {"class": "Orrin.Base.AutoReleaseToPool", "fields": {"m_Delay": 2.0}}]}})";

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

/// Stands in for the asset loader: opens real bundles from memory, counts loads and bundle references, and calls
/// back at the start of the next frame.
struct FakeLoader {
  std::map<std::string, Ref<Engine::Bundle>> bundles;
  std::map<std::string, int> references;
  int loads = 0;
  bool fail = false;

  SceneObjectPool::AssetLoading Loading() {
    return {[this](const std::string& bundle, const std::string& asset, ObjectCallback done) {
              ++loads;
              ++references[bundle];
              Ref<Engine::Bundle>& opened = bundles[bundle];
              if (!opened) {
                const std::vector<Engine::BundleEntry> entries{{"hero", Engine::AssetKind::Content, "", Text(kHero)},
                                                               {"spark", Engine::AssetKind::Content, "", Text(kSpark)},
                                                               {"note", Engine::AssetKind::Text, "", Text("text")}};
                opened = Engine::Bundle::LoadFromMemory(Bytes(Engine::WriteBundle(bundle, entries)));
              }
              Ref<Engine::EngineObject> found = fail ? nullptr : opened->LoadAsset(asset);
              Engine::Dispatcher::Post([done, found] { done(found); });
            },
            [this](const std::string& bundle, bool) { --references[bundle]; }};
  }
};

/// Hears the log while it lives.
class LogLines {
 public:
  LogLines() : listener_([this](const std::string& m, const std::string&, LogType) { lines.push_back(m); }) {
    AddLogListener(listener_);
  }
  ~LogLines() { RemoveLogListener(listener_); }
  bool Has(std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line == text; });
  }
  std::vector<std::string> lines;

 private:
  LogListener listener_;
};

class PoolTest : public testing::Test {
 protected:
  PoolTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    SceneObjectPool::SetAssetLoading(loader.Loading());
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }
  /// Asks for an instance and collects it when it comes.
  void Request(std::vector<Ref<Engine::EngineObject>>& into, const char* asset = "hero", const char* bundle = "units") {
    SceneObjectPool::GetAsync(
        bundle, asset, [&into](Ref<Engine::EngineObject> got) { into.push_back(got); }, false);
  }
  static Ref<SceneObject> Node(const Ref<Engine::EngineObject>& object) { return Cast<SceneObject>(object); }

  FakeLoader loader;
};

TEST_F(PoolTest, TwoRequestsShareOneLoadAndComeBackInOrder) {
  SceneObjectPool::Initialize();
  std::vector<Ref<Engine::EngineObject>> got;
  std::vector<int> order;
  SceneObjectPool::GetAsync(
      "units", "hero", [&](Ref<Engine::EngineObject> o) { order.push_back(1), got.push_back(o); }, false);
  SceneObjectPool::GetAsync(
      "units", "hero", [&](Ref<Engine::EngineObject> o) { order.push_back(2), got.push_back(o); }, false);
  EXPECT_TRUE(got.empty());  // never inside the request
  Frames(3);
  EXPECT_EQ(loader.loads, 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(Node(got[0])->Name(), "Hero");
  EXPECT_FALSE(Node(got[0])->GetParent());
  EXPECT_EQ(SceneObjectPool::GetABNameViaObj(got[0]), "units");

  // A request on a loaded pool still waits for the next run; a null asset name is the empty one.
  std::vector<Ref<Engine::EngineObject>> later;
  Request(later);
  EXPECT_TRUE(later.empty());
  Frames(1);
  EXPECT_EQ(later.size(), 1u);
  EXPECT_THROW(SceneObjectPool::Initialize(), StateError);
}

TEST_F(PoolTest, ReleasedInstancesComeBackInactiveWithoutAParent) {
  SceneObjectPool::Initialize();
  std::vector<Ref<Engine::EngineObject>> got;
  Request(got);
  Frames(3);
  ASSERT_EQ(got.size(), 1u);
  const Ref<SceneObject> hero = Node(got[0]);
  EXPECT_TRUE(hero->IsActiveSelf());  // a new copy is as the template is
  hero->GetTransform()->SetLocalPosition({1, 2, 3});
  SceneObjectPool::Release(hero);
  EXPECT_FALSE(hero->IsActiveSelf());
  EXPECT_EQ(hero->GetParent(), SceneObjectPool::PoolRoot());

  LogLines log;
  SceneObjectPool::Release(hero);  // twice: only the pool's complaint
  EXPECT_TRUE(log.Has("object pool not found, object name: Hero! ||"));

  Request(got);
  Frames(1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], got[0]);
  EXPECT_FALSE(hero->IsActiveSelf());
  EXPECT_FALSE(hero->GetParent());
  EXPECT_EQ(hero->GetTransform()->LocalPosition(), Engine::Vector3(1, 2, 3));
}

TEST_F(PoolTest, ADestroyedTemplateSendsRequestsToAFreshPool) {
  SceneObjectPool::Initialize();
  std::vector<Ref<Engine::EngineObject>> got;
  Request(got);
  Frames(3);
  loader.bundles["units"]->Unload(true);  // the template goes with its bundle
  loader.bundles.erase("units");
  LogLines log;
  Request(got);
  Frames(1);
  EXPECT_TRUE(log.Has("缓存池损坏 AssetBundleName: units, AssetName: hero"));
  EXPECT_EQ(loader.loads, 2);
  Frames(3);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[1]);
}

TEST_F(PoolTest, ClearingGivesTheBundleBack) {
  SceneObjectPool::Initialize();
  std::vector<Ref<Engine::EngineObject>> got;
  Request(got);
  Frames(3);
  SceneObjectPool::Clear(false);  // an instance is out: the pool stays
  EXPECT_EQ(loader.references["units"], 1);
  SceneObjectPool::Clear(true);
  EXPECT_EQ(loader.references["units"], 0);
  std::vector<Ref<Engine::EngineObject>> dropped;
  Request(dropped);
  SceneObjectPool::Clear(true);  // a request queued on a pool that is then cleared is dropped
  Frames(3);
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(loader.loads, 2);
  Request(got);  // a new pool, and the template again
  Frames(3);
  EXPECT_EQ(loader.loads, 3);
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(PoolTest, AFailedLoadCallsBackWithNull) {
  SceneObjectPool::Initialize();
  loader.fail = true;
  LogLines log;
  std::vector<Ref<Engine::EngineObject>> got;
  Request(got);
  Request(got, "note");  // not a template: a text cannot be copied
  Frames(3);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0]);
  EXPECT_TRUE(log.Has("ObjectPool Get null template-units, load state: LOADFAILED||"));
}

TEST_F(PoolTest, TheBattleTemplatePoolAndTemplateStacks) {
  const auto shape = New<SceneObject>("Fx");
  EXPECT_FALSE(SceneObjectPool::GetTemplatePoolSceneObject(shape, PoolType::BuffFx, nullptr, false));
  const auto stray = New<SceneObject>("stray");
  SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::BuffFx, stray);  // no pool: destroyed
  Frames(1);
  EXPECT_FALSE(stray);

  SceneObjectPool::Initialize();
  const auto parent = New<SceneObject>("Hud");
  const auto fx = SceneObjectPool::GetTemplatePoolSceneObject(shape, PoolType::BuffFx, parent, false);
  EXPECT_EQ(fx->GetParent(), parent);
  SceneObjectPool::Destroy();
  EXPECT_FALSE(SceneObjectPool::GetTemplatePool());

  // The content tools with nothing playing copy plainly, and destroy at once.
  Engine::Runtime::SetEditor(true);
  Engine::Runtime::SetPlaying(false);
  const auto preview = SceneObjectPool::GetTemplatePoolSceneObject(shape, PoolType::BuffFx, parent, false);
  EXPECT_FALSE(preview->GetParent());
  SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::BuffFx, preview);
  EXPECT_FALSE(preview);
  Engine::Runtime::SetPlaying(true);
  Engine::Runtime::SetEditor(false);

  EXPECT_FALSE(SceneObjectPool::GetAssetTemplate("units"));
  SceneObjectPool::AddAssetTemplate("units", nullptr);
  SceneObjectPool::AddAssetTemplate("units", shape);
  SceneObjectPool::AddAssetTemplate("units", parent);
  EXPECT_EQ(SceneObjectPool::GetAssetTemplate("units"), parent);
  loader.references["units"] = 1;
  SceneObjectPool::ClearAssetTemplate();  // one reference per bundle, whatever the depth
  EXPECT_EQ(loader.references["units"], 0);
  EXPECT_FALSE(SceneObjectPool::GetAssetTemplate("units"));
}

TEST_F(PoolTest, TheCacheHandsOutAtOnceAndEvictsTheOldest) {
  SceneObjectPool::Initialize();
  std::vector<Ref<Engine::EngineObject>> got;
  const auto collect = [&](Ref<Engine::EngineObject> o) { got.push_back(o); };
  for (int i = 0; i < 41; ++i) SceneObjectPool::GetAsyncWithCache("character", "units", "hero", collect, false);
  EXPECT_TRUE(got.empty());  // a miss calls back from a later run
  Frames(3);
  ASSERT_EQ(got.size(), 41u);
  for (const auto& instance : got) SceneObjectPool::ReleaseWithCache("character", instance);
  // The 41st release pushed the first one back to its asset pool, inactive under "Pool".
  EXPECT_EQ(Node(got[0])->GetParent(), SceneObjectPool::PoolRoot());
  EXPECT_FALSE(Node(got[0])->IsActiveSelf());
  EXPECT_EQ(Node(got[1])->GetParent()->Name(), "CachedSceneObjectPool");

  Ref<Engine::EngineObject> hit;
  SceneObjectPool::GetAsyncWithCache(
      "character", "units", "hero", [&](Ref<Engine::EngineObject> o) { hit = o; }, false);
  EXPECT_EQ(hit, got[1]);  // at once, and the least recently released

  LogLines log;
  SceneObjectPool::ReleaseWithCache("character", got[2]);  // still cached: out of the cache, then to its pool
  EXPECT_EQ(Node(got[2])->GetParent(), SceneObjectPool::PoolRoot());
  SceneObjectPool::GetAsyncWithCache(
      "character", "units", "hero", [&](Ref<Engine::EngineObject> o) { hit = o; }, false);
  EXPECT_EQ(hit, got[3]);
  EXPECT_FALSE(log.lines.empty());

  Engine::EngineObject::DestroyNow(got[4]);  // a cached instance destroyed meanwhile is never handed out
  SceneObjectPool::GetAsyncWithCache(
      "character", "units", "hero", [&](Ref<Engine::EngineObject> o) { hit = o; }, false);
  EXPECT_EQ(hit, got[5]);

  CachedSceneObjectPool::ResetAllMaxCachedCount(10);
  for (int i = 0; i < 2; ++i) SceneObjectPool::GetAsyncWithCache("effects", "units", "hero", collect, false);
  Frames(3);
  SceneObjectPool::ClearAllCachePool();
  EXPECT_EQ(Node(got[6])->GetParent(), SceneObjectPool::PoolRoot());
  SceneObjectPool::ReleaseWithCache("never", hit);                     // an unknown cache type is ignored
  EXPECT_EQ(Node(hit)->GetParent()->Name(), "CachedSceneObjectPool");  // a hit comes as it lay in the cache
}

TEST_F(PoolTest, ACacheWithoutRoomLeavesTheInstanceToItsPool) {
  SceneObjectPool::Initialize();
  CachedSceneObjectPool::ResetAllMaxCachedCount(-1);  // acts as 0
  std::vector<Ref<Engine::EngineObject>> got;
  SceneObjectPool::GetAsyncWithCache(
      "effects", "units", "hero", [&](Ref<Engine::EngineObject> o) { got.push_back(o); }, false);
  Frames(3);
  ASSERT_EQ(got.size(), 1u);
  SceneObjectPool::ReleaseWithCache("effects", got[0]);
  EXPECT_EQ(Node(got[0])->GetParent(), SceneObjectPool::PoolRoot());
  EXPECT_FALSE(Node(got[0])->IsActiveSelf());
}

TEST_F(PoolTest, TemplatePoolsReuseWhatWasReleased) {
  const auto source = New<SceneObject>("Card");
  const auto first = TemplateObjectPool::Get(source);
  const auto second = TemplateObjectPool::Get(source);
  EXPECT_NE(first, second);
  Node(first)->GetTransform()->SetLocalPosition({4, 5, 6});
  TemplateObjectPool::Release(first, false);
  EXPECT_EQ(Node(first)->GetParent()->Name(), "TemplatePool");
  EXPECT_EQ(TemplateObjectPool::Get(source), first);
  EXPECT_TRUE(Node(first)->IsActiveSelf());
  EXPECT_FALSE(Node(first)->GetParent());
  EXPECT_EQ(Node(first)->GetTransform()->LocalPosition(), Engine::Vector3(4, 5, 6));
  TemplateObjectPool::Release(second, true);
  Frames(1);
  EXPECT_FALSE(second);
  TemplateObjectPool::Release(New<SceneObject>("foreign"), false);  // ignored without a word
  TemplateObjectPool::Clear();                                      // `first` is out: its pool stays
  TemplateObjectPool::Release(first, false);
  EXPECT_EQ(Node(first)->GetParent()->Name(), "TemplatePool");
}

TEST_F(PoolTest, KindsArePooledOnlyWhenSwitchedOn) {
  const auto root = New<SceneObject>("BattleObjectPool");
  root->SetActive(false);
  GenericObjectPool::TemplateObjPool pool(root);
  const auto shape = New<SceneObject>("Bubble");
  const auto plain = pool.GetElement(shape, PoolType::IntroductionBubble, shape, nullptr, false);
  pool.ReleaseElement(PoolType::IntroductionBubble, plain);  // off: destroyed
  Frames(1);
  EXPECT_FALSE(plain);

  pool.SetActive(PoolType::BuffFx, true);
  pool.SetMaxCachedCount(PoolType::BuffFx, 2);
  std::vector<Ref<SceneObject>> out;
  for (int i = 0; i < 3; ++i) out.push_back(pool.GetElement(shape, PoolType::BuffFx, shape, nullptr, false));
  for (const auto& instance : out) pool.ReleaseElement(PoolType::BuffFx, instance);
  pool.ReleaseElement(PoolType::BuffFx, out[2]);  // a second release is ignored
  Frames(1);
  EXPECT_FALSE(out[0]);  // the cap of 2 destroyed the one released first
  EXPECT_EQ(pool.TotalCount(), 2);
  EXPECT_EQ(pool.GetElement(shape, PoolType::BuffFx, shape, nullptr, false), out[2]);
  EXPECT_EQ(pool.GetElement(shape, PoolType::BuffFx, shape, nullptr, false), out[1]);

  // A forgotten template's instances are destroyed on release, even once the template has a new pool.
  pool.ClearPool(PoolType::BuffFx, true);
  EXPECT_NE(pool.GetElement(shape, PoolType::BuffFx, shape, nullptr, false), out[1]);
  pool.ReleaseElement(PoolType::BuffFx, out[1]);
  Frames(1);
  EXPECT_FALSE(out[1]);
}

TEST_F(PoolTest, AReusedInstanceRestartsItsEffects) {
  const auto root = New<SceneObject>("BattleObjectPool");
  root->SetActive(false);
  GenericObjectPool::TemplateObjPool pool(root);
  pool.SetActive(PoolType::BuffFx, true);
  const auto shape = New<SceneObject>("Buff");
  const auto sparks = New<SceneObject>("Sparks");
  sparks->SetParent(shape);
  sparks->AddComponent<Engine::ParticleSystem>();
  const auto hidden = New<SceneObject>("Hidden");
  hidden->SetParent(shape);
  hidden->SetActive(false);  // inactive when copied: recorded nowhere
  hidden->AddComponent<Engine::ParticleSystem>();

  const auto buff = pool.GetElement(shape, PoolType::BuffFx, shape, nullptr, false);
  const auto particles = buff->Find("Sparks")->FindComponent<Engine::ParticleSystem>();
  EXPECT_TRUE(particles->IsPaused());  // restarted at its first moment, for the caller to play
  particles->Play();
  Frames(10);
  EXPECT_GT(particles->CurrentTime(), 0.5f);
  pool.ReleaseElement(PoolType::BuffFx, buff);
  EXPECT_EQ(particles->ParticleCount(), 0);  // cleared on release
  EXPECT_EQ(pool.GetElement(shape, PoolType::BuffFx, shape, nullptr, false), buff);
  EXPECT_EQ(particles->CurrentTime(), 0.0f);  // restarted from the beginning
  EXPECT_TRUE(particles->IsPaused());
  EXPECT_FALSE(buff->Find("Hidden")->IsActiveSelf());
}

TEST_F(PoolTest, AutoReleaseOnceADelayAfterTheFirstEnabling) {
  SceneObjectPool::Initialize();
  Ref<SceneObject> spark;
  float madeAt = 0;
  SceneObjectPool::GetAsync(
      "units", "spark",
      [&](Ref<Engine::EngineObject> made) {
        spark = Node(made);
        madeAt = Engine::Time::Scaled();
        spark->SetActive(false);
        spark->SetActive(true);  // enabled again while the release is pending: still one release
      },
      false);
  for (int frame = 0; frame < 100 && (!spark || !spark->GetParent()); ++frame) Frames(1);
  ASSERT_TRUE(spark);
  EXPECT_EQ(spark->GetParent(), SceneObjectPool::PoolRoot());
  EXPECT_NEAR(Engine::Time::Scaled() - madeAt, 2.0f, 0.15f);
  LogLines log;
  Frames(30);
  EXPECT_TRUE(log.lines.empty());  // released once only

  const auto stray = SceneObject::Copy(spark);  // made by no pool: the pool's complaint, and it stays
  stray->SetActive(true);
  Frames(21);
  EXPECT_TRUE(log.Has("object pool not found, object name: Spark! ||"));
  EXPECT_TRUE(stray->IsActiveSelf());
}

using ::Orrin::Testing::LambdaTarget;

TEST(PoolsAndTheAssetLoader, AFailedLoadThroughTheHookedLoaderCallsBackWithNull) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
  const ClassInfo* loader = Registry::FindClass("Orrin.Base.AssetLoader");
  ASSERT_TRUE(loader);
  std::vector<std::string> asked;
  int unloads = 0;
  Hooks::Set(*loader, "LoadAssetAsync", New<LambdaTarget>([&](CallFrame& frame) {
    asked.push_back(std::string(frame.args[0].text.View()) + ":" + std::string(frame.args[1].text.View()));
    auto* target = dynamic_cast<CallbackTarget*>(frame.args[2].object);
    Callback<void(Any)>::FromTarget(Ref<CallbackTarget>(target))(Any());
  }));
  Hooks::Set(*loader, "UnloadAssetBundle", New<LambdaTarget>([&](CallFrame&) { ++unloads; }));
  SceneObjectPool::Initialize();
  LogLines log;
  std::vector<Ref<Engine::EngineObject>> got;
  SceneObjectPool::GetAsync(
      "units", std::nullopt, [&](Ref<Engine::EngineObject> o) { got.push_back(o); }, false);
  EXPECT_TRUE(got.empty());  // answered at once, but called back only from the next run
  Engine::Runtime::RunFrame();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0]);
  EXPECT_EQ(asked, (std::vector<std::string>{"units:"}));
  EXPECT_TRUE(log.Has("ObjectPool Get null template-units, load state: LOADFAILED||"));
  SceneObjectPool::Clear(true);
  EXPECT_EQ(unloads, 1);
  Hooks::Clear(*loader, "LoadAssetAsync");
  Hooks::Clear(*loader, "UnloadAssetBundle");
}

}  // namespace
}  // namespace Orrin::Base
