#pragma once
// The export of table files into Lua tables. Inside the target table T, table file `id` becomes
//
//   T[id][1][i][k]      index record k (from 1) of index i (from 0)
//   T[id][2][k]         data record k (from 1)
//   T[id].iRecordLen    the description's RECORD_LEN
//
// A record is keyed by field name: a number or a text for a single value, {[0]=..., [n-1]=...} for a fixed array
// and {count=n, data={[0]=..., [n-1]=...}} for a dynamic one. Existing tables are reused, so a second export
// overwrites records by number and leaves the others.

#include <cstdint>
#include <string>
#include <vector>

#include "datatables/data_center.h"
#include "datatables/interfaces.h"
#include "datatables/struct_element.h"

namespace basetools::DataCenterLite {

class CLuaRecordBuilder;

/// Adds one field, read from the importer, to the record being built.
using TBuildMethod = void (CLuaRecordBuilder::*)(const std::string& strFieldName, std::int32_t iStaticArrayLen);

/// One step of a record: a field and its reader.
struct TBuildEnclosure {
  std::string strFieldName;
  std::int32_t iStaticArrayLen = 0;
  TBuildMethod fnValueBuilder = nullptr;
};

/// Builds the records of one structure. The structure is turned into its steps once, so that each record is a
/// single pass over them with no look-up by name, and every value goes to the Lua stack as soon as it is read.
class CLuaRecordBuilder {
 public:
  /// Chooses a reader for every field; fails on the first field that cannot be exported.
  bool BuildRule(IStructElement& structure);
  /// Reads one record and leaves it as a new table on top of the stack. A read failure raises a
  /// `TableReadError` and leaves what was pushed so far.
  bool BuildRecord(ILuaInstance& pLuaInst, IDataChunk& pDataSource);
  std::string GetLastError() const { return m_strLastError; }

 private:
  bool __SelectMethod(IStructFieldElement& field, TBuildMethod& method);

  template <class T>
  void __PushValue(const T& value);
  template <class T, T (IDataChunk::*Read)()>
  void __Single(const std::string& strFieldName);
  template <class T, std::vector<T> (IDataChunk::*Read)(std::int32_t)>
  void __StaticArray(const std::string& strFieldName, std::int32_t iLength);
  template <class T, std::vector<T> (IDataChunk::*Read)(std::int32_t)>
  void __DynamicArray(const std::string& strFieldName);

  // The readers: a single value, a fixed array (_SA) and a dynamic array (_DA) of each base type.
  void __Read_Int8(const std::string&, std::int32_t);
  void __Read_Int8_SA(const std::string&, std::int32_t);
  void __Read_Int8_DA(const std::string&, std::int32_t);
  void __Read_Int16(const std::string&, std::int32_t);
  void __Read_Int16_SA(const std::string&, std::int32_t);
  void __Read_Int16_DA(const std::string&, std::int32_t);
  void __Read_Int32(const std::string&, std::int32_t);
  void __Read_Int32_SA(const std::string&, std::int32_t);
  void __Read_Int32_DA(const std::string&, std::int32_t);
  void __Read_Int64(const std::string&, std::int32_t);
  void __Read_Int64_SA(const std::string&, std::int32_t);
  void __Read_Int64_DA(const std::string&, std::int32_t);
  void __Read_Uint8(const std::string&, std::int32_t);
  void __Read_Uint8_SA(const std::string&, std::int32_t);
  void __Read_Uint8_DA(const std::string&, std::int32_t);
  void __Read_Uint16(const std::string&, std::int32_t);
  void __Read_Uint16_SA(const std::string&, std::int32_t);
  void __Read_Uint16_DA(const std::string&, std::int32_t);
  void __Read_Uint32(const std::string&, std::int32_t);
  void __Read_Uint32_SA(const std::string&, std::int32_t);
  void __Read_Uint32_DA(const std::string&, std::int32_t);
  void __Read_Uint64(const std::string&, std::int32_t);
  void __Read_Uint64_SA(const std::string&, std::int32_t);
  void __Read_Uint64_DA(const std::string&, std::int32_t);
  void __Read_Float(const std::string&, std::int32_t);
  void __Read_Float_SA(const std::string&, std::int32_t);
  void __Read_Float_DA(const std::string&, std::int32_t);
  void __Read_Double(const std::string&, std::int32_t);
  void __Read_Double_SA(const std::string&, std::int32_t);
  void __Read_Double_DA(const std::string&, std::int32_t);
  void __Read_String(const std::string&, std::int32_t);
  void __Read_String_SA(const std::string&, std::int32_t);
  /// Always fails: dynamic text arrays are not supported.
  void __Read_String_DA(const std::string&, std::int32_t);

  struct Readers {
    TBuildMethod single, staticArray, dynamicArray;
  };
  static const Readers kReaders[CBasetype::kCount];

  std::vector<TBuildEnclosure> m_arrBuildSteps;
  ILuaInstance* m_pLuaInst = nullptr;
  std::int32_t m_iRecordPos = 0;
  IDataChunk* m_pDataSource = nullptr;
  std::string m_strLastError;
};

/// The creator that the table reader drives during one export call.
class CExportDataToLua final : public IDataObjectCreator {
 public:
  CExportDataToLua(CStructElementMgr& pStructMgr, CFileManager& pDataFileMgr, ILuaInstance& pLuaInstance,
                   std::int32_t iTablePos)
      : m_pLuaInstance(pLuaInstance), m_iTablePos(iTablePos), m_pStructMgr(pStructMgr), m_pDataFileMgr(pDataFileMgr) {}

  bool OnCreateDataObject(std::int32_t iFileID, IDataChunk& pDataChunk, std::int32_t iObjNums) override;
  bool OnCreateIndexObject(std::int32_t iFileID, std::int32_t iIndexID, IDataChunk& pDataChunk,
                           std::int32_t iObjNums) override;
  std::string GetLastError() override { return m_strLastError; }

 private:
  const TDataFileInfo* __FindFileInfo(std::int32_t iFileID);
  /// Leaves T[id] on top, made with its two areas when absent.
  bool __PushFileTable(std::int32_t iFileID);
  bool __PushDataArea(std::int32_t iFileID);
  bool __PushIndicesArea(std::int32_t iFileID, std::int32_t iIndexID);
  /// Builds `iObjNums` records of the named structure into the area that `pushArea` leaves on top.
  template <class PushArea>
  bool __BuildRecords(std::int32_t iFileID, const std::string& strStructName, IDataChunk& pDataChunk,
                      std::int32_t iObjNums, PushArea&& pushArea);
  bool __Fail(std::string strError) {
    m_strLastError = std::move(strError);
    return false;
  }

  std::string m_strLastError;
  ILuaInstance& m_pLuaInstance;
  std::int32_t m_iTablePos;
  CStructElementMgr& m_pStructMgr;
  CFileManager& m_pDataFileMgr;
};

}  // namespace basetools::DataCenterLite
