/*
 * Loads small table files from memory through CDataChunk and checks both the values read and the
 * exact error texts. Init binds the chunk to a file and its encoding; LoadDataArea then reads the
 * file, works out its areas and passes the chunk to an IDataObjectCreator, whose callback pulls
 * fields out with the Read methods. Those methods move through the record, so they must be called
 * in field order. Whatever they throw inside the callback comes back from LoadDataArea as false,
 * with the stage, file and reason in GetLastError.
 */
#include "datatables/data_chunk.h"

#include <gtest/gtest.h>

#include <functional>

#include "datatables/table_read_error.h"
#include "support.h"

namespace basetools::DataCenterLite {
namespace {

using testing::Fixture;
using testing::MemoryFileSystem;

/// A creator that reads the records itself, without Lua.
class Recorder final : public IDataObjectCreator {
 public:
  std::function<bool(IDataChunk&, std::int32_t)> onData = [](IDataChunk&, std::int32_t) { return true; };

  bool OnCreateDataObject(std::int32_t, IDataChunk& chunk, std::int32_t records) override {
    return onData(chunk, records);
  }
  bool OnCreateIndexObject(std::int32_t, std::int32_t, IDataChunk&, std::int32_t) override { return true; }
  // LoadDataArea asks for this text when a callback returns false and puts it behind Reason in its
  // own error.
  std::string GetLastError() override { return "refused"; }
};

// Keeps a chunk together with the file system it reads from. The file has to be added before Init,
// which fails for a name it cannot find. Tests reach files afterwards to remove the table or to
// count reads.
struct Table {
  explicit Table(std::vector<std::uint8_t> bytes, bool littleEndian = true) : files(New<MemoryFileSystem>()) {
    files->Add("t.bin", std::move(bytes));
    EXPECT_TRUE(chunk.Init(0, "t.bin", files, littleEndian, enStringEncoding_utf8));
  }
  bool Load(Recorder& recorder) { return chunk.LoadDataArea(recorder); }

