/*
 * Turns the fields of binary table files into nested Lua tables through a stack-based Lua
 * interface. CDataCenterLite picks the files and drives each file's chunk, which calls back
 * CExportDataToLua with indexes and data records. For such a call the creator looks up the
 * structure, lets a CLuaRecordBuilder turn it into reader steps, pushes the destination area and
 * stores the records there by number. Values leave the data source in step order while their keys
 * and tables wait on the Lua stack, so pushes and reads must stay paired.
 */
#include "datatables/export_to_lua.h"

#include "core/format.h"

namespace basetools::DataCenterLite {

namespace {

// Keys of the two areas inside a file's table; changing one moves the exported records to another
// place for every script that reads them.
constexpr std::int32_t kIndexArea = 1;
constexpr std::int32_t kDataArea = 2;
constexpr std::int32_t kDynamicArray = -1;
constexpr const char* kRecordLenKey = "iRecordLen";

}  // namespace

// --- Record builder ---------------------------------------------------------------------------------------------

// Narrow integers go through the integer overload, everything wider or fractional through the double one.
template <class T>
void CLuaRecordBuilder::__PushValue(const T& value) {
  // The branch is settled at compile time, so a text never meets the numeric casts, which would
  // not compile for it.
  if constexpr (std::is_same_v<T, std::string>) {
    m_pLuaInst->lua_pushstring(value);
  } else if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
                       std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint8_t> ||
                       std::is_same_v<T, std::uint16_t>) {
    m_pLuaInst->lua_pushnumber(static_cast<std::int32_t>(value));
  } else {
    // Unsigned 32-bit values come here because 4000000000 does not fit the integer overload but is
    // exact as a double. 64-bit values are exact up to 2^53; 9007199254740993 becomes
    // 9007199254740992.
    m_pLuaInst->lua_pushnumber(static_cast<double>(value));
  }
}

// Pushes the name, then the value, since settable takes the value from the top and the key below
// it. Both are popped, which leaves the record on top for the next step.
template <class T, T (IDataChunk::*Read)()>
void CLuaRecordBuilder::__Single(const std::string& strFieldName) {
  m_pLuaInst->lua_pushstring(strFieldName);
  __PushValue<T>((m_pDataSource->*Read)());
  m_pLuaInst->lua_settable(m_iRecordPos);
}

template <class T, std::vector<T> (IDataChunk::*Read)(std::int32_t)>
void CLuaRecordBuilder::__StaticArray(const std::string& strFieldName, std::int32_t iLength) {
  // The parentheses around lua_newtable, and around lua_pop, lua_isnil and lua_istable further
  // down, keep the function-like macros of the same names in lua.h from expanding.
  ILuaInstance& lua = *m_pLuaInst;
  lua.lua_pushstring(strFieldName);
  (lua.lua_newtable)();
  const std::vector<T> values = (m_pDataSource->*Read)(iLength);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Elements keep their C index: a length of 3 gives the keys 0, 1 and 2, so a script's ipairs,
    // which starts at 1, passes over the first element.
    lua.lua_pushnumber(static_cast<std::int32_t>(i));
    __PushValue<T>(values[i]);
    lua.lua_settable(-3);
  }
  // Only the field name and the filled array table are left above the record here, and this call
  // consumes both.
  lua.lua_settable(m_iRecordPos);
}

template <class T, std::vector<T> (IDataChunk::*Read)(std::int32_t)>
void CLuaRecordBuilder::__DynamicArray(const std::string& strFieldName) {
  ILuaInstance& lua = *m_pLuaInst;
  lua.lua_pushstring(strFieldName);
  (lua.lua_newtable)();
  // A length of -1 makes the source take the element count from the file; the size of the returned
  // vector is the count exported.
  const std::vector<T> values = (m_pDataSource->*Read)(kDynamicArray);
  lua.lua_pushstring("count");
  lua.lua_pushnumber(static_cast<std::int32_t>(values.size()));
  lua.lua_settable(-3);
  lua.lua_pushstring("data");
  (lua.lua_newtable)();
  // The stack now holds record, name, outer table, "data" and inner table, so -3 in the loop means
  // the inner table. With no elements the loop is skipped and the field still gets count 0 and an
  // empty "data".
  for (std::size_t i = 0; i < values.size(); ++i) {
    lua.lua_pushnumber(static_cast<std::int32_t>(i));
    __PushValue<T>(values[i]);
    lua.lua_settable(-3);
  }
  // Closes the tables from the inside out: first "data" into the outer table, then the outer table
  // into the record under the field name.
  lua.lua_settable(-3);
  lua.lua_settable(m_iRecordPos);
}

