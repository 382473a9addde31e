// The bundle manager end to end on bundles packed by orrin-pack: start-up on the start-up updater's results, packaged
// plain and enciphered bundles, shared references, unloading under memory pressure, and bundles fetched from a mirror.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_ed.h"
#include "base/utility_tool.h"
#include "core/files.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/assets/asset.h"
#include "engine/assets/resources.h"
#include "engine/device/application.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "pack/pack.h"
#include "resources/asset_bundle_manager.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/bg_download_file_mgr.h"
#include "resources/bg_download_mgr.h"
#include "resources/update_info.h"
#include "support/peers.h"

namespace Orrin::Base {
namespace {

constexpr const char* kKeySetting = "sample-key-0123456";
constexpr int kBundleCount = 20;
constexpr auto kWaitLimit = std::chrono::seconds(30);

/// Enough bytes that a mirror can cut the bundle short.
constexpr size_t kNoiseLength = 4000;
constexpr int kCutAfter = 1000;

/// Text that does not compress.
std::string Noise(size_t length) {
  std::string text;
  uint32_t state = 12345;
  for (size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('a' + (state >> 16) % 26);
  }
  return text;
}

std::string Numbered(int i) { return (i < 10 ? "b0" : "b") + std::to_string(i); }

/// The script of the enciphered bundle: long enough that a byte flipped in the middle of its file lands in the text.
std::string Script() { return "return 1 -- " + Noise(kNoiseLength); }

class ManagerTest : public ::testing::Test {
 protected:
  ManagerTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = (std::filesystem::temp_directory_path() /
              ("orrin-resources-" + std::string(test->name()) + "-" + std::to_string(::getpid())))
                 .string();
    std::filesystem::remove_all(folder);
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Pack();
    Engine::Application::SetFolders(folder + "/out/package", folder + "/data");
    Engine::Resources::SetPackage(folder + "/out/package");
    // What the start-up updater leaves behind: the remote description and catalogue.
    AssetBundleManager::serverUpdateJson = ReadAllText(folder + "/out/mirror/cfg/update.json");
    AssetBundleManager::hashRemote = hashCheck::Parse(ReadAllText(folder + "/out/mirror/resource/7/files.txt"));
    EncryptResourceWorker::SetDecryptor([](Bytes bytes, std::string name) {
      const std::string key = Common::AlgorithmUtils::HashUtf8MD5(kKeySetting);
      return Common::Aes::Decryptor(bytes, key, Common::AlgorithmUtils::HashUtf8MD5(name).substr(8, 16));
    });
  }
  ~ManagerTest() override {
    if (loader) Engine::EngineObject::DestroyNow(loader->Owner());
    if (const Ref<Engine::SceneObject> manager = Engine::Scene::FindObject("AssetBundleManager")) {
      Engine::EngineObject::DestroyNow(manager);
    }
    std::filesystem::remove_all(folder);
  }

  void Put(const std::string& name, std::string_view text) {
    const std::string path = JoinPath(folder, "source", name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, text);
  }
  void Pack() {
    Put("settings.json", R"({"AssetBundleEncryptKey": "sample-key-0123456"})");
    Put("update.json", R"({"version": 1, "update_url": "http://127.0.0.1:9/cfg/update.json",
      "files_url": "http://127.0.0.1:9/resource/7/files.txt", "resource_url": "http://127.0.0.1:9/res/$platform/$file_ver/"})");
    Put("resources/bconfig.asset", R"({"class": "Orrin.Common.ResKey", "fields": {"keys": [
      {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "worker", "value": "3"}}]}})");
    Put("scenes/order.txt", "start\n");
    Put("scenes/start.scene", R"({"roots": []})");
    Put("bundles/shared/bundle.json", "{}");
    Put("bundles/shared/x.txt", "shared");
    Put("bundles/shared/y.txt", Noise(kNoiseLength));
    Put("bundles/ui/a/bundle.json", "{}");
    Put("bundles/ui/a/panel.txt", "panel");
    Put("bundles/luascript/bundle.json", "{}");
    Put("bundles/luascript/init.lua", Script());
    for (int i = 0; i < kBundleCount; ++i) {
      Put("bundles/" + Numbered(i) + "/bundle.json", "{}");
      Put("bundles/" + Numbered(i) + "/t.txt", Numbered(i));
    }
    Orrin::Pack::PackContent(folder + "/source", folder + "/out");
  }

  /// Runs frames until `done`. Bundle opens and web fetches run on the wall clock, while frames on the stepped one
  /// are as quick as the machine, so the limit is the wall clock's.
  template <class Predicate>
  bool FramesUntil(Predicate done) {
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < limit) Engine::Runtime::RunFrame();
    return done();
  }

  void StartUp() {
    Ref<Engine::SceneObject> holder = New<Engine::SceneObject>("Loader");
    loader = holder->AddComponent<AssetLoader>();
    ASSERT_TRUE(FramesUntil([] { return AssetLoader::IsReady(); }));
  }

  /// Loads one asset and waits for its callback; the text of the text asset it got.
  std::string LoadText(const std::string& bundle) {
    std::optional<std::string> got;
    AssetBundleManager::LoadAssetAsync(bundle, "", nullptr, [&](Any asset) {
      const auto text = Cast<Engine::TextAsset>(asset.AsObject());
      got = text ? text->Text() : "";
    });
    EXPECT_TRUE(FramesUntil([&] { return got.has_value(); })) << bundle;
    return got.value_or("");
  }

  std::string folder;
  Ref<AssetLoader> loader;
};

