// Bundles: the file format, opening checked and unchecked, at once and on a worker, loading and unloading assets.

#include <chrono>
#include <random>
#include <thread>

#include "assets_fixture.h"
#include "core/files.h"
#include "engine/assets/asset.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/assets/hash128.h"
#include "engine/scene/runtime.h"

namespace Engine::Testing {
namespace {

std::vector<BundleEntry> SampleEntries() {
  return {
      Entry("scripts/init", AssetKind::Text, Data("print('hello')")),
      Entry("icons/sword", AssetKind::Texture, kTinyPng),
      Entry("icons/shield", AssetKind::Sprite, kTinyPng, R"({"rect": [0, 0, 1, 2], "pivot": [0, 1]})"),
      Entry("sounds/hit", AssetKind::Sound, Data("RIFF...."), "wav"),
      Entry("fonts/main", AssetKind::Font, Data("font bytes")),
      Entry("levels/Arena.scene", AssetKind::Scene, Data(R"({"roots": []})")),
  };
}

std::vector<uint8_t> SampleBundle() { return WriteBundle("sample", SampleEntries()); }

uint32_t CrcOf(const std::vector<uint8_t>& bundle) { return ParseBundle(bundle, 0).crc; }

using BundleTest = ScratchTest;

TEST_F(BundleTest, HoldsItsAssetsAndScenesInOrder) {
  Ref<Bundle> bundle = Bundle::LoadFromMemory(Bytes(SampleBundle()));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Name(), "sample");
  EXPECT_EQ(bundle->AssetNames().Count(), 5);
  EXPECT_EQ(bundle->AssetNames()[0], "scripts/init");
  EXPECT_EQ(bundle->AssetNames()[4], "fonts/main");
  ASSERT_EQ(bundle->ScenePaths().Count(), 1);
  EXPECT_EQ(bundle->ScenePaths()[0], "levels/Arena.scene");
  EXPECT_TRUE(bundle->IsSceneBundle());
  EXPECT_EQ(bundle->SceneSource("Arena"), R"({"roots": []})");
  EXPECT_EQ(bundle->SceneSource("levels/Arena.scene"), R"({"roots": []})");
  EXPECT_TRUE(bundle->SceneSource("Other").empty());
  EXPECT_FALSE(bundle->Contains("levels/Arena.scene")) << "scenes are not assets";
}

TEST_F(BundleTest, DecodesEachKindOnceByFullOrLastName) {
  Ref<Bundle> bundle = Bundle::LoadFromMemory(Bytes(SampleBundle()));
  ASSERT_TRUE(bundle);

  Ref<TextAsset> script = Cast<TextAsset>(bundle->LoadAsset("scripts/init"));
  ASSERT_TRUE(script);
  EXPECT_EQ(script->Text(), "print('hello')");
  EXPECT_EQ(script->Name(), "init");
  EXPECT_EQ(bundle->LoadAsset("init"), script) << "by its last part, the same object";

  Ref<Texture> sword = Cast<Texture>(bundle->LoadAsset("sword"));
  ASSERT_TRUE(sword);
  EXPECT_EQ(sword->Width(), 2);
  EXPECT_EQ(sword->Height(), 2);
  EXPECT_EQ(sword->Pixels()[0], 255);   // red, top left
  EXPECT_EQ(sword->Pixels()[15], 128);  // half-transparent, bottom right

  Ref<Sprite> shield = Cast<Sprite>(bundle->LoadAsset("icons/shield"));
  ASSERT_TRUE(shield);
  EXPECT_EQ(shield->rect, Rect(0, 0, 1, 2));
  EXPECT_EQ(shield->pivot, Vector2(0, 1));
  EXPECT_EQ(shield->texture->Width(), 2);

  Ref<Sound> hit = Cast<Sound>(bundle->LoadAsset("sounds/hit"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->Format(), "wav");
  EXPECT_EQ(hit->GetBytes().ToString(), "RIFF....");
  EXPECT_EQ(Cast<Font>(bundle->LoadAsset("fonts/main"))->GetBytes().ToString(), "font bytes");

  EXPECT_FALSE(bundle->LoadAsset("missing"));
  EXPECT_FALSE(bundle->LoadAsset("Arena")) << "a scene is no asset";
  EXPECT_EQ(bundle->LoadAllAssets().Count(), 5);
}

TEST_F(BundleTest, AnUndecodableAssetIsNullAndTheRestStillLoads) {
  Ref<Bundle> bundle = Bundle::LoadFromMemory(
      Bytes(WriteBundle("broken", std::vector{Entry("bad", AssetKind::Texture, Data("not a png")),
                                              Entry("good", AssetKind::Text, Data("x"))})));
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->LoadAsset("bad"));
  List<Ref<EngineObject>> all = bundle->LoadAllAssets();
  ASSERT_EQ(all.Count(), 1);
  EXPECT_EQ(Cast<TextAsset>(all[0])->Text(), "x");
}

TEST_F(BundleTest, OpensFromAFileAtAnOffsetWithItsCrc) {
  std::vector<uint8_t> bundle = SampleBundle();
  uint32_t crc = CrcOf(bundle);
  ASSERT_NE(crc, 0u);
  std::vector<uint8_t> file(7, 0xEE);
  file.insert(file.end(), bundle.begin(), bundle.end());
  WriteAllBytes(Path("padded"), file);
  WriteAllBytes(Path("plain"), bundle);

  EXPECT_TRUE(Bundle::LoadFromFile(Path("padded"), crc, 7));
  EXPECT_TRUE(Bundle::LoadFromFile("file://" + Path("plain"), crc));
  EXPECT_TRUE(Bundle::LoadFromFile(Path("plain"), 0)) << "0 opens unchecked";
  EXPECT_FALSE(Bundle::LoadFromFile(Path("plain"), crc + 1)) << "a different CRC is refused";
  EXPECT_FALSE(Bundle::LoadFromFile(Path("padded"), 0)) << "without its offset it is no bundle";
  EXPECT_FALSE(Bundle::LoadFromFile(Path("plain"), 0, bundle.size())) << "an offset at the end";
  EXPECT_FALSE(Bundle::LoadFromFile(Path("missing"), 0));
}

TEST_F(BundleTest, ACheckedOpenRefusesAnyChangedByte) {
  std::vector<uint8_t> bundle = SampleBundle();
  uint32_t crc = CrcOf(bundle);
  std::vector<uint8_t> changed = bundle;
  changed.back() ^= 1;  // inside the last entry's data: the structure is still whole
  EXPECT_TRUE(Bundle::LoadFromMemory(Bytes(changed), 0));
  EXPECT_FALSE(Bundle::LoadFromMemory(Bytes(changed), crc));
}

TEST_F(BundleTest, UnloadingWithObjectsDestroysThemAndWithoutKeepsThem) {
  std::vector<uint8_t> bytes = SampleBundle();
  Ref<Bundle> first = Bundle::LoadFromMemory(Bytes(bytes));
  Ref<EngineObject> kept = first->LoadAsset("init");
  EXPECT_EQ(Bundle::FindLoaded("sample"), first);
  first->Unload(false);
  EXPECT_TRUE(kept) << "objects outlive a bundle unloaded without them";
  EXPECT_FALSE(first->IsLoaded());
  EXPECT_FALSE(first->LoadAsset("init"));
  EXPECT_FALSE(Bundle::FindLoaded("sample"));

  Ref<Bundle> second = Bundle::LoadFromMemory(Bytes(bytes));
  Ref<EngineObject> destroyed = second->LoadAsset("init");
  EXPECT_NE(destroyed, kept) << "a reopened bundle loads its assets anew";
  second->Unload(true);
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(kept);
}

TEST_F(BundleTest, RefusesMalformedWrites) {
  EXPECT_THROW(WriteBundle("b", std::vector{Entry("", AssetKind::Text, {})}), ArgumentError);
  EXPECT_THROW(WriteBundle("b", std::vector{Entry("a", AssetKind::Text, {}), Entry("a", AssetKind::Text, {})}),
               ArgumentError);
}

TEST_F(BundleTest, AHugeStatedCountIsRefusedBeforeAnyAllocation) {
  std::vector<uint8_t> bundle = WriteBundle("x", std::vector{Entry("a", AssetKind::Text, Data("1"))});
  // The count follows the header (24 bytes) and the name ("x", 3 bytes); the body's CRC is not checked at 0.
  for (int i = 0; i < 4; ++i) bundle[24 + 3 + static_cast<size_t>(i)] = 0xFF;
  EXPECT_THROW(ParseBundle(bundle, 0), FormatError);
  EXPECT_FALSE(Bundle::LoadFromMemory(Bytes(bundle)));
}

/// Loads every asset of a bundle that opened: damage that leaves the structure whole may break an asset, never
/// the process.
void LoadEverything(const Ref<Bundle>& bundle) {
  for (const std::string& name : bundle->AssetNames()) bundle->LoadAsset(name);
  for (const std::string& path : bundle->ScenePaths()) bundle->SceneSource(path);
}

TEST_F(BundleTest, EveryTruncationGivesNoBundle) {
  std::vector<uint8_t> bundle = SampleBundle();
  for (size_t length = 0; length < bundle.size(); ++length) {
    std::vector<uint8_t> cut(bundle.begin(), bundle.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(Bundle::LoadFromMemory(Bytes(cut), 0)) << "cut at " << length;
  }
}

TEST_F(BundleTest, SeededByteFlipsGiveNoBundleOrAWholeOne) {
  std::vector<uint8_t> bundle = SampleBundle();
  uint32_t crc = CrcOf(bundle);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> position(0, bundle.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  std::uniform_int_distribution<int> flips(1, 4);
  int opened = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> damaged = bundle;
    for (int i = flips(random); i > 0; --i) damaged[position(random)] ^= static_cast<uint8_t>(1 << bit(random));
    if (damaged == bundle) continue;
    EXPECT_FALSE(Bundle::LoadFromMemory(Bytes(damaged), crc)) << "round " << round;
    if (Ref<Bundle> whole = Bundle::LoadFromMemory(Bytes(damaged), 0)) {
      ++opened;
      LoadEverything(whole);
      whole->Unload(true);
    }
  }
  EXPECT_GT(opened, 0) << "some flips land in data and leave the structure whole";
}

TEST(Hash128Test, ParsesAndWritesHexadecimal) {
  Hash128 hash = Hash128::Parse("0123456789ABCDEFfedcba9876543210");
  EXPECT_TRUE(hash.IsValid());
  EXPECT_EQ(hash.high, 0x0123456789abcdefu);
  EXPECT_EQ(hash.ToString(), "0123456789abcdeffedcba9876543210");
  for (const char* bad : {"", "0123", "0123456789abcdeffedcba987654321g", "0123456789abcdeffedcba98765432100"})
    EXPECT_FALSE(Hash128::Parse(bad).IsValid()) << bad;
}

TEST(BundleManifestTest, ListsDependenciesTransitivelyAndVariants) {
  Ref<BundleManifest> manifest = BundleManifest::Parse(R"({"bundles": [
      {"name": "hud.hd", "hash": "000102030405060708090a0b0c0d0e0f", "dependencies": ["fonts", "icons"]},
      {"name": "icons", "hash": "00000000000000000000000000000001", "dependencies": ["atlas"]},
      {"name": "atlas", "hash": "00000000000000000000000000000002", "dependencies": ["hud.hd"]},
      {"name": "fonts", "hash": "00000000000000000000000000000003"}]})");
  List<std::string> all = manifest->AllDependencies("hud.hd");
  ASSERT_EQ(all.Count(), 3) << "the circle back to hud.hd is not followed";
  EXPECT_EQ(all[0], "fonts");
  EXPECT_EQ(all[1], "icons");
  EXPECT_EQ(all[2], "atlas");
  EXPECT_EQ(manifest->DirectDependencies("icons").Count(), 1);
  EXPECT_EQ(manifest->AllDependencies("unknown").Count(), 0);
  ASSERT_EQ(manifest->BundlesWithVariant().Count(), 1);
  EXPECT_EQ(manifest->BundlesWithVariant()[0], "hud.hd");
  EXPECT_EQ(manifest->GetBundleHash("fonts").low, 3u);

