// The bundle cache on disk and the reader of files inside the package.

#include "assets_fixture.h"
#include "core/files.h"
#include "engine/assets/bundle_cache.h"
#include "engine/assets/native_asset_loader.h"

namespace Engine::Testing {
namespace {

// Stores bundles in a cache folder under a name and hash, then checks what the cache reports,
// evicts, opens and drops; a last test reads files below a package root. Most stored bundles are
// built in memory with one text entry, whose padding sets the size that the limit test counts
// with. Each cache test adds a folder of its own, as adding a path again returns the same cache.
// The loader test writes its files first and then sets the package root, against which the later
// reads are resolved.
Bytes BundleBytes(const std::string& name, size_t padding) {
  return Bytes(WriteBundle(name, std::vector{Entry("blob", AssetKind::Text, std::vector<uint8_t>(padding, 'x'))}));
}

using BundleCacheTest = ScratchTest;

TEST_F(BundleCacheTest, StoresEntriesByNameAndHashAndOpensThem) {
  Ref<BundleCache> cache = BundleCache::Add(Path("Caching"));
  ASSERT_TRUE(cache);
  EXPECT_EQ(BundleCache::Add(Path("Caching")), cache);
  EXPECT_EQ(BundleCache::Find(Path("Caching")), cache);
  EXPECT_TRUE(cache->IsValid());

  // The folder is the name without its extension, then the hash as 32 hex digits. The second
  // number fills the low end, so (0, 0xAB) ends in "ab".
  CachedBundle hud("ui/hud.hd", Hash128(0, 0xAB));
  EXPECT_EQ(cache->PathOf(hud), Path("Caching/ui/hud/000000000000000000000000000000ab/__data"));
  EXPECT_FALSE(cache->Contains(hud));
  Bytes bytes = BundleBytes("ui/hud.hd", 10);
  ASSERT_TRUE(cache->Store(hud, bytes));
  EXPECT_TRUE(cache->Contains(hud));
  EXPECT_FALSE(cache->Contains(CachedBundle("ui/hud.hd", Hash128(0, 0xAC)))) << "another build";
  EXPECT_EQ(cache->SpaceUsed(), static_cast<int64_t>(bytes.Size()));

  // The checksum comes from parsing the same bytes that were stored, so it is the one the entry
  // has to match.
  Ref<Bundle> opened = cache->Open(hud, ParseBundle(bytes.Span(), 0).crc);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Name(), "ui/hud.hd");

  EXPECT_TRUE(cache->Remove(hud));
  EXPECT_FALSE(cache->Contains(hud));
  EXPECT_FALSE(DirectoryExists(Path("Caching/ui"))) << "emptied folders go too";
}

TEST_F(BundleCacheTest, RemovesTheLeastRecentlyUsedToStayWithinItsLimit) {
  Ref<BundleCache> cache = BundleCache::Add(Path("Limited"));
  Bytes bytes = BundleBytes("a", 100);
  int64_t size = static_cast<int64_t>(bytes.Size());
  // Room for exactly two of these equal bundles: storing a third would need size * 3, so one has
  // to go.
  cache->SetSizeLimit(size * 2);
  CachedBundle a("a", Hash128(0, 1)), b("b", Hash128(0, 2)), c("c", Hash128(0, 3));
  ASSERT_TRUE(cache->Store(a, bytes));
  ASSERT_TRUE(cache->Store(b, bytes));
  // Make the order of use plain to a file system with coarse times: a is older than b, then a is used again.
  std::filesystem::last_write_time(cache->PathOf(a),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  std::filesystem::last_write_time(cache->PathOf(b),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // Opening counts as use: a moves from two hours old to the newest, which leaves b, one hour old,
  // as the oldest.
  ASSERT_TRUE(cache->Open(a));
  ASSERT_TRUE(cache->Store(c, bytes));
  EXPECT_TRUE(cache->Contains(a));
  EXPECT_FALSE(cache->Contains(b)) << "the least recently used goes";
  EXPECT_TRUE(cache->Contains(c));
  EXPECT_LE(cache->SpaceUsed(), cache->SizeLimit());

  EXPECT_FALSE(cache->Store(CachedBundle("big", Hash128(0, 4)), BundleBytes("big", 1000))) << "larger than the limit";
  // A lower limit takes effect at once, with no Store in between: a and c fill size * 2, so one
  // must go.
  cache->SetSizeLimit(size);
  EXPECT_LE(cache->SpaceUsed(), size);
  cache->Clear();
  EXPECT_EQ(cache->SpaceUsed(), 0);
}

TEST_F(BundleCacheTest, RefusesNamesThatLeaveItsFolderAndDropsDamagedEntries) {
  Ref<BundleCache> cache = BundleCache::Add(Path("Safe"));
  for (const char* name : {"../escape", "/absolute", "a//b", "a/./b", ".hidden"}) {
    CachedBundle bad(name, Hash128(0, 1));
    // PathOf throws for such a name, while Store and Contains answer false for it.
    EXPECT_THROW(cache->PathOf(bad), ArgumentError) << name;
    EXPECT_FALSE(cache->Store(bad, BundleBytes("x", 1))) << name;
    EXPECT_FALSE(cache->Contains(bad)) << name;
  }
  CachedBundle damaged("damaged", Hash128(0, 9));
  // Store takes the bytes unread; it is Open that finds they are no bundle and removes the entry.
  ASSERT_TRUE(cache->Store(damaged, Bytes::FromString("not a bundle")));
  EXPECT_FALSE(cache->Open(damaged));
  EXPECT_FALSE(cache->Contains(damaged));
}

using NativeAssetLoaderTest = ScratchTest;

TEST_F(NativeAssetLoaderTest, ReadsFilesInsideThePackageOnly) {
  CreateDirectories(Path("package/streaming/AssetBundles"));
  WriteAllText(Path("package/streaming/AssetBundles/files.txt"), "0123456789");
  WriteAllText(Path("package/settings.json"), "{}");
  NativeAssetLoader::SetupAssetManager(nullptr, Path("package"));
  EXPECT_EQ(NativeAssetLoader::StreamingAssetsPath(), Path("package/streaming"));

  EXPECT_EQ(NativeAssetLoader::GetStreamAssetLength("AssetBundles/files.txt"), 10);
  Bytes buffer = Bytes::Zeroed(4);
  EXPECT_EQ(NativeAssetLoader::GetStreamAssetContent("AssetBundles/files.txt", buffer, 4), 4);
  EXPECT_EQ(buffer.ToString(), "0123");
  EXPECT_EQ(NativeAssetLoader::GetStreamAssetContent("AssetBundles/files.txt", buffer, 100), 4)
      << "the buffer bounds it";

  // Both settings.json paths lead to a file that exists in the package but above the streaming
  // folder, so they fail for where they point and not because nothing is there.
  for (const char* outside : {"../settings.json", "/etc/passwd", "AssetBundles/../../settings.json", "", "missing"})
    EXPECT_THROW(NativeAssetLoader::GetStreamAssetLength(outside), IoError) << outside;
}

}  // namespace
}  // namespace Engine::Testing
