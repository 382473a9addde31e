// The download cache on its own: lending its files' streams, the check thread's pass, the check of one cached file
// before a retry, the mirror URLs and the local catalogue files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/hook.h"
#include "core/log.h"
#include "engine/assets/bundle_format.h"
#include "engine/device/application.h"
#include "engine/scene/runtime.h"
#include "resources/asset_bundle_manager.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/bg_download_file_mgr.h"
#include "resources/bg_download_mgr.h"
#include "resources/hash_check.h"
#include "support/hook_target.h"

namespace Orrin::Base {
namespace {

constexpr const char* kHash = "0123456789abcdef0123456789abcdef";

class Cache : public ::testing::Test {
 protected:
  Cache() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = (std::filesystem::temp_directory_path() /
              ("orrin-cache-" + std::string(test->name()) + "-" + std::to_string(::getpid())))
                 .string();
    std::filesystem::remove_all(folder);
    CreateDirectories(folder);
    Engine::Application::SetFolders(folder + "/package", folder + "/data");
    BgDownloadFileMgr::rootPath = folder + "/NewCaching/";
    // As at a start of the client: no catalogue read, no stream lent, no path asked for yet.
    AssetBundleManager::hashRemote = nullptr;
    AssetBundleManager::hashCaching = nullptr;
    FSMgr::GetInstance()->Dispose();
    AddLogListener(listener);
  }
  ~Cache() override {
    BgDownloadFileMgr::StopCheckSum();
    RemoveLogListener(listener);
    std::filesystem::remove_all(folder);
  }

  /// A row for `content`: its size and CRC-32, or the CRC-32 `crc` when one is given.
  static List<std::string> Row(const std::string& content, std::optional<uint32_t> crc = std::nullopt) {
    const uint32_t sum =
        crc ? *crc : Engine::Crc32(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    return List<std::string>{"1", kHash, std::to_string(content.size()), std::to_string(sum), "9"};
  }
  static Ref<hashCheck> Catalogue() {
    auto made = New<hashCheck>();
    made->SetList(Map<std::string, List<std::string>>{});
    return made;
  }
  /// Writes the cached file of `name`.
  static std::string Cached(const std::string& name, const std::string& content) {
    const std::string path = BgDownloadFileMgr::GetNewCachingDataPath(name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, content);
    return path;
  }
  /// Writes `content` through a borrowed stream, from the file's start, and gives the stream back, as a download
  /// does until it finishes or is cut short.
  static void Download(const std::string& path, const std::string& content) {
    const Ref<CacheFileStream> fs = FSMgr::GetInstance()->Get(path);
    ASSERT_TRUE(fs) << path;
    fs->Seek(0);
    fs->Write(Bytes::FromString(content), 0, static_cast<int32_t>(content.size()));
    FSMgr::GetInstance()->Return(path, fs);
  }
  /// Runs one check pass to its end, as reported on the main thread, and stops the thread.
  void RunCheckPass() {
    ClearLog();
    BgDownloadFileMgr::CheckSum();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Logged("ThreadCheckSum Del:") && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Engine::Runtime::RunFrame();
    }
    BgDownloadFileMgr::StopCheckSum();
    EXPECT_TRUE(Logged("ThreadCheckSum Del:"));
  }
  void ClearLog() {
    std::lock_guard hold(logLock);
    lines.clear();
  }
  bool Logged(std::string_view part) {
    std::lock_guard hold(logLock);
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  std::string folder;
  std::mutex logLock;
  std::vector<std::string> lines;
  LogListener listener = [this](const std::string& message, const std::string&, LogType) {
    std::lock_guard hold(logLock);
    lines.push_back(message);
  };
};

TEST_F(Cache, AStreamIsLentOnceAndAReturnOfWhatIsNotLentChangesNothing) {
  const Ref<FSMgr> streams = FSMgr::GetInstance();
  const std::string path = folder + "/NewCaching/a/" + kHash + "/__data";
  streams->Return(path, nullptr);  // never lent
  EXPECT_TRUE(Logged("Return false:" + path));

  // A folder where the file should be: the open fails and leaves an entry that is not lent out.
  CreateDirectories(path);
  EXPECT_FALSE(streams->Get(path));
  EXPECT_TRUE(streams->isOccupate(path));
  lines.clear();
  streams->Return(path, nullptr);
  EXPECT_TRUE(Logged("Return false:" + path));
  DeleteDirectory(path);

  // One borrower at a time, however many returns came before.
  const Ref<CacheFileStream> fs = streams->Get(path);
  ASSERT_TRUE(fs);
  EXPECT_FALSE(streams->Get(path));
  EXPECT_TRUE(Logged("FilsStream Get mReference >= 1"));
  streams->Return(path, fs);
  EXPECT_FALSE(fs->CanWrite());  // the last return closed it
  const Ref<CacheFileStream> again = streams->Get(path);
  ASSERT_TRUE(again);
  EXPECT_FALSE(streams->Get(path));
  streams->Return(path, again);
}

TEST_F(Cache, CheckingACachedFileKeepsOnlyWhatMatchesTheRemoteRow) {
  const std::string content = "cached bundle bytes";
  AssetBundleManager::hashRemote = Catalogue();
  AssetBundleManager::hashCaching = Catalogue();
  struct Case {
    const char* name;
    std::string stored;
    bool kept;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"sound", content, true, nullptr},
      {"short", content.substr(1), false, "check len error"},
      {"spoilt", "Cached bundle bytes", false, "check crc error"},
  };
  for (const Case& c : cases) {
    AssetBundleManager::hashRemote->Update(c.name, Row(content));
    AssetBundleManager::hashCaching->Update(c.name, Row(content));
    const std::string path = Cached(c.name, c.stored);
    EXPECT_EQ(AssetBundleManager::CheckLocalHash(c.name), c.kept) << c.name;
    EXPECT_EQ(FileExists(path), c.kept) << c.name;
    EXPECT_EQ(!AssetBundleManager::hashCaching->GetRow(c.name).IsNull(), c.kept) << c.name;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.name;
    }
    // The stream went back: the file can be lent again.
    if (c.kept) {
      const Ref<CacheFileStream> fs = FSMgr::GetInstance()->Get(path);
      EXPECT_TRUE(fs) << c.name;
      FSMgr::GetInstance()->Return(path, fs);
    }
  }

