// The scripts' data tables: real data-table bundles, written by the content tools' table writer, packed, loaded and
// exported into Lua tables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/game_scheme_mgr.h"
#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using Testing::Shell;

// Writes data sets into bundle folders of the content: each file gets the extension that makes it a text asset
// named by its file name.
constexpr const char* kWriter = R"(
import os, sys
from pathlib import Path
sys.path.insert(0, os.path.join(os.environ["ORRIN_SOURCE_DIR"], "tools", "tables"))
import table_writer as w

source = Path(sys.argv[1])
variant = sys.argv[2] if len(sys.argv) > 2 else ""

def bundle(name, dataset, tables, structs):
    folder = source / "bundles" / name
    w.write_data_set(folder, tables, structs, dataset=dataset)
    for file in list(folder.iterdir()):
        file.rename(file.with_name(file.name + ".bytes"))
    (folder / "bundle.json").write_text("{}")

rec = w.Struct("Rec", [("a", "int32"), ("s", "string"), ("v", "int16", 2), ("d", "TInt32Array")])
extra = {"RECORD_LEN": "99"}
if variant == "wrong_byte_order":
    extra["LITTLE_ENDIAN"] = "0"  # the description lies: the file is little-endian
example = w.TableFile(0, "t.bin", "Rec", [{"a": 7, "s": "abc", "v": [1, -1], "d": [10, 20]}], extra=extra)
assert len(w.encode_table(example, {"Rec": rec})) == 83
bundle("gamescp", "GameScheme.dsr", [example], [rec])
if variant == "malformed_number":
    path = source / "bundles" / "gamescp" / "GameScheme.dsr.bytes"
    path.write_bytes(path.read_bytes().replace(b'FILEID="0"', b'FILEID="zero"'))
if variant == "short_scrambled_body":
    # A scrambling head followed by a body that is no whole number of words.
    (source / "bundles" / "gamescp" / "GameScheme.dsr.bytes").write_bytes(w.scramble(b"", 0)[:29] + bytes(range(30)))

word = w.Struct("Word", [("key", "string"), ("text", "string")])
bundle("lang_a", "Lang.dsr", [w.TableFile(0, "words.bin", "Word", [{"key": "hello", "text": "Hallo"}])], [word])
bundle("lang_c", "Lang.dsr", [w.TableFile(0, "words.bin", "Word", [{"key": "bye", "text": "Tschau"}])], [word])
folder = source / "bundles" / "lang_b"
folder.mkdir(parents=True)
(folder / "Lang.dsr.bytes").write_bytes(b"<no description")
(folder / "bundle.json").write_text("{}")
)";

class GameSchemeTest : public Testing::PackedTest {
 protected:
  /// Which damage the writer does to the game data set; none by default.
  virtual std::string Variant() const { return ""; }

  void SetUp() override {
    const char* root = std::getenv("ORRIN_SOURCE_DIR");
    ASSERT_TRUE(root) << "the tests run with ORRIN_SOURCE_DIR set";
    WriteAllText(Path("writer.py"), kWriter);
    Shell("/usr/bin/python3 " + Path("writer.py") + " " + Path("source") + " '" + Variant() + "' 2>&1");
    ASSERT_TRUE(FileExists(Path("source/bundles/gamescp/t.bin.bytes")));
    Pack({{"init", "started = true"}});
    Boot();
    ASSERT_TRUE(Started());
    Lua().Run(R"(
      Script = Host.Orrin.Script
      mgr = Host.Engine.SceneObject('tables'):AddComponent(Script.GameSchemeMgr)
      function dump(v)
        if type(v) ~= 'table' then return math.type(v) == 'float' and string.format('%.1f', v) or tostring(v) end
        local keys, parts = {}, {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(x, y) return tostring(x) < tostring(y) end)
        for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
        return '{' .. table.concat(parts, ',') .. '}'
      end)");
    Frames(1);
    std::lock_guard hold(logLock);
    logged.clear();  // start-up's own lines
  }
  /// Runs `code` inside a coroutine, as scripts call the export, and returns what it returned first.
  std::string InCoroutine(const std::string& code) {
    return Eval<std::string>("tostring(select(2, coroutine.resume(coroutine.create(function() " + code + " end))))");
  }
};

TEST_F(GameSchemeTest, TheGameDataSetOpensOnceAndExportsFloatsIntoTheCallersTable) {
  Lua().Run("mgr:Init(function() ready = (ready or 0) + 1 end)");
  ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("ready ~= nil"); }));
  EXPECT_EQ(Script::GameSchemeMgr::Instance, Eval<Ref<Object>>("mgr"));

  EXPECT_EQ(InCoroutine("t = {} return ExportGameSchemeToLua(0, t)"), "true");
  EXPECT_EQ(Eval<std::string>("dump(t[0][2][1])"), "{a=7.0,d={count=2.0,data={0=10.0,1=20.0}},s=abc,v={0=1.0,1=-1.0}}");
  EXPECT_EQ(Eval<std::string>("math.type(t[0][2][1].a) .. dump(t[0][1]) .. dump(t[0].iRecordLen)"), "float{}99.0");

  // A second Init does nothing and never calls back.
  Lua().Run("mgr:Init(function() ready = 100 end)");
  Frames(8);
  EXPECT_EQ(Eval<int64_t>("ready"), 1);

  // Calls that name no table, or no whole 32-bit id, are false without a word; an export that fails says why.
  EXPECT_EQ(Eval<std::string>("tostring(ExportGameSchemeToLua(5)) .. tostring(ExportGameSchemeToLua({})) .. "
                              "tostring(ExportGameSchemeToLua()) .. tostring(ExportGameSchemeToLua(1.5, {})) .. "
                              "tostring(ExportGameSchemeToLua(2^40, {}))"),
            "falsefalsefalsefalsefalse");
  EXPECT_EQ(Logged(LogType::Error), "");
  EXPECT_EQ(InCoroutine("return ExportGameSchemeToLua(9, {})"), "false");
  EXPECT_NE(Logged(LogType::Error).find("导出GameScheme失败 "), std::string::npos) << Logged(LogType::Error);
}