  Ref<MemoryFileSystem> files;
  CDataChunk chunk;
};

TEST(DataChunk, ReadsTheExampleRecord) {
  Table table(Fixture("example/t.bin"));
  Recorder recorder;
  recorder.onData = [](IDataChunk& chunk, std::int32_t records) {
    EXPECT_EQ(records, 1);
    EXPECT_EQ(chunk.ReadINT32(), 7);
    EXPECT_EQ(chunk.ReadSTRING(), "abc");
    EXPECT_EQ(chunk.ReadINT16_Array(2), (std::vector<std::int16_t>{1, -1}));
    // A count of -1 marks a dynamic array: the record holds only an offset, and the number of
    // elements is read from the place it points to. A count of zero or more is taken as given.
    EXPECT_EQ(chunk.ReadINT32_Array(-1), (std::vector<std::int32_t>{10, 20}));
    EXPECT_TRUE(chunk.ReadSTRING_Array(0).empty());
    EXPECT_THROW(chunk.ReadUINT8(), TableReadError);  // the record area is exactly one record
    return true;
  };
  EXPECT_TRUE(table.Load(recorder)) << table.chunk.GetLastError();
  // Four bytes for the int32, four for the text's offset, two times two for the int16 pair and
  // four for the array's offset make 16.
  EXPECT_EQ(table.chunk.GetTrunkHead().dwRecordLen, 16u);
  // Nothing is kept between loads: the file is read again each time.
  EXPECT_TRUE(table.Load(recorder));
  // One Init and two loads give 2, so Init looks the file up without reading it.
  EXPECT_EQ(table.files->reads, 2);
}

TEST(DataChunk, DynamicArraysAndTextsAtTheirLimits) {
  Table zero(Fixture("example/count_zero.bin"));
  Recorder recorder;
  recorder.onData = [](IDataChunk& chunk, std::int32_t) {
    chunk.ReadINT32();
    chunk.ReadSTRING();
    chunk.ReadINT16_Array(2);
    EXPECT_TRUE(chunk.ReadINT32_Array(-1).empty());
    return true;
  };
  EXPECT_TRUE(zero.Load(recorder)) << zero.chunk.GetLastError();

  Table table(Fixture("example/t.bin"));
  recorder.onData = [](IDataChunk& chunk, std::int32_t) {
    EXPECT_THROW(chunk.ReadSTRING_Array(-1), TableReadError);
    // Of the negative counts only -1 has a meaning. Both refusals must leave the read position
    // alone, or the next call would not find the 7 at the start of the record.
    EXPECT_THROW(chunk.ReadINT32_Array(-2), TableReadError);
    chunk.ReadINT32_Array(-1);  // the value 7 as an offset: inside the area, but no 7 elements there
    return true;
  };
  EXPECT_FALSE(table.Load(recorder));
  EXPECT_EQ(table.chunk.GetLastError(), "加载记录数据发生异常.  File:t.bin     Reason:已达数据流尾");
}

TEST(DataChunk, StageFailuresNameTheStageAndTheReason) {
  // Reads one example record in full, since the damaged fixtures go wrong at different fields. The
  // cases that fail in the head or in the layout of the areas end before this is called.
  auto readAll = [](IDataChunk& chunk, std::int32_t) {
    chunk.ReadINT32();
    chunk.ReadSTRING();
    chunk.ReadINT16_Array(2);
    chunk.ReadINT32_Array(-1);
    return true;
  };
  const struct {
    const char* fixture;
    bool littleEndian;
    std::string error;
  } cases[] = {
      {"", true, "加载数据块头结构发生异常.  File:t.bin     Reason:已达数据流尾"},
      {"example/t.bin", false, "加载数据块头结构发生异常.  File:t.bin     Reason:文件识别标记错误"},
      {"example/records_wrap.bin", true, "加载索引头结构发生异常.  File:t.bin     Reason:数据区超出文件范围"},
      {"example/index_wrap.bin", true, "加载索引头结构发生异常.  File:t.bin     Reason:数据区超出文件范围"},
      {"example/records_sign.bin", true, "加载索引头结构发生异常.  File:t.bin     Reason:记录数超出范围"},
      {"example/text_unterminated.bin", true,
       "加载记录数据发生异常.  File:t.bin     Reason:字符串读取错误, 流数据中未发现结束符"},
      {"example/text_offset.bin", true,
       "加载记录数据发生异常.  File:t.bin     Reason:字符串读取错误, 流数据中未发现结束符"},
      {"example/array_offset.bin", true, "加载记录数据发生异常.  File:t.bin     Reason:已达数据流尾"},
      {"example/count_huge.bin", true, "加载记录数据发生异常.  File:t.bin     Reason:已达数据流尾"},
      {"example/count_negative.bin", true, "加载记录数据发生异常.  File:t.bin     Reason:动态数组的元素个数为负数"},
  };
  for (const auto& c : cases) {
    Table table(*c.fixture ? Fixture(c.fixture) : std::vector<std::uint8_t>{}, c.littleEndian);
    Recorder recorder;
    recorder.onData = readAll;
    EXPECT_FALSE(table.Load(recorder)) << c.fixture;
    // Looking for the text at position 0 only makes this a test of the beginning, because some
    // reasons go on with details such as the negative count itself.
    EXPECT_EQ(table.chunk.GetLastError().rfind(c.error, 0), 0u) << c.fixture << ": " << table.chunk.GetLastError();
  }
}

TEST(DataChunk, CreatorRefusalsAndVanishedFiles) {
  Table table(Fixture("example/t.bin"));
  Recorder recorder;
  recorder.onData = [](IDataChunk&, std::int32_t) { return false; };
  EXPECT_FALSE(table.Load(recorder));
  EXPECT_EQ(table.chunk.GetLastError(), "加载记录数据发生异常.  File:t.bin     Reason:refused");

  // The chunk was set up while the file existed, so the loss shows only at the next load, as a
  // read error without a reason. A chunk set up after the loss fails in Init already.
  table.files->Remove("t.bin");
  EXPECT_FALSE(table.Load(recorder));
  EXPECT_EQ(table.chunk.GetLastError(), "读取文件时发生异常.  File:t.bin     Reason:");

  CDataChunk missing;
  EXPECT_FALSE(missing.Init(0, "t.bin", table.files, true, enStringEncoding_gbk));
  EXPECT_EQ(missing.GetLastError(), "t.bin文件不存在");
}

TEST(DataChunk, UnterminatedSourceHashIsReadOnToTheNextZero) {
  // The hash field's last byte is not 0, so the head's text runs into the index descriptors.
  std::vector<std::uint8_t> bytes = Fixture("example/t.bin");
  // The 32 digits fill bytes 18 to 49, so 50 is where the text would normally end.
  bytes[50] = 'x';
  Table table(bytes);
  Recorder recorder;
  table.Load(recorder);
  EXPECT_EQ(table.chunk.GetTrunkHead().szSrcMd5.size(), 34u);  // 32 digits, the x, and the record's 07
}

}  // namespace
}  // namespace basetools::DataCenterLite