// Generates three members per base type with one shared signature, so that each fits TBuildMethod.
// The single and dynamic forms ignore the length parameter, which only the fixed array needs.
#define ORRIN_DEFINE_READERS(Name, Type, Single, Array)                                       \
  void CLuaRecordBuilder::__Read_##Name(const std::string& field, std::int32_t) {             \
    __Single<Type, &IDataChunk::Single>(field);                                               \
  }                                                                                           \
  void CLuaRecordBuilder::__Read_##Name##_SA(const std::string& field, std::int32_t length) { \
    __StaticArray<Type, &IDataChunk::Array>(field, length);                                   \
  }                                                                                           \
  void CLuaRecordBuilder::__Read_##Name##_DA(const std::string& field, std::int32_t) {        \
    __DynamicArray<Type, &IDataChunk::Array>(field);                                          \
  }

// Type must be exactly what the named IDataChunk readers return, because the member pointers are
// template arguments; a mismatched row does not compile.
ORRIN_DEFINE_READERS(Int8, std::int8_t, ReadINT8, ReadINT8_Array)
ORRIN_DEFINE_READERS(Int16, std::int16_t, ReadINT16, ReadINT16_Array)
ORRIN_DEFINE_READERS(Int32, std::int32_t, ReadINT32, ReadINT32_Array)
ORRIN_DEFINE_READERS(Int64, std::int64_t, ReadINT64, ReadINT64_Array)
ORRIN_DEFINE_READERS(Uint8, std::uint8_t, ReadUINT8, ReadUINT8_Array)
ORRIN_DEFINE_READERS(Uint16, std::uint16_t, ReadUINT16, ReadUINT16_Array)
ORRIN_DEFINE_READERS(Uint32, std::uint32_t, ReadUINT32, ReadUINT32_Array)
ORRIN_DEFINE_READERS(Uint64, std::uint64_t, ReadUINT64, ReadUINT64_Array)
ORRIN_DEFINE_READERS(Float, float, ReadFLOAT, ReadFLOAT_Array)
ORRIN_DEFINE_READERS(Double, double, ReadDOUBLE, ReadDOUBLE_Array)
ORRIN_DEFINE_READERS(String, std::string, ReadSTRING, ReadSTRING_Array)

#undef ORRIN_DEFINE_READERS