TEST_F(ManagerTest, StartsOnThePreparedCataloguesAndReadsPackagedBundles) {
  // What an earlier run left: a flag from catalogues that were one object, and a catalogue of saved files.
  AssetBundleManager::isLocal = true;
  const Ref<hashCheck> saved = hashCheck::Parse(R"({"isDirty":false,"list":{"extra":["1",
    "0123456789abcdef0123456789abcdef","4","9","9"]},"acc":null})");
  CreateDirectories(folder + "/data/AssetBundles/Android");
  WriteAllText(folder + "/data/AssetBundles/Android/files.txt", saved->ToJson());
  StartUp();
  EXPECT_TRUE(AssetBundleManager::hashStreamingAssets);
  EXPECT_FALSE(AssetBundleManager::isLocal);
  ASSERT_TRUE(AssetBundleManager::hashPersistent);
  EXPECT_FALSE(AssetBundleManager::hashPersistent->GetRow("extra").IsNull());
  // Packaged plain and enciphered bundles come from the package, whose bytes are inverted with stride 3.
  EXPECT_EQ(AssetBundleManager::GetHashCheck("shared"), AssetBundleManager::hashStreamingAssets);
  EXPECT_EQ(LoadText("shared"), "shared");
  std::optional<int> count;
  std::string script;
  AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync("luascript", [&](Any all) {
    const auto assets = List<Ref<Engine::EngineObject>>::FromObject(all.AsObject());
    count = assets.Count();
    script = Cast<Engine::TextAsset>(assets[0])->Text();
  });
  ASSERT_TRUE(FramesUntil([&] { return count.has_value(); }));
  EXPECT_EQ(*count, 1);
  EXPECT_EQ(script, Script());
}

TEST_F(ManagerTest, AnUnparseableRemoteDescriptionIsForgottenSoThatTheNextRunFetchesAgain) {
  AssetBundleManager::serverUpdateJson = "oops";
  bool refused = false;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType) {
    if (message.find("serverUpdateJson does not parse") != std::string::npos) refused = true;
  };
  AddLogListener(listener);
  loader = New<Engine::SceneObject>("Loader")->AddComponent<AssetLoader>();
  const bool seen = FramesUntil([&] { return refused; });
  RemoveLogListener(listener);
  ASSERT_TRUE(seen);
  EXPECT_NE(AssetBundleManager::serverUpdateJson, "oops");
  EXPECT_FALSE(AssetLoader::IsReady());
}

TEST_F(ManagerTest, AManifestThatDoesNotArriveShowsTheHintAndTheNextRunAsksAgain) {
  // The manifest is left out of the package, and its mirror is down.
  const std::string packaged = folder + "/out/package/streaming/AssetBundles/Android/files.txt";
  const Ref<hashCheck> rows = hashCheck::Parse(ReadAllText(packaged));
  rows->Remove("Android");
  WriteAllText(packaged, rows->ToJson());
  const Ref<Engine::SceneObject> confirm = New<Engine::SceneObject>("ConfirmRoot");
  const Ref<Engine::SceneObject> hint = New<Engine::SceneObject>("manifestFailed");
  hint->SetParent(confirm, false);
  hint->SetActive(false);
  int timeOuts = 0;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType) {
    if (message == "TimeOut:Android") ++timeOuts;
  };
  AddLogListener(listener);
  loader = New<Engine::SceneObject>("Loader")->AddComponent<AssetLoader>();
  const bool twice = FramesUntil([&] { return timeOuts == 2; });
  RemoveLogListener(listener);
  ASSERT_TRUE(twice);
  EXPECT_TRUE(hint->IsActiveSelf());
  EXPECT_FALSE(AssetLoader::IsReady());
}