  Ref<BundleManifest> again = BundleManifest::Parse(manifest->Write());
  EXPECT_EQ(again->AllBundles().Count(), 4);
  EXPECT_EQ(again->AllDependencies("hud.hd").Count(), 3);

  for (const char* bad : {"[]", R"({"bundles": [{"name": "a"}]})", R"({"bundles": [{"name": "", "hash": ""}]})",
                          R"({"bundles": [{"name": "a", "hash": "", "dependencies": [1]}]})"})
    EXPECT_THROW(BundleManifest::Parse(bad), FormatError) << bad;
}

/// Waits on the real clock for a worker, with a bound so that a fault fails instead of hanging.
template <class Request>
bool AwaitWorker(const Ref<Request>& request) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!request->IsDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

using BundleThreaded = ScratchTest;

TEST_F(BundleThreaded, OpensOnAWorker) {
  std::vector<uint8_t> bundle = SampleBundle();
  WriteAllBytes(Path("sample"), bundle);
  Ref<BundleRequest> fromFile = Bundle::LoadFromFileAsync(Path("sample"), CrcOf(bundle));
  Ref<BundleRequest> fromMemory = Bundle::LoadFromMemoryAsync(Bytes(bundle));
  Ref<BundleRequest> failing = Bundle::LoadFromFileAsync(Path("missing"));
  ASSERT_TRUE(AwaitWorker(fromFile));
  ASSERT_TRUE(AwaitWorker(fromMemory));
  ASSERT_TRUE(AwaitWorker(failing));
  ASSERT_TRUE(fromFile->GetBundle());
  EXPECT_EQ(fromFile->Progress(), 1.0f);
  EXPECT_EQ(Cast<TextAsset>(fromFile->GetBundle()->LoadAsset("init"))->Text(), "print('hello')");
  EXPECT_TRUE(fromMemory->GetBundle());
  EXPECT_FALSE(failing->GetBundle());
  EXPECT_EQ(Bundle::AllLoaded().Count(), 2);
}

TEST_F(BundleTest, LoadsAssetsAtTheNextFrame) {
  Ref<Bundle> bundle = Bundle::LoadFromMemory(Bytes(SampleBundle()));
  Ref<AssetRequest> one = bundle->LoadAssetAsync("sword");
  Ref<AssetRequest> all = bundle->LoadAllAssetsAsync();
  EXPECT_FALSE(one->IsDone());
  Runtime::RunFrame();
  ASSERT_TRUE(one->IsDone());
  EXPECT_TRUE(Cast<Texture>(one->Asset()));
  ASSERT_TRUE(all->IsDone());
  EXPECT_EQ(all->AllAssets().Count(), 5);
}

}  // namespace
}  // namespace Engine::Testing
