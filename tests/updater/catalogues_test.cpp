// Catalogue preparation on its own: the complete package's shortcut, the give-up and a late answer, merging the
// packaged rows into the persistent catalogue.

#include "core/files.h"
#include "engine/device/preferences.h"
#include "net/runnable_task_executor.h"
#include "resources/asset_bundle_manager.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

using Base::AssetBundleManager;
using Base::hashCheck;

class Catalogues : public UpdaterTest {
 protected:
  /// Packs `packaged` as the package's description and serves `served` as the mirror's, then makes a disabled
  /// updater (its own sequence does not run) that has accepted the served description.
  Ref<AssetsUpdator> Prepare(const std::string& packagedExtra, const std::string& servedExtra,
                             const std::string& mirrorConfig = "") {
    CreateDirectories(Path("out/mirror"));
    mirror = std::make_unique<LoggedMirror>(folder / "out/mirror", folder / "mirror.log", mirrorConfig);
    Pack(Description({mirror->Url("")}, packagedExtra));
    const std::string served = Description({mirror->Url("")}, servedExtra);
    WriteAllText(Path("out/mirror/cfg/update.json"), served);
    auto object = New<Engine::SceneObject>("updater");
    auto updater = object->AddComponent<AssetsUpdator>();
    updater->SetEnabled(false);
    // What reading the packaged description and accepting the served one leave behind.
    AssetsUpdator::UpdateConfig = Json::Parse(served);
    AssetsUpdator::local_config.Set("GetStreamingAssetsPath_filesVer", 7);
    AssetsUpdator::local_config.Set("remote_filesVer", 7);
    AssetsUpdator::local_config.Set(
        "wholepackage", packagedExtra.find("wholepackage") != std::string::npos ? Any("true") : Any("false"));
    AssetsUpdator::local_config.Set(
        "use_inner_files", servedExtra.find("use_inner_files") != std::string::npos ? Any("true") : Any("false"));
    return updater;
  }
  std::string FilesUrl() const { return mirror->Url("/resource/7/files.txt"); }

  std::unique_ptr<LoggedMirror> mirror;
};

TEST_F(Catalogues, ACompletePackageOfTheSameCatalogueVersionIsItsOwnRemoteCatalogue) {
  auto updater = Prepare(R"(, "wholepackage": "true")", R"(, "use_inner_files": "true")");
  ASSERT_TRUE(Run(updater, updater->PrepareHashCheck(FilesUrl())));
  EXPECT_TRUE(updater->hashRemote);
  EXPECT_EQ(updater->hashRemote, updater->hashStreamingAssets);
  EXPECT_EQ(AssetBundleManager::hashRemote, updater->hashStreamingAssets);
  EXPECT_TRUE(mirror->Paths().empty());
  ASSERT_EQ(Tracked("update_file_finish").size(), 1u);
  EXPECT_NE(Tracked("update_file_finish")[0].find("\"finish_id\": 3"), std::string::npos);
  EXPECT_TRUE(AssetBundleManager::hashPersistent);  // an empty one stands in for the missing file
  EXPECT_FALSE(AssetBundleManager::hashPersistent->GetIsDirty());
}

TEST_F(Catalogues, ACompletePackageGivesUpOnASlowMirrorWhoseLateAnswerIsStillKept) {
  // The flags are set but the catalogue versions differ, so the mirror is asked; it answers after the give-up.
  auto updater = Prepare(R"(, "wholepackage": "true")", R"(, "use_inner_files": "true")",
                         "location /resource/ { limit_rate 100; }");
  AssetsUpdator::local_config.Set("remote_filesVer", 8);
  ASSERT_TRUE(Run(updater, updater->PrepareHashCheck(FilesUrl())));
  EXPECT_EQ(AssetBundleManager::hashRemote, updater->hashStreamingAssets);
  EXPECT_EQ(Tracked("SkipRemoteHash").size(), 1u);
  ASSERT_EQ(Tracked("update_file_finish").size(), 1u);
  EXPECT_NE(Tracked("update_file_finish")[0].find("\"finish_id\": 0"), std::string::npos);
  EXPECT_FALSE(FileExists(Data("localfiles.txt")));

  // The scene changes meanwhile; the answer is still written and remembered.
  const Ref<hashCheck> packaged = updater->hashStreamingAssets;
  Engine::EngineObject::DestroyNow(updater->Owner());
  ASSERT_TRUE(FramesUntil([&] { return Tracked("update_file_finish").size() == 2; }));
  EXPECT_EQ(ReadAllText(Data("localfiles.txt")), ReadAllText(Path("out/mirror/resource/7/files.txt")));
  EXPECT_EQ(Engine::Preferences::GetString("filesVer"), FilesUrl());
  EXPECT_NE(Tracked("update_file_finish")[1].find("\"finish_id\": 1"), std::string::npos);
  EXPECT_EQ(AssetBundleManager::hashRemote, packaged);  // the hand-over stands
  // The race's other attempts at the slow mirror end too, each handing back what it holds.
  EXPECT_TRUE(FramesUntil([] { return Base::RunableTaskExecutor::Getinstance()->GetCount() == 0; }));
}

