#pragma once
// Binary table files. A file holds, in its own byte order:
//
//   head (51 bytes) | index descriptors (12 bytes each) | index area | record area | variable-length area
//
// Records are a structure's fields packed in definition order; texts and dynamic arrays live in the
// variable-length area and the record holds their offset. A table file is read whole at every export and dropped
// afterwards; opening the data set only checks that it exists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datatables/interfaces.h"
#include "datatables/text_decoder.h"

namespace basetools::DataCenterLite {

/// The head of a table file.
struct TDataTrunkHead {
  static constexpr std::uint32_t kMagic = 0xFFEEDDBB;
  static constexpr std::int32_t kSrcMd5Capacity = 33;
  static constexpr std::uint64_t kSizeof = 51;

  std::uint32_t dwMagic = 0;
  std::uint32_t dwFileSize = 0;  // kept, never checked
  std::uint16_t wIndexNums = 0;
  std::uint32_t dwRecordLen = 0;  // bytes per data record; records are not stepped by it
  std::uint32_t dwRecordNums = 0;
  std::string szSrcMd5;  // kept, never checked
};

/// One index descriptor: index i holds dwLen / dwKeyLen records, and the indexes follow one another.
struct TDataIndexHead {
  static constexpr std::uint64_t kSizeof = 12;

  std::uint32_t dwStartByte = 0;  // not used
  std::uint32_t dwLen = 0;
  std::uint32_t dwKeyLen = 0;
};

/// Reads the values of one area of a file in order. Every read that would leave the area raises a
/// `TableReadError` "已达数据流尾"; positions are checked in 64 bits, so no offset can wrap.
class CStreamReaderBase {
 public:
  virtual ~CStreamReaderBase() = default;

  /// A new reader of the same byte order, bound to nothing.
  virtual std::unique_ptr<CStreamReaderBase> Clone() const = 0;
  virtual std::uint16_t ReadUINT16() = 0;
  virtual std::uint32_t ReadUINT32() = 0;
  virtual std::uint64_t ReadUINT64() = 0;

  /// Binds the reader to `iLen` bytes of `arrStream` from `iStart`, at position 0. The area must lie inside.
  void SetStream(ByteArray arrStream, std::uint64_t iStart, std::uint64_t iLen, TextDecoder* pStringEncoding);
  void SetPosition(std::int64_t iPos) { m_iCurrentPos = iPos; }
  std::int64_t GetPosition() const { return m_iCurrentPos; }
  /// The bytes between the position and the end of the area; 0 when the position lies outside.
  std::int64_t GetRemainBytes() const;
  /// Raises "已达数据流尾" unless `iBytes` bytes remain.
  void __AssertRemainBytes(std::int64_t iBytes) const;

  std::uint8_t ReadUINT8() { return *__Take(1); }
  std::int8_t ReadINT8() { return static_cast<std::int8_t>(ReadUINT8()); }
  std::int16_t ReadINT16() { return static_cast<std::int16_t>(ReadUINT16()); }
  std::int32_t ReadINT32() { return static_cast<std::int32_t>(ReadUINT32()); }
  std::int64_t ReadINT64() { return static_cast<std::int64_t>(ReadUINT64()); }
  float ReadFLOAT();
  double ReadDOUBLE();
  /// A text of a field of `iCapacity` bytes whose last byte is 0; otherwise (and when `iCapacity` is 0 or less)
  /// the text up to the next 0 byte of the area, wherever that is.
  std::string ReadSTRING(std::int32_t iCapacity);

 protected:
  /// The next `iBytes` bytes, after the check; the position moves past them.
  const std::uint8_t* __Take(std::int64_t iBytes) {
    __AssertRemainBytes(iBytes);
    const std::uint8_t* bytes = m_pArea + m_iCurrentPos;
    m_iCurrentPos += iBytes;
    return bytes;
  }

 private:
  std::string __Decode(const std::uint8_t* bytes, std::size_t size);

  ByteArray m_arrStream;
  const std::uint8_t* m_pArea = nullptr;  // the first byte of the area
  std::int64_t m_iStart = 0;
  std::int64_t m_iLen = 0;
  std::int64_t m_iCurrentPos = 0;
  TextDecoder* m_pStringEncoding = nullptr;
};

class CStreamReader_LittleEndian final : public CStreamReaderBase {
 public:
  std::unique_ptr<CStreamReaderBase> Clone() const override;
  std::uint16_t ReadUINT16() override;
  std::uint32_t ReadUINT32() override;
  std::uint64_t ReadUINT64() override;
};

class CStreamReader_BigEndian final : public CStreamReaderBase {
 public:
  std::unique_ptr<CStreamReaderBase> Clone() const override;
  std::uint16_t ReadUINT16() override;
  std::uint32_t ReadUINT32() override;
  std::uint64_t ReadUINT64() override;
};

/// The values of the index area or the record area, with texts and dynamic arrays taken from the
/// variable-length area.
class CDataChunkImporter final : public IDataChunk {
 public:
  CDataChunkImporter(CStreamReaderBase& pMainData, CStreamReaderBase& pVarLenData)
      : m_pMainData(pMainData), m_pVarLenData(pVarLenData) {}

