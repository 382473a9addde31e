// Patch archives made by Python's zipfile, served by nginx, unpacked by the worker into the persistent folder.

#include <cstdlib>

#include "core/files.h"
#include "updater/i18n.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

// Puts archives and descriptions into the folder the mirror serves, runs the updater's patch
// sequence over them and compares requests, files, catalogue rows and errors. Prepare has to come
// before PatchUrl and ArchiveUrl, which need the running mirror; the patch tree itself can be
// written afterwards.
class PatchesThreaded : public UpdaterTest {
 protected:
  /// Zips `entries` (name to text) with Python's zipfile into `archive`.
  void Zip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Names and texts are pasted between single quotes, so they must hold no quote, backslash or
    // line break, and an empty list would leave the with block without a body, which Python
    // rejects. writestr takes a name such as ../x as given, so an entry can point outside the
    // folder.
    std::string script = "import zipfile, sys\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n";
    for (const auto& [name, text] : entries) script += "    z.writestr('" + name + "', '" + text + "')\n";
    WriteAllText(Path("zip.py"), script);
    CreateDirectories(std::string(ParentPath(archive)));
    // The path goes to the shell unquoted, so it must hold no spaces. A failed assertion leaves
    // only this helper; the test itself goes on.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + Path("zip.py") + " " + archive).c_str()), 0);
  }
  // A catalogue row as JSON with the version in its first column, "11" for Row("11"). The checksum
  // is the same fixed text for every file, not one taken from its content.
  static std::string Row(const std::string& version) {
    return R"([")" + version + R"(", "0123456789abcdef0123456789abcdef", "4", "1", "1"])";
  }

  /// Packs the content, serves it with the patch tree, and prepares the catalogues with a disabled updater, whose
  /// own sequence therefore does not run.
  Ref<AssetsUpdator> Prepare() {
    CreateDirectories(Path("out/mirror"));
    mirror = std::make_unique<LoggedMirror>(folder / "out/mirror", folder / "mirror.log");
    Pack(Description({mirror->Url("")}));
    AssetsUpdator::UpdateConfig = Json::Parse(ReadAllText(Path("out/mirror/cfg/update.json")));
    auto object = New<Engine::SceneObject>("updater");
    object->AddComponent<I18NManager>();
    auto updater = object->AddComponent<AssetsUpdator>();
    updater->SetEnabled(false);
    // EXPECT rather than ASSERT, whose bare return does not compile in a function that returns a
    // value.
    EXPECT_TRUE(Run(updater, updater->PrepareHashCheck((*AssetsUpdator::UpdateConfig)["files_url"].AsString())));
    return updater;
  }
  // The placeholders stay in the address for the updater to fill in: for version 12 it asks for
  // /patch/Android/12/patch.json.
  std::string PatchUrl() const { return mirror->Url("/patch/$platform/$version/patch.json"); }
  std::string ArchiveUrl(const std::string& name) const { return mirror->Url("/patch/$platform/" + name); }

  std::unique_ptr<LoggedMirror> mirror;
};