TEST_F(ManagerTest, TwoRequestsShareTheBundleAndItsDependency) {
  StartUp();
  AssetBundleManager::S().m_AssetBundleManifest->SetBundle(
      "ui/a", AssetBundleManager::S().m_AssetBundleManifest->GetBundleHash("ui/a"), List<std::string>{"shared"});
  std::vector<Ref<Object>> got;
  for (int i = 0; i < 2; ++i) {
    AssetBundleManager::LoadAssetAsync("ui/a", "", nullptr, [&](Any asset) { got.push_back(asset.AsObject()); });
  }
  EXPECT_TRUE(got.empty());  // never inside the request
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(AssetBundleManager::GetLoadState("ui/a")->m_ReferencedCount, 2);
  EXPECT_EQ(AssetBundleManager::GetLoadState("shared")->m_ReferencedCount, 2);
  // A memoised asset is still handed over in a later pass.
  bool again = false;
  AssetBundleManager::LoadAssetAsync("ui/a", "", nullptr, [&](Any) { again = true; });
  EXPECT_FALSE(again);
  EXPECT_TRUE(FramesUntil([&] { return again; }));
}

TEST_F(ManagerTest, EachRequestGetsWhatItsKindAsksForWhateverCameFirst) {
  StartUp();
  std::vector<std::string> single;
  std::vector<int> all;
  auto one = [&](Any asset) { single.push_back(Cast<Engine::TextAsset>(asset.AsObject())->Text()); };
  auto every = [&](Any assets) {
    all.push_back(List<Ref<Engine::EngineObject>>::FromObject(assets.AsObject()).Count());
  };
  // Both kinds wait on the same opening, the single asset first.
  AssetBundleManager::LoadAssetAsync("shared", "", nullptr, one);
  AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync("shared", every);
  ASSERT_TRUE(FramesUntil([&] { return single.size() == 1 && all.size() == 1; }));
  EXPECT_EQ(single[0], "shared");
  EXPECT_EQ(all[0], 2);
  // Once open, either kind again, in either order.
  AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync("shared", every);
  AssetBundleManager::LoadAssetAsync("shared", "", nullptr, one);
  ASSERT_TRUE(FramesUntil([&] { return single.size() == 2 && all.size() == 2; }));
  EXPECT_EQ(single[1], "shared");
  EXPECT_EQ(all[1], 2);
}

TEST_F(ManagerTest, UnloadsTheLatestReleasesUnderMemoryPressure) {
  StartUp();
  for (int i = 0; i < kBundleCount; ++i) LoadText(Numbered(i));
  for (int i = 0; i < kBundleCount; ++i) AssetBundleManager::UnloadAssetBundle(Numbered(i), false);
  AssetBundleManager::UnloadAllUnusedBundle(50);
  for (int i = 0; i < kBundleCount; ++i) {
    EXPECT_EQ(AssetBundleManager::GetLoadState(Numbered(i))->IsMem(), i < 9) << Numbered(i);
  }
  EXPECT_EQ(AssetBundleManager::TRIM_UNLOAD_COUNT, 75);
  EXPECT_EQ(AssetBundleManager::GetUnloadList().Count(), 9);
  AssetBundleManager::UnloadAllUnusedBundle(50);  // fewer than ten entries: nothing closes
  EXPECT_TRUE(AssetBundleManager::GetLoadState("b00")->IsMem());
  // A released bundle is reopened at once, and a reference again starts a fresh load of an unloaded one.
  EXPECT_EQ(LoadText("b19"), "b19");
  EXPECT_EQ(AssetBundleManager::GetLoadState("b19")->m_ReferencedCount, 1);
}

