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
    // The good mirror answers the version description slowly, so that the junk always arrives first.
    h2 = std::make_unique<LoggedMirror>(folder / "out/mirror", folder / "h2.log", "location /cfg/ { limit_rate 300; }");
  }
  std::unique_ptr<LoggedMirror> h1;
  std::unique_ptr<LoggedMirror> h2;
};

TEST_F(Startup, RacesPastAJunkMirrorBootsIntoInitAndStartsAgainFromItsCache) {
  StartMirrors();
  Pack(Description({h1->Url(""), h2->Url("")}));
  // A script's tracking handler, set before the updater starts, keeps hearing the events beside the updater's.
  std::vector<std::string> heardByScript;
  AssetBundleManager::trackEvent.Add([&](std::string ev, std::string) { heardByScript.push_back(ev); });
  Engine::SceneLoader::LoadScene(0);
  ASSERT_TRUE(FramesUntil([&] { return InitRan(); })) << h2->Paths().size();
  EXPECT_NE(std::find(heardByScript.begin(), heardByScript.end(), "manifest_load"), heardByScript.end());
  EXPECT_EQ(AssetBundleManager::trackEvent.Count(), 2);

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
  // The first scene is gone, and the game scene's own tracking events still reach the SDK through the updater's
  // forwarder.
  EXPECT_FALSE(Engine::Scene::FindObject("updater"));
  const std::vector<std::string> calls = java->Calls();
  EXPECT_NE(std::find_if(
                calls.begin(), calls.end(),
                [](const std::string& call) { return call.find("trackEvent(\"manifest_load\"") != std::string::npos; }),
            calls.end());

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
  // The second start found its handler there and did not add it again.
  EXPECT_EQ(AssetBundleManager::trackEvent.Count(), 2);
  EXPECT_EQ(Base::AssetLoader::trackEvent.Count(), 1);
  AssetBundleManager::trackEvent.Clear();
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing

namespace Orrin::HotUpdate::Testing {
namespace {

constexpr const char* kServers = R"({"server_list": [
  {"server_id": 3, "tcp_ip_port": ["127.0.0.1:7000"], "server_name": "One", "is_new": true, "region_id": 2,
   "udp_ip_port": ["127.0.0.1:7001"]},
  {"server_id": "four", "tcp_ip_port": ["127.0.0.1:7002"], "server_name": "Bad", "is_new": false, "region_id": 2,
   "udp_ip_port": []},
  {"server_id": 5, "tcp_ip_port": ["127.0.0.1:7004"], "real_ip": ["10.0.0.5:7004"], "is_repaired": true,
   "server_name": "Two", "is_new": false, "region_id": 1, "udp_ip_port": ["127.0.0.1:7005"]}]})";

class Review : public UpdaterTest {
 protected:
  void Start(const std::string& listPath) {
    CreateDirectories(Path("out/mirror"));
    WriteAllText(Path("out/mirror/servers.json"), kServers);
    mirror = std::make_unique<LoggedMirror>(folder / "out/mirror", folder / "mirror.log",
                                            "location = /broken.json { return 500; }");
    const std::string root = mirror->Url("");
    Pack(Description({root}, R"(, "reviewing_version": 5, "reviewing_server_info_url": ")" + root + listPath +
                                 R"(", "review_files_url": ")" + root + "/review/7/files.txt\""));
    // The catalogue under review, served apart from the released one.
    CreateDirectories(Path("out/mirror/review/7"));
    CopyFile(Path("out/mirror/resource/7/files.txt"), Path("out/mirror/review/7/files.txt"));
    Engine::SceneLoader::LoadScene(0);
  }
  std::unique_ptr<LoggedMirror> mirror;
};

TEST_F(Review, FetchesTheServerListInsteadOfTheCatalogueAndBoots) {
  Start("/servers.json");
  ASSERT_TRUE(FramesUntil([&] { return InitRan(); }));
  EXPECT_TRUE(AssetsUpdator::s_IsReviewing);
  EXPECT_TRUE(Base::AssetBundleManager::s_IsReviewing);
  const List<Script::ServerInfo::IpPort> tcp = Script::ServerInfo::GetInstance()->GetTcpServerInfo();
  ASSERT_EQ(tcp.Count(), 2);  // the entry with a mistyped id is skipped
  EXPECT_EQ(tcp[0].serverid, 3);
  EXPECT_EQ(tcp[0].realIpList[0], "127.0.0.1");  // no "real_ip": the TCP addresses again
  EXPECT_EQ(tcp[1].serverid, 5);
  EXPECT_EQ(tcp[1].realIpList[0], "10.0.0.5");
  EXPECT_TRUE(tcp[1].isrepaired);
  EXPECT_EQ(Script::ServerInfo::GetInstance()->GetUdpServerInfo().Count(), 2);
  EXPECT_FALSE(LogLines("server_list[1] skipped").empty());
  // Review mode skips the updater's catalogues and package check: the game scene fetches its own catalogue, the
  // one under review.
  EXPECT_TRUE(LogLines("Updator:PrepareHashCheck").empty());
  EXPECT_TRUE(LogLines("Updator:downdload_url").empty());
  const std::vector<std::string> paths = mirror->Paths();
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/review/7/files.txt"), paths.end());
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "/resource/7/files.txt"), paths.end());
}

