// The application package update against a mirror that serves byte ranges and spoils one answer.

#include "base/file_ed.h"
#include "core/files.h"
#include "engine/device/application.h"
#include "engine/device/settings.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

constexpr int64_t kPackageSize = 13631488;
constexpr int64_t kPart = 0x600000;
constexpr const char* kPackageMd5 = "f2a891df83bc4951d4c6a7304f0351f6";

/// Compared by checksum: a failed comparison of two packages would make the test print them both.
std::string FileMd5(const std::string& path) {
  const std::optional<Bytes> bytes = TryReadAllBytes(path);
  return bytes ? Common::AlgorithmUtils::HashMD5(*bytes) : "missing";
}

class PackageUpdate : public UpdaterTest {
 protected:
  PackageUpdate() {
    std::string bytes(static_cast<size_t>(kPackageSize), '\0');
    for (int64_t i = 0; i < kPackageSize; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i % 251);
    package = bytes;
    WriteAllText(Path("served.apk"), bytes);
    CreateDirectories(Path("package"));
    CreateDirectories(Data());
    Engine::Application::SetFolders(Path("package"), Path("data"));
    confirm = New<Engine::SceneObject>("ConfirmRoot");
    New<Engine::SceneObject>("manifestFailed")->SetParent(confirm, false);
    auto prompt = New<Engine::SceneObject>("install");
    prompt->SetParent(confirm, false);
    prompt->SetActive(false);
  }

  /// Starts the mirror; the answer to the range starting at `corruptStart` is spoilt once.
  void Serve(int64_t corruptStart) {
    mirror = std::make_unique<PythonPeer>(
        Orrin::Testing::SourceDir() / "tests/updater/package_peer.py",
        std::vector<std::string>{Path("served.apk"), Path("requests.log"), std::to_string(corruptStart)});
  }
  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(mirror->Port()) + "/apk/" + name;
  }
  std::vector<std::string> Requests() const {
    const std::optional<std::string> text = TryReadAllText(Path("requests.log"));
    return text ? Split(TrimEnd(*text), "\n", SplitOptions::SkipEmpty) : std::vector<std::string>{};
  }
  std::string PartMd5(int64_t index) const {
    const int64_t start = index * kPart;
    const int64_t length = std::min(kPart, kPackageSize - start);
    return Common::AlgorithmUtils::HashMD5(
        Bytes::FromString(std::string_view(package).substr(static_cast<size_t>(start), static_cast<size_t>(length))));
  }
  /// An updater whose sequence does not run: its start-up waits for an enabled component.
  Ref<AssetsUpdator> Updater(const std::string& version) {
    Engine::Settings::LoadText(R"({"version": ")" + version + "\"}");
    auto object = New<Engine::SceneObject>("updater");
    auto updater = object->AddComponent<AssetsUpdator>();
    updater->SetEnabled(false);
    return updater;
  }
  /// Runs `UpdateApk` to its end.
  bool Update(const Ref<AssetsUpdator>& updater, const std::string& description) {
    return Run(updater, updater->UpdateApk(Json::Parse(description), Data()));
  }
  bool PromptShown() const { return confirm->GetChild(1)->IsActiveSelf(); }

  std::string package;
  std::unique_ptr<PythonPeer> mirror;
  Ref<Engine::SceneObject> confirm;
};

