/*
 * Opens a data set: turns its description into a list of table files and a set of record
 * structures. `OpenDataSet` loads the resource script, passes the FileInfo node to the file
 * manager, which registers one `CDataChunk` per child, and then the StructDefine node to the
 * structure manager. Each step runs only if the one before it succeeded, and a failing step's
 * error text is copied up into the data centre, where callers read it.
 */
#include "datatables/data_center.h"

#include "core/format.h"
#include "datatables/default_file_system.h"

namespace basetools::DataCenterLite {

namespace {

// Missing properties fall back to defaults, so a node without STR_ENCODING and LITTLE_ENDIAN
// describes a GBK, little-endian file.
TDataFileInfo ReadFileInfo(IResObject2& node) {
  TDataFileInfo info;
  info.iFileID = node.GetPropertyInt("FILEID", 0);
  info.strBinFileName = node.GetPropertyString("BIN_FILE_NAME", "");
  info.iIndexNums = node.GetPropertyInt("INDEX_NUMS", 0);
  info.dwRecordLen = static_cast<std::uint32_t>(node.GetPropertyInt("RECORD_LEN", 0));
  info.iStringEncoding = node.GetPropertyInt("STR_ENCODING", 0);
  info.iIsLittleEndian = node.GetPropertyInt("LITTLE_ENDIAN", 1);
  info.strStructName = node.GetPropertyString("STRCUT_NAME", "");
  // Index names are numbered from 0 without gaps: with INDEX_NAME_0, _1 and _3 present, only the
  // first two are taken.
  for (int j = 0;; ++j) {
    std::string name = node.GetPropertyString("INDEX_NAME_" + std::to_string(j), "");
    if (name.empty()) break;
    info.arrIndexStruct.push_back(std::move(name));
  }
  return info;
}

}  // namespace

bool CFileManager::LoadFileList(const Ref<IResObject2>& pFileInfoNode, const std::string& strDirectory,
                                const Ref<IExternalFileSystem>& pFileSystem) {
  if (!pFileInfoNode) {
    strLastError = "pFileInfoNode == null";
    return false;
  }
  const std::int32_t count = pFileInfoNode->GetSubObjectCount();
  m_arrDataChunk.clear();
  m_arrDataChunk.resize(static_cast<std::size_t>(count));
  m_arrFileInfo.clear();
  m_arrFileInfo.resize(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    TDataFileInfo info = ReadFileInfo(*pFileInfoNode->GetSubObjectByIndex(k));
    const std::int32_t id = info.iFileID;
    // Ids double as slot numbers. As there are as many slots as children and duplicates are
    // refused below, a successful load fills every slot: three children must carry 0, 1 and 2, in
    // some order.
    if (id < 0 || id >= count) {
      strLastError = Orrin::Format("文件ID异常.  iFileID:{0}  > {1}", id, count);
      return false;
    }
    const auto slot = static_cast<std::size_t>(id);
    if (m_arrFileInfo[slot]) {
      strLastError = Orrin::Format("存在多个ID相同的数据块.  iFileID:{0}", id);
      return false;
    }
    if (info.strBinFileName.empty()) {
      strLastError = "bin文件名为NULL";
      return false;
    }
    const std::string path = strDirectory.empty() ? info.strBinFileName : strDirectory + "/" + info.strBinFileName;
    const bool littleEndian = info.iIsLittleEndian != 0;
    const EN_STRING_ENCODING encoding = info.iStringEncoding != 0 ? enStringEncoding_utf8 : enStringEncoding_gbk;
    // `info` is moved from here, so the path, byte order and encoding have to be worked out before
    // this line.
    m_arrFileInfo[slot] = std::move(info);
    auto chunk = std::make_unique<CDataChunk>();
    if (!chunk->Init(id, path, pFileSystem, littleEndian, encoding)) {
      strLastError = Orrin::Format("加载数据文件发生错误.  FileID:{0}   Reason:{1}", id, chunk->GetLastError());
      return false;
    }
    m_arrDataChunk[slot] = std::move(chunk);
  }
  return true;
}

const std::optional<TDataFileInfo>* CFileManager::GetFileInfo(std::int32_t iFileID) const {
  if (iFileID < 0 || iFileID >= GetFileNums()) return nullptr;
  return &m_arrFileInfo[static_cast<std::size_t>(iFileID)];
}

// The manager keeps ownership, and the next `LoadFileList` destroys the chunk. Null also stands
// for a slot that has no chunk.
CDataChunk* CFileManager::GetDataChunk(std::int32_t iFileID) const {
  if (iFileID < 0 || static_cast<std::size_t>(iFileID) >= m_arrDataChunk.size()) return nullptr;
  return m_arrDataChunk[static_cast<std::size_t>(iFileID)].get();
}

CDataCenterLite::CDataCenterLite(Ref<IBaseToolsLib> pBaseLib)
    : m_pBaseLib(std::move(pBaseLib)),
      m_pDataFileMgr(std::make_unique<CFileManager>()),
      m_pStructMgr(std::make_unique<CStructElementMgr>()) {}

bool CDataCenterLite::Init(Ref<IBaseToolsLib> pBaseLib) {
  m_pBaseLib = std::move(pBaseLib);
  return true;
}

bool CDataCenterLite::OpenDataSet(const std::string& strDataSetFile, const std::string& strBinDataDirectory,
                                  Ref<IExternalFileSystem> pFileSystem) {
  // The same file system reads the description and is handed to every chunk, which keeps it for
  // later reads.
  if (!pFileSystem) pFileSystem = New<CDefaultFileSystem>();
  Ref<IResScript2> script = m_pBaseLib->CreateResScript(0);
  if (!script->LoadResScript(strDataSetFile, pFileSystem)) {
    m_strLastError = script->GetLastError();
    return false;
  }
  Ref<IResObject2> root = script->GetResObjectRoot();
  Ref<IResObject2> fileInfo = root->GetSubObjectByName("FileInfo");
  if (!fileInfo) {
    m_strLastError = Orrin::Format("数据集文件损坏, 找不到{0}结点", "FileInfo");
    return false;
  }
  if (!m_pDataFileMgr->LoadFileList(fileInfo, strBinDataDirectory, pFileSystem)) {
    m_strLastError = m_pDataFileMgr->GetLastError();
    return false;
  }
  Ref<IResObject2> structDefine = root->GetSubObjectByName("StructDefine");
  if (!structDefine) {
    m_strLastError = Orrin::Format("数据集文件损坏, 找不到{0}结点", "StructDefine");
    return false;
  }
  if (!m_pStructMgr->LoadStruct(structDefine)) {
    m_strLastError = m_pStructMgr->GetLastError();
    return false;
  }
  return true;
}

}  // namespace basetools::DataCenterLite