TEST_F(Review, AListThatKeepsFailingIsTriedTwelveTimesThenReported) {
  std::vector<std::pair<AssetsUpdator::ErrCode, std::string>> errors;
  AssetsUpdator::OnError.Add([&](AssetsUpdator::ErrCode code, std::string text) { errors.emplace_back(code, text); });
  Start("/broken.json");
  ASSERT_TRUE(FramesUntil([&] { return !errors.empty(); }));
  Frames(20);
  EXPECT_EQ(errors, (std::vector<std::pair<AssetsUpdator::ErrCode, std::string>>{
                        {AssetsUpdator::ErrCode::EUpdateServerInfo, "Failed to update server info"}}));
  std::vector<std::string> asked;
  for (const std::string& path : mirror->Paths())
    if (path == "/broken.json") asked.push_back(path);
  EXPECT_EQ(asked.size(), 12u);
  const std::vector<std::string> tries = Tracked("update_server_start");
  ASSERT_EQ(tries.size(), 12u);
  for (size_t i = 0; i < tries.size(); ++i) {
    EXPECT_NE(tries[i].find("\"times\": " + std::to_string(1000 + i) + ".0"), std::string::npos) << tries[i];
  }
  EXPECT_FALSE(Script::ServerInfo::GetInstance()->IsValid());
  EXPECT_FALSE(AssetsUpdator::GetIsReady());
  EXPECT_TRUE(Engine::Scene::FindObject("updater"));  // still the first scene
  EXPECT_FALSE(InitRan());
}

TEST_F(Startup, AMissingPackagedDescriptionIsReportedAndReadAgainWhileAMirrorIsDown) {
  StartMirrors();
  // Nothing listens on the discard port of the loopback address.
  Pack(Description({"http://127.0.0.1:9", h2->Url("")}));
  const std::string packaged = Path("out/package/streaming/AssetBundles/Android/update.json");
  const std::string text = ReadAllText(packaged);
  DeleteFile(packaged);
  std::vector<AssetsUpdator::ErrCode> errors;
  AssetsUpdator::OnError.Add([&](AssetsUpdator::ErrCode code, std::string) { errors.push_back(code); });
  Engine::SceneLoader::LoadScene(0);
  ASSERT_TRUE(FramesUntil([&] { return errors.size() >= 2; }));
  EXPECT_EQ(errors[0], AssetsUpdator::ErrCode::ELoadStreamAssetsVersion);
  EXPECT_TRUE(h2->Requests().empty());  // nothing is raced without the packaged mirror list

  // Once the package can be read the start-up goes on, past the mirror that is down.
  WriteAllText(packaged, text);
  ASSERT_TRUE(FramesUntil([&] { return InitRan(); }));
  EXPECT_NE(Tracked("update_config_finish")[0].find(h2->Url("/cfg/update.json")), std::string::npos);
  EXPECT_NE(Tracked("asset_updator_end")[0].find("\"loop_times\": \"" + std::to_string(errors.size() + 1)),
            std::string::npos)
      << Tracked("asset_updator_end")[0];
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing

namespace Orrin::HotUpdate::Testing {
namespace {

TEST_F(Startup, ANewerDescriptionInThePersistentFolderBringsItsOwnMirrors) {
  StartMirrors();
  // The package knows only a mirror that is down; the newer persistent copy names the good one.
  Pack(Description({"http://127.0.0.1:9"}));
  WriteAllText(Path("out/mirror/cfg/update.json"), Description({h2->Url("")}, R"(, "reviewing_version": 5)"));
  CreateDirectories(Data());
  WriteAllText(Data("update.json"), R"({"version": 2, "update_url": "http://127.0.0.1:9/cfg/update.json",
    "update_urls": [")" + h2->Url("/cfg/update.json") +
                                        R"("], "reviewing_version": 5})");
  Engine::SceneLoader::LoadScene(0);
  ASSERT_TRUE(FramesUntil([&] { return InitRan(); }));
  EXPECT_NE(Tracked("update_config_finish")[0].find(h2->Url("/cfg/update.json?r=")), std::string::npos);
  // Review mode is still decided by the packaged description alone.
  EXPECT_FALSE(AssetsUpdator::s_IsReviewing);
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
