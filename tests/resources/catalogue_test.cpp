// The file catalogue and the version description: their stored forms, lookups and refusals.

#include <gtest/gtest.h>

#include "resources/hash_check.h"
#include "resources/update_info.h"

namespace Orrin::Base {
namespace {

// A row holds version, hash, size, checksum and engine CRC, in that order. The three rows are a
// full one, one cut after the version and one with a stored checksum of zero. Spacing and member
// order matter, since a test below expects ToJson to give back exactly this text.
constexpr const char* kCatalogue =
    R"({"isDirty":true,"list":{"ui/a":["3","0123456789abcdef0123456789abcdef","1024","305419896","77"],)"
    R"("short":["1"],"zero":["1","","5","0","0"]},"acc":["x","y"]})";

TEST(HashCheck, LooksUpEachFieldOfARow) {
  const Ref<hashCheck> catalogue = hashCheck::Parse(kCatalogue);
  ASSERT_TRUE(catalogue);
  EXPECT_EQ((*catalogue)["ui/a"], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(catalogue->GetVer("ui/a"), "3");
  EXPECT_EQ(catalogue->GetSize("ui/a"), 1024);
  EXPECT_EQ(catalogue->GetCheckSum("ui/a"), 305419896);
  EXPECT_EQ(catalogue->GetEngineCrc("ui/a"), 77);
  // Missing and short rows give the neutral values.
  for (const char* key : {"missing", "short", ""}) {
    EXPECT_EQ((*catalogue)[key], "") << key;
    EXPECT_EQ(catalogue->GetCheckSum(key), 0) << key;
    EXPECT_EQ(catalogue->GetSize(key), 0) << key;
    EXPECT_EQ(catalogue->GetEngineCrc(key), 0) << key;
  }
  EXPECT_EQ(catalogue->GetVer("missing"), "current");
  // The short row does have its first cell, so its version is read; "current" stands in only when
  // the row is missing.
  EXPECT_EQ(catalogue->GetVer("short"), "1");
  // A stored zero and a missing checksum look the same to the caller.
  EXPECT_EQ(catalogue->GetCheckSum("zero"), 0);
}

TEST(HashCheck, WritesWhatItReadsInBothForms) {
  const Ref<hashCheck> catalogue = hashCheck::Parse(kCatalogue);
  ASSERT_TRUE(catalogue);
  const std::string compact = catalogue->ToJson();
  EXPECT_EQ(compact, kCatalogue);
  const Ref<hashCheck> indented = hashCheck::Parse(catalogue->ToJsonText(2));
  ASSERT_TRUE(indented);
  // Both other forms are compared through their compact text, so a row lost or reordered on the
  // way shows up.
  EXPECT_EQ(indented->ToJson(), compact);
  const Bytes bytes = catalogue->ToBytes();
  const Ref<hashCheck> binary = hashCheck::Parse(bytes, 0, static_cast<int32_t>(bytes.Size()));
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->ToJson(), compact);
  // Bytes that are no catalogue give a null reference, not an exception.
  EXPECT_FALSE(hashCheck::Parse(Bytes{1, 2, 3}, 0, 3));
}

TEST(HashCheck, UpdatesAndRemovalsMakeItDirty) {
  Ref<hashCheck> catalogue = New<hashCheck>();
  catalogue->SetList(Map<std::string, List<std::string>>());
  EXPECT_FALSE(catalogue->Update("", List<std::string>{"1"}));
  EXPECT_FALSE(catalogue->Update("a", nullptr));
  // Both refused updates, one with an empty name and one with a null row, must leave the flag
  // alone.
  EXPECT_FALSE(catalogue->GetIsDirty());
  const List<std::string> row{"1", "h", "2", "3", "4"};
  EXPECT_TRUE(catalogue->Update("a", row));
  EXPECT_TRUE(catalogue->CheckSame("a", row));
  // Rows are compared by content, so a separately built list matches, while one with four of the
  // five cells does not.
  EXPECT_TRUE(catalogue->CheckSame("a", List<std::string>{"1", "h", "2", "3", "4"}));
  EXPECT_FALSE(catalogue->CheckSame("a", List<std::string>{"1", "h", "2", "3"}));
  // Clears the flag set by Update, so that the removal alone accounts for it below.
  catalogue->SetIsDirty(false);
  // Removing an unknown name still returns true and sets the flag; an empty name is refused.
  EXPECT_TRUE(catalogue->Remove("never-there"));
  EXPECT_TRUE(catalogue->GetIsDirty());
  EXPECT_FALSE(catalogue->Remove(""));
}

TEST(HashCheck, RefusesDamagedTextsAndRowsThatLeaveTheFolder) {
  // In turn: empty, cut short, an array at the root, no list, and cells that are numbers instead
  // of strings.
  for (const char* text : {"", "{", "[]", R"({"isDirty":false})", R"({"list":{"a":[1,2]}})"}) {
    EXPECT_FALSE(hashCheck::Parse(text)) << text;
  }
  const Ref<hashCheck> catalogue =
      hashCheck::Parse(R"({"list":{"../x":["1"],"/etc/y":["1"],"a/../../z":["1"],"ok/b":["1"]}})");
  ASSERT_TRUE(catalogue);
  // A bad name costs only its own row, not the whole catalogue. Names that start at the root or
  // climb out are dropped: a/../../z goes down one folder and up two.
  EXPECT_EQ(catalogue->Names(), std::vector<std::string>{"ok/b"});
  // Dropping rows while parsing does not count as a change.
  EXPECT_FALSE(catalogue->GetIsDirty());
}

TEST(UpdateInfo, ReadsTheKnownMembersAndIgnoresTheRest) {
  const Ref<UpdateInfo> info = UpdateInfo::FromJson(R"({"files_url": "http://h/resource/7/files.txt",
      "downdload_url_x": "ignored", "extra": {"a": 1}})");
  EXPECT_EQ(info->GetFilesUrl(), "http://h/resource/7/files.txt");
  // Absent members keep a neutral value: nullopt for a text, null for a list, 0 for a number.
  EXPECT_EQ(info->GetUpdateUrl(), std::nullopt);
  EXPECT_EQ(info->GetDowndloadUrl(), std::nullopt);
  EXPECT_FALSE(info->GetUpdate_Urls());
  EXPECT_EQ(info->GetVersion(), 0);
  const Ref<UpdateInfo> full = UpdateInfo::FromJson(
      R"({"version": "5", "reviewing_version": -1, "update_urls": ["a", "b"], "reinstall_versions": [1, 2]})");
  // A number written as a string is accepted if it parses, so "5" gives 5 while "five" throws
  // below.
  EXPECT_EQ(full->GetVersion(), 5);
  EXPECT_EQ(full->GetReviewingVersion(), -1);
  EXPECT_EQ(full->GetUpdate_Urls().Count(), 2);
  EXPECT_EQ(full->GetReinstallVersions()[1], 2);
  for (const char* bad : {R"({"version": "five"})", R"({"update_urls": "a"})", "not json", "[1]"}) {
    // Unlike hashCheck::Parse, which returns null, a bad description throws, so callers must catch
    // Error.
    EXPECT_THROW(UpdateInfo::FromJson(bad), Error) << bad;
  }
}

}  // namespace
}  // namespace Orrin::Base
