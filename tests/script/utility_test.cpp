/*
 * Checks the utility functions that scripts call, mostly from inside the script machine, so that
 * argument conversion, overloads and hooks are covered along with the results. The fixture sets
 * the cipher's passphrase and publishes two script globals, the utility class and the scratch
 * folder, which the script fragments use throughout. Loading tests write real bundle files, point
 * the asset path at them with a hook and step frames until a routine has called back. Two tests
 * stand apart: one reads the sample's settings, the other boots a whole packed client. Archives
 * are compared with what the unzip and Python tools make of them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "base/base_loader.h"
#include "core/files.h"
#include "core/format.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/device/application.h"
#include "engine/device/settings.h"
#include "resources/asset_bundle_manager.h"
#include "script/script_fixture.h"
#include "script/setting_keys.h"
#include "script/utility.h"

namespace Orrin::Script {
namespace {

using Testing::Shell;

class UtilityTest : public Testing::ScriptTest {
 protected:
  UtilityTest() {
    Engine::Settings::Override(SettingKeys::kCipherPassphrase, "test-pass-12");
    Lua().Run("Utility = Host.Orrin.Script.Utility");
    Lua().SetGlobal("folder", folder.string());
  }
  // The fragments check with Lua's own assert, so a failure reaches the test as a script error
  // from Run and not as a gtest expectation.
  void Check(const std::string& code) { Lua().Run(code, "checks"); }
};

TEST_F(UtilityTest, NumbersAndDigestsAsScriptsSeeThem) {
  // The five draws need a generator that nothing has seeded or advanced yet. They follow the
  // well-known sequence x = x * 214013 + 2531011, shifted right by 16: from 1 the first step is
  // 2745024, giving 41, and from 0 it is 2531011, giving 38. In the bit array index 0 is the
  // lowest bit, so 5 sets entries 0 and 2; for -1 entry 31 is clear and the others are set. The
  // GBK case shows that the digest covers the encoded bytes, D6 D0 for that character.
  Check(R"(
    local hashes = {[""] = 0, a = 97, abc = 7355, ["中文"] = 27774, ["😀"] = 5572}
    for text, hash in pairs(hashes) do assert(Utility.BKDRHash(text) == hash, text) end
    assert(Utility.Md5("abc") == "900150983cd24fb0d6963f7d28e17f72")
    assert(Utility.SHA1("abc") == "A9993E364706816ABA3E25717850C26C9CD0D89D")
    assert(Utility.SHA1("中", Host.Orrin.Script.TextEncoding("GBK")) == Utility.SHA1("\xD6\xD0"))
    -- One hook serves both overloads.
    Host.SetHook("Orrin.Script.Utility", "SHA1", function(text) return "hooked:" .. text end)
    assert(Utility.SHA1("x") == "hooked:x" and Utility.SHA1("y", Host.Orrin.Script.TextEncoding("UTF-8")) == "hooked:y")
    Host.ClearHook("Orrin.Script.Utility", "SHA1")

    local draws = {}
    for i = 1, 5 do draws[i] = Utility.GenerateNum() end
    assert(table.concat(draws, ",") == "41.0,18467.0,6334.0,26500.0,19169.0", table.concat(draws, ","))
    Utility.SetSeed(0)
    assert(Utility.GenerateNum() == 38 and Utility.GenerateNum() == 7719)

    local function bits(n) local t = Utility.IntToBiteArray(n) local s = "" for k = 31, 0, -1 do s = s .. t[k] end return s end
    assert(bits(5) == string.rep("0", 29) .. "101")
    assert(bits(2147483648) == "1" .. string.rep("0", 31))
    assert(bits(-1) == "0" .. string.rep("1", 31))

    assert(Utility.NewGUID():match("^%x%x%x%x%x%x%x%x%-%x%x%x%x%-4%x%x%x%-[89ab]%x%x%x%-" .. string.rep("%x", 12) .. "$"))
    assert(math.abs(Utility.GetNowMiliseconds() - os.time() * 1000) < 5000)
    assert(Utility.baseTime:ToUnixSeconds() == 0 and Utility.baseTime:ToString("yyyy-MM-dd HH:mm") == "1970-01-01 00:00")
  )");
}

TEST_F(UtilityTest, TheTextCipherUsesThePassphraseKey) {
  // A wrong vector may either make decryption fail or spoil the text, so both outcomes pass.
  // Twenty letters fill the first 16 bytes with plain text, which is the part compared. A vector
  // of five bytes and a text that is not base64 must both raise an error.
  Check(R"(
    local iv = "0123456789abcdef"
    assert(Utility.Encryptor("hello", iv) == "SSMseClHi/hyutSRMSGsgw==", Utility.Encryptor("hello", iv))
    assert(Utility.Decryptor(Utility.Encryptor("中文 text", iv), iv) == "中文 text")
    local other = "fedcba9876543210"
    assert(not pcall(Utility.Decryptor, "not base64!", iv))
    assert(not pcall(Utility.Encryptor, "x", "short"))
    local ok, wrong = pcall(Utility.Decryptor, Utility.Encryptor(string.rep("z", 20), iv), other)
    assert(not ok or wrong:sub(1, 16) ~= string.rep("z", 16))
  )");
}

TEST_F(UtilityTest, ThePackedBattleRecord) {
  // A record is a six-letter mark, four length bytes and the stream, which is why sub(11) leaves
  // the bare stream. The decompressor's second argument is where the stream starts, and the four
  // bytes before it are the size, high byte first; an offset of 2 has no room for them. A size
  // over 16 MiB returns the input unchanged, as 01 00 00 01 does, while an accepted size with a
  // bad stream gives an empty result. The length 1000 is stored as E8 03 00 00 and read as
  // 0xE8030000, hence the record comes back as it was.
  Check(R"(
    local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
    assert(hex(Utility.CompressBattle("")) == hex("QELDYN") .. "00000000110000")
    assert(hex(Utility.CompressBattle("abc")) == hex("QELDYN") .. "03000000" .. "14616263110000")
    assert(Utility.DecompressBattle("\0\0\0\3\20abc\17\0\0", 4) == "abc")
    assert(Utility.ReadUint("\1\2\3\4", 0) == 0x01020304)
    assert(not pcall(Utility.ReadUint, "\1\2\3", 0) and not pcall(Utility.ReadUint, "\1\2\3\4", -1))

    -- The record's own length field is little-endian, which the decompressor reads the other way and refuses.
    local record = Utility.CompressBattle(string.rep("x", 1000))
    assert(Utility.DecompressBattle(record, 10) == record)
    local limit = "\1\0\0\0" .. Utility.CompressBattle(""):sub(11)
    assert(Utility.DecompressBattle("\1\0\0\1" .. "\17\0\0", 4) == "\1\0\0\1\17\0\0")
    assert(#Utility.DecompressBattle(limit, 4) == 0)             -- 16 MiB is accepted, and the stream is short
    assert(#Utility.DecompressBattle("\0\0\0\5garbage", 4) == 0)
    assert(not pcall(Utility.DecompressBattle, "\0\0\0\3", 2) and not pcall(Utility.DecompressBattle, "x", -2147483648))
    local big = string.rep("battle ", 5000)
    assert(Utility.DecompressBattle2(Utility.CompressBattle(big):sub(11)) == big)
  )");
}

TEST_F(UtilityTest, AHookOnTheAssetPathRedirectsTheSynchronousLoad) {
  const std::string init = "return 1";
  std::vector<Engine::BundleEntry> entries = {
      {"init", Engine::AssetKind::Text, "", std::vector<uint8_t>(init.begin(), init.end())}};
  WriteAllBytes(Path("scripts.bundle"), Engine::WriteBundle("scripts", entries));
  // The hook ignores the name, so any name leads to the file just written. Once it is cleared, a
  // name without a bundle yields nil for both asset and bundle instead of an error.
  Check(R"(
    Host.SetHook("Orrin.Script.Utility", "GetAssetPath", function(name) return folder .. "/scripts.bundle" end)
    local asset, path, bundle = Utility.LoadAssetFile("anything", "init", nil)
    assert(asset:Text() == "return 1" and path == folder .. "/scripts.bundle", path)
    bundle:Unload(true)
    Host.ClearHook("Orrin.Script.Utility", "GetAssetPath")
    asset, path, bundle = Utility.LoadAssetFile("missing", "init", nil)
    assert(asset == nil and bundle == nil)
  )");
}

TEST_F(UtilityTest, TheLoadingRoutinesHandOverOneAssetOrAllWithTheirBundle) {
  const auto text = [](const std::string& content) { return std::vector<uint8_t>(content.begin(), content.end()); };
  const std::vector<Engine::BundleEntry> entries = {{"one", Engine::AssetKind::Text, "", text("return 1")},
                                                    {"two", Engine::AssetKind::Text, "", text("return 2")}};
  WriteAllBytes(Path("two.bundle"), Engine::WriteBundle("two", entries));
  // The callback unloads the bundle itself, so the second routine below opens the file afresh.
  Check(R"(
    Host.SetHook("Orrin.Script.Utility", "GetAssetPath", function(name) return folder .. "/two.bundle" end)
    runner = Host.Engine.SceneObject("runner"):GetTransform()
    runner:StartRoutine(Utility.LoadAssetFileAsync("two", "two", function(asset, path, bundle)
      one = asset:Text() .. "|" .. path
      bundle:Unload(false)
    end)))");
  const auto waitFor = [this](const char* condition) {
    // The bundle's file opens on a worker, which a loaded machine may start late: wait on the wall clock.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Eval<bool>(condition) && std::chrono::steady_clock::now() < limit) Frames(1);
    // Evaluated once more after the loop, so running out of time gives false and the caller's
    // assertion stops the test.
    return Eval<bool>(condition);
  };
  ASSERT_TRUE(waitFor("one ~= nil"));
  EXPECT_EQ(Eval<std::string>("one"), "return 2|" + Path("two.bundle"));
  // The hook is cleared right after the routine is started, so this works only if the routine has
  // asked for its path by then. The asset array counts from 0, unlike a Lua table, and keeps the
  // order in which the entries were written.
  Check(R"(
    runner:StartRoutine(Utility.LoadAllAssetAsync("two", function(assets, path, bundle)
      local texts = {}
      for i = 0, #assets - 1 do texts[#texts + 1] = assets[i]:Text() end
      all = table.concat(texts, ",")
      bundle:Unload(true)
    end, "ignored"))
    Host.ClearHook("Orrin.Script.Utility", "GetAssetPath"))");
  ASSERT_TRUE(waitFor("all ~= nil"));
  EXPECT_EQ(Eval<std::string>("all"), "return 1,return 2");
}

TEST_F(UtilityTest, ABundleOpensOnlyAsItsCatalogueRowStatesIt) {
  const std::string script = "return 'the scripts'";
  const std::vector<Engine::BundleEntry> entries = {
      {"init", Engine::AssetKind::Text, "", std::vector<uint8_t>(script.begin(), script.end())}};
  const std::vector<uint8_t> sound = Engine::WriteBundle("init", entries);
  std::vector<uint8_t> damaged = sound;
  // Flips one bit ten bytes before the end, half of the script's 20. The size stays the same, so
  // only a checksum can tell the two copies apart.
  damaged[damaged.size() - script.size() / 2] ^= 0x01;  // a byte of the text
  // Rows as the package's and the download cache's catalogues list the bundle, with its engine CRC last.
  const Ref<Base::hashCheck> rows = Base::hashCheck::Parse(Format(
      R"({{"isDirty":false,"list":{{"init":["1","0123456789abcdef0123456789abcdef","{0}","{1}","{2}"]}},"acc":null}})",
      sound.size(), Engine::Crc32(sound), Engine::ParseBundle(sound, 0).crc));
  // Both catalogues get the row of the sound bundle and keep it in both rounds, so the damaged
  // bytes are measured against the sound checksums.
  Base::AssetBundleManager::hashCaching = rows;
  Base::AssetBundleManager::hashStreamingAssets = rows;
  Engine::Application::SetFolders(Path("package"), Path("data"));
  const std::string packaged = Base::BaseLoader::GetStreamingAssetsPath() + "init";
  CreateDirectories(std::string(ParentPath(packaged)));
  Lua().SetGlobal("packaged", packaged);
  Check(R"(
    Host.SetHook("Orrin.Script.Utility", "GetAssetPath", function(name) return folder .. "/init.bundle" end)
    runner = Host.Engine.SceneObject("runner"):GetTransform()
    function Text(asset) return asset and asset:Text() or "nothing" end)");
  for (const bool intact : {true, false}) {
    const std::vector<uint8_t>& bytes = intact ? sound : damaged;
    WriteAllBytes(Path("init.bundle"), bytes);
    WriteAllBytes(packaged, bytes);  // the key store is empty: the package's bytes are not inverted
    // Takes the same bytes through three ways in: the synchronous load, the packaged load and the
    // routine. The routine's result is reset first, or the second round would stop waiting at the
    // first round's answer.
    Check(R"(
      cached = Text(Utility.LoadAssetFile("init", "init", nil))
      local bundle = Utility.LoadStreamingAssets(packaged)
      inPackage = Text(bundle and bundle:LoadAsset("init"))
      routine = nil
      runner:StartRoutine(Utility.LoadAssetFileAsync("init", "init", function(asset) routine = Text(asset) end)))");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Eval<bool>("routine == nil") && std::chrono::steady_clock::now() < limit) Frames(1);
    const std::string expected = intact ? "return 'the scripts'" : "nothing";
    const char* copy = intact ? "sound" : "damaged";
    EXPECT_EQ(Eval<std::string>("cached"), expected) << "the cached copy, " << copy;
    EXPECT_EQ(Eval<std::string>("inPackage"), expected) << "the packaged copy, " << copy;
    // A routine that never called back leaves nil, which is turned into a text so that the
    // comparison reports it plainly.
    EXPECT_EQ(Eval<std::string>("routine or 'unfinished'"), expected) << "the routine's copy, " << copy;
    // Without this the sound bundle would still be loaded when the damaged bytes are tried.
    Lua().Run("for _, bundle in pairs(Host.Engine.Bundle.AllLoaded()) do bundle:Unload(true) end");
  }
  EXPECT_NE(Logged(LogType::Error).find("Load File failed:" + Path("init.bundle")), std::string::npos);
}

TEST(SampleSettingsTest, TheSampleSuppliesTheLoginAreasAndThePassphrase) {
  const char* source = std::getenv("ORRIN_SOURCE_DIR");
  // Must stop the test here, because building a std::string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  Engine::Settings::Load(std::string(source) + "/sample");
  // Only the length is checked, so the sample's passphrase can change as long as it keeps 12
  // characters.
  EXPECT_EQ(Engine::Settings::GetString(SettingKeys::kCipherPassphrase).size(), 12u);
  const List<List<std::string>> areas = Utility::GetIPLIST();
  // An assertion and not an expectation, since the lines below index both areas.
  ASSERT_EQ(areas.Count(), 2);
  EXPECT_EQ(areas[0].Count(), 2);
  EXPECT_EQ(areas[1].Count(), 7);
  EXPECT_EQ(Utility::GetAreaScope(), 0);
}

using IOSystemTest = Testing::PackedTest;

TEST_F(IOSystemTest, TheLoaderCallsAScriptFunctionOnce) {
  // The content has to be written before Pack, which packs the source folder as it stands at that
  // moment.
  Put("bundles/ui/panel/bundle.json", "{}");
  Put("bundles/ui/panel/panel.txt", "panel");
  // The script sets the flag that Started waits for, so the calls below meet a running client.
  Pack({{"init", "started = true"}});
  Boot();
  ASSERT_TRUE(Started());
  Lua().Run(R"(
    loaded = {}
    local IOSystem = Host.Orrin.Script.IOSystem
    IOSystem.LoadAssetBundleAllObjects("ui/panel", function(all) loaded[#loaded + 1] = #all end)
  )");
  ASSERT_TRUE(FramesUntil([&] { return Eval<int64_t>("#loaded") == 1; }));
  // The second call passes no callback, which has to be accepted and must add nothing to the list.
  Lua().Run(R"(
    local IOSystem = Host.Orrin.Script.IOSystem
    IOSystem.LoadAssetAsync("ui/panel", "panel", function(asset) loaded[#loaded + 1] = asset:Text() end)
    IOSystem.LoadAssetAsync("ui/panel", "panel", nil)
  )");
  ASSERT_TRUE(FramesUntil([&] { return Eval<int64_t>("#loaded") == 2; }));
  // Further frames give a callback that fires twice the chance to show; the list must still hold
  // one entry from each of the two loads.
  Frames(2);
  EXPECT_EQ(Eval<std::string>("table.concat(loaded, ' ')"), "1 panel");
}

TEST_F(UtilityTest, FilesAndFolders) {
  CreateDirectories(Path("a/b/deeper"));
  WriteAllText(Path("a/b/c.txt"), "c");
  WriteAllText(Path("a/b/d.log"), "d");
  WriteAllText(Path("a/b/deeper/e.txt"), "e");
  // With a pattern, GetFiles takes a file's path and searches the folder that holds it: 0 stays in
  // that folder and finds c.txt, 1 goes deeper and also finds e.txt. With one argument it takes
  // the folder itself and counts c.txt and d.log. A missing folder gives an empty list in the
  // first form and an error in the second. A missing file reads as empty text but as nil bytes.
  Check(R"(
    assert(not Utility.FileIsExist("") and not Utility.FileIsExist(nil))
    assert(Utility.ReadTextFile(folder .. "/none") == "" and Utility.ReadAllBytes(folder .. "/none") == nil)
    assert(Utility.WriteTextFile("", "x") == false)
    assert(Utility.WriteTextFile(folder .. "/w.txt", "written") and Utility.ReadTextFile(folder .. "/w.txt") == "written")
    local top = Utility.GetFiles(folder .. "/a/b/c.txt", "*.txt", 0)
    assert(#top == 1 and top[0] == folder .. "/a/b/c.txt")
    assert(#Utility.GetFiles(folder .. "/a/b/c.txt", "*.txt", 1) == 2)
    assert(#Utility.GetFiles(folder .. "/nowhere/c.txt", "*.txt", 0) == 0)
    assert(#Utility.GetFiles(folder .. "/a/b") == 2)
    assert(not pcall(Utility.GetFiles, folder .. "/nowhere"))
  )");
}

TEST_F(UtilityTest, ArchivesThatUnzipAndPythonAgreeWith) {
  CreateDirectories(Path("tree/sub"));
  WriteAllText(Path("tree/one.txt"), "one");
  WriteAllText(Path("tree/sub/two.txt"), "two");
  // The list names a file that does not exist, which is left out without failing the archive. The
  // loop packs the same folder spelled with no ending, a slash and a backslash, and the three
  // archives must hold the same relative names.
  Check(R"(
    Utility.CreateZip(folder .. "/secret.zip", "pass-word", folder .. "/tree", {"one.txt", "missing.txt", "sub/two.txt"},
                      6, 1, 1)
    for i, form in ipairs({"", "/", "\\"}) do
      Utility.CreateZip(folder .. "/tree" .. (i - 1) .. ".zip", "", folder .. "/tree" .. form, 0, 1, 1)
    end
    Utility.CreateZip(folder .. "/empty.zip", "", folder .. "/tree", {}, 6, 1, 1)
  )");
  EXPECT_EQ(Shell("unzip -p -P pass-word " + Path("secret.zip") + " sub/two.txt"), "two");
  // Entries keep the order of the list given. The whole-folder archives below are sorted before
  // comparing, so their test does not depend on the order in which the folder is walked.
  EXPECT_EQ(Shell("unzip -Z1 " + Path("secret.zip")), "one.txt\nsub/two.txt\n");
  for (const char* form : {"0", "1", "2"})
    EXPECT_EQ(Shell("unzip -Z1 " + Path(std::string("tree") + form + ".zip") + " | sort"), "one.txt\nsub/two.txt\n");
  EXPECT_NE(Shell("unzip -l " + Path("empty.zip") + " 2>&1"), "");
  // Opening the file with Python shows that an archive without entries is still well formed.
  EXPECT_EQ(Shell("/usr/bin/python3 -c \"import zipfile,sys; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                  Path("empty.zip")),
            "0\n");

  // Python writes the three entries needed here: a bare folder, a file inside it and a name that
  // climbs out of the target folder.
  Shell("cd " + folder.string() +
        " && /usr/bin/python3 -c \"import zipfile; z = zipfile.ZipFile('made.zip', 'w'); "
        "z.writestr('x/', ''); z.writestr('x/y.txt', 'why'); z.writestr('../e/z', 'escape'); z.close()\"");
  CreateDirectories(Path("out"));
  Check(R"(
    local input = Host.Orrin.Script.ZipInputStream(Utility.ReadAllBytes(folder .. "/made.zip"))
    assert(Utility.DecompressFile(input, folder .. "/made.zip", folder .. "/out") == true)
    assert(Utility.ReadTextFile(folder .. "/out/x/y.txt") == "why")
  )");
  // The whole warning log is compared, so the folder entry gives exactly one line and the climbing
  // name gives none. DecompressFile still returns true.
  EXPECT_EQ(Logged(LogType::Warning), "decompressPath fileName is empty:x/\n");
  // From the out folder, ../e/z would land in e beside it, so neither that folder nor the file may
  // appear.
  EXPECT_FALSE(DirectoryExists(Path("e")));
  EXPECT_FALSE(FileExists(Path("e/z")));
  // Bytes that are no archive make the constructor raise an error, which pcall turns into a first
  // result of false.
  EXPECT_FALSE(Lua().Run("return pcall(Host.Orrin.Script.ZipInputStream, 'not a zip')")[0].As<bool>());
}

}  // namespace
}  // namespace Orrin::Script