#define ORRIN_READERS(Name) \
  { &CLuaRecordBuilder::__Read_##Name, &CLuaRecordBuilder::__Read_##Name##_SA, &CLuaRecordBuilder::__Read_##Name##_DA }

// By base id; "data" (10) has no readers.
const CLuaRecordBuilder::Readers CLuaRecordBuilder::kReaders[CBasetype::kCount] = {
    ORRIN_READERS(Int8),  ORRIN_READERS(Int16),  ORRIN_READERS(Int32),        ORRIN_READERS(Int64),
    ORRIN_READERS(Uint8), ORRIN_READERS(Uint16), ORRIN_READERS(Uint32),       ORRIN_READERS(Uint64),
    ORRIN_READERS(Float), ORRIN_READERS(Double), {nullptr, nullptr, nullptr}, ORRIN_READERS(String),
};

#undef ORRIN_READERS

// Maps a field to one of the three readers of its base type. An int32 field with count 4 gets the
// fixed-array reader, with count 1 the single one, and a composed type with count 1 the dynamic
// reader of its "data" element. On failure the method is left untouched and the error text is set.
bool CLuaRecordBuilder::__SelectMethod(IStructFieldElement& field, TBuildMethod& method) {
  Ref<IStructElement> type = field.GetFieldTypeElement();
  // en_DATATYPE_MAX marks a composed type here. It is no valid row of kReaders, so it has to be
  // sorted out before each look-up.
  EN_DATATYPE_ID id = type->IsBaseType() ? type->GetBaseTypeID() : en_DATATYPE_MAX;
  // A pointer to int8 is a text; the flag means nothing for any other type.
  if (id == en_DATATYPE_INT8 && field.IsPointerType()) id = en_DATATYPE_STRING;
  const auto unusable = [](EN_DATATYPE_ID element) {
    return element == en_DATATYPE_DATA || element == en_DATATYPE_MAX;
  };

  // Counts of 1 or less fall through to the single and dynamic cases. A fixed array must have base
  // type elements, so an array of composed types is refused here.
  if (field.GetCountProperty() > 1) {
    if (unusable(id)) {
      m_strLastError =
          Orrin::Format("__SelectMethod 类型发生未预期情况. 发现非基础类型的静态数组 pFieldType={0}", type->GetName());
      return false;
    }
    method = kReaders[id].staticArray;
    return true;
  }
  if (id != en_DATATYPE_MAX) {
    if (id == en_DATATYPE_DATA) {
      m_strLastError =
          Orrin::Format("__SelectMethod 类型发生未预期情况. 发现非基础类型的动态数组 pFieldType={0}", type->GetName());
      return false;
    }
    method = kReaders[id].single;
    return true;
  }
  // A composed type is a dynamic array of its "data" field's type, taken as it stands: the elements of a
  // TInt8Array are numbers although its "data" is a pointer. The count comes from the file, not from "count".
  Ref<IStructFieldElement> data = type->GetFieldByName("data");
  if (!data) {
    m_strLastError = Orrin::Format("__SelectMethod 类型发生未预期情况. 预期的动态数组类型不带data字段.  pFieldType={0}",
                                   type->GetName());
    return false;
  }
  // The pointer flag of the "data" field is not consulted, so only the element's own type decides
  // the reader.
  Ref<IStructElement> elementType = data->GetFieldTypeElement();
  const EN_DATATYPE_ID element = elementType->IsBaseType() ? elementType->GetBaseTypeID() : en_DATATYPE_MAX;
  if (unusable(element)) {
    m_strLastError =
        Orrin::Format("__SelectMethod 类型发生未预期情况. 发现非基础类型的动态数组 pFieldType={0}", type->GetName());
    return false;
  }
  method = kReaders[element].dynamicArray;
  return true;
}

// Steps are kept in field order, which must match the packed order of the record, because reading
// a field moves the source on to the next. After a failure the list holds only the fields before
// the bad one, so records may be built only after true.
bool CLuaRecordBuilder::BuildRule(IStructElement& structure) {
  m_arrBuildSteps.clear();
  const std::int32_t count = structure.GetFieldCount();
  m_arrBuildSteps.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    Ref<IStructFieldElement> field = structure.GetFieldByIndex(i);
    TBuildEnclosure step{field->GetName(), field->GetCountProperty(), nullptr};
    if (!__SelectMethod(*field, step.fnValueBuilder)) return false;
    m_arrBuildSteps.push_back(std::move(step));
  }
  return true;
}

bool CLuaRecordBuilder::BuildRecord(ILuaInstance& pLuaInst, IDataChunk& pDataSource) {
  m_pLuaInst = &pLuaInst;
  m_pDataSource = &pDataSource;
  (pLuaInst.lua_newtable)();
  // The position is stored as an absolute index because the steps push names and nested tables
  // above the record, which would shift a negative one.
  m_iRecordPos = pLuaInst.lua_gettop();
  // Each step consumes its own bytes and leaves the stack as it found it. Read errors leave by
  // exception, so the return value does not report them.
  for (const TBuildEnclosure& step : m_arrBuildSteps)
    (this->*step.fnValueBuilder)(step.strFieldName, step.iStaticArrayLen);
  return true;
}

// --- Export creator ---------------------------------------------------------------------------------------------

const TDataFileInfo* CExportDataToLua::__FindFileInfo(std::int32_t iFileID) {
  // A null pointer and an empty optional are both treated as an unknown file. The result points
  // into the file manager's entry rather than to a copy.
  const std::optional<TDataFileInfo>* info = m_pDataFileMgr.GetFileInfo(iFileID);
  if (!info || !*info) {
    __Fail(Orrin::Format("{0} 号文件对应的配置信息不存在, 请检查文件ID是否正确. ", iFileID));
    return nullptr;
  }
  return &**info;
}

