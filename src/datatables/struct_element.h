#pragma once
// The record structures of a data set: the base types, the ten dynamic-array types, and the structures that a
// description defines, each made of named, typed fields.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datatables/interfaces.h"

namespace basetools::DataCenterLite {

/// Per base type: its name in FIELD_TYPE, its display name and its width in a record.
class CBasetype {
 public:
  static constexpr int kCount = en_DATATYPE_STRING + 1;  // the base types 0 to 11

  static const char* GetOrmTypeName(EN_DATATYPE_ID id) { return arrOrmTypeName[id]; }
  static const char* GetCSTypeName(EN_DATATYPE_ID id) { return arrCSTypeName[id]; }
  static std::uint32_t GetTypeSize(EN_DATATYPE_ID id) { return arrTypeSize[id]; }

  static const char* const arrOrmTypeName[kCount];
  static const char* const arrCSTypeName[kCount];
  static const std::uint32_t arrTypeSize[kCount];
};

/// One field: its name is the key of its value in a Lua record.
class CStructFieldElement final : public IStructFieldElement {
 public:
  std::string GetName() override { return m_strName; }
  Ref<IStructElement> GetFieldTypeElement() override { return m_pFieldType; }
  std::int32_t GetCountProperty() override { return m_iCountProperty; }
  bool IsPointerType() override { return m_bIsPointer; }

  void SetName(const std::string& strName) { m_strName = strName; }
  void SetFieldTypeElement(Ref<IStructElement> pType) { m_pFieldType = std::move(pType); }
  void SetCountProperty(std::int32_t iCount) { m_iCountProperty = iCount; }
  void SetAsPointer(bool bPointer) { m_bIsPointer = bPointer; }

 private:
  std::string m_strName;
  Ref<IStructElement> m_pFieldType;
  std::int32_t m_iCountProperty = 0;
  bool m_bIsPointer = false;
};

/// A base type, or a composed structure with its fields in definition order.
class CStructElement final : public IStructElement {
 public:
  std::string GetName() override;
  std::int32_t GetFieldCount() override { return static_cast<std::int32_t>(m_arrField.size()); }
  Ref<IStructFieldElement> GetFieldByIndex(std::int32_t iIndex) override;
  Ref<IStructFieldElement> GetFieldByName(const std::string& strFieldName) override;
  bool IsBaseType() override { return m_enBaseTypeID != en_DATATYPE_MAX; }
  EN_DATATYPE_ID GetBaseTypeID() override { return m_enBaseTypeID; }

  void SetName(const std::string& strName) { m_strName = strName; }
  void SetBaseTypeID(EN_DATATYPE_ID id) { m_enBaseTypeID = id; }
  /// False when a field of that name exists already.
  bool AddField(const Ref<CStructFieldElement>& pField);

 private:
  std::string m_strName;
  std::vector<Ref<CStructFieldElement>> m_arrField;
  EN_DATATYPE_ID m_enBaseTypeID = en_DATATYPE_MAX;
};

/// Every type a field may name, by name: the base types and the dynamic-array types from the start, then the
/// structures of the description in the order they are defined.
class CStructElementMgr {
 public:
  CStructElementMgr();

  /// Defines the structures below the "StructDefine" node.
  bool LoadStruct(const Ref<IResObject2>& pStructInfoNode);
  Ref<IStructElement> GetStructByName(const std::string& strName) const;
  std::string GetLastError() const { return m_strLastError; }

 private:
  bool __LoadFields(const std::string& strStructName, const Ref<IResObject2>& pStructNode, CStructElement& element);

  std::map<std::string, Ref<CStructElement>> m_mapStructDef;
  std::string m_strLastError;
};

}  // namespace basetools::DataCenterLite