/// The enciphered scripts are left out of the package, so they come from an nginx mirror of the packed tree.
class MirrorThreaded : public ManagerTest {
 protected:
  MirrorThreaded() : mirror({.root = folder + "/out/mirror"}) {
    const std::string packaged = folder + "/out/package/streaming/AssetBundles/Android/files.txt";
    const Ref<hashCheck> rows = hashCheck::Parse(ReadAllText(packaged));
    rows->Remove("luascript.zip");
    WriteAllText(packaged, rows->ToJson());
    AssetBundleManager::serverUpdateJson = Format(
        R"({{"version": 1, "update_url": "{0}", "update_urls": ["{0}"], "files_url": "{1}", "resource_url": "{2}"}})",
        mirror.Url("/cfg/update.json"), mirror.Url("/resource/7/files.txt"), mirror.Url("/res/$platform/$file_ver/"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/out/mirror/res")) {
      if (entry.path().filename() == "luascript.zip") served = entry.path().string();
    }
  }

  std::optional<std::string> LoadScript() {
    std::optional<std::string> script;
    AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync("luascript", [&](Any all) {
      const auto assets = List<Ref<Engine::EngineObject>>::FromObject(all.AsObject());
      script = Cast<Engine::TextAsset>(assets[0])->Text();
    });
    FramesUntil([&] { return script.has_value(); });
    return script;
  }

  std::string Stored() const { return folder + "/data/AssetBundles/Android/luascript.zip"; }

  Testing::NginxPeer mirror;
  std::string served;
};

TEST_F(MirrorThreaded, FetchesAnEncipheredBundleAndStoresItAsServed) {
  StartUp();
  ASSERT_EQ(AssetBundleManager::GetHashCheck("luascript"), AssetBundleManager::hashRemote);
  EXPECT_EQ(LoadScript().value_or("none"), Script());
  ASSERT_TRUE(FileExists(Stored()));
  EXPECT_EQ(ReadAllBytes(Stored()).ToString(), ReadAllBytes(served).ToString());
  EXPECT_FALSE(AssetBundleManager::hashLocal->GetRow("luascript.zip").IsNull());
}

TEST_F(MirrorThreaded, DamagedBytesAreNeitherStoredNorOpenedAndTheRetrySucceeds) {
  const Bytes good = ReadAllBytes(served);
  Bytes bad = good.Clone();
  bad.Span()[bad.Size() / 2] ^= 0x01;
  WriteAllBytes(served, bad);
  std::mutex logLock;
  std::vector<std::string> errors;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType type) {
    std::lock_guard hold(logLock);
    if (type == LogType::Error) errors.push_back(message);
  };
  AddLogListener(listener);
  StartUp();
  std::optional<std::string> script;
  AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync("luascript", [&](Any all) {
    const auto assets = List<Ref<Engine::EngineObject>>::FromObject(all.AsObject());
    script = Cast<Engine::TextAsset>(assets[0])->Text();
  });
  // The fetch ends, its bytes differ from the row, and the sweep retries the idle record.
  ASSERT_TRUE(FramesUntil([] { return AssetBundleManager::S().cacheRetryTimesDic["luascript.zip"] > 0; }));
  EXPECT_FALSE(script);
  EXPECT_FALSE(FileExists(Stored()));
  RemoveLogListener(listener);
  const std::string said = "CheckSaveFile fail url:" + mirror.Url("/res/Android/");
  // Once, though the record stands twice on the loading list.
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [&](const std::string& line) {
                            return line.find(said) != std::string::npos &&
                                   line.find(",assetBundleName:luascript error: CRC-32 ") != std::string::npos;
                          }),
            1)
      << said;
  // The sweep's retry fetches again, now the sound file.
  WriteAllBytes(served, good);
  ASSERT_TRUE(FramesUntil([&] { return script.has_value(); }));
  EXPECT_EQ(*script, Script());
  EXPECT_EQ(ReadAllBytes(Stored()).ToString(), good.ToString());
}

TEST_F(MirrorThreaded, StartUpFetchesTheDescriptionAndCatalogueTryingTheNextHost) {
  // The local description lists a host that refuses first; the served one names only the mirror.
  const std::string served = *AssetBundleManager::serverUpdateJson;
  WriteAllText(folder + "/out/mirror/cfg/update.json", served);
  const Ref<UpdateInfo> info = UpdateInfo::FromJson(served);
  CreateDirectories(folder + "/data/AssetBundles/Android");
  WriteAllText(
      folder + "/data/AssetBundles/Android/update.json",
      Format(R"({{"version": 1, "update_url": "{0}", "update_urls": ["http://127.0.0.1:9/cfg/update.json", "{0}"],
                 "files_url": "{1}", "resource_url": "{2}"}})",
             mirror.Url("/cfg/update.json"), *info->GetFilesUrl(), *info->GetResourceUrl()));
  AssetBundleManager::serverUpdateJson.reset();
  AssetBundleManager::hashRemote = nullptr;
  std::vector<std::string> events;
  std::string summary;
  AssetBundleManager::trackEvent.Add([&](std::string ev, std::string json) {
    const Json properties = Json::Parse(json);
    if (ev.starts_with("update_")) events.push_back(ev + Format(" {0}", properties["times"].AsInteger() == 1));
    if (ev.starts_with("abm_each")) summary = properties["log_step"].AsString();
  });
  StartUp();
  AssetBundleManager::trackEvent.Clear();
  EXPECT_EQ(events, (std::vector<std::string>{"update_config_start False", "update_config_error False",
                                              "update_config_start True", "update_config_finish True",
                                              "update_file_start False", "update_file_finish False"}));
  EXPECT_FALSE(summary.empty());
  EXPECT_EQ(AssetBundleManager::serverUpdateJson, served);
  ASSERT_TRUE(AssetBundleManager::hashRemote);
  EXPECT_EQ(AssetBundleManager::hashRemote->GetSize("luascript.zip"),
            static_cast<int32_t>(ReadAllBytes(this->served).Size()));
  EXPECT_EQ(LoadScript().value_or("none"), Script());
}