bool CExportDataToLua::__PushFileTable(std::int32_t iFileID) {
  ILuaInstance& lua = m_pLuaInstance;
  lua.lua_pushnumber(iFileID);
  lua.lua_gettable(m_iTablePos);
  if ((lua.lua_isnil)(-1)) {
    (lua.lua_pop)(1);
    lua.lua_pushnumber(iFileID);
    (lua.lua_newtable)();
    // A new file table gets both areas before it is stored, so the area look-ups that follow find
    // tables even when no record is ever written.
    lua.lua_pushnumber(kIndexArea);
    (lua.lua_newtable)();
    lua.lua_settable(-3);
    lua.lua_pushnumber(kDataArea);
    (lua.lua_newtable)();
    lua.lua_settable(-3);
    lua.lua_settable(m_iTablePos);
    // Storing the table popped it together with its key, so it is fetched again to leave the same
    // stack as when it already existed.
    lua.lua_pushnumber(iFileID);
    lua.lua_gettable(m_iTablePos);
  }
  if (!(lua.lua_istable)(-1)) return __Fail("创建文件时校验失败, 栈顶对象类型不是table");
  return true;
}

// On success two tables remain, the file table and the data area above it. The callbacks drop both
// by restoring the stack height.
bool CExportDataToLua::__PushDataArea(std::int32_t iFileID) {
  ILuaInstance& lua = m_pLuaInstance;
  if (!__PushFileTable(iFileID)) return false;
  lua.lua_pushnumber(kDataArea);
  lua.lua_gettable(-2);
  if (!(lua.lua_istable)(-1)) return __Fail("__PushDataArea失败, 栈顶对象类型不是table");
  return true;
}

bool CExportDataToLua::__PushIndicesArea(std::int32_t iFileID, std::int32_t iIndexID) {
  constexpr const char* kNotATable = "__PushIndicesArea失败, 栈顶对象类型不是table";
  ILuaInstance& lua = m_pLuaInstance;
  if (!__PushFileTable(iFileID)) return false;
  lua.lua_pushnumber(kIndexArea);
  lua.lua_gettable(-2);
  if (!(lua.lua_istable)(-1)) return __Fail(kNotATable);
  lua.lua_pushnumber(iIndexID);
  lua.lua_gettable(-2);
  // Index tables are made on first use, unlike the two areas, since their number differs by file.
  // Three tables remain on success: file, index area and this index.
  if ((lua.lua_isnil)(-1)) {
    (lua.lua_pop)(1);
    lua.lua_pushnumber(iIndexID);
    (lua.lua_newtable)();
    lua.lua_settable(-3);
    lua.lua_pushnumber(iIndexID);
    lua.lua_gettable(-2);
  }
  // An index entry that is some other value would swallow every record write.
  if (!(lua.lua_istable)(-1)) return __Fail(kNotATable);
  return true;
}

// Resolves the structure and its steps before pushArea runs, so an unknown or unusable structure
// fails before the area is pushed.
template <class PushArea>
bool CExportDataToLua::__BuildRecords(std::int32_t iFileID, const std::string& strStructName, IDataChunk& pDataChunk,
                                      std::int32_t iObjNums, PushArea&& pushArea) {
  Ref<IStructElement> structure = m_pStructMgr.GetStructByName(strStructName);
  if (!structure) {
    return __Fail(Orrin::Format("{0} 号文件对应的结构定义{1}不存在. ", iFileID, strStructName));
  }
  // One builder serves the whole batch, so the field readers are chosen once however many records
  // follow.
  CLuaRecordBuilder builder;
  if (!builder.BuildRule(*structure)) return __Fail(builder.GetLastError());
  if (!pushArea()) return false;
  ILuaInstance& lua = m_pLuaInstance;
  for (std::int32_t k = 1; k <= iObjNums; ++k) {
    // The key goes first and BuildRecord leaves the record above it, which puts the area at -3.
    // Each pass ends with the area on top again; with a count of 0 nothing is written.
    lua.lua_pushnumber(k);
    builder.BuildRecord(lua, pDataChunk);
    lua.lua_settable(-3);
  }
  return true;
}

