#pragma once
// The data-table library's interfaces: what a host supplies (file access, the Lua stack) and what it gets back
// (resource scripts, data centres). The library has no hook slots and scripts never reach it; its only caller is the
// script host, which hands the scripts their tables through a Lua function of its own.
//
// Failures are reported the library's own way: a false or null result and a last-error text on the failing object,
// which each caller copies upward, so that a data centre's `GetLastError` holds the innermost failure.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"

namespace basetools {

using Orrin::New;
using Orrin::Ref;
using Orrin::Weak;

/// The whole content of a file, shared by every reader of one export and never copied. Null means "no content".
using ByteArray = std::shared_ptr<const std::vector<std::uint8_t>>;

/// The text encoding of a table file's strings.
enum EN_STRING_ENCODING : std::int32_t {
  enStringEncoding_gbk = 0,
  enStringEncoding_utf8 = 1,
  enStringEncoding_max = 2,
};

/// The encoding a resource script declares; kept on the script, not used by the library.
enum ENCODE_MODE : std::int32_t {
  enAnsi = 0,
  enUtf8 = 1,
};

/// The base types of a record field. `en_DATATYPE_MAX` marks a composed structure.
enum EN_DATATYPE_ID : std::int32_t {
  en_DATATYPE_MIN = 0,
  en_DATATYPE_INT8 = 0,
  en_DATATYPE_INT16 = 1,
  en_DATATYPE_INT32 = 2,
  en_DATATYPE_INT64 = 3,
  en_DATATYPE_UINT8 = 4,
  en_DATATYPE_UINT16 = 5,
  en_DATATYPE_UINT32 = 6,
  en_DATATYPE_UINT64 = 7,
  en_DATATYPE_FLOAT = 8,
  en_DATATYPE_DOUBLE = 9,
  en_DATATYPE_DATA = 10,
  en_DATATYPE_STRING = 11,
  en_DATATYPE_MAX = 12,
};

/// File access supplied by the host. Paths arrive exactly as the library builds them and are never normalised.
class IExternalFileSystem : public Orrin::Object {
 public:
  /// The complete content of the file, or null; `GetLastError` then says why.
  virtual ByteArray ReadAllBytes(const std::string& strFilePath) = 0;
  virtual bool IsFileExist(const std::string& strFilePath) = 0;
  virtual std::string GetLastError() = 0;
};

/// The Lua stack operations the export needs, each with the meaning of the Lua C API function of the same name on
/// one Lua state. Positions are absolute when positive, relative to the top when negative.
///
/// Lua's header defines four of these names as macros, so they are declared in parentheses, which keeps the
/// declarations intact whichever header comes first; an implementation that sees Lua's header does the same.
class ILuaInstance {
 public:
  virtual ~ILuaInstance() = default;