/// Plain bundles left out of the package come through the background downloader from a scripted mirror that
/// logs what it is asked.
class BackgroundThreaded : public ManagerTest {
 protected:
  BackgroundThreaded() : BackgroundThreaded({"good"}) {}
  /// The mirrors serve the folder `root` of the test's folder, and the package lacks the bundles `leftOut`.
  explicit BackgroundThreaded(std::vector<std::string> modes, std::vector<std::string> leftOut = {"ui/a", "shared"},
                              std::string root = "out/mirror") {
    root = JoinPath(folder, root);
    const std::string packaged = folder + "/out/package/streaming/AssetBundles/Android/files.txt";
    const Ref<hashCheck> rows = hashCheck::Parse(ReadAllText(packaged));
    for (const std::string& name : leftOut) rows->Remove(name);
    WriteAllText(packaged, rows->ToJson());
    std::vector<std::string> urls;
    for (const std::string& mode : modes) {
      mirrors.push_back(std::make_unique<Testing::PythonPeer>(
          Testing::SourceDir() / "tests/resources/mirror_peer.py",
          std::vector<std::string>{"--root", root, "--mode", mode, "--cut", std::to_string(kCutAfter)}));
      urls.push_back(Format("\"http://127.0.0.1:{0}/cfg/update.json\"", mirrors.back()->Port()));
    }
    // The second mirror differs from the first in the port, and so in the host segment of the description's URLs.
    AssetBundleManager::serverUpdateJson = Format(
        R"({{"version": 1, "update_url": {0}, "update_urls": [{1}], "files_url": "http://127.0.0.1:{2}/resource/7/files.txt",
                  "resource_url": "http://127.0.0.1:{2}/res/$platform/$file_ver/"}})",
        urls[0], Join(", ", urls), mirrors[0]->Port());
  }

  /// The bundle requests that mirror `i` received, one "path range" line each.
  std::vector<std::string> Requests(size_t i) {
    const Ref<WWW> log = New<WWW>(Format("http://127.0.0.1:{0}/log", mirrors[i]->Port()), WWW::TIME_OUT);
    FramesUntil([&] { return log->GetisDone(); });
    std::vector<std::string> lines;
    for (const std::string& line : Split(log->Gettext(), "\n")) {
      if (!line.empty()) lines.push_back(line.substr(line.rfind('/') + 1));
    }
    return lines;
  }

  void DependOnShared() {
    const Ref<Engine::BundleManifest> manifest = AssetBundleManager::S().m_AssetBundleManifest;
    manifest->SetBundle("ui/a", manifest->GetBundleHash("ui/a"), List<std::string>{"shared"});
  }

  /// Tears the manager down and starts it again on the catalogues saved so far, as the client's next start does.
  void StartAgain() {
    const std::string remote = AssetBundleManager::hashRemote->ToJson();
    AssetBundleManager::UpdateCachingFileTxt();
    Engine::EngineObject::DestroyNow(loader->Owner());
    loader = nullptr;
    Engine::EngineObject::DestroyNow(Engine::Scene::FindObject("AssetBundleManager"));
    AssetBundleManager::hashRemote = hashCheck::Parse(remote);
    StartUp();
  }

  std::string Cached(const std::string& name) {
    return ReadAllBytes(BgDownloadFileMgr::GetNewCachingDataPath(name)).ToString();
  }
  std::string Served(const std::string& name) {
    const std::string version = AssetBundleManager::hashRemote->GetVer(name);
    return ReadAllBytes(folder + "/out/mirror/res/Android/" + version + "/" + name).ToString();
  }

  std::vector<std::unique_ptr<Testing::PythonPeer>> mirrors;
};

TEST_F(BackgroundThreaded, DownloadsEachFileOnceIntoTheCacheAndKeepsItForTheNextStart) {
  StartUp();
  DependOnShared();
  std::vector<Ref<Object>> got;
  for (int i = 0; i < 2; ++i) {
    AssetBundleManager::LoadAssetAsync("ui/a", "", nullptr, [&](Any asset) { got.push_back(asset.AsObject()); });
  }
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(Cast<Engine::TextAsset>(got[0])->Text(), "panel");
  EXPECT_EQ(AssetBundleManager::GetLoadState("ui/a")->m_ReferencedCount, 2);
  EXPECT_EQ(AssetBundleManager::GetLoadState("shared")->m_ReferencedCount, 2);
  std::vector<std::string> requests = Requests(0);
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"a bytes=0-", "shared bytes=0-"}));
  for (const char* name : {"ui/a", "shared"}) EXPECT_EQ(Cached(name), Served(name)) << name;

  // A new start on the saved cache catalogue reads both from the cache.
  StartAgain();
  DependOnShared();
  EXPECT_EQ(AssetBundleManager::GetHashCheck("ui/a"), AssetBundleManager::hashCaching);
  EXPECT_EQ(LoadText("ui/a"), "panel");
  EXPECT_EQ(Requests(0).size(), 2u);
}

