// Packing a content folder into the package and the mirror, and loading what it wrote.

#include "assets_classes/slot.h"
#include "assets_fixture.h"
#include "core/files.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "pack/pack.h"

namespace Engine::Testing {
namespace {

// The two references are resolved in different ways. "ref" names the child with id "icon" inside
// this template, so a copy has to point at its own child, while "asset" names sword in the bundle
// art, which makes ui depend on art.
constexpr const char* kSlot = R"({"template": {"name": "Slot", "id": "root", "components": [{
  "class": "Engine.Testing.Slot", "fields": {"icon": {"ref": "icon"}, "picture": {"asset": "art:sword"}}}],
  "children": [{"name": "Icon", "id": "icon"}]}})";

// Gives each test a complete source folder inside its scratch folder. A test then overwrites
// single files with Put and packs again, so each change stands against a source that packs without
// errors.
class PackTest : public ScratchTest {
 protected:
  PackTest() {
    source = Path("source");
    // The bundle luascript is enciphered with a key derived from this setting, so packing fails
    // without it.
    Put("settings.json", R"({"AssetBundleEncryptKey": "sample-key-0123456"})");
    // These addresses decide where the mirror's files land: the path of files_url is the one
    // Catalogue reads, and in resource_url $platform becomes Android and $file_ver the first
    // column of a file's row. Version 1 of art is therefore at mirror/res/Android/1/art.
    Put("update.json", R"({"version": 1, "update_url": "http://127.0.0.1:8080/cfg/update.json",
      "files_url": "http://127.0.0.1:8080/resource/7/files.txt", "resource_url": "http://127.0.0.1:8080/res/$platform/$file_ver/"})");
    Put("resources/bconfig.asset", R"({"class": "Engine.Testing.Settings", "fields": {"label": "x"},
      "keys": [{"key": "worker", "value": "3"}]})");
    Put("resources/game_config.json", R"({"CHANNEL_ID":1})");
    // The order of these lines gives the scene indexes: start is 0 and main is 1.
    Put("scenes/order.txt", "start\nmain\n");
    Put("scenes/start.scene", R"({"roots": [{"name": "Boot"}]})");
    Put("scenes/main.scene", R"({"roots": []})");
    Put("bundles/art/bundle.json", "{}");
    CreateDirectories(JoinPath(source, "bundles/art/icons"));
    WriteAllBytes(JoinPath(source, "bundles/art/icons/sword.png"), kTinyPng);
    // Keeps ui out of the package's list while the mirror still serves it.
    Put("bundles/ui/bundle.json", R"({"packaged": false})");
    Put("bundles/ui/slot.template", kSlot);
    Put("bundles/luascript/bundle.json", "{}");
    Put("bundles/luascript/init.lua", "return 1");
  }
  // Makes the parent folders first, so a test can add a file anywhere below the source. Writing to
  // an existing name replaces its text.
  void Put(const std::string& name, std::string_view text) {
    std::string path = JoinPath(source, name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, text);
  }
  // The path repeats the one in files_url, so the two have to change together.
  Json Catalogue(const std::string& out) { return Json::Parse(ReadAllText(out + "/mirror/resource/7/files.txt")); }
  std::vector<uint8_t> Bytes(const std::string& path) {
    auto read = ReadAllBytes(path);
    return {read.Data(), read.Data() + read.Size()};
  }

  std::string source;
};

TEST(PackCipherTest, DerivesKeyAndVectorFromTheirTexts) {
  EXPECT_EQ(Pack::CipherKey("sample-key-0123456"), "36b1d746475cc7d37d6ccdf685e06f34");
  EXPECT_EQ(Pack::CipherIv("luascript"), "f8bd445e05707c8a");
  std::vector<uint8_t> seven{1, 2, 3, 4, 5, 6, 7};
  // A stride of 3 inverts the bytes at indexes 0, 3 and 6 and leaves the others: 1 becomes 0xFE, 4
  // becomes 0xFB and 7 becomes 0xF8. Doing it again restores the input.
  Pack::Invert(seven, 3);
  EXPECT_EQ(seven, (std::vector<uint8_t>{0xFE, 2, 3, 0xFB, 5, 6, 0xF8}));
  // Sixteen bytes fill one block exactly, yet 32 come out: a whole block is added even when the
  // input needs no filling up.
  EXPECT_EQ(Pack::Encipher(std::vector<uint8_t>(16, 0), Pack::CipherKey("k"), Pack::CipherIv("x")).size(), 32u);
}