TEST_F(Catalogues, WithoutACatalogueUrlNothingIsAwaitedAndCombiningKeepsOnlyWhatTheRemoteConfirms) {
  auto updater = Prepare("", "");
  ASSERT_TRUE(Run(updater, updater->PrepareHashCheck("")));
  EXPECT_TRUE(mirror->Paths().empty());
  EXPECT_EQ(Tracked("SkipRemoteHash").size(), 1u);

  // Packaged rows the remote confirms replace the persistent ones, whose files go; a persistent row whose file is
  // missing and which the package does not confirm is dropped.
  const List<std::string> row{"3", "0123456789abcdef0123456789abcdef", "4", "9", "9"};
  const List<std::string> other{"2", "fedcba9876543210fedcba9876543210", "4", "8", "8"};
  auto catalogue = [](std::vector<std::pair<std::string, List<std::string>>> rows) {
    auto made = New<hashCheck>();
    made->SetList(Map<std::string, List<std::string>>{});
    for (const auto& [name, value] : rows) made->Update(name, value);
    made->SetIsDirty(false);
    return made;
  };
  auto remote = catalogue({{"same", row}, {"newer", row}, {"gone", row}});
  auto stream = catalogue({{"same", row}, {"newer", row}});
  auto persistent = catalogue({{"same", row}, {"newer", other}, {"gone", other}});
  CreateDirectories(Data());
  WriteAllText(Data("same"), "downloaded copy");
  WriteAllText(Data("newer"), "older download");
  updater->CombineHashCheck(remote, persistent, stream);
  EXPECT_FALSE(FileExists(Data("same")));  // the package holds the same file
  EXPECT_TRUE(FileExists(Data("newer")));
  EXPECT_TRUE(persistent->CheckSame("same", row));
  EXPECT_TRUE(persistent->CheckSame("newer", row));
  EXPECT_FALSE(persistent->GetRow("gone"));
  const Ref<hashCheck> saved = hashCheck::Parse(ReadAllText(Data("files.txt")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Names(), persistent->Names());
  EXPECT_FALSE(persistent->GetIsDirty());
}

/// One way of writing the two inner-file flags, in the packaged description ("wholepackage") and in the served one
/// ("use_inner_files"); an empty value leaves both out.
struct FlagCase {
  const char* name;
  const char* value;
  bool set;
};
void PrintTo(const FlagCase& flags, std::ostream* out) { *out << (*flags.value ? flags.value : "(absent)"); }

class InnerFileFlags : public Catalogues, public ::testing::WithParamInterface<FlagCase> {};

// The flags come from the descriptions as the sequence reads them, and decide whether the package's own catalogue
// file stands in for the remote one: only the JSON text "true" sets them.
TEST_P(InnerFileFlags, OnlyTheTextTrueLetsTheCompletePackageBeItsOwnCatalogue) {
  const FlagCase& flags = GetParam();
  const std::string value = flags.value;
  auto updater = Prepare(value.empty() ? "" : R"(, "wholepackage": )" + value,
                         value.empty() ? "" : R"(, "use_inner_files": )" + value);
  AssetsUpdator::UpdateConfig.reset();
  AssetsUpdator::local_config = Map<std::string, Any>{};
  ASSERT_TRUE(Run(updater, updater->Load()));
  ASSERT_TRUE(Run(updater, updater->PrepareHashCheck(FilesUrl())));

  ASSERT_TRUE(updater->hashStreamingAssets) << "the package's catalogue file";
  ASSERT_TRUE(updater->hashRemote);
  const std::vector<std::string> finished = Tracked("update_file_finish");
  ASSERT_EQ(finished.size(), 1u);
  const std::vector<std::string> asked = mirror->Paths();
  const bool fetched = std::find(asked.begin(), asked.end(), "/resource/7/files.txt") != asked.end();
  if (flags.set) {
    EXPECT_EQ(updater->hashRemote, updater->hashStreamingAssets);
    EXPECT_FALSE(fetched);
    EXPECT_NE(finished[0].find("\"finish_id\": 3"), std::string::npos) << finished[0];
  } else {
    EXPECT_NE(updater->hashRemote, updater->hashStreamingAssets);
    EXPECT_TRUE(fetched) << "the remote catalogue is fetched";
    EXPECT_NE(finished[0].find("\"finish_id\": 1"), std::string::npos) << finished[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Values, InnerFileFlags,
                         ::testing::Values(FlagCase{"Text", R"("true")", true}, FlagCase{"Boolean", "true", false},
                                           FlagCase{"CapitalText", R"("TRUE")", false}, FlagCase{"Number", "1", false},
                                           FlagCase{"Absent", "", false}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