TEST_F(BackgroundThreaded, DownloadsUsePlainHttpAndACancelReportsItself) {
  StartUp();
  AssetBundleManager::InitResUrls("https://127.0.0.1:9/https/",
                                  List<std::string>{"https://127.0.0.1:9/cfg/update.json"});
  std::vector<int32_t> codes;
  const Callback<void(std::string, std::string, int32_t, std::string)> onError =
      [&](std::string, std::string, int32_t code, std::string) { codes.push_back(code); };
  BgDownloadMgr::RegisterDownloadErrorHandler(onError);
  const Ref<BgDownloadMgr> downloads = BgDownloadMgr::GetInstance();
  const Ref<DownloadData> data = downloads->RequestObj("ui/a");
  ASSERT_TRUE(data);
  // The scheme changes, "https" in the path stays.
  EXPECT_EQ(data->Url, "http://127.0.0.1:9/https/ui/a");
  EXPECT_EQ(downloads->GetTask("ui/a"), data->Taskid);
  downloads->CancleTask("ui/a");
  downloads->CancleTask("ui/a");  // nothing runs any more
  BgDownloadMgr::UnRegisterDownloadErrorHandler(onError);
  EXPECT_EQ(downloads->GetTask("ui/a"), 0u);
  EXPECT_EQ(codes, std::vector<int32_t>{BgDownloadMgr::kCancelled});
}

TEST_F(BackgroundThreaded, ARefusedRangeDropsThePartialFileAndTheRetryStartsFromNothing) {
  bool checked = false;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType) {
    if (message.find("ThreadCheckSum Del:") != std::string::npos) checked = true;
  };
  AddLogListener(listener);
  StartUp();
  // Once the check pass is over, a cached part longer than the file: resuming it asks for a range past the end.
  const bool passed = FramesUntil([&] { return checked; });
  RemoveLogListener(listener);
  ASSERT_TRUE(passed);
  const std::string part = BgDownloadFileMgr::GetNewCachingDataPath("shared");
  const size_t stale = Served("shared").size() + 10;
  CreateDirectories(std::string(ParentPath(part)));
  WriteAllText(part, std::string(stale, 'x'));
  std::vector<std::string> errors;
  const Callback<void(std::string, std::string, int32_t, std::string)> onError =
      [&](std::string, std::string, int32_t, std::string text) { errors.push_back(text); };
  BgDownloadMgr::RegisterDownloadErrorHandler(onError);
  EXPECT_EQ(LoadText("shared"), "shared");
  BgDownloadMgr::UnRegisterDownloadErrorHandler(onError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].ends_with("416")) << errors[0];
  EXPECT_EQ(Requests(0), (std::vector<std::string>{Format("shared bytes={0}-", stale - 1), "shared bytes=0-"}));
  EXPECT_EQ(Cached("shared"), Served("shared"));
}

class WrongBytesThreaded : public BackgroundThreaded {
 protected:
  WrongBytesThreaded() : BackgroundThreaded({"wrong", "good"}) {}
};

TEST_F(WrongBytesThreaded, AFileThatFailsItsCheckIsRetriedOnTheNextMirror) {
  std::vector<int32_t> codes;
  const Callback<void(std::string, std::string, int32_t, std::string)> onError =
      [&](std::string, std::string, int32_t code, std::string) { codes.push_back(code); };
  int repeats = 0;
  AssetBundleManager::trackEvent.Add([&](std::string ev, std::string) {
    if (ev.starts_with("repeat_load")) ++repeats;
  });
  StartUp();
  BgDownloadMgr::RegisterDownloadErrorHandler(onError);
  EXPECT_EQ(LoadText("shared"), "shared");
  BgDownloadMgr::UnRegisterDownloadErrorHandler(onError);
  AssetBundleManager::trackEvent.Clear();
  EXPECT_EQ(codes, std::vector<int32_t>{BgDownloadMgr::kVerifyFailed});
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(Requests(0), std::vector<std::string>{"shared bytes=0-"});
  EXPECT_EQ(Requests(1), std::vector<std::string>{"shared bytes=0-"});
  EXPECT_EQ(Cached("shared"), Served("shared"));
}