TEST_F(GameSchemeTest, AFailedLanguageOpenKeepsTheDataInUse) {
  Lua().Run("mgr:InitLangScheme('lang_a', 'Lang.dsr', nil)");
  ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("ExportGameSchemeToLua_Lang ~= nil"); }));
  EXPECT_EQ(Logged(LogType::Error), "");
  EXPECT_EQ(InCoroutine("t = {} return ExportGameSchemeToLua_Lang(-1, t)"), "true");
  EXPECT_EQ(Eval<std::string>("t[0][2][1].text"), "Hallo");

  Lua().Run("mgr:InitLangScheme('lang_b', 'Lang.dsr', function() called = true end)");
  ASSERT_TRUE(FramesUntil([&] { return Logged(LogType::Error).find("打开Lang.dsr 失败，") != std::string::npos; }));
  Frames(2);
  EXPECT_FALSE(Eval<bool>("called == true"));
  EXPECT_EQ(InCoroutine("u = {} return ExportGameSchemeToLua_Lang(-1, u)"), "true");
  EXPECT_EQ(Eval<std::string>("u[0][2][1].key"), "hello");
}

TEST_F(GameSchemeTest, AnOverlappingLanguageStartOverOpensOnTheNewestFiles) {
  // Whichever bundle arrives first, both opens read the file system of the second call: the first one fails while
  // that is still empty, or opens the second call's data set; the first bundle's own tables are never used.
  Lua().Run(
      "mgr:InitLangScheme('lang_a', 'Lang.dsr', function() first = true end) "
      "mgr:InitLangScheme('lang_c', 'Lang.dsr', function() second = true end)");
  ASSERT_TRUE(FramesUntil([&] {
    return Eval<bool>("second == true") && (Eval<bool>("first == true") || !Logged(LogType::Error).empty());
  }));
  const std::string errors = Logged(LogType::Error);
  EXPECT_TRUE(Eval<bool>("first == true") ? errors.empty() : errors.rfind("打开Lang.dsr 失败，", 0) == 0) << errors;
  EXPECT_EQ(InCoroutine("t = {} return ExportGameSchemeToLua_Lang(0, t)"), "true");
  EXPECT_EQ(Eval<std::string>("t[0][2][1].key"), "bye");
}

TEST_F(GameSchemeTest, AHostileTargetTableFailsTheExportWithoutUnwinding) {
  Lua().Run("mgr:Init(function() ready = true end)");
  ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("ready == true"); }));
  // Reads and writes of the target raise; the export neither crashes nor claims more than it did.
  EXPECT_EQ(InCoroutine("local t = setmetatable({}, { __index = function() error('no') end, "
                        "__newindex = function() error('no') end }) return ExportGameSchemeToLua(0, t)"),
            "false");
  EXPECT_EQ(Eval<std::string>("tostring(ExportGameSchemeToLua(0, {}))"), "true");
}

class WrongByteOrderGameSchemeTest : public GameSchemeTest {
  std::string Variant() const override { return "wrong_byte_order"; }
};

TEST_F(WrongByteOrderGameSchemeTest, AFailedExportIsFalseAndLogsTheLibrarysReason) {
  Lua().Run("mgr:Init(function() ready = true end)");
  ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("ready == true"); }));
  EXPECT_EQ(InCoroutine("return ExportGameSchemeToLua(0, {})"), "false");
  EXPECT_EQ(Logged(LogType::Error),
            "导出GameScheme失败 加载数据块头结构发生异常.  File:t.bin     Reason:文件识别标记错误\n");
}

class ShortScrambledBodyGameSchemeTest : public GameSchemeTest {
  std::string Variant() const override { return "short_scrambled_body"; }
};

TEST_F(ShortScrambledBodyGameSchemeTest, AnUnreadableDescriptionIsLoggedAndNeverCallsBack) {
  Lua().Run("mgr:Init(function() ready = true end)");
  ASSERT_TRUE(FramesUntil([&] { return !Logged(LogType::Error).empty(); }));
  Frames(4);
  EXPECT_EQ(Logged(LogType::Error), "打开GameScheme dataset失败，解密文件时发生错误.   file:GameScheme.dsr\n");
  EXPECT_FALSE(Eval<bool>("ready == true"));
  EXPECT_FALSE(Eval<bool>("ExportGameSchemeToLua ~= nil"));
}

class MalformedNumberGameSchemeTest : public GameSchemeTest {
  std::string Variant() const override { return "malformed_number"; }
};

TEST_F(MalformedNumberGameSchemeTest, AMalformedNumberInTheDescriptionEndsTheOpenWithoutHarm) {
  // The format error leaves the open and the bundle's callback, which reports it; nothing is registered.
  Lua().Run("mgr:Init(function() ready = true end)");
  ASSERT_TRUE(FramesUntil([&] { return Logged(LogType::Error).find("\"zero\"") != std::string::npos; }));
  Frames(4);
  EXPECT_FALSE(Eval<bool>("ready == true"));
  EXPECT_FALSE(Eval<bool>("ExportGameSchemeToLua ~= nil"));
}

}  // namespace
}  // namespace Orrin::Script
