/*
 * Builds the set of types that a record's fields can name. The constructor fills one map with the
 * base types and then with the dynamic-array types, which take their element types from that map,
 * so the order counts. LoadStruct then adds the described structures one by one and resolves each
 * field's type in the same map. It stops at the first fault with false and a text in
 * m_strLastError, and the structures added before the fault stay in the map.
 */
#include "datatables/struct_element.h"

#include "core/format.h"

namespace basetools::DataCenterLite {

// The three tables are indexed by the type ID, so a type must stand at the same position in each:
// index 4 is "uint8", shown as "byte", 1 byte wide.
const char* const CBasetype::arrOrmTypeName[kCount] = {"int8",   "int16",  "int32", "int64",  "uint8", "uint16",
                                                       "uint32", "uint64", "float", "double", "data",  "string"};
const char* const CBasetype::arrCSTypeName[kCount] = {"sbyte", "short", "int",   "long",   "byte",    "ushort",
                                                      "uint",  "ulong", "float", "double", "byte []", "string"};
const std::uint32_t CBasetype::arrTypeSize[kCount] = {1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 1, 4};

// A base type answers with its display name, "int" for the one registered as "int32", so the
// result is not always a key for GetStructByName.
std::string CStructElement::GetName() { return IsBaseType() ? CBasetype::GetCSTypeName(m_enBaseTypeID) : m_strName; }

Ref<IStructFieldElement> CStructElement::GetFieldByIndex(std::int32_t iIndex) {
  if (iIndex < 0 || static_cast<std::size_t>(iIndex) >= m_arrField.size()) return nullptr;
  return m_arrField[static_cast<std::size_t>(iIndex)];
}

Ref<IStructFieldElement> CStructElement::GetFieldByName(const std::string& strFieldName) {
  for (const Ref<CStructFieldElement>& field : m_arrField) {
    if (field->GetName() == strFieldName) return field;
  }
  return nullptr;
}

// pField must not be null. The linear lookup by name keeps field names unique within the
// structure, and a refused field leaves it unchanged.
bool CStructElement::AddField(const Ref<CStructFieldElement>& pField) {
  if (GetFieldByName(pField->GetName())) return false;
  m_arrField.push_back(pField);
  return true;
}

namespace {

struct DynamicArrayType {
  const char* name;
  EN_DATATYPE_ID element;
};

constexpr DynamicArrayType kDynamicArrays[] = {
    {"TInt8Array", en_DATATYPE_INT8},     {"TUint8Array", en_DATATYPE_UINT8},   {"TInt16Array", en_DATATYPE_INT16},
    {"TUint16Array", en_DATATYPE_UINT16}, {"TInt32Array", en_DATATYPE_INT32},   {"TUint32Array", en_DATATYPE_UINT32},
    {"TInt64Array", en_DATATYPE_INT64},   {"TUint64Array", en_DATATYPE_UINT64}, {"TFloatArray", en_DATATYPE_FLOAT},
    {"TDoubleArray", en_DATATYPE_DOUBLE},
};

// Leaves the count property at its default of 0; only fields from a description get another value,
// in __LoadFields.
Ref<CStructFieldElement> MakeField(const std::string& name, Ref<IStructElement> type, bool pointer) {
  auto field = New<CStructFieldElement>();
  field->SetName(name);
  field->SetFieldTypeElement(std::move(type));
  field->SetAsPointer(pointer);
  return field;
}

}  // namespace

CStructElementMgr::CStructElementMgr() {
  for (int id = en_DATATYPE_MIN; id < CBasetype::kCount; ++id) {
    auto type = New<CStructElement>();
    type->SetBaseTypeID(static_cast<EN_DATATYPE_ID>(id));
    m_mapStructDef.emplace(CBasetype::GetOrmTypeName(static_cast<EN_DATATYPE_ID>(id)), type);
  }
  // Each array type is a structure of an int32 "count" and a pointer "data" to the element type:
  // TInt16Array points to int16. The at() calls throw for a missing name, so the base types must
  // be registered first.
  for (const DynamicArrayType& array : kDynamicArrays) {
    auto type = New<CStructElement>();
    type->SetName(array.name);
    type->AddField(MakeField("count", m_mapStructDef.at("int32"), false));
    type->AddField(MakeField("data", m_mapStructDef.at(CBasetype::GetOrmTypeName(array.element)), true));
    m_mapStructDef.emplace(array.name, type);
  }
}

Ref<IStructElement> CStructElementMgr::GetStructByName(const std::string& strName) const {
  auto found = m_mapStructDef.find(strName);
  return found == m_mapStructDef.end() ? nullptr : Ref<IStructElement>(found->second);
}

bool CStructElementMgr::LoadStruct(const Ref<IResObject2>& pStructInfoNode) {
  if (!pStructInfoNode) {
    m_strLastError = "pStructInfoNode == null";
    return false;
  }
  const std::int32_t count = pStructInfoNode->GetSubObjectCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Ref<IResObject2> node = pStructInfoNode->GetSubObjectByIndex(i);
    const std::string name = node->GetObjectName();
    // The map also holds the built-in types, so a structure called "int32" or "TFloatArray" is
    // refused like a repeated one.
    if (m_mapStructDef.count(name) != 0) {
      m_strLastError = Orrin::Format("{0}  定义已经存在", name);
      return false;
    }
    auto element = New<CStructElement>();
    element->SetName(name);
    if (!__LoadFields(name, node, *element)) return false;
    // Registered only now, so that a field names only types defined before its structure.
    m_mapStructDef.emplace(name, element);
  }
  return true;
}

bool CStructElementMgr::__LoadFields(const std::string& strStructName, const Ref<IResObject2>& pStructNode,
                                     CStructElement& element) {
  const std::int32_t count = pStructNode->GetSubObjectCount();
  for (std::int32_t k = 0; k < count; ++k) {
    Ref<IResObject2> node = pStructNode->GetSubObjectByIndex(k);
    const std::string name = node->GetPropertyString("NAME", "");
    if (name.empty()) {
      // k counts from 0, so a nameless first field is reported as number 0.
      m_strLastError = Orrin::Format("{0} 结构中, 第{1}个字段的名称为空", strStructName, k);
      return false;
    }
    const std::int32_t fieldCount = node->GetPropertyInt("FIELD_COUNT", 1);
    const std::string typeName = node->GetPropertyString("FIELD_TYPE", "");
    // The lookup comes before the pointer flag is read, so even a pointer to the structure being
    // defined is refused as an unknown type.
    Ref<IStructElement> type = GetStructByName(typeName);
    if (!type) {
      m_strLastError = Orrin::Format("{0}.{1} 数据类型异常,  Type:{2}  ", strStructName, name, typeName);
      return false;
    }
    const bool pointer = node->GetPropertyInt("IS_POINTER", 0) != 0;
    auto field = MakeField(name, type, pointer);
    // A missing FIELD_COUNT and an explicit 1 both become 0, the mark of a single value; a count
    // of 5 stays 5.
    field->SetCountProperty(fieldCount == 1 ? 0 : fieldCount);
    if (!element.AddField(field)) {
      m_strLastError =
          Orrin::Format("{0}.{1} ({2})无法添加到结构定义中, 请联系开发人员查证.", strStructName, name, typeName);
      return false;
    }
  }
  return true;
}

}  // namespace basetools::DataCenterLite