TEST_F(PatchesThreaded, UnpacksNewestFirstDescriptionsOldestFirstAndRecordsThemBeforeTheRestart) {
  auto updater = Prepare();
  const std::string tree = Path("out/mirror/patch/Android/");
  Zip(tree + "11/p11.zip", {{"a.txt", "from eleven"}, {"../x", "outside"}});
  Zip(tree + "12/p12.zip", {{"sub/b.txt", "from twelve"}});
  WriteAllText(tree + "11/patch.json", R"({"list": {"a.txt": )" + Row("11") + R"(}, "total_size": 300,
    "patch_list": [")" + ArchiveUrl("11/p11.zip") +
                                           "\"]}");
  WriteAllText(tree + "12/patch.json", R"({"list": {"sub/b.txt": )" + Row("12") + R"(}, "total_size": 200,
    "patch_list": [")" + ArchiveUrl("12/p12.zip") +
                                           "\"]}");

  // What is on disk at the moment the Android side is asked to restart.
  std::vector<std::string> atToast;
  // This runs during the toast call itself, so it catches the disk before the reboot request;
  // looking after the run could not tell whether files and catalogue were written in time.
  // Whatever is absent adds a marker text, so the list keeps its four entries.
  java->Answer("org.orrin.engine.Activity", "toastMessage", [&](const Engine::JavaArguments& arguments) {
    atToast.push_back(arguments[0].AsString());
    atToast.push_back(TryReadAllText(Data("a.txt")).value_or("missing"));
    atToast.push_back(TryReadAllText(Data("sub/b.txt")).value_or("missing"));
    const Ref<Base::hashCheck> saved = Base::hashCheck::Parse(TryReadAllText(Data("files.txt")).value_or(""));
    atToast.push_back(saved && saved->GetRow("a.txt") && saved->GetRow("sub/b.txt") ? "recorded" : "not recorded");
    return Engine::JavaValue();
  });
  std::vector<AssetsUpdator::Status> statuses;
  AssetsUpdator::OnStatusChanged.Add([&](AssetsUpdator::Status status) { statuses.push_back(status); });
  // Leaves whatever Prepare requested out of the comparison below.
  const size_t seen = mirror->Requests().size();

  // From 10 to 12 the versions fetched are 12 and 11: the starting version is left out.
  // Descriptions are requested newest first, archives oldest first.
  ASSERT_TRUE(Run(updater, updater->HandlePatchsFromServer(PatchUrl(), 10, 12)));
  EXPECT_EQ(mirror->Paths(seen),
            (std::vector<std::string>{"/patch/Android/12/patch.json", "/patch/Android/11/patch.json",
                                      "/patch/Android/11/p11.zip", "/patch/Android/12/p12.zip"}));
  EXPECT_EQ(atToast, (std::vector<std::string>{"Restarting", "from eleven", "from twelve", "recorded"}));
  std::vector<std::string> toAndroid;
  for (const std::string& call : java->Calls()) {
    if (call.find("toastMessage") != std::string::npos || call.find(".reboot(") != std::string::npos)
      toAndroid.push_back(call.substr(call.find('.') + 1));
  }
  ASSERT_EQ(toAndroid.size(), 2u);
  EXPECT_NE(toAndroid[0].find("toastMessage(\"Restarting\")"), std::string::npos) << toAndroid[0];
  EXPECT_NE(toAndroid[1].find("reboot()"), std::string::npos) << toAndroid[1];
  // Only the entry that points out of the folder is skipped; a.txt from the same archive was
  // unpacked, as seen above.
  EXPECT_FALSE(FileExists(Path("data/AssetBundles/x")));
  EXPECT_FALSE(LogLines("skipped the entry \"../x\"").empty());
  EXPECT_EQ(updater->totalZip, 2);
  EXPECT_EQ(updater->GetunpackedZip(), 2);
  EXPECT_TRUE(AssetsUpdator::GetIsReady());
  EXPECT_EQ(statuses.back(), AssetsUpdator::Status::WaitingForExtraction);
}

TEST_F(PatchesThreaded, AMissingDescriptionIsReportedAndADamagedArchiveEndsTheRunWithoutRecordingIt) {
  auto updater = Prepare();
  const std::string tree = Path("out/mirror/patch/Android/");
  Zip(tree + "12/p12.zip", {{"c.txt", "twelve"}});
  // Cut short: the archive's directory at its end is gone.
  const Bytes whole = ReadAllBytes(tree + "12/p12.zip");
  WriteAllBytes(tree + "12/p12.zip", whole.Span().first(whole.Span().size() / 2));
  WriteAllText(tree + "12/patch.json",
               R"({"list": {"c.txt": )" + Row("12") + R"(}, "patch_list": [")" + ArchiveUrl("12/p12.zip") + "\"]}");
  std::vector<std::pair<AssetsUpdator::ErrCode, std::string>> errors;
  AssetsUpdator::OnError.Add([&](AssetsUpdator::ErrCode code, std::string text) { errors.emplace_back(code, text); });

  // The missing description of 11 does not stop the run, which goes on to 12. The halved archive
  // then adds the second error, and the sequence still reaches its end instead of waiting for an
  // unpacking that cannot succeed.
  ASSERT_TRUE(Run(updater, updater->HandlePatchsFromServer(PatchUrl(), 10, 12)));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].first, AssetsUpdator::ErrCode::ERequestPatchList);  // version 11 is not served
  EXPECT_NE(errors[0].second.find("/patch/Android/11/patch.json"), std::string::npos) << errors[0].second;
  EXPECT_EQ(errors[1].first, AssetsUpdator::ErrCode::EDownloadPatch);
  EXPECT_FALSE(FileExists(Data("c.txt")));
  // A row without its file would make the catalogue claim content that is not on disk.
  EXPECT_FALSE(updater->hashPersistent->GetRow("c.txt"));
  EXPECT_FALSE(AssetsUpdator::GetIsReady());
  for (const std::string& call : java->Calls()) EXPECT_EQ(call.find("reboot"), std::string::npos) << call;
}

TEST_F(PatchesThreaded, ArchivesQueuedBesideTheRunAreUnpackedAndWhatBefallsThemIsTheirOwn) {
  auto updater = Prepare();
  const std::string tree = Path("out/mirror/patch/Android/");
  Zip(tree + "12/p12.zip", {{"c.txt", "twelve"}});
  WriteAllText(tree + "12/patch.json", R"({"list": {"c.txt": )" + Row("12") + R"(}, "total_size": 100,
    "patch_list": [")" + ArchiveUrl("12/p12.zip") +
                                           "\"]}");
  // Queued before the worker starts, with a callback (a script's, say) that raises once its archive is unpacked.
  Zip(Path("early.zip"), {{"early.txt", "early"}});
  int raised = 0;
  // The count goes up before the throw, so a value of 1 below shows that the callback was reached
  // exactly once although it failed.
  updater->UnpackResToPersistentDataPath(ReadAllBytes(Path("early.zip")), [&] {
    ++raised;
    throw StateError("the callback refused");
  });
  // And one that is no archive at all, queued while the run's own archive downloads: its failure is not the run's.
  AssetsUpdator::StartDownloadApk.Add(
      [&](const std::string&) { updater->UnpackResToPersistentDataPath(Bytes::FromString("no archive"), [] {}); });
  std::vector<std::string> errors;
  AssetsUpdator::OnError.Add([&](AssetsUpdator::ErrCode, std::string text) { errors.push_back(text); });

  // Only version 12 lies in this range. Both queued failures have to end up in the log alone: the
  // error list stays empty, and the run's own archive is unpacked and recorded as usual.
  ASSERT_TRUE(Run(updater, updater->HandlePatchsFromServer(PatchUrl(), 11, 12)));
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(LogLines("the callback refused").empty());
  EXPECT_EQ(TryReadAllText(Data("early.txt")).value_or("missing"), "early");
  EXPECT_FALSE(LogLines("patch archive cannot be unpacked").empty());
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(TryReadAllText(Data("c.txt")).value_or("missing"), "twelve");
  EXPECT_TRUE(updater->hashPersistent->GetRow("c.txt"));
  EXPECT_TRUE(AssetsUpdator::GetIsReady());
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