class CutShortThreaded : public BackgroundThreaded {
 protected:
  CutShortThreaded() : BackgroundThreaded({"cut", "good"}) {}
};

TEST_F(CutShortThreaded, ABodyCutShortIsResumedFromItsLastByteOnTheNextMirror) {
  StartUp();
  EXPECT_EQ(LoadText("shared"), "shared");
  EXPECT_EQ(Requests(0), std::vector<std::string>{"shared bytes=0-"});
  EXPECT_EQ(Requests(1), std::vector<std::string>{Format("shared bytes={0}-", kCutAfter - 1)});
  EXPECT_EQ(Cached("shared"), Served("shared"));
}

/// The package as packed, and a mirror packed again after one bundle changed.
class ChangedThreaded : public BackgroundThreaded {
 protected:
  ChangedThreaded() : BackgroundThreaded({"good"}, {}, "next/mirror") {
    Put("bundles/shared/x.txt", "shared, changed");
    Orrin::Pack::PackContent(folder + "/source", folder + "/next");
    AssetBundleManager::hashRemote = hashCheck::Parse(ReadAllText(folder + "/next/mirror/resource/7/files.txt"));
  }
};

TEST_F(ChangedThreaded, OnlyTheBundleWhoseRemoteRowChangedIsFetched) {
  StartUp();
  EXPECT_EQ(AssetBundleManager::GetHashCheck("shared"), AssetBundleManager::hashRemote);
  for (const char* name : {"ui/a", "b00", "luascript"}) {
    EXPECT_EQ(AssetBundleManager::GetHashCheck(name), AssetBundleManager::hashStreamingAssets) << name;
  }
  EXPECT_EQ(LoadText("ui/a"), "panel");
  EXPECT_EQ(LoadText("shared"), "shared, changed");
  // The manifest, which lists every bundle's hash, changed with it.
  EXPECT_EQ(Requests(0), (std::vector<std::string>{"Android bytes=0-", "shared bytes=0-"}));
}

constexpr const char* kNoRows = R"({"isDirty":false,"list":{},"acc":null})";

/// How a local copy of a bundle comes to fail.
enum class Harm { Flipped, Missing, NotABundle };
/// Which local copy is damaged: a stored one, a packaged one, or a packaged one with a sound stored copy beside it.
enum class Copy { Stored, Packaged, PackagedOverStored };

struct Damage {
  const char* test;
  const char* bundle;
  const char* file;  // as catalogues list it
  Copy copy;
  Harm harm;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.test; }

/// A bundle's local copy is damaged before the start: a stored one (the persistent folder, with its row in
/// "files.txt") or a packaged one. The scripted mirror counts what it is asked.
class DamagedThreaded : public BackgroundThreaded, public ::testing::WithParamInterface<Damage> {
 protected:
  DamagedThreaded() : BackgroundThreaded({"good"}, LeftOut()) {
    const Damage& damage = GetParam();
    const Ref<hashCheck> remote = AssetBundleManager::hashRemote;
    served = Served(damage.file);
    copy = (damage.copy == Copy::Stored ? StoredCopy() : folder + "/out/package/streaming/AssetBundles/Android/") +
           damage.file;
    if (damage.copy != Copy::Packaged) {
      const Ref<hashCheck> stored = hashCheck::Parse(kNoRows);
      stored->Update(damage.file, remote->GetRow(damage.file));
      CreateDirectories(StoredCopy());
      WriteAllText(StoredCopy() + "files.txt", stored->ToJson());
      WriteAllText(StoredCopy() + damage.file, served);
    }
    switch (damage.harm) {
      case Harm::Flipped: {
        Bytes bytes = ReadAllBytes(copy);
        bytes.Span()[bytes.Size() / 2] ^= 0x01;
        WriteAllBytes(copy, bytes);
        break;
      }
      case Harm::Missing: DeleteFile(copy); break;
      case Harm::NotABundle: WriteAllText(copy, "not a bundle\n"); break;
    }
  }

  static std::vector<std::string> LeftOut() {
    const Damage& damage = GetParam();
    if (damage.copy != Copy::Stored) return {};
    return {damage.file};
  }

  std::string StoredCopy() const { return folder + "/data/AssetBundles/Android/"; }