TEST_F(PackTest, WritesThePackageAndTheMirror) {
  std::string out = Path("out");
  Pack::Report report = Pack::PackContent(source, out);
  EXPECT_EQ(report.bundles, (std::vector<std::string>{"Android", "art", "luascript.zip", "ui"}));

  Json rows = Catalogue(out)["list"];
  for (const char* file : {"Android", "art", "luascript.zip", "ui"}) {
    const Json& row = rows[file];
    // An assertion, because the columns are read by index below.
    ASSERT_EQ(row.Size(), 5u) << file;
    std::string served = out + "/mirror/res/Android/" + row[0].AsString() + "/" + file;
    ASSERT_TRUE(FileExists(served)) << served;
    std::vector<uint8_t> bytes = Bytes(served);
    EXPECT_EQ(row[0].AsString(), "1");
    EXPECT_EQ(row[1].AsString().size(), 32u);
    // Size and checksum describe the file as it is served, so for luascript.zip they are taken
    // over the enciphered bytes.
    EXPECT_EQ(row[2].AsString(), std::to_string(bytes.size()));
    EXPECT_EQ(row[3].AsString(), std::to_string(Crc32(bytes)));
  }
  EXPECT_TRUE(FileExists(out + "/mirror/cfg/update.json"));
  EXPECT_TRUE(FileExists(out + "/package/settings.json"));
  std::string streaming = out + "/package/streaming/AssetBundles/Android/";
  EXPECT_TRUE(FileExists(streaming + "update.json"));
  Json packaged = Json::Parse(ReadAllText(streaming + "files.txt"))["list"];
  EXPECT_FALSE(packaged.Contains("ui")) << "a bundle that is not packaged";
  EXPECT_EQ(packaged["art"], rows["art"]) << "a packaged row is the mirror's row";
  std::vector<uint8_t> inverted = Bytes(streaming + "art");
  // Inverting is its own undo, so a second pass over the packaged file must give the mirror's
  // bytes.
  Pack::Invert(inverted, 3);
  EXPECT_EQ(inverted, Bytes(out + "/mirror/res/Android/1/art")) << "inverted by the key store's stride";

  std::vector<uint8_t> script = Bytes(out + "/mirror/res/Android/1/luascript.zip");
  EXPECT_EQ(script.size() % 16, 0u);
  EXPECT_THROW(ParseBundle(script, 0), FormatError) << "enciphered, so no bundle as it is";

  ASSERT_TRUE(Resources::SetPackage(out + "/package"));
  EXPECT_EQ(Cast<TextAsset>(Resources::Load("game_config"))->Text(), R"({"CHANNEL_ID":1})");
  ASSERT_TRUE(SceneLoader::SetPackage(out + "/package"));
  EXPECT_EQ(SceneLoader::SceneCount(), 2);
  EXPECT_EQ(SceneLoader::SceneName(1), "main");

  // The fifth column is the checksum argument for loading, kept as text in the row and so parsed
  // first.
  Ref<Bundle> manifestBundle = Bundle::LoadFromFile(out + "/mirror/res/Android/1/Android",
                                                    static_cast<uint32_t>(std::stoul(rows["Android"][4].AsString())));
  Ref<BundleManifest> manifest = Cast<BundleManifest>(manifestBundle->LoadAsset(manifestBundle->AssetNames()[0]));
  ASSERT_TRUE(manifest);
  // The one dependency comes from the picture field in kSlot, which names an asset of art.
  ASSERT_EQ(manifest->AllDependencies("ui").Count(), 1);
  EXPECT_EQ(manifest->AllDependencies("ui")[0], "art");
  EXPECT_EQ(manifest->GetBundleHash("art").ToString(), rows["art"][1].AsString());
}