// Writes the record length into the file table, then builds the data records. The stack height is
// noted on entry and restored on each return after the first push.
bool CExportDataToLua::OnCreateDataObject(std::int32_t iFileID, IDataChunk& pDataChunk, std::int32_t iObjNums) {
  ILuaInstance& lua = m_pLuaInstance;
  const std::int32_t top = lua.lua_gettop();
  const auto finish = [&](bool result) {
    lua.lua_settop(top);
    return result;
  };
  const TDataFileInfo* info = __FindFileInfo(iFileID);
  if (!info) return false;
  if (!__PushFileTable(iFileID)) return finish(false);
  lua.lua_pushstring(kRecordLenKey);
  lua.lua_pushnumber(static_cast<std::int32_t>(info->dwRecordLen));
  lua.lua_settable(-3);
  // Drops the file table, because __PushDataArea fetches it again by id.
  lua.lua_settop(top);
  return finish(
      __BuildRecords(iFileID, info->strStructName, pDataChunk, iObjNums, [&] { return __PushDataArea(iFileID); }));
}

bool CExportDataToLua::OnCreateIndexObject(std::int32_t iFileID, std::int32_t iIndexID, IDataChunk& pDataChunk,
                                           std::int32_t iObjNums) {
  ILuaInstance& lua = m_pLuaInstance;
  const std::int32_t top = lua.lua_gettop();
  const TDataFileInfo* info = __FindFileInfo(iFileID);
  if (!info) return false;
  // The index number selects the structure by position: with two described indexes, 0 and 1 pass
  // and 2 is refused. Nothing has been pushed yet, so the early return needs no clean-up.
  if (iIndexID < 0 || static_cast<std::size_t>(iIndexID) >= info->arrIndexStruct.size()) {
    return __Fail(Orrin::Format("{0} 号文件对应的不存在{1}号索引, 请检查数据文件的索引项.  file:{2}", iFileID, iIndexID,
                                info->strBinFileName));
  }
  const bool result = __BuildRecords(iFileID, info->arrIndexStruct[static_cast<std::size_t>(iIndexID)], pDataChunk,
                                     iObjNums, [&] { return __PushIndicesArea(iFileID, iIndexID); });
  lua.lua_settop(top);
  return result;
}

// --- Data centre --------------------------------------------------------------------------------------------------

bool CDataCenterLite::ExportDataToLua(ILuaInstance& pLuaInstance, std::int32_t iTablePos, std::int32_t iFileID) {
  // Makes a negative position absolute before anything is pushed: with 5 values on the stack, -1
  // becomes 5 + 1 - 1 = 5.
  if (iTablePos < 0) iTablePos = pLuaInstance.lua_gettop() + 1 + iTablePos;
  CExportDataToLua creator(*m_pStructMgr, *m_pDataFileMgr, pLuaInstance, iTablePos);
  const auto fileInfo = [&](std::int32_t id) -> const TDataFileInfo* {
    const std::optional<TDataFileInfo>* info = m_pDataFileMgr->GetFileInfo(id);
    if (info && *info) return &**info;
    m_strLastError = Orrin::Format("指定的数据文件不存在, id = {0}", id);
    return nullptr;
  };
  // A negative id exports every file from 0 up. The first missing or failing one ends the run, and
  // tables already filled stay in Lua.
  if (iFileID < 0) {
    for (std::int32_t id = 0; id < m_pDataFileMgr->GetFileNums(); ++id) {
      const TDataFileInfo* info = fileInfo(id);
      if (!info || !__LoadDataToLua(*info, creator)) return false;
    }
    return true;
  }
  const TDataFileInfo* info = fileInfo(iFileID);
  return info && __LoadDataToLua(*info, creator);
}

bool CDataCenterLite::__LoadDataToLua(const TDataFileInfo& info, IDataObjectCreator& creator) {
  CDataChunk* chunk = m_pDataFileMgr->GetDataChunk(info.iFileID);
  if (!chunk) {
    m_strLastError =
        Orrin::Format("指定的数据文件不存在, iFileID={0}   FileName:{1}", info.iFileID, info.strBinFileName);
    return false;
  }
  if (chunk->LoadDataArea(creator)) return true;
  // The creator's text is preferred over the chunk's. It is never cleared, but one creator serves
  // a single export that stops at its first failure.
  const std::string creatorError = creator.GetLastError();
  m_strLastError = creatorError.empty() ? chunk->GetLastError() : creatorError;
  return false;
}

}  // namespace basetools::DataCenterLite