  // A file that a download holds cannot be checked, and stays the download's: what it wrote is kept for it.
  AssetBundleManager::hashRemote->Update("held", Row(content));
  AssetBundleManager::hashCaching->Update("held", Row(content));
  const std::string held = Cached("held", content.substr(0, 7));
  const Ref<CacheFileStream> writer = FSMgr::GetInstance()->Get(held);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(AssetBundleManager::CheckLocalHash("held"));
  EXPECT_TRUE(Logged("CheckHash left to its download:" + held));
  writer->Seek(7);
  writer->Write(Bytes::FromString(content.substr(7)), 0, static_cast<int32_t>(content.size() - 7));
  FSMgr::GetInstance()->Return(held, writer);
  EXPECT_EQ(FileExists(held) ? ReadAllBytes(held).ToString() : "(deleted)", content);

  // Without a row of the cache catalogue nothing is looked at.
  const std::string unrecorded = Cached("unrecorded", "x");
  EXPECT_FALSE(AssetBundleManager::CheckLocalHash("unrecorded"));
  EXPECT_TRUE(FileExists(unrecorded));
}

TEST_F(Cache, MissingNamesGetTheZeroHashAndAreNotRemembered) {
  AssetBundleManager::hashRemote = Catalogue();
  const std::string missing = BgDownloadFileMgr::GetNewCachingDataPath("later");
  EXPECT_EQ(missing, folder + "/NewCaching/later/00000000000000000000000000000000/__data");
  AssetBundleManager::hashRemote->Update("later", Row("x"));
  EXPECT_EQ(BgDownloadFileMgr::GetNewCachingDataPath("later"), folder + "/NewCaching/later/" + kHash + "/__data");
}