TEST_F(PackTest, ATemplateSurvivesPackLoadAndCopy) {
  std::string out = Path("out");
  Pack::PackContent(source, out);
  Json rows = Catalogue(out)["list"];
  auto open = [&](const char* name) {
    return Bundle::LoadFromFile(out + "/mirror/res/Android/1/" + name,
                                static_cast<uint32_t>(std::stoul(rows[name][4].AsString())));
  };
  // Both bundles are open before the template is loaded, since its picture lives in the other one.
  Ref<Bundle> art = open("art");
  Ref<Bundle> ui = open("ui");
  ASSERT_TRUE(art && ui);
  Ref<SceneObject> slot = Cast<SceneObject>(ui->LoadAsset("slot"));
  ASSERT_TRUE(slot);
  Ref<SceneObject> copy = SceneObject::Copy(slot);
  Ref<Slot> component = copy->FindComponent<Slot>();
  // Fails if the copy still pointed at the Icon child of the loaded template.
  EXPECT_EQ(component->icon, copy->Find("Icon"));
  ASSERT_TRUE(component->picture);
  // The same object is expected, not an equal one: the reference and a direct load share one
  // texture, whether it is named "sword" or by its path "icons/sword".
  EXPECT_EQ(component->picture, art->LoadAsset("icons/sword"));
  EXPECT_EQ(component->picture->Width(), 2);
}

TEST_F(PackTest, AMisspeltFieldNamesItsFileAndPlace) {
  Put("bundles/ui/slot.template",
      R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"sped": 1}}]}})");
  std::string out = Path("out");
  // Packing lets the unknown field through; the mistake shows when the asset is loaded, as a null
  // result and one logged error.
  Pack::PackContent(source, out);
  std::vector<std::string> errors;
  LogListener listener = [&](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(message);
  };
  AddLogListener(listener);
  Ref<Bundle> ui = Bundle::LoadFromFile(out + "/mirror/res/Android/1/ui");
  EXPECT_FALSE(ui->LoadAsset("slot"));
  // The listener writes to a local vector, so it is removed before an assertion can leave the
  // test.
  RemoveLogListener(listener);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(
      errors[0].find("ui/slot: template.components[0].fields.sped: expected a stored field of Engine.Testing.Slot"),
      std::string::npos)
      << errors[0];
}

TEST_F(PackTest, TheSameSourceGivesTheSameBytesAndOnlyChangesGetNewRows) {
  // Two separate output folders, so the second pack finds nothing of the first to reuse.
  Pack::PackContent(source, Path("first"));
  Pack::PackContent(source, Path("second"));
  for (const char* file : {"mirror/resource/7/files.txt", "mirror/res/Android/1/luascript.zip",
                           "package/streaming/AssetBundles/Android/art", "package/resources.bundle"})
    EXPECT_EQ(Bytes(Path("first/") + file), Bytes(Path("second/") + file)) << file;

  Json before = Catalogue(Path("first"))["list"];
  Put("bundles/luascript/init.lua", "return 2");
  // Packing into the same folder again compares with the catalogue already there. Only files with
  // new bytes move to the next version; the rows of art and ui stay as they were.
  Pack::Report report = Pack::PackContent(source, Path("first"));
  EXPECT_EQ(report.changed, (std::vector<std::string>{"Android", "luascript.zip"}))
      << "the manifest lists the new hash";
  Json after = Catalogue(Path("first"))["list"];
  EXPECT_EQ(after["art"], before["art"]);
  EXPECT_EQ(after["ui"], before["ui"]);
  EXPECT_EQ(after["luascript.zip"][0].AsString(), "2");
  EXPECT_TRUE(FileExists(Path("first/mirror/res/Android/2/luascript.zip")));
  EXPECT_TRUE(FileExists(Path("first/mirror/res/Android/1/luascript.zip"))) << "the old build stays served";
}

TEST_F(PackTest, RefusesBrokenSources) {
  // This is well-formed JSON whose child names a bundle that does not exist, so the reference
  // itself has to be refused.
  Put("bundles/ui/other.template", R"({"template": {"children": [{"template": "nowhere:x"}]}})");
  EXPECT_THROW(Pack::PackContent(source, Path("out")), FormatError);
  Put("bundles/ui/other.template", "{ not json");
  EXPECT_THROW(Pack::PackContent(source, Path("out")), FormatError);
  // The broken template has to go first. Otherwise the last pack would fail because of it, with
  // the same FormatError, and prove nothing about the key setting.
  DeleteFile(JoinPath(source, "bundles/ui/other.template"));
  Put("settings.json", "{}");
  EXPECT_THROW(Pack::PackContent(source, Path("out")), FormatError) << "an enciphered bundle needs the key setting";
}

}  // namespace
}  // namespace Engine::Testing
