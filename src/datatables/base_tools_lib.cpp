/*
 * Creates the library's objects: the exporter makes a library that holds the script key, and the
 * library makes resource scripts with that key and data centres that refer back to it.
 */
#include "datatables/base_tools_lib.h"

#include "datatables/data_center.h"
#include "datatables/res_script.h"

namespace basetools {

Ref<IResScript2> CBaseToolsLib::CreateResScript(std::uint32_t dwStartID) {
  return New<CResScript2>(dwStartID, m_dwResScriptKey);
}

Ref<IDataCenterLite> CBaseToolsLib::CreateDataCenter() {
  return New<DataCenterLite::CDataCenterLite>(Ref<IBaseToolsLib>(this));
}

Ref<IBaseToolsLib> CBaseToolsExporter::CreateBaseToolsLib(std::uint32_t dwResScriptKey) {
  return New<CBaseToolsLib>(dwResScriptKey);
}

}  // namespace basetools
