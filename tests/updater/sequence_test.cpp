// The whole start-up against local mirrors: version check, catalogue race, hand-over and the game scene.

#include "core/files.h"
#include "engine/device/preferences.h"
#include "net/server_info.h"
#include "resources/asset_bundle_manager.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

using Base::AssetBundleManager;

/// Forgets what a process remembers of a start-up, as a new process would; the data folder and the preferences
/// stay.
void ForgetProcessState() {
  AssetsUpdator::UpdateConfig.reset();
  AssetsUpdator::ApkUpdateConfig.reset();
  AssetsUpdator::local_config = Map<std::string, Any>{};
  AssetsUpdator::s_IsReviewing = false;
  AssetBundleManager::serverUpdateJson.reset();
  AssetBundleManager::hashRemote = nullptr;
  AssetBundleManager::hashStreamingAssets = nullptr;
  AssetBundleManager::hashPersistent = nullptr;
}

class Startup : public UpdaterTest {
 protected:
  /// H1 answers junk for every document, H2 is the packed mirror.
  void StartMirrors() {
    CreateDirectories(Path("junk/cfg"));
    CreateDirectories(Path("junk/resource/7"));
    WriteAllText(Path("junk/cfg/update.json"), "oops");
    WriteAllText(Path("junk/resource/7/files.txt"), "oops");
    CreateDirectories(Path("out/mirror"));
    h1 = std::make_unique<LoggedMirror>(folder / "junk", folder / "h1.log");
    h2 = std::make_unique<LoggedMirror>(folder / "out/mirror", folder / "h2.log");
  }
  std::unique_ptr<LoggedMirror> h1;
  std::unique_ptr<LoggedMirror> h2;
};

TEST_F(Startup, RacesPastAJunkMirrorBootsIntoInitAndStartsAgainFromItsCache) {
  StartMirrors();
  Pack(Description({h1->Url(""), h2->Url("")}));
  Engine::SceneLoader::LoadScene(0);
  ASSERT_TRUE(FramesUntil([&] { return InitRan(); })) << h2->Paths().size();

  // The junk answer was refused and the race went on to the mirror that answered properly.
  const std::vector<std::string> finished = Tracked("update_config_finish");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_NE(finished[0].find(h2->Url("/cfg/update.json?r=354642204")), std::string::npos) << finished[0];
  EXPECT_FALSE(LogLines("update.json Read failed!").empty());
  const std::vector<std::string> files = Tracked("update_file_finish");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find("\"finish_id\": 1"), std::string::npos) << files[0];
  EXPECT_EQ(ReadAllText(Data("localfiles.txt")), ReadAllText(Path("out/mirror/resource/7/files.txt")));
  EXPECT_EQ(Engine::Preferences::GetString("filesVer"), h2->Url("/resource/7/files.txt"));
  EXPECT_EQ(AssetBundleManager::serverUpdateJson, ReadAllText(Path("out/mirror/cfg/update.json")));
  EXPECT_FALSE(AssetsUpdator::s_IsReviewing);
  EXPECT_TRUE(AssetsUpdator::GetIsReady() || !Engine::Scene::FindObject("updater"));

  // A second start with nothing changed asks the mirrors for the version description alone.
  ForgetProcessState();
  const size_t h1Seen = h1->Requests().size();
  const size_t h2Seen = h2->Requests().size();
  const size_t trackedBefore = Tracked("update_file_finish").size();
  auto again = New<Engine::SceneObject>("again");
  again->AddComponent<AssetsUpdator>();
  ASSERT_TRUE(FramesUntil([] { return AssetsUpdator::GetIsReady(); }));
  for (const std::string& path : h1->Paths(h1Seen)) EXPECT_EQ(path, "/cfg/update.json");
  for (const std::string& path : h2->Paths(h2Seen)) EXPECT_EQ(path, "/cfg/update.json");
  EXPECT_FALSE(h2->Paths(h2Seen).empty());
  const std::vector<std::string> second = Tracked("update_file_finish");
  ASSERT_EQ(second.size(), trackedBefore + 1);
  EXPECT_NE(second.back().find("\"finish_id\": 2"), std::string::npos) << second.back();
  EXPECT_EQ(AssetBundleManager::hashRemote->ToJson(),
            Base::hashCheck::Parse(ReadAllText(Path("out/mirror/resource/7/files.txt")))->ToJson());
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