  virtual std::int32_t lua_gettop() = 0;
  virtual void lua_settop(std::int32_t iTop) = 0;
  virtual void(lua_newtable)() = 0;
  virtual void(lua_pop)(std::int32_t iNum) = 0;
  /// Pops a key and pushes the value of that key in the table at `iTab`.
  virtual void lua_gettable(std::int32_t iTab) = 0;
  /// Pops a value, then a key, and stores the pair in the table at `iTab`.
  virtual void lua_settable(std::int32_t iTab) = 0;
  /// The library pushes every key, count and record length, and the narrow integer fields, through this overload;
  /// the host decides which Lua number subtype each overload makes.
  virtual void lua_pushnumber(std::int32_t i) = 0;
  /// Fields of the types int64, uint32, uint64, float and double, converted to the nearest double.
  virtual void lua_pushnumber(double i) = 0;
  /// A decoded text or a field name, as UTF-8.
  virtual void lua_pushstring(std::string_view s) = 0;
  virtual bool(lua_isnil)(std::int32_t iPos) = 0;
  virtual bool(lua_istable)(std::int32_t iPos) = 0;
};

class IResScript2;
class IResObject2;
class IStructElement;
class IStructFieldElement;

/// An open data set: its table files and record structures, exported to Lua on demand.
class IDataCenterLite : public Orrin::Object {
 public:
  virtual std::string GetLastError() = 0;
  /// Loads the description `strDataSetFile` and registers its table files, which sit in `strBinDataDirectory`
  /// ("" for none). A null file system reads local files. A malformed number in the description raises a
  /// `FormatError`; every other failure is a false result.
  virtual bool OpenDataSet(const std::string& strDataSetFile, const std::string& strBinDataDirectory,
                           Ref<IExternalFileSystem> pFileSystem) = 0;
  /// Reads table file `iFileID` again and builds its Lua tables inside the table at stack position `iTablePos`;
  /// a negative id exports every table file. What was written before a failure stays.
  virtual bool ExportDataToLua(ILuaInstance& pLuaInstance, std::int32_t iTablePos, std::int32_t iFileID) = 0;
};

/// Factory of resource scripts and data centres.
class IBaseToolsLib : public Orrin::Object {
 public:
  /// A new, empty resource script whose root object has the id `dwStartID`.
  virtual Ref<IResScript2> CreateResScript(std::uint32_t dwStartID) = 0;
  /// A new data centre that asks this library for the resource script of its description.
  virtual Ref<IDataCenterLite> CreateDataCenter() = 0;
};

/// A resource script: an XML file turned into a tree of named objects with ids and text properties.
class IResScript2 : public Orrin::Object {
 public:
  /// Reads, unscrambles and parses the file and builds the tree; a null file system reads local files.
  virtual bool LoadResScript(const std::string& strFileName, Ref<IExternalFileSystem> pFileSystem) = 0;
  virtual Ref<IResObject2> GetResObjectRoot() = 0;
  virtual std::string GetLastError() = 0;
};

/// One object of a resource script.
class IResObject2 : public Orrin::Object {
 public:
  virtual std::string GetObjectName() = 0;
  virtual std::uint32_t GetID() = 0;
  virtual std::int32_t GetSubObjectCount() = 0;
  /// The first child of that name, or null.
  virtual Ref<IResObject2> GetSubObjectByName(const std::string& strObjectName) = 0;
  /// Child `dwIndex`, or null outside the children.
  virtual Ref<IResObject2> GetSubObjectByIndex(std::int32_t dwIndex) = 0;
  virtual std::string GetPropertyString(const std::string& strPropertyName, const std::string& strDefaultVal) = 0;
  /// The property read as a decimal 32-bit integer, or the default when absent. Malformed text raises a
  /// `FormatError`, which the library does not catch.
  virtual std::int32_t GetPropertyInt(const std::string& strPropertyName, std::int32_t iDefaultValue) = 0;
};

/// A record structure of a data set, or one of its base types.
class IStructElement : public Orrin::Object {
 public:
  /// The display name of a base type ("byte []" for "data"), the structure's name otherwise.
  virtual std::string GetName() = 0;
  virtual std::int32_t GetFieldCount() = 0;
  virtual Ref<IStructFieldElement> GetFieldByIndex(std::int32_t iIndex) = 0;
  virtual Ref<IStructFieldElement> GetFieldByName(const std::string& strFieldName) = 0;
  virtual bool IsBaseType() = 0;
  virtual EN_DATATYPE_ID GetBaseTypeID() = 0;
};

/// One field of a record structure.
class IStructFieldElement : public Orrin::Object {
 public:
  virtual std::string GetName() = 0;
  virtual Ref<IStructElement> GetFieldTypeElement() = 0;
  /// The number of elements of a fixed array; 1 or less means a single value.
  virtual std::int32_t GetCountProperty() = 0;
  virtual bool IsPointerType() = 0;
};

/// The values of one area of a table file, read in order. A read past the data raises a `TableReadError`.
class IDataChunk {
 public:
  virtual ~IDataChunk() = default;

  virtual std::uint8_t ReadUINT8() = 0;
  virtual std::uint16_t ReadUINT16() = 0;
  virtual std::uint32_t ReadUINT32() = 0;
  virtual std::uint64_t ReadUINT64() = 0;
  virtual std::int8_t ReadINT8() = 0;
  virtual std::int16_t ReadINT16() = 0;
  virtual std::int32_t ReadINT32() = 0;
  virtual std::int64_t ReadINT64() = 0;
  virtual float ReadFLOAT() = 0;
  virtual double ReadDOUBLE() = 0;
  /// An offset into the variable-length area, and the text there.
  virtual std::string ReadSTRING() = 0;

  // `iLength` elements stored in place, or with -1 a dynamic array: an offset into the variable-length area, where
  // a count and the elements are stored.
  virtual std::vector<std::uint8_t> ReadUINT8_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::uint16_t> ReadUINT16_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::uint32_t> ReadUINT32_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::uint64_t> ReadUINT64_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::int8_t> ReadINT8_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::int16_t> ReadINT16_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::int32_t> ReadINT32_Array(std::int32_t iLength) = 0;
  virtual std::vector<std::int64_t> ReadINT64_Array(std::int32_t iLength) = 0;
  virtual std::vector<float> ReadFLOAT_Array(std::int32_t iLength) = 0;
  virtual std::vector<double> ReadDOUBLE_Array(std::int32_t iLength) = 0;
  /// `iLength` texts; dynamic text arrays are not supported.
  virtual std::vector<std::string> ReadSTRING_Array(std::int32_t iLength) = 0;
};

/// What the table reader hands each index and then the records to: the export.
class IDataObjectCreator {
 public:
  virtual ~IDataObjectCreator() = default;

  virtual bool OnCreateDataObject(std::int32_t iFileID, IDataChunk& pDataChunk, std::int32_t iObjNums) = 0;
  virtual bool OnCreateIndexObject(std::int32_t iFileID, std::int32_t iIndexID, IDataChunk& pDataChunk,
                                   std::int32_t iObjNums) = 0;
  virtual std::string GetLastError() = 0;
};

}  // namespace basetools
