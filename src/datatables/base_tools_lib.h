#pragma once
// The entry point of the data-table library.

#include <cstdint>

#include "datatables/interfaces.h"

namespace basetools {

/// The library object: makes resource scripts and data centres. It holds only the key that unscrambles resource
/// scripts, which the host takes from its settings (0 when none is set) and which must equal the one the content
/// tools scrambled with.
class CBaseToolsLib final : public IBaseToolsLib {
 public:
  explicit CBaseToolsLib(std::uint32_t dwResScriptKey = 0) : m_dwResScriptKey(dwResScriptKey) {}

  Ref<IResScript2> CreateResScript(std::uint32_t dwStartID) override;
  Ref<IDataCenterLite> CreateDataCenter() override;

 private:
  std::uint32_t m_dwResScriptKey;
};

class CBaseToolsExporter {
 public:
  /// A new library object at every call.
  static Ref<IBaseToolsLib> CreateBaseToolsLib(std::uint32_t dwResScriptKey = 0);
};

}  // namespace basetools