TEST_F(Cache, TheDownloadEngineIsMadeAnewAfterATeardown) {
  const Ref<HttpDownload> engine = DownloadMgr::GetInstance();
  EXPECT_EQ(DownloadMgr::GetInstance(), engine);
  const Ref<BgDownloadMgr> downloads = BgDownloadMgr::GetInstance();
  BgDownloadFileMgr::DisposeDownloads();
  EXPECT_NE(DownloadMgr::GetInstance(), engine);
  EXPECT_NE(BgDownloadMgr::GetInstance(), downloads);
}

class CacheCheckThreaded : public Cache {};

TEST_F(CacheCheckThreaded, ThePassRecordsSoundFilesDeletesSpoiltOnesAndSkipsWhatItNeedNotRead) {
  const std::string content = "cached bundle bytes";
  AssetBundleManager::hashRemote = Catalogue();
  AssetBundleManager::hashCaching = Catalogue();
  AssetBundleManager::hashRemote->Update("sound", Row(content));
  AssetBundleManager::hashRemote->Update("spoilt", Row(content));
  AssetBundleManager::hashRemote->Update("unchecked", Row(content, 0));
  AssetBundleManager::hashRemote->Update("vouched", Row(content));
  AssetBundleManager::hashCaching->Update("vouched", Row(content));
  const std::string sound = Cached("sound", content);
  const std::string spoilt = Cached("spoilt", "Cached bundle bytes");
  const std::string unchecked = Cached("unchecked", "anything");
  // Vouched for by the cache catalogue, so never read, even though its bytes are wrong.
  const std::string vouched = Cached("vouched", "Cached bundle bytes");

  RunCheckPass();
  EXPECT_EQ(BgDownloadFileMgr::LastCheckCounts(), (std::pair<int32_t, int32_t>{1, 2}));
  EXPECT_FALSE(FileExists(spoilt));
  EXPECT_TRUE(FileExists(sound));
  EXPECT_TRUE(FileExists(unchecked));
  EXPECT_TRUE(FileExists(vouched));
  EXPECT_TRUE(AssetBundleManager::hashCaching->CheckSame("sound", Row(content)));
  EXPECT_TRUE(AssetBundleManager::hashCaching->GetRow("spoilt").IsNull());
  // The pass saved what it recorded.
  const Ref<hashCheck> saved =
      hashCheck::Parse(ReadAllText(AssetBundleManager::GetHttpDownloadingPath() + "ncfiles.txt"));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->GetRow("sound").IsNull());
}

using ::Orrin::Testing::LambdaTarget;

TEST_F(CacheCheckThreaded, ThePassLeavesTheFilesOfThisRunsDownloadsAlone) {
  const std::string content = "cached bundle bytes";
  const std::string part = content.substr(0, 7);
  AssetBundleManager::hashRemote = Catalogue();
  AssetBundleManager::hashCaching = Catalogue();
  for (const char* name : {"leftover", "resumed", "taken"}) AssetBundleManager::hashRemote->Update(name, Row(content));
  // Left by an earlier run: the pass deletes it.
  const std::string leftover = Cached("leftover", part);
  // Cut short in this run: the download gave its part back and its retry, on the next mirror, resumes it.
  const std::string resumed = BgDownloadFileMgr::GetNewCachingDataPath("resumed");
  Download(resumed, part);
  // Left by an earlier run, and resumed to its end by a download while the pass reads it. The pass asks for the
  // remote size between reading the file and deciding on it.
  const std::string taken = Cached("taken", part);
  struct Unhook {
    ~Unhook() { Hooks::Clear(hashCheck::StaticClass(), "GetSize"); }
  } unhook;
  Hooks::Set(hashCheck::StaticClass(), "GetSize", New<LambdaTarget>([&](CallFrame& frame) {
               if (frame.args[0].text.View() == "taken") Download(taken, content);
               frame.Push(*frame.signature->result, Arg::Integer(static_cast<int64_t>(content.size())));
             }));
  RunCheckPass();

  const auto stored = [](const std::string& path) {
    return FileExists(path) ? ReadAllBytes(path).ToString() : std::string("(deleted)");
  };
  EXPECT_FALSE(FileExists(leftover));
  EXPECT_EQ(stored(resumed), part);
  EXPECT_EQ(stored(taken), content);
  EXPECT_TRUE(Logged("ThreadCheckSum left to its download:" + taken));
  // The downloads check what they finish: the pass records neither.
  for (const char* name : {"resumed", "taken"}) {
    EXPECT_TRUE(AssetBundleManager::hashCaching->GetRow(name).IsNull()) << name;
  }
  EXPECT_EQ(BgDownloadFileMgr::LastCheckCounts().first, 1);
}