  /// The texts of every asset of the bundle, in order, once it is loaded.
  std::optional<std::vector<std::string>> LoadAll(const std::string& bundle) {
    std::optional<std::vector<std::string>> texts;
    AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync(bundle, [&](Any all) {
      texts.emplace();
      for (const Ref<Engine::EngineObject>& asset : List<Ref<Engine::EngineObject>>::FromObject(all.AsObject())) {
        texts->push_back(Cast<Engine::TextAsset>(asset)->Text());
      }
    });
    // A file open ends before the next frame, as it does behind a long frame of the game: the pump first meets the
    // record with its open already over.
    if (const Ref<Engine::BundleRequest> open = AssetBundleManager::GetLoadState(bundle)->m_AssetBundleRequest) {
      const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
      while (!open->IsDone() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    }
    FramesUntil([&] { return texts.has_value(); });
    return texts;
  }

  std::string served;  // the mirror's bytes
  std::string copy;    // the local copy that was damaged
};

TEST_P(DamagedThreaded, IsFetchedOnceFromTheMirrorAndLoadsAsPacked) {
  const Damage& damage = GetParam();
  const std::string bundle = damage.bundle;
  std::mutex logLock;
  std::vector<std::string> named;
  int downloading = 0;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType) {
    std::lock_guard hold(logLock);
    if (message.starts_with("damaged bundle:") && message.find(bundle) != std::string::npos) named.push_back(message);
    if (message.starts_with("Downloading " + bundle)) ++downloading;
  };
  AddLogListener(listener);
  StartUp();
  const std::optional<std::vector<std::string>> texts = LoadAll(bundle);
  RemoveLogListener(listener);
  const bool scripts = bundle == "luascript";
  const std::vector<std::string> packed =
      scripts ? std::vector<std::string>{Script()} : std::vector<std::string>{"shared", Noise(kNoiseLength)};
  EXPECT_EQ(texts, packed);
  // One GET, a background download's with its range and a web fetch's without, unless a sound copy is at hand.
  const std::vector<std::string> once{damage.file + std::string(scripts ? " -" : " bytes=0-")};
  EXPECT_EQ(Requests(0), damage.copy == Copy::PackagedOverStored ? std::vector<std::string>{} : once);
  // The record stands twice on the loading list, and its failure is still told once.
  EXPECT_EQ(named.size(), 1u) << "the lines naming the damaged bundle";
  const bool read = scripts || damage.copy != Copy::Stored;
  EXPECT_EQ(downloading, read ? 1 : 0) << "the reader's failure lines";
  // What the next start finds in "files.txt", saved as the pump does.
  const std::string catalogue = StoredCopy() + "files.txt";
  const Ref<hashCheck> saved = hashCheck::Parse(FileExists(catalogue) ? ReadAllText(catalogue) : kNoRows);
  ASSERT_TRUE(saved);
  if (scripts || damage.copy == Copy::PackagedOverStored) {
    // The stored copy is as served, under the remote row: fetched again, or the sound one kept.
    EXPECT_EQ(ReadAllBytes(StoredCopy() + damage.file).ToString(), served);
    EXPECT_TRUE(saved->CheckSame(damage.file, AssetBundleManager::hashRemote->GetRow(damage.file)));
  } else {
    // A plain bundle comes through the download cache; the persistent folder keeps neither it nor its row.
    EXPECT_EQ(Cached(damage.file), served);
    EXPECT_TRUE(saved->GetRow(damage.file).IsNull());
    if (damage.copy == Copy::Stored) {
      EXPECT_FALSE(FileExists(copy));
    }
  }
  // The next start loads the copy this one kept and asks the mirror for nothing, even with the package damaged.
  StartAgain();
  EXPECT_EQ(LoadAll(bundle), packed);
  EXPECT_EQ(Requests(0).size(), damage.copy == Copy::PackagedOverStored ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    LocalCopies, DamagedThreaded,
    ::testing::Values(
        Damage{"StoredScriptsWithAFlippedByte", "luascript", "luascript.zip", Copy::Stored, Harm::Flipped},
        Damage{"StoredBundleWithAFlippedByte", "shared", "shared", Copy::Stored, Harm::Flipped},
        Damage{"StoredBundleWhoseFileIsGone", "shared", "shared", Copy::Stored, Harm::Missing},
        Damage{"StoredBundleThatIsNoBundle", "shared", "shared", Copy::Stored, Harm::NotABundle},
        Damage{"PackagedScriptsWithAFlippedByte", "luascript", "luascript.zip", Copy::Packaged, Harm::Flipped},
        Damage{"PackagedBundleWithAFlippedByte", "shared", "shared", Copy::Packaged, Harm::Flipped},
        Damage{"PackagedScriptsOverASoundStoredCopy", "luascript", "luascript.zip", Copy::PackagedOverStored,
               Harm::Flipped},
        Damage{"PackagedBundleOverASoundStoredCopy", "shared", "shared", Copy::PackagedOverStored, Harm::Flipped}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.test); });

}  // namespace
}  // namespace Orrin::Base
