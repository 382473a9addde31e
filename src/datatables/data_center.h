#pragma once
// The data centre: one open data set. Opening loads the description, registers every table file (checking only
// that it exists) and defines the record structures; each export reads a table file again and builds its Lua
// tables.
//
// A description is a resource script laid out as
//
//   root
//     FileInfo         one child per table file, with FILEID, BIN_FILE_NAME, RECORD_LEN, STR_ENCODING,
//                      LITTLE_ENDIAN, STRCUT_NAME (spelt so in stored descriptions) and INDEX_NAME_0, _1, ...
//     StructDefine     one child per record structure, named after it, with one child per field:
//                      NAME, FIELD_TYPE, FIELD_COUNT (default 1), IS_POINTER (default 0)

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datatables/data_chunk.h"
#include "datatables/interfaces.h"
#include "datatables/struct_element.h"

namespace basetools::DataCenterLite {

/// One table file as the description states it.
struct TDataFileInfo {
  std::int32_t iFileID = 0;
  std::string strBinFileName;
  std::int32_t iIndexNums = 0;  // kept, never used
  std::uint32_t dwRecordLen = 0;
  std::int32_t iStringEncoding = 0;
  std::int32_t iIsLittleEndian = 1;
  std::string strStructName;
  std::vector<std::string> arrIndexStruct;
};

/// The table files of a data set, each at the slot of its file id.
class CFileManager {
 public:
  /// Registers the table files below the "FileInfo" node; their paths are `strDirectory` + "/" + name, or the bare
  /// name when the directory is empty.
  bool LoadFileList(const Ref<IResObject2>& pFileInfoNode, const std::string& strDirectory,
                    const Ref<IExternalFileSystem>& pFileSystem);
  /// The slot's entry, empty when it was never registered; none outside the slots.
  const std::optional<TDataFileInfo>* GetFileInfo(std::int32_t iFileID) const;
  CDataChunk* GetDataChunk(std::int32_t iFileID) const;
  std::int32_t GetFileNums() const { return static_cast<std::int32_t>(m_arrFileInfo.size()); }
  std::string GetLastError() const { return strLastError; }

 private:
  std::vector<std::unique_ptr<CDataChunk>> m_arrDataChunk;
  std::vector<std::optional<TDataFileInfo>> m_arrFileInfo;
  std::string strLastError;
};

class CDataCenterLite final : public IDataCenterLite {
 public:
  explicit CDataCenterLite(Ref<IBaseToolsLib> pBaseLib);

  /// Stores the library object; no caller needs it, the constructor already did.
  bool Init(Ref<IBaseToolsLib> pBaseLib);

  std::string GetLastError() override { return m_strLastError; }
  bool OpenDataSet(const std::string& strDataSetFile, const std::string& strBinDataDirectory,
                   Ref<IExternalFileSystem> pFileSystem) override;
  bool ExportDataToLua(ILuaInstance& pLuaInstance, std::int32_t iTablePos, std::int32_t iFileID) override;

 private:
  bool __LoadDataToLua(const TDataFileInfo& info, IDataObjectCreator& creator);

  Ref<IBaseToolsLib> m_pBaseLib;
  std::string m_strLastError;
  std::unique_ptr<CFileManager> m_pDataFileMgr;
  std::unique_ptr<CStructElementMgr> m_pStructMgr;
};

}  // namespace basetools::DataCenterLite