TEST_F(PackageUpdate, FetchesThePartsByRangeRefetchesASpoiltOneAndJoinsThem) {
  Serve(kPart);
  WriteAllText(Data("old.apk"), "stale package");
  WriteAllText(Data("old.apk01"), "a part of another version");
  std::vector<std::pair<int32_t, int32_t>> progress;
  AssetsUpdator::OnDownload.Add([&](int32_t current, int32_t total) { progress.emplace_back(current, total); });
  std::vector<std::string> versions;
  AssetsUpdator::StartDownloadApk.Add([&](std::string version) { versions.push_back(version); });

  auto updater = Updater("1.2.9");
  const std::string offer = R"({"downdload_url": ")" + Url("game_1.2.10.apk") + R"(", "md5": {"03": ")" + PartMd5(2) +
                            R"(", "01": ")" + PartMd5(0) + R"(", "02": ")" + PartMd5(1) + "\"}}";
  ASSERT_TRUE(Update(updater, offer));

  EXPECT_EQ(Requests(), (std::vector<std::string>{
                            "bytes=0-6291455 /apk/game_1.2.10.apk", "bytes=6291456-12582911 /apk/game_1.2.10.apk",
                            "bytes=6291456-12582911 /apk/game_1.2.10.apk", "bytes=12582912- /apk/game_1.2.10.apk"}));
  const std::string joined = Data("game_1.2.10.apk");
  EXPECT_EQ(FileMd5(joined), kPackageMd5);
  EXPECT_EQ(ListFiles(Data()), std::vector<std::string>{joined});  // stale package and every part are gone
  EXPECT_EQ(updater->cachefullfileName, joined);
  EXPECT_TRUE(updater->shouldInstallApk);
  EXPECT_TRUE(PromptShown());
  EXPECT_FALSE(AssetsUpdator::GetIsReady());
  EXPECT_EQ(versions, std::vector<std::string>{"1.2.10"});
  ASSERT_FALSE(progress.empty());
  for (const auto& [current, total] : progress) {
    EXPECT_EQ(total, 100);
    EXPECT_LE(current, 100);
  }

  // Installing goes to the Android side with the joined file.
  updater->CallInstall();
  const std::vector<std::string> calls = java->Calls();
  EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                         [&](const std::string& call) {
                           return call.find("installApk(\"" + joined + "\")") != std::string::npos;
                         }),
            calls.end());
  EXPECT_FALSE(AssetsUpdator::InstallApk(""));
  EXPECT_TRUE(AssetsUpdator::InstallApk(joined)) << "a device's Java side takes the package";

  // The installed version is offered nothing.
  auto current = Updater("1.2.10");
  const size_t seen = Requests().size();
  ASSERT_TRUE(Update(current, offer));
  EXPECT_EQ(Requests().size(), seen);
  EXPECT_FALSE(current->shouldInstallApk);
}

TEST_F(PackageUpdate, TrustsAKeptPartOfItsOwnNameTakesAnEmptyListAsWholeAndRefusesAPathLikeSuffix) {
  Serve(-1);
  // A part of exactly the package's name and checksum survived an interruption and is not fetched again.
  WriteAllText(Data("game_1.2.10.apk01"), package.substr(0, static_cast<size_t>(kPart)));
  const std::string url = Url("game_1.2.10.apk");
  auto updater = Updater("1.2.9");
  ASSERT_TRUE(Update(updater, R"({"downdload_url": ")" + url + R"(", "md5": {"01": ")" + PartMd5(0) + R"(", "02": ")" +
                                  PartMd5(1) + R"(", "03": ")" + PartMd5(2) + "\"}}"));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"bytes=6291456-12582911 /apk/game_1.2.10.apk",
                                                  "bytes=12582912- /apk/game_1.2.10.apk"}));
  EXPECT_FALSE(LogLines("01 exist!!!").empty());
  EXPECT_EQ(FileMd5(Data("game_1.2.10.apk")), kPackageMd5);

  // An empty checksum list offers the package whole.
  DeleteFile(Data("game_1.2.10.apk"));
  confirm->GetChild(1)->SetActive(false);
  auto whole = Updater("1.2.9");
  size_t seen = Requests().size();
  ASSERT_TRUE(Update(whole, R"({"downdload_url": ")" + url + R"(", "md5": {}})"));
  EXPECT_EQ(Requests().size(), seen + 1);
  EXPECT_EQ(Requests().back(), "- /apk/game_1.2.10.apk");
  EXPECT_EQ(FileMd5(Data("game_1.2.10.apk")), kPackageMd5);
  EXPECT_TRUE(whole->shouldInstallApk);
  EXPECT_TRUE(PromptShown());

  // A suffix that would lead out of the folder is refused before anything is fetched: no prompt, and the
  // sequence still stops short of completion.
  confirm->GetChild(1)->SetActive(false);
  auto refused = Updater("1.2.9");
  seen = Requests().size();
  ASSERT_TRUE(Update(refused, R"({"downdload_url": ")" + url + R"(", "md5": {"/../x": ")" + PartMd5(0) + "\"}}"));
  EXPECT_EQ(Requests().size(), seen);
  EXPECT_TRUE(refused->shouldInstallApk);
  EXPECT_FALSE(PromptShown());
  EXPECT_FALSE(LogLines("refused part suffix").empty());
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