  std::uint8_t ReadUINT8() override { return m_pMainData.ReadUINT8(); }
  std::uint16_t ReadUINT16() override { return m_pMainData.ReadUINT16(); }
  std::uint32_t ReadUINT32() override { return m_pMainData.ReadUINT32(); }
  std::uint64_t ReadUINT64() override { return m_pMainData.ReadUINT64(); }
  std::int8_t ReadINT8() override { return m_pMainData.ReadINT8(); }
  std::int16_t ReadINT16() override { return m_pMainData.ReadINT16(); }
  std::int32_t ReadINT32() override { return m_pMainData.ReadINT32(); }
  std::int64_t ReadINT64() override { return m_pMainData.ReadINT64(); }
  float ReadFLOAT() override { return m_pMainData.ReadFLOAT(); }
  double ReadDOUBLE() override { return m_pMainData.ReadDOUBLE(); }
  std::string ReadSTRING() override;

  std::vector<std::uint8_t> ReadUINT8_Array(std::int32_t iLength) override;
  std::vector<std::uint16_t> ReadUINT16_Array(std::int32_t iLength) override;
  std::vector<std::uint32_t> ReadUINT32_Array(std::int32_t iLength) override;
  std::vector<std::uint64_t> ReadUINT64_Array(std::int32_t iLength) override;
  std::vector<std::int8_t> ReadINT8_Array(std::int32_t iLength) override;
  std::vector<std::int16_t> ReadINT16_Array(std::int32_t iLength) override;
  std::vector<std::int32_t> ReadINT32_Array(std::int32_t iLength) override;
  std::vector<std::int64_t> ReadINT64_Array(std::int32_t iLength) override;
  std::vector<float> ReadFLOAT_Array(std::int32_t iLength) override;
  std::vector<double> ReadDOUBLE_Array(std::int32_t iLength) override;
  std::vector<std::string> ReadSTRING_Array(std::int32_t iLength) override;

 private:
  /// The reader of an array's elements and their count: the main area for a fixed array, the variable-length area
  /// for a dynamic one (`iLength` = -1). The count is checked against the bytes left before anything is allocated.
  CStreamReaderBase& __LocateArray(std::int32_t iLength, std::size_t iElementSize, std::int32_t& iCount);
  template <class T, T (CStreamReaderBase::*Read)()>
  std::vector<T> __ReadArray(std::int32_t iLength);

  CStreamReaderBase& m_pMainData;
  CStreamReaderBase& m_pVarLenData;
};

/// One table file of a data set.
class CDataChunk {
 public:
  /// Checks that the file exists and prepares its byte order and text decoder.
  bool Init(std::int32_t iFileID, const std::string& strDataFile, Ref<IExternalFileSystem> pFileSystem,
            bool bLittleEndian, EN_STRING_ENCODING enCodePage);
  /// Reads the file and hands each index, then the records, to the creator. A failure names the stage it ended
  /// and the reason: "stage text     Reason:reason".
  bool LoadDataArea(IDataObjectCreator& pDataParser);
  std::string GetLastError() const { return strLastError; }
  const TDataTrunkHead& GetTrunkHead() const { return m_stTrunkHead; }

 private:
  struct LoadState;
  template <class Stage>
  bool __RunStage(const char* szStageText, Stage&& stage);
  void __ReadFile(LoadState& state);
  void __ReadTrunkHead(LoadState& state);
  void __ReadIndexHeads(LoadState& state);
  void __LoadIndices(LoadState& state, IDataObjectCreator& creator);
  void __LoadRecords(LoadState& state, IDataObjectCreator& creator);

  std::int32_t m_iFileID = 0;
  std::string m_strDataFile;
  Ref<IExternalFileSystem> m_pFileSystem;
  std::unique_ptr<CStreamReaderBase> m_pStreamReader;
  bool m_bLittleEndian = true;
  EN_STRING_ENCODING m_enCodePage = enStringEncoding_gbk;
  std::unique_ptr<TextDecoder> m_pStringEncoding;
  TDataTrunkHead m_stTrunkHead;
  std::string strLastError;
};

}  // namespace basetools::DataCenterLite
