/*
 * Holds the object tree of a resource script and the script's table from id to object. A script
 * starts with a registered root; each object adds children through the script, which hands out ids
 * from one counter. A loader that assigns ids of its own afterwards has to set the counter and
 * rebuild the table, because entries are keyed by the id at registration.
 */
#include "datatables/res_script.h"

#include "core/format.h"
#include "core/number.h"

namespace basetools {

const char* const CReserveKey::kObjectID = "_r_nid_";
const char* const CReserveKey::kObjectName = "_r_nname_";

bool CReserveKey::IsReserveKey(const std::string& strKey) { return strKey == kObjectID || strKey == kObjectName; }

Ref<IResObject2> CResObject2::GetSubObjectByName(const std::string& strObjectName) {
  for (const Ref<CResObject2>& child : m_lsChildren) {
    if (child->m_strObjName == strObjectName) return child;
  }
  return nullptr;
}

// The sign is tested before the cast, since -1 as an unsigned size would be huge.
Ref<IResObject2> CResObject2::GetSubObjectByIndex(std::int32_t dwIndex) {
  if (dwIndex < 0 || static_cast<std::size_t>(dwIndex) >= m_lsChildren.size()) return nullptr;
  return m_lsChildren[static_cast<std::size_t>(dwIndex)];
}

std::string CResObject2::GetPropertyString(const std::string& strPropertyName, const std::string& strDefaultVal) {
  auto found = m_mapProperty.find(strPropertyName);
  return found == m_mapProperty.end() ? strDefaultVal : found->second;
}

std::int32_t CResObject2::GetPropertyInt(const std::string& strPropertyName, std::int32_t iDefaultValue) {
  auto found = m_mapProperty.find(strPropertyName);
  // Only an absent property gives the default; one present with empty text still goes to the
  // parser.
  return found == m_mapProperty.end() ? iDefaultValue : Orrin::Parse<std::int32_t>(found->second);
}

bool CResObject2::SetPropertyString(const std::string& strPropertyName, const std::string& strValue) {
  if (CReserveKey::IsReserveKey(strPropertyName)) return false;
  m_mapProperty[strPropertyName] = strValue;
  return true;
}

Ref<CResObject2> CResObject2::CreateChildObject() {
  // The object needs a live script here, so `SetScript` must have run first; the child gets the
  // same link so that it can create children in turn.
  Ref<CResScript2> script = m_oScript.Lock();
  auto child = New<CResObject2>();
  child->SetID(script->AllocNodeID());
  child->SetParentObj(this);
  child->SetScript(script.Get());
  m_lsChildren.push_back(child);
  script->RegisterNode(child->GetID(), child);
  return child;
}

CResScript2::CResScript2(std::uint32_t dwStartID, std::uint32_t dwKey)
    : m_dwMaxNodeID(dwStartID), m_dwKey(dwKey), m_pRootObject(New<CResObject2>()) {
  // Root and counter start at the same id: with 100, the first child gets 101.
  m_pRootObject->SetID(dwStartID);
  m_pRootObject->SetObjectName("root");
  m_pRootObject->SetScript(this);
  RegisterNode(dwStartID, m_pRootObject);
}

bool CResScript2::RegisterNode(std::uint32_t dwID, const Ref<CResObject2>& pObject) {
  return m_mapAllObjects.emplace(dwID, pObject).second;
}

bool CResScript2::__RegisterAllNodes() {
  m_mapAllObjects.clear();
  return __RegisterNode(m_pRootObject, 1);
}

// Walks parent before children and stops at the first failure, leaving the earlier entries in the
// table.
bool CResScript2::__RegisterNode(const Ref<CResObject2>& pObject, int iDepth) {
  const std::uint32_t id = pObject->GetID();
  if (iDepth > kMaxDepth) {
    m_strLastError = Orrin::Format("脚本文件的结点嵌套超过{0}层", kMaxDepth);
    return false;
  }
  if (m_mapAllObjects.count(id) != 0) {
    m_strLastError = Orrin::Format("注册结点时发现重复的ObjID: {0}", id);
    return false;
  }
  // Ids handed out later continue from the counter, so it may not lie below an id in use: with a
  // maximum of 10, id 11 fails.
  if (id > m_dwMaxNodeID) {
    m_strLastError = Orrin::Format("注册结点时ID产生异常,  ObjID: {0}     MaxObjID:{1} ", id, m_dwMaxNodeID);
    return false;
  }
  m_mapAllObjects.emplace(id, pObject);
  for (const Ref<CResObject2>& child : pObject->Children()) {
    if (!__RegisterNode(child, iDepth + 1)) return false;
  }
  return true;
}

}  // namespace basetools
