/*
 * Opens data set descriptions and checks which ones are accepted and with what text the others are
 * refused. Opening goes through the file list first, checking ids and looking up each table file,
 * and only then through the structure definitions, so an error in the list hides one in the
 * structures. Table contents are left for the export. Most failures return false and leave their
 * text in Error, but a number that cannot be parsed is thrown.
 */
#include "datatables/data_center.h"

#include <gtest/gtest.h>

#include "datatables/base_tools_lib.h"
#include "support.h"

namespace basetools {
namespace {

using testing::Description;
using testing::TestDataSet;

std::string File(int id, const std::string& name, const std::string& more = "") {
  return "<F FILEID=\"" + std::to_string(id) + "\" BIN_FILE_NAME=\"" + name + "\" STRCUT_NAME=\"S\" " + more + "/>";
}

const std::string kStruct = "<S><f NAME=\"a\" FIELD_TYPE=\"int32\"/></S>";

// Fills each named table with a single x. That is no valid table, but it is enough here because
// opening only needs the file to exist.
TestDataSet WithTables(std::initializer_list<const char*> names) {
  TestDataSet set;
  for (const char* name : names) set.files->Add(name, std::string("x"));
  return set;
}

TEST(DataSet, OpensTableFilesListedInAnyIdOrder) {
  TestDataSet set = WithTables({"a.bin", "b.bin", "c.bin"});
  EXPECT_TRUE(set.Open(Description(File(2, "c.bin") + File(0, "a.bin") + File(1, "b.bin"), kStruct))) << set.Error();
  EXPECT_EQ(set.files->reads, 1);  // the description only: table files are read at export
}

TEST(DataSet, FileListFailures) {
  // Ids must run from 0 to one less than the number of entries: with three entries, 3 is already
  // refused. Negative ids get the same message, although its comparison sign does not fit them.
  // Element names are case sensitive, so fileinfo is not found.
  const struct {
    std::string description;
    std::string error;
  } cases[] = {
      {"<D><fileinfo/><StructDefine/></D>", "数据集文件损坏, 找不到FileInfo结点"},
      {"<D><FileInfo/></D>", "数据集文件损坏, 找不到StructDefine结点"},
      {Description(File(0, "a.bin") + File(1, "b.bin") + File(3, "c.bin"), kStruct), "文件ID异常.  iFileID:3  > 3"},
      {Description(File(-1, "a.bin"), kStruct), "文件ID异常.  iFileID:-1  > 1"},
      {Description(File(0, "a.bin") + File(0, "b.bin"), kStruct), "存在多个ID相同的数据块.  iFileID:0"},
      {Description("<F FILEID=\"0\"/>", kStruct), "bin文件名为NULL"},
      // A missing table file fails before the structures are looked for.
      {"<D><FileInfo>" + File(0, "gone.bin") + "</FileInfo></D>",
       "加载数据文件发生错误.  FileID:0   Reason:gone.bin文件不存在"},
  };
  for (const auto& c : cases) {
    TestDataSet set = WithTables({"a.bin", "b.bin", "c.bin"});
    EXPECT_FALSE(set.Open(c.description)) << c.description;
    EXPECT_EQ(set.Error(), c.error) << c.description;
  }
}

TEST(DataSet, TableFilesAreFoundInTheGivenFolder) {
  TestDataSet set = WithTables({"tables/a.bin"});
  set.files->Add("GameScheme.dsr", Description(File(0, "a.bin"), kStruct));
  EXPECT_TRUE(set.centre->OpenDataSet("GameScheme.dsr", "tables", set.files)) << set.Error();
}

TEST(DataSet, StructureFailures) {
  // Built-in types such as int32 and TFloatArray occupy their names before the first definition is
  // read. A field may only use a type defined further up, which is why Later fails here and opens
  // below once it comes first. Field positions in messages count from 0, so 1 is the second field.
  const struct {
    std::string structs;
    std::string error;
  } cases[] = {
      {"<int32/>", "int32  定义已经存在"},
      {"<TFloatArray/>", "TFloatArray  定义已经存在"},
      {kStruct + kStruct, "S  定义已经存在"},
      {"<S><f NAME=\"a\" FIELD_TYPE=\"int32\"/><f FIELD_TYPE=\"int32\"/></S>", "S 结构中, 第1个字段的名称为空"},
      {"<S><f NAME=\"a\" FIELD_TYPE=\"Later\"/></S><Later/>", "S.a 数据类型异常,  Type:Later  "},
      {"<S><f NAME=\"a\" FIELD_TYPE=\"int32\"/><f NAME=\"a\" FIELD_TYPE=\"uint8\"/></S>",
       "S.a (uint8)无法添加到结构定义中, 请联系开发人员查证."},
  };
  for (const auto& c : cases) {
    TestDataSet set = WithTables({"a.bin"});
    EXPECT_FALSE(set.Open(Description(File(0, "a.bin"), c.structs))) << c.structs;
    EXPECT_EQ(set.Error(), c.error) << c.structs;
  }
  TestDataSet later = WithTables({"a.bin"});
  EXPECT_TRUE(later.Open(Description(File(0, "a.bin"), "<Later/><S><f NAME=\"a\" FIELD_TYPE=\"Later\"/></S>")));
}

TEST(DataSet, ObjectFormDescriptionsOpenToo) {
  TestDataSet set = WithTables({"a.bin"});
  // Each element is called o here and carries its real name in _r_nname_. The structure list is
  // empty and the file names no structure, which opening accepts.
  EXPECT_TRUE(set.Open(
      "<s magic=\"xd107\" maxobjid=\"3\"><o _r_nid_=\"0\"><o _r_nid_=\"1\" _r_nname_=\"FileInfo\">"
      "<o _r_nid_=\"2\" FILEID=\"0\" BIN_FILE_NAME=\"a.bin\"/></o><o _r_nid_=\"3\" _r_nname_=\"StructDefine\"/></o>"
      "</s>"))
      << set.Error();
}

TEST(DataSet, MalformedNumbersEscapeAsFormatErrors) {
  TestDataSet set = WithTables({"a.bin"});
  EXPECT_THROW(set.Open(Description("<F FILEID=\"zero\" BIN_FILE_NAME=\"a.bin\"/>", kStruct)), Orrin::FormatError);
}

TEST(DataSet, ASecondOpenOfOneDataCentreMeetsItsOwnStructures) {
  TestDataSet set = WithTables({"a.bin"});
  ASSERT_TRUE(set.Open(Description(File(0, "a.bin"), kStruct)));
  // Definitions stay in the data centre after the first call, so the same description collides
  // with itself. A new description needs a new data centre.
  EXPECT_FALSE(set.Open(Description(File(0, "a.bin"), kStruct)));
  EXPECT_EQ(set.Error(), "S  定义已经存在");
}

TEST(DataSet, UnknownTextEncodingIsRefusedByTheReader) {
  DataCenterLite::CDataChunk chunk;
  TestDataSet set = WithTables({"a.bin"});
  // The file exists, so only the encoding can be the cause; the 2 in the message is the number of
  // the enumerator passed in.
  EXPECT_FALSE(chunk.Init(0, "a.bin", set.files, true, enStringEncoding_max));
  EXPECT_EQ(chunk.GetLastError(), "遇到了不支持的字符编码  2");
}

}  // namespace
}  // namespace basetools
