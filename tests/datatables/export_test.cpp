/*
 * Exports table files into Lua tables and compares the dumped result or the error text. A
 * description is opened on a data centre, the centre is bound to a Lua sandbox, and scripts call
 * export with a file id and a target table; an id of -1 takes the files in turn. Under each file
 * id the target receives the indexes at 1, the records at 2 and iRecordLen. Since files are read
 * again at each export, a test can exchange a table's bytes after opening. A failed export returns
 * false, and its reason is kept by the data centre.
 */
#include <gtest/gtest.h>

#include "datatables/base_tools_lib.h"
#include "support.h"

namespace basetools {
namespace {

using testing::Description;
using testing::Fixture;
using testing::FixturePath;
using testing::LuaSandbox;
using testing::Numbers;
using testing::TestDataSet;

// Describes the record of example/t.bin, field by field in the order in which the bytes are read:
// a number, a text, two int16 and a dynamic array, 16 bytes together.
const std::string kRec =
    "<Rec><f NAME=\"a\" FIELD_TYPE=\"int32\"/><f NAME=\"s\" FIELD_TYPE=\"string\"/>"
    "<f NAME=\"v\" FIELD_TYPE=\"int16\" FIELD_COUNT=\"2\"/><f NAME=\"d\" FIELD_TYPE=\"TInt32Array\"/></Rec>";

// The record length given here ends up in the exported table, which is why results built on this
// helper show iRecordLen=16.0.
std::string File(int id, const std::string& name, const std::string& structName = "Rec", const std::string& more = "") {
  return "<F FILEID=\"" + std::to_string(id) + "\" BIN_FILE_NAME=\"" + name +
         "\" RECORD_LEN=\"16\" STR_ENCODING=\"1\" STRCUT_NAME=\"" + structName + "\" " + more + "/>";
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

/// The example file under its own description, or under `description`.
struct Example : TestDataSet {
  explicit Example(const std::string& description = Text(Fixture("example/GameScheme.dsr")),
                   const std::string& table = "example/t.bin", Numbers numbers = Numbers::AllFloats)
      : lua(numbers) {
    // The chosen fixture is stored as t.bin whatever its own name, so a description passed in must
    // list t.bin. It has to be there before Open, which looks up each listed file.
    files->Add("t.bin", Fixture(table));
    opened = Open(description);
    EXPECT_TRUE(opened) << Error();
    lua.Bind(centre);
  }
  bool opened;
  LuaSandbox lua;
};

// Records are numbered from 1, but the elements of arrays from 0. A fixed array is a plain table,
// while a dynamic one is wrapped with its count beside data. The length of 99 comes from the
// description: the head of the table file itself says 16.
constexpr const char* kExampleTable =
    "{[0]={[1]={},[2]={[1]={a=7.0,d={count=2.0,data={[0]=10.0,[1]=20.0}},s=\"abc\",v={[0]=1.0,[1]=-1.0}}},"
    "iRecordLen=99.0}}";

TEST(Export, ExampleFileInsideACoroutine) {
  Example example;
  // Lua gives a coroutine its own stack, so the arguments and both results have to travel over the
  // stack of the caller, not that of the main state.
  EXPECT_EQ(example.lua.Run(R"(
    t = {}
    local co = coroutine.create(function() return export(0, t) end)
    local _, ok, moved = coroutine.resume(co)
    return ok, moved, dump(t), math.type(t[0][2][1].a))"),
            std::string("true 0 ") + kExampleTable + " float");
}

TEST(Export, ForeignByteOrderAndUnexportableTypeFailWithExactTexts) {
  std::string bigEndian = Text(Fixture("example/GameScheme.dsr"));
  // The old and the new attribute are both 17 characters long. Only the description changes; the
  // table file stays little-endian, so its identification mark is read the wrong way round and
  // does not match.
  bigEndian.replace(bigEndian.find("LITTLE_ENDIAN=\"1\""), 17, "LITTLE_ENDIAN=\"0\"");
  Example wrongOrder(bigEndian);
  EXPECT_EQ(wrongOrder.lua.Run("return export(0, {})"), "false 0");
  EXPECT_EQ(wrongOrder.Error(), "加载数据块头结构发生异常.  File:t.bin     Reason:文件识别标记错误");

  Example data(Description(File(0, "t.bin"), "<Rec><f NAME=\"d\" FIELD_TYPE=\"data\"/></Rec>"));
  // The parentheses around the call keep only its first result, the success flag. The record area
  // is dumped to show that no half-built record was left in it.
  EXPECT_EQ(data.lua.Run("t = {} return (export(0, t)), dump(t[0][2])"), "false {}");
  EXPECT_EQ(data.Error(), "__SelectMethod 类型发生未预期情况. 发现非基础类型的动态数组 pFieldType=byte []");
}

TEST(Export, DamagedFilesFailWithoutHarm) {
  const std::vector<std::uint8_t> whole = Fixture("example/t.bin");
  Example example;
  // Tries each proper prefix of the file, from no bytes up to one byte short. Adding under the
  // same name replaces the earlier version, and the data set need not be opened again.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    example.files->Add("t.bin", std::vector<std::uint8_t>(whole.begin(), whole.begin() + length));
    EXPECT_EQ(example.lua.Run("return (export(0, {}))"), "false") << length;
  }
  // Offsets and counts inside a record fail that record's stage; a head whose areas only fit the file in 32-bit
  // arithmetic, or whose record count is negative as an int32, fails the layout of the areas.
  const std::string records = "加载记录数据发生异常.  File:t.bin     Reason:";
  const std::string layout = "加载索引头结构发生异常.  File:t.bin     Reason:";
  const struct {
    const char* file;
    std::string error;
  } cases[] = {
      {"text_offset", records + "字符串读取错误, 流数据中未发现结束符"},
      {"array_offset", records + "已达数据流尾"},
      {"count_negative", records + "动态数组的元素个数为负数: -1"},
      {"count_huge", records + "已达数据流尾"},
      {"text_unterminated", records + "字符串读取错误, 流数据中未发现结束符"},
      {"records_wrap", layout + "数据区超出文件范围"},
      {"records_sign", layout + "记录数超出范围"},
      {"index_wrap", layout + "数据区超出文件范围"},
  };
  for (const auto& c : cases) {
    example.files->Add("t.bin", Fixture(std::string("example/") + c.file + ".bin"));
    EXPECT_EQ(example.lua.Run("return (export(0, {}))"), "false") << c.file;
    EXPECT_EQ(example.Error().substr(0, c.error.size()), c.error) << c.file;
  }
}

TEST(Export, EveryTypeAndBothByteOrders) {
  auto centre = CBaseToolsExporter::CreateBaseToolsLib()->CreateDataCenter();
  // No file system: the description and the tables come from local files.
  ASSERT_TRUE(centre->OpenDataSet(FixturePath("all_types/GameScheme.dsr"), FixturePath("all_types"), nullptr))
      << centre->GetLastError();
  LuaSandbox lua;
  lua.Bind(centre);
  // Files 0 and 1 must give the same dump. The other values sit at the edges of their types: -128
  // for int8, 4294967295 for uint32 and -2^63 for int64. 1.8446744073709552e+19 is 2^64, which no
  // uint64 can hold: it is a value just below, rounded to a double. The float 0.1 shows its extra
  // digits once widened.
  EXPECT_EQ(lua.Run(R"(
    t = {}
    local ok = export(-1, t)
    local r, r2 = t[0][2][1], t[0][2][2]
    return ok, dump(t[0]) == dump(t[1]), dump({r.text, r.float, r2.uint32, r.uint64_fixed[1], r.int64,
      r.int8_dynamic, r.pointers, r.texts, t[0][1][0][1], t[0][1][1][1], r2.double_fixed}))"),
            "true true {[1]=\"中文\",[2]=0.10000000149011612,[3]=4294967295.0,[4]=1.8446744073709552e+19,"
            "[5]=-9.2233720368547758e+18,[6]={count=1.0,data={[0]=-128.0}},[7]={[0]=\"w\",[1]=\"x\",[2]=\"y\","
            "[3]=\"z\"},[8]={[0]=\"甲\",[1]=\"b\"},[9]={name=\"中文\",row=1.0},[10]={id=5.0,rows={count=2.0,"
            "data={[0]=1.0,[1]=2.0}}},[11]={[0]=0.10000000000000001,[1]=-1.0000000000000001e+300}}");
}

TEST(Export, AHostMayKeepNarrowIntegersApart) {
  auto centre = CBaseToolsExporter::CreateBaseToolsLib()->CreateDataCenter();
  ASSERT_TRUE(centre->OpenDataSet(FixturePath("all_types/GameScheme.dsr"), FixturePath("all_types"), nullptr));
  LuaSandbox lua(Numbers::IntegersApart);
  lua.Bind(centre);
  // Types whose whole range fits into an int32 arrive as Lua integers, and so do the record length
  // and the array count. uint32 exceeds that range and stays a float, as do the 64-bit types.
  EXPECT_EQ(lua.Run(R"(
    t = {}
    export(0, t)
    local r, types = t[0][2][1], {}
    for _, name in ipairs({"int8", "int16", "int32", "uint8", "uint16", "int64", "uint32", "uint64", "float",
                           "double"}) do
      types[#types + 1] = math.type(r[name])
    end
    return table.concat(types, " "), math.type(t[0].iRecordLen), math.type(r.int8_dynamic.count))"),
            "integer integer integer integer integer float float float float float integer integer");
}

TEST(Export, EveryFormOfOneDescriptionExportsTheSameTables) {
  // Holds the dump of the first form, which the other three must equal. Equality alone would also
  // hold for four empty results, so each dump must contain a known Chinese field and value too.
  std::string first;
  for (const char* form : {"plain", "object", "scrambled", "gbk"}) {
    TestDataSet set;
    set.files->Add("GameScheme.dsr", Fixture(std::string("forms/") + form + ".dsr"));
    set.files->Add("f.bin", Fixture("forms/f.bin"));
    ASSERT_TRUE(set.centre->OpenDataSet("GameScheme.dsr", "", set.files)) << form << ": " << set.Error();
    LuaSandbox lua;
    lua.Bind(set.centre);
    const std::string tables = lua.Run("t = {} export(0, t) return dump(t)");
    EXPECT_NE(tables.find("名字=\"乙\""), std::string::npos) << tables;
    if (first.empty()) first = tables;
    EXPECT_EQ(tables, first) << form;
  }
}

TEST(Export, AllFilesStopAtTheFirstFailure) {
  TestDataSet set;
  set.files->Add("a.bin", Fixture("example/t.bin"));
  set.files->Add("b.bin", Fixture("example/text_unterminated.bin"));
  set.files->Add("c.bin", Fixture("example/t.bin"));
  ASSERT_TRUE(set.Open(Description(File(0, "a.bin") + File(1, "b.bin") + File(2, "c.bin"), kRec)));
  LuaSandbox lua;
  lua.Bind(set.centre);
  // File 0 is complete. File 1 has its tables and length but no record, because its only one
  // failed, and file 2 was never begun.
  EXPECT_EQ(lua.Run("t = {} return (export(-1, t)), t[0][2][1].a, dump(t[1]), t[2]"),
            "false 7.0 {[1]={},[2]={},iRecordLen=16.0} nil");
  EXPECT_EQ(set.Error(), "加载记录数据发生异常.  File:b.bin     Reason:字符串读取错误, 流数据中未发现结束符");
}

TEST(Export, ExistingTablesAreReusedAndRecordsOverwrittenByNumber) {
  Example example;
  // The target may already hold tables, and these are filled rather than replaced. Record 1 takes
  // the place of the old value, while number 5, which the file does not have, survives.
  EXPECT_EQ(example.lua.Run(R"(
    t = {[0] = {[1] = {}, [2] = {[1] = "old", [5] = "kept"}}}
    export(0, t)
    return t[0][2][1].a, t[0][2][5])"),
            "7.0 kept");
}

TEST(Export, TargetTablesThatAreInTheWay) {
  // A file entry that already exists is not completed: the caller must then supply the tables at 1
  // and 2 as well. Without them the index area is the first to fail if the file has indexes,
  // otherwise the record area. The last case supplies both but blocks the slot of index 0 with a
  // number.
  const struct {
    const char* table;
    const char* target;
    const char* error;
  } cases[] = {
      {"example/t.bin", "{[0] = 5}", "创建文件时校验失败, 栈顶对象类型不是table"},
      {"example/t.bin", "{[0] = {}}", "__PushDataArea失败, 栈顶对象类型不是table"},
      {"indexes/i.bin", "{[0] = {}}", "__PushIndicesArea失败, 栈顶对象类型不是table"},
      {"indexes/i.bin", "{[0] = {[1] = {[0] = 5}, [2] = {}}}", "__PushIndicesArea失败, 栈顶对象类型不是table"},
  };
  const std::string indexed =
      Description(File(0, "t.bin", "N", "INDEX_NAME_0=\"E\" INDEX_NAME_1=\"E\" INDEX_NAME_2=\"E\""),
                  "<E/><N><f NAME=\"n\" FIELD_TYPE=\"int32\"/></N>");
  for (const auto& c : cases) {
    // Compared as a std::string because two const char pointers would be compared by address.
    const bool withIndexes = std::string(c.table) == "indexes/i.bin";
    Example example(withIndexes ? indexed : Description(File(0, "t.bin"), kRec), c.table);
    EXPECT_EQ(example.lua.Run(std::string("t = ") + c.target + " return (export(0, t))"), "false") << c.target;
    EXPECT_EQ(example.Error(), c.error) << c.target;
    // The length is written before the record area is entered, so it is in the table even though
    // the export failed.
    if (!withIndexes && c.target == std::string("{[0] = {}}")) {
      EXPECT_EQ(example.lua.Run("return t[0].iRecordLen"), "16.0");
    }
  }
}

TEST(Export, StructuresThatCannotBeExported) {
  const std::string pair = "<Pair><f NAME=\"x\" FIELD_TYPE=\"int32\"/></Pair>";
  const std::string nested = "<Nested><f NAME=\"data\" FIELD_TYPE=\"Pair\"/></Nested>";
  const std::string texts = "<Texts><f NAME=\"data\" FIELD_TYPE=\"string\"/></Texts>";
  // A field whose type is another structure counts as a dynamic array, and that structure must
  // have a field called data of a basic type. Pair lacks the field and Nested has a structure in
  // it. Texts passes this check, since string is basic, and fails only when the record is read.
  // With FIELD_COUNT the field is a fixed array, which takes basic types only.
  const struct {
    std::string field;
    std::string error;
  } cases[] = {
      {"FIELD_TYPE=\"Pair\" FIELD_COUNT=\"3\"",
       "__SelectMethod 类型发生未预期情况. 发现非基础类型的静态数组 pFieldType=Pair"},
      {"FIELD_TYPE=\"data\" FIELD_COUNT=\"2\"",
       "__SelectMethod 类型发生未预期情况. 发现非基础类型的静态数组 pFieldType=byte []"},
      {"FIELD_TYPE=\"Pair\"", "__SelectMethod 类型发生未预期情况. 预期的动态数组类型不带data字段.  pFieldType=Pair"},
      {"FIELD_TYPE=\"Nested\"", "__SelectMethod 类型发生未预期情况. 发现非基础类型的动态数组 pFieldType=Nested"},
      {"FIELD_TYPE=\"Texts\"", "加载记录数据发生异常.  File:t.bin     Reason:动态不支持字符串类型"},
  };
  for (const auto& c : cases) {
    Example example(
        Description(File(0, "t.bin", "Rec"), pair + nested + texts + "<Rec><f NAME=\"x\" " + c.field + "/></Rec>"));
    EXPECT_EQ(example.lua.Run("t = {} return (export(0, t)), dump(t[0][2])"), "false {}") << c.field;
    EXPECT_EQ(example.Error(), c.error);
  }
  // Opening succeeds without a structure name; the gap is noticed only when the file is exported.
  Example unnamed(Description(File(0, "t.bin", ""), kRec));
  EXPECT_EQ(unnamed.lua.Run("return (export(0, {}))"), "false");
  EXPECT_EQ(unnamed.Error(), "0 号文件对应的结构定义不存在. ");
}

TEST(Export, IndexesFollowOneAnother) {
  const std::string structs =
      "<E/><U32><f NAME=\"v\" FIELD_TYPE=\"uint32\"/></U32><U16><f NAME=\"v\" FIELD_TYPE=\"uint16\"/></U16>"
      "<N><f NAME=\"n\" FIELD_TYPE=\"int32\"/></N>";
  Example all(
      Description(File(0, "t.bin", "N", "INDEX_NAME_0=\"E\" INDEX_NAME_1=\"U32\" INDEX_NAME_2=\"U16\""), structs),
      "indexes/i.bin");
  // Indexes are numbered from 0 and their records from 1. 131073 is 2 * 65536 + 1 and 262147 is 4
  // * 65536 + 3, so reading these entries with a 16-bit field, or from a shifted position, would
  // give clearly different numbers.
  EXPECT_EQ(all.lua.Run("t = {} return export(0, t), dump(t)"),
            "true {[0]={[1]={[0]={},[1]={[1]={v=131073.0},[2]={v=262147.0}},[2]={[1]={v=5.0},[2]={v=6.0},"
            "[3]={v=7.0}}},[2]={[1]={n=42.0}},iRecordLen=16.0}}");

  // INDEX_NAME_2 without INDEX_NAME_1 is not read, so the file's second index has no structure.
  Example gap(Description(File(0, "t.bin", "N", "INDEX_NAME_0=\"E\" INDEX_NAME_2=\"U16\""), structs), "indexes/i.bin");
  EXPECT_EQ(gap.lua.Run("return (export(0, {}))"), "false");
  EXPECT_EQ(gap.Error(), "0 号文件对应的不存在1号索引, 请检查数据文件的索引项.  file:t.bin");
}

TEST(Export, FileIds) {
  Example empty(Description(File(0, "t.bin"), kRec), "example/empty.bin");
  // A file without records is a success and still gets both area tables and its length. With one
  // file in the list, id 1 is the first that does not exist.
  EXPECT_EQ(empty.lua.Run("t = {} return export(0, t), dump(t)"), "true {[0]={[1]={},[2]={},iRecordLen=16.0}}");
  EXPECT_EQ(empty.lua.Run("return (export(1, {}))"), "false");
  EXPECT_EQ(empty.Error(), "指定的数据文件不存在, id = 1");

  TestDataSet never;
  LuaSandbox lua;
  lua.Bind(never.centre);
  // Nothing has been opened, so -1 has no file to visit and succeeds without touching the target,
  // whereas asking for a particular id fails.
  EXPECT_EQ(lua.Run("t = {} return export(-1, t), dump(t)"), "true {}");
  EXPECT_EQ(lua.Run("return (export(0, {}))"), "false");
  EXPECT_EQ(never.Error(), "指定的数据文件不存在, id = 0");
}

}  // namespace
}  // namespace basetools
