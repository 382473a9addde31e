/*
 * Decodes a binary table file and hands its indices and records to an `IDataObjectCreator`. `Init`
 * picks the byte order and the text decoder; `LoadDataArea` then runs its stages in a fixed order,
 * the early ones filling the `LoadState` and trunk head that the later ones read. A stream reader
 * walks one area of the file's bytes, and the importer pairs a main area with the variable-length
 * area, following offsets from the first into the second. Damaged data raises `TableReadError`,
 * which the stage runner turns into an error text and a false result.
 */
#include "datatables/data_chunk.h"

#include <bit>
#include <cstring>
#include <limits>

#include "core/format.h"
#include "datatables/table_read_error.h"

namespace basetools::DataCenterLite {

namespace {

constexpr const char* kEndOfStream = "已达数据流尾";
constexpr const char* kNoTerminator = "字符串读取错误, 流数据中未发现结束符";
// As an array length, this means that the main data holds only an offset; the count and the
// elements lie in the variable-length area.
constexpr std::int32_t kDynamicArray = -1;

template <class T>
T LoadLittle(const std::uint8_t* bytes) {
  T value = 0;
  // Byte i lands at bit 8 * i whatever the host's byte order: 34 12 gives 0x1234. The byte is
  // widened to T before the shift, because shifting a plain int by 32 or more is undefined.
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
  return value;
}

template <class T>
T LoadBig(const std::uint8_t* bytes) {
  T value = 0;
  // Earlier bytes move up by eight bits and the next one fills the bottom: 12 34 goes from 0x12 to
  // 0x1234.
  for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(static_cast<T>(value << 8) | bytes[i]);
  return value;
}

}  // namespace

// --- Stream readers ---------------------------------------------------------------------------------------------

void CStreamReaderBase::SetStream(ByteArray arrStream, std::uint64_t iStart, std::uint64_t iLen,
                                  TextDecoder* pStringEncoding) {
  // The reader keeps its own handle on the bytes because `m_pArea` points into them. The area must
  // lie within the bytes, which `__ReadIndexHeads` checks before it sets up its three areas.
  m_arrStream = std::move(arrStream);
  m_pArea = m_arrStream->data() + iStart;
  m_iStart = static_cast<std::int64_t>(iStart);
  m_iLen = static_cast<std::int64_t>(iLen);
  m_iCurrentPos = 0;
  // Held as a bare pointer: the decoder belongs to the chunk and must outlive the reader.
  m_pStringEncoding = pStringEncoding;
}

std::int64_t CStreamReaderBase::GetRemainBytes() const {
  // A position taken from a stored offset can lie outside the area; that counts as nothing left,
  // not as a negative number.
  return m_iCurrentPos < 0 || m_iCurrentPos > m_iLen ? 0 : m_iLen - m_iCurrentPos;
}

void CStreamReaderBase::__AssertRemainBytes(std::int64_t iBytes) const {
  // Subtracting avoids an overflow of position plus size. In an area of 8 bytes, position 6 allows
  // 2 bytes but not 4, and position 10 leaves -2, so even a request for 0 bytes throws.
  if (m_iCurrentPos < 0 || iBytes > m_iLen - m_iCurrentPos) throw TableReadError(kEndOfStream);
}

// Goes through the integer read, so the byte order of the concrete reader applies to the bits of
// the float as well.
float CStreamReaderBase::ReadFLOAT() { return std::bit_cast<float>(ReadUINT32()); }

double CStreamReaderBase::ReadDOUBLE() { return std::bit_cast<double>(ReadUINT64()); }

std::string CStreamReaderBase::__Decode(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  if (!m_pStringEncoding->Decode(bytes, size, text)) throw TableReadError("字符编码转换错误");
  return text;
}

std::string CStreamReaderBase::ReadSTRING(std::int32_t iCapacity) {
  // A positive capacity is a fixed field, consumed whole: with capacity 4, the bytes of "abc" and
  // a 0 decode as three bytes and move the position by four. Capacity 0 goes straight to the
  // search for a terminator.
  if (iCapacity > 0) {
    __AssertRemainBytes(iCapacity);
    const std::uint8_t* field = m_pArea + m_iCurrentPos;
    if (field[iCapacity - 1] == 0) {
      m_iCurrentPos += iCapacity;
      return __Decode(field, static_cast<std::size_t>(iCapacity - 1));
    }
  }
  // A field without its terminator is read on to the next 0 byte, even past the field: stored heads rely on it.
  if (m_iCurrentPos < 0 || m_iCurrentPos >= m_iLen) throw TableReadError(kNoTerminator);
  const std::uint8_t* start = m_pArea + m_iCurrentPos;
  const auto* end =
      static_cast<const std::uint8_t*>(std::memchr(start, 0, static_cast<std::size_t>(m_iLen - m_iCurrentPos)));
  if (!end) throw TableReadError(kNoTerminator);
  // Steps over the terminator too, so the next read starts right after it.
  m_iCurrentPos += end - start + 1;
  return __Decode(start, static_cast<std::size_t>(end - start));
}

// Copies the byte order only, not the stream or position; the new reader needs `SetStream` before
// it can read.
std::unique_ptr<CStreamReaderBase> CStreamReader_LittleEndian::Clone() const {
  return std::make_unique<CStreamReader_LittleEndian>();
}
std::uint16_t CStreamReader_LittleEndian::ReadUINT16() { return LoadLittle<std::uint16_t>(__Take(2)); }
std::uint32_t CStreamReader_LittleEndian::ReadUINT32() { return LoadLittle<std::uint32_t>(__Take(4)); }
std::uint64_t CStreamReader_LittleEndian::ReadUINT64() { return LoadLittle<std::uint64_t>(__Take(8)); }

std::unique_ptr<CStreamReaderBase> CStreamReader_BigEndian::Clone() const {
  return std::make_unique<CStreamReader_BigEndian>();
}
std::uint16_t CStreamReader_BigEndian::ReadUINT16() { return LoadBig<std::uint16_t>(__Take(2)); }
std::uint32_t CStreamReader_BigEndian::ReadUINT32() { return LoadBig<std::uint32_t>(__Take(4)); }
std::uint64_t CStreamReader_BigEndian::ReadUINT64() { return LoadBig<std::uint64_t>(__Take(8)); }

// --- Importer ---------------------------------------------------------------------------------------------------

std::string CDataChunkImporter::ReadSTRING() {
  // The main data holds a 4-byte offset to a zero-terminated text. The position in the
  // variable-length area isn't restored afterwards, since reads there set it first.
  m_pVarLenData.SetPosition(m_pMainData.ReadUINT32());
  return m_pVarLenData.ReadSTRING(0);
}

CStreamReaderBase& CDataChunkImporter::__LocateArray(std::int32_t iLength, std::size_t iElementSize,
                                                     std::int32_t& iCount) {
  CStreamReaderBase* source = &m_pMainData;
  iCount = iLength;
  // With length 3 the elements follow in the main data. With -1 and a stored offset of 16, the
  // count is read at 16 of the variable-length area and the elements start at 20.
  if (iLength == kDynamicArray) {
    m_pVarLenData.SetPosition(m_pMainData.ReadINT32());
    source = &m_pVarLenData;
    iCount = m_pVarLenData.ReadINT32();
    if (iCount < 0) throw TableReadError(Orrin::Format("动态数组的元素个数为负数: {0}", iCount));
  } else if (iLength < 0) {
    throw TableReadError(Orrin::Format("数组长度异常: {0}", iLength));
  }
  // A damaged count must not become a huge allocation: the elements have to be there first.
  if (static_cast<std::int64_t>(iCount) * static_cast<std::int64_t>(iElementSize) > source->GetRemainBytes()) {
    throw TableReadError(kEndOfStream);
  }
  return *source;
}

template <class T, T (CStreamReaderBase::*Read)()>
std::vector<T> CDataChunkImporter::__ReadArray(std::int32_t iLength) {
  std::int32_t count = 0;
  CStreamReaderBase& source = __LocateArray(iLength, sizeof(T), count);
  std::vector<T> values(static_cast<std::size_t>(count));
  // `Read` must consume exactly sizeof(T) bytes, as the check in `__LocateArray` counts on that
  // size.
  for (T& value : values) value = (source.*Read)();
  return values;
}

std::vector<std::uint8_t> CDataChunkImporter::ReadUINT8_Array(std::int32_t iLength) {
  return __ReadArray<std::uint8_t, &CStreamReaderBase::ReadUINT8>(iLength);
}
std::vector<std::uint16_t> CDataChunkImporter::ReadUINT16_Array(std::int32_t iLength) {
  return __ReadArray<std::uint16_t, &CStreamReaderBase::ReadUINT16>(iLength);
}
std::vector<std::uint32_t> CDataChunkImporter::ReadUINT32_Array(std::int32_t iLength) {
  return __ReadArray<std::uint32_t, &CStreamReaderBase::ReadUINT32>(iLength);
}
std::vector<std::uint64_t> CDataChunkImporter::ReadUINT64_Array(std::int32_t iLength) {
  return __ReadArray<std::uint64_t, &CStreamReaderBase::ReadUINT64>(iLength);
}
std::vector<std::int8_t> CDataChunkImporter::ReadINT8_Array(std::int32_t iLength) {
  return __ReadArray<std::int8_t, &CStreamReaderBase::ReadINT8>(iLength);
}
std::vector<std::int16_t> CDataChunkImporter::ReadINT16_Array(std::int32_t iLength) {
  return __ReadArray<std::int16_t, &CStreamReaderBase::ReadINT16>(iLength);
}
std::vector<std::int32_t> CDataChunkImporter::ReadINT32_Array(std::int32_t iLength) {
  return __ReadArray<std::int32_t, &CStreamReaderBase::ReadINT32>(iLength);
}
std::vector<std::int64_t> CDataChunkImporter::ReadINT64_Array(std::int32_t iLength) {
  return __ReadArray<std::int64_t, &CStreamReaderBase::ReadINT64>(iLength);
}
std::vector<float> CDataChunkImporter::ReadFLOAT_Array(std::int32_t iLength) {
  return __ReadArray<float, &CStreamReaderBase::ReadFLOAT>(iLength);
}
std::vector<double> CDataChunkImporter::ReadDOUBLE_Array(std::int32_t iLength) {
  return __ReadArray<double, &CStreamReaderBase::ReadDOUBLE>(iLength);
}

std::vector<std::string> CDataChunkImporter::ReadSTRING_Array(std::int32_t iLength) {
  if (iLength < 0) throw TableReadError("动态不支持字符串类型");
  // Each text takes one 4-byte offset in the main data, so three texts need 12 bytes there;
  // checking first keeps a damaged length from allocating a large vector.
  m_pMainData.__AssertRemainBytes(static_cast<std::int64_t>(iLength) * 4);
  std::vector<std::string> texts(static_cast<std::size_t>(iLength));
  for (std::string& text : texts) text = ReadSTRING();
  return texts;
}

// --- Table file -------------------------------------------------------------------------------------------------

struct CDataChunk::LoadState {
  // Shared by the readers below, each of which covers its own stretch of these bytes.
  ByteArray bytes;
  std::unique_ptr<CStreamReaderBase> file;  // the whole file, for the head and the descriptors
  std::vector<TDataIndexHead> indexHeads;
  std::unique_ptr<CStreamReaderBase> indexArea;
  std::unique_ptr<CStreamReaderBase> recordArea;
  std::unique_ptr<CStreamReaderBase> varLenArea;
};

bool CDataChunk::Init(std::int32_t iFileID, const std::string& strDataFile, Ref<IExternalFileSystem> pFileSystem,
                      bool bLittleEndian, EN_STRING_ENCODING enCodePage) {
  // Only the file's existence is checked here; its contents are first read by `LoadDataArea`. The
  // file system must not be null.
  if (!pFileSystem->IsFileExist(strDataFile)) {
    strLastError = Orrin::Format("{0}文件不存在", strDataFile);
    return false;
  }
  m_iFileID = iFileID;
  m_pFileSystem = std::move(pFileSystem);
  // This reader is only a pattern: loading clones it for each area, so the byte order is chosen in
  // one place.
  if (bLittleEndian) {
    m_pStreamReader = std::make_unique<CStreamReader_LittleEndian>();
  } else {
    m_pStreamReader = std::make_unique<CStreamReader_BigEndian>();
  }
  m_pStringEncoding = MakeTextDecoder(enCodePage);
  if (!m_pStringEncoding) {
    strLastError = Orrin::Format("遇到了不支持的字符编码  {0}", static_cast<std::int32_t>(enCodePage));
    return false;
  }
  m_enCodePage = enCodePage;
  m_strDataFile = strDataFile;
  m_bLittleEndian = bLittleEndian;
  return true;
}

template <class Stage>
bool CDataChunk::__RunStage(const char* szStageText, Stage&& stage) {
  // Only `TableReadError` becomes a false result; other exceptions, such as a failed allocation,
  // pass through to the caller.
  try {
    stage();
    return true;
  } catch (const TableReadError& error) {
    strLastError = Orrin::Format("{0}     Reason:{1}", Orrin::Format(szStageText, m_strDataFile), error.what());
    return false;
  }
}

bool CDataChunk::LoadDataArea(IDataObjectCreator& pDataParser) {
  // Local to the call, so every load reads the file again. The chain stops at the first failing
  // stage; if the records fail, the creator has already received the indices.
  LoadState state;
  return __RunStage("读取文件时发生异常.  File:{0}", [&] { __ReadFile(state); }) &&
         __RunStage("加载数据块头结构发生异常.  File:{0}", [&] { __ReadTrunkHead(state); }) &&
         __RunStage("加载索引头结构发生异常.  File:{0}", [&] { __ReadIndexHeads(state); }) &&
         __RunStage("加载索引数据发生异常.  File:{0}", [&] { __LoadIndices(state, pDataParser); }) &&
         __RunStage("加载记录数据发生异常.  File:{0}", [&] { __LoadRecords(state, pDataParser); });
}

void CDataChunk::__ReadFile(LoadState& state) {
  state.bytes = m_pFileSystem->ReadAllBytes(m_strDataFile);
  if (!state.bytes) throw TableReadError("");
  state.file = m_pStreamReader->Clone();
  state.file->SetStream(state.bytes, 0, state.bytes->size(), m_pStringEncoding.get());
}

void CDataChunk::__ReadTrunkHead(LoadState& state) {
  CStreamReaderBase& file = *state.file;
  // The reads follow the stored field order, as each one moves the position on.
  m_stTrunkHead.dwMagic = file.ReadUINT32();
  m_stTrunkHead.dwFileSize = file.ReadUINT32();
  m_stTrunkHead.wIndexNums = file.ReadUINT16();
  m_stTrunkHead.dwRecordLen = file.ReadUINT32();
  m_stTrunkHead.dwRecordNums = file.ReadUINT32();
  m_stTrunkHead.szSrcMd5 = file.ReadSTRING(TDataTrunkHead::kSrcMd5Capacity);
  // Tested after the whole head is read, so a file too short for a head reports the end of the
  // stream instead of a wrong mark.
  if (m_stTrunkHead.dwMagic != TDataTrunkHead::kMagic) throw TableReadError("文件识别标记错误");
}

void CDataChunk::__ReadIndexHeads(LoadState& state) {
  CStreamReaderBase& file = *state.file;
  state.indexHeads.resize(m_stTrunkHead.wIndexNums);
  std::uint64_t indexBytes = 0;
  for (TDataIndexHead& head : state.indexHeads) {
    head.dwStartByte = file.ReadUINT32();
    head.dwLen = file.ReadUINT32();
    head.dwKeyLen = file.ReadUINT32();
    // Cannot wrap: the 16-bit index count allows at most 65535 lengths of 32 bits each.
    indexBytes += head.dwLen;
  }
  // The areas are laid out in 64 bits, so that a damaged head cannot wrap them into a small, wrong layout.
  if (m_stTrunkHead.dwRecordNums > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    throw TableReadError(Orrin::Format("记录数超出范围  dwRecordNums:{0}", m_stTrunkHead.dwRecordNums));
  }
  const std::uint64_t indexStart = TDataTrunkHead::kSizeof + TDataIndexHead::kSizeof * m_stTrunkHead.wIndexNums;
  const std::uint64_t recordBytes = static_cast<std::uint64_t>(m_stTrunkHead.dwRecordLen) * m_stTrunkHead.dwRecordNums;
  const std::uint64_t fileBytes = state.bytes->size();
  // The areas lie back to back: with 100 index bytes and 10 records of 8 bytes, records start 100
  // bytes after `indexStart` and variable-length data 180 bytes after it. That last area takes the
  // rest of the file and may be empty.
  const std::uint64_t varLenStart = indexStart + indexBytes + recordBytes;
  if (varLenStart > fileBytes) {
    throw TableReadError(Orrin::Format("数据区超出文件范围  需要:{0}  文件长度:{1}", varLenStart, fileBytes));
  }
  TextDecoder* decoder = m_pStringEncoding.get();
  state.indexArea = m_pStreamReader->Clone();
  state.indexArea->SetStream(state.bytes, indexStart, indexBytes, decoder);
  state.recordArea = m_pStreamReader->Clone();
  state.recordArea->SetStream(state.bytes, indexStart + indexBytes, recordBytes, decoder);
  state.varLenArea = m_pStreamReader->Clone();
  state.varLenArea->SetStream(state.bytes, varLenStart, fileBytes - varLenStart, decoder);
}

void CDataChunk::__LoadIndices(LoadState& state, IDataObjectCreator& creator) {
  if (state.indexHeads.empty()) return;
  // One importer reads every index in turn, so each index starts where the previous one's records ended.
  CDataChunkImporter importer(*state.indexArea, *state.varLenArea);
  for (std::size_t i = 0; i < state.indexHeads.size(); ++i) {
    const TDataIndexHead& head = state.indexHeads[i];
    // A key length of 0 counts as no records, which avoids a division by zero; 40 bytes with a key
    // length of 8 make 5 records.
    const std::uint32_t records = head.dwKeyLen == 0 ? 0 : head.dwLen / head.dwKeyLen;
    // Can only happen with a key length of 1, since half of any 32-bit length already fits an
    // int32.
    if (records > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      throw TableReadError(Orrin::Format("索引记录数超出范围  {0}", records));
    }
    if (!creator.OnCreateIndexObject(m_iFileID, static_cast<std::int32_t>(i), importer,
                                     static_cast<std::int32_t>(records))) {
      throw TableReadError(creator.GetLastError());
    }
  }
}

void CDataChunk::__LoadRecords(LoadState& state, IDataObjectCreator& creator) {
  CDataChunkImporter importer(*state.recordArea, *state.varLenArea);
  // Called even for 0 records, unlike the index callback, which is skipped when there are no
  // indices. The cast keeps the value because `__ReadIndexHeads` has limited the count.
  if (!creator.OnCreateDataObject(m_iFileID, importer, static_cast<std::int32_t>(m_stTrunkHead.dwRecordNums))) {
    throw TableReadError(creator.GetLastError());
  }
}

}  // namespace basetools::DataCenterLite