TEST_F(Cache, MirrorUrlsSwapTheSegmentInWhichTheFirstTwoHostsDiffer) {
  const std::string one = "http://127.0.0.1:8080/res/Android/$file_ver/";
  const std::string two = "http://127.0.0.2:8080/res/Android/$file_ver/";
  const List<std::string> hosts{"http://127.0.0.1:8080/cfg/update.json", "http://127.0.0.2:8080/cfg/update.json"};
  struct Case {
    std::string resource;
    List<std::string> updates;
    std::vector<std::string> mirrors;
  };
  const std::vector<Case> cases = {
      {one, hosts, {one, two}},
      {two, hosts, {one, two}},
      {one, List<std::string>{hosts[0]}, {one}},
      {one, List<std::string>{hosts[0], hosts[0]}, {one}},
  };
  for (const Case& c : cases) {
    AssetBundleManager::InitResUrls(c.resource, c.updates);
    std::vector<std::string> got;
    for (const std::string& url : AssetBundleManager::resource_urls) got.push_back(url);
    EXPECT_EQ(got, c.mirrors) << c.resource << " " << c.updates.Count();
  }

  // Every retry of a bundle moves it to the next mirror.
  AssetBundleManager::InitResUrls(one, hosts);
  std::vector<std::string> tried;
  for (int32_t retries = 0; retries < 3; ++retries) {
    AssetBundleManager::S().cacheRetryTimesDic["b"] = retries;
    tried.push_back(AssetBundleManager::GetResUrlOffset("b").value_or(""));
  }
  EXPECT_EQ(tried, (std::vector<std::string>{"http://127.0.0.1:8080/res/Android/current/b",
                                             "http://127.0.0.2:8080/res/Android/current/b",
                                             "http://127.0.0.1:8080/res/Android/current/b"}));
  std::vector<int32_t> timeouts;
  for (int32_t i = 0; i < 6; ++i) timeouts.push_back(AssetBundleManager::GetTimeout(i));
  EXPECT_EQ(timeouts, (std::vector<int32_t>{5, 10, 15, 20, 5, 10}));
}

TEST_F(Cache, ASaveReplacesTheFileAndLeavesNoBackupAndAMissingFileIsNotReadFromOne) {
  const std::string path = folder + "/data/files.txt";
  AssetBundleManager::SaveFile(path, std::string("first"), "files.txt");
  AssetBundleManager::SaveFile(path, std::string("second"), "files.txt");
  EXPECT_EQ(AssetBundleManager::ReadLocalFile(path), "second");
  EXPECT_FALSE(FileExists(path + "backup"));
  WriteAllText(folder + "/data/gone.txtbackup", "old");
  EXPECT_FALSE(AssetBundleManager::ReadLocalFile(folder + "/data/gone.txt"));

  // An event without properties is sent as the JSON null value.
  std::vector<std::string> sent;
  AssetBundleManager::trackEvent.Add([&](std::string ev, std::string json) { sent.push_back(ev + " " + json); });
  AssetBundleManager::TrackEvent("bare", nullptr, JsonModule::FullJson);
  AssetBundleManager::trackEvent.Clear();
  EXPECT_EQ(sent, std::vector<std::string>{"bare null"});
}

}  // namespace
}  // namespace Orrin::Base
