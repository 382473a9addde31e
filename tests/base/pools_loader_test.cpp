// The scene-object pools on the real asset loader, which they reach by name: a bundle packed by orrin-pack, loaded
// once for two requests, and its reference given back when the pools are cleared.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/file_ed.h"
#include "base/scene_object_pool.h"
#include "base/scratch.h"
#include "base/utility_tool.h"
#include "core/files.h"
#include "engine/assets/resources.h"
#include "engine/device/application.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "pack/pack.h"
#include "resources/asset_bundle_manager.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/asset_loader.h"

namespace Orrin::Base {
namespace {

constexpr const char* kKeySetting = "sample-key-0123456";
// The loader reads bundles on a worker, which takes real time however fast the frames run: wait for it on the wall
// clock, up to this long.
constexpr std::chrono::seconds kRealTimeLimit{30};

class PoolsOnTheLoaderTest : public testing::Test {
 protected:
  PoolsOnTheLoaderTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Put("settings.json", R"({"AssetBundleEncryptKey": "sample-key-0123456"})");
    Put("update.json", R"({"version": 1, "update_url": "http://127.0.0.1:9/cfg/update.json",
      "files_url": "http://127.0.0.1:9/resource/7/files.txt", "resource_url": "http://127.0.0.1:9/res/$platform/$file_ver/"})");
    Put("resources/bconfig.asset", R"({"class": "Orrin.Common.ResKey", "fields": {"keys": []}})");
    Put("scenes/order.txt", "start\n");
    Put("scenes/start.scene", R"({"roots": []})");
    Put("bundles/units/bundle.json", "{}");
    Put("bundles/units/hero.template", R"({"template": {"name": "Hero", "children": [{"name": "Weapon"}]}})");
    Orrin::Pack::PackContent(Folder("source"), Folder("out"));
    Engine::Application::SetFolders(Folder("out/package"), Folder("data"));
    Engine::Resources::SetPackage(Folder("out/package"));
    // What the start-up updater leaves behind: the remote description and catalogue.
    AssetBundleManager::serverUpdateJson = ReadAllText(Folder("out/mirror/cfg/update.json"));
    AssetBundleManager::hashRemote = hashCheck::Parse(ReadAllText(Folder("out/mirror/resource/7/files.txt")));
    EncryptResourceWorker::SetDecryptor([](Bytes bytes, std::string name) {
      const std::string key = Common::AlgorithmUtils::HashUtf8MD5(kKeySetting);
      return Common::Aes::Decryptor(bytes, key, Common::AlgorithmUtils::HashUtf8MD5(name).substr(8, 16));
    });
  }
  ~PoolsOnTheLoaderTest() override {
    if (loader) Engine::EngineObject::DestroyNow(loader->Owner());
    if (const Ref<Engine::SceneObject> manager = Engine::Scene::FindObject("AssetBundleManager")) {
      Engine::EngineObject::DestroyNow(manager);
    }
  }

  std::string Folder(const std::string& name) const { return JoinPath(scratch.Path().string(), name); }
  void Put(const std::string& name, std::string_view text) {
    const std::string path = JoinPath(Folder("source"), name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, text);
  }
  template <class Predicate>
  bool FramesUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Engine::Runtime::RunFrame();
      std::this_thread::yield();
    }
    return done();
  }

  Testing::ScratchFolder scratch{"pools-loader"};
  Ref<AssetLoader> loader;
};

TEST_F(PoolsOnTheLoaderTest, TwoRequestsLoadTheBundleOnceAndClearGivesItBack) {
  loader = New<Engine::SceneObject>("Loader")->AddComponent<AssetLoader>();
  ASSERT_TRUE(FramesUntil([] { return AssetLoader::IsReady(); }));
  SceneObjectPool::Initialize();
  std::vector<Ref<Engine::EngineObject>> got;
  for (int i = 0; i < 2; ++i) {
    SceneObjectPool::GetAsync(
        "units", "hero", [&](Ref<Engine::EngineObject> o) { got.push_back(o); }, false);
  }
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; }));
  ASSERT_TRUE(got[0] && got[1]);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(Cast<Engine::SceneObject>(got[0])->Name(), "Hero");
  EXPECT_EQ(AssetBundleManager::GetLoadState("units")->m_ReferencedCount, 1);  // one pool, one reference

  SceneObjectPool::Clear(true);
  EXPECT_EQ(AssetBundleManager::GetLoadState("units")->m_ReferencedCount, 0);
}

}  // namespace
}  // namespace Orrin::Base
