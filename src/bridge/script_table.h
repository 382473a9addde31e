#pragma once
// ScriptTable: a Lua table that a script handed to the host inside an any-value. The host keeps it alive and passes
// it on; a script that gets it back sees the very same table, so changes made on either side are shared.
//
//   Any records = ...;                                   // from a parameter or a field of type Any
//   if (auto table = ScriptTable::Of(records)) table->Table().Get(1);

#include "bridge/lua_ref.h"
#include "core/any.h"
#include "core/object.h"

namespace Orrin::Bridge {

class ScriptTable : public Object {
 public:
  explicit ScriptTable(LuaRef table) : table_(std::move(table)) {}

  const LuaRef& Table() const { return table_; }

  /// The table inside `value`, or null when it holds none.
  static Ref<ScriptTable> Of(const Any& value) {
    return value.Kind() == AnyKind::Object ? Cast<ScriptTable>(value.AsObject()) : nullptr;
  }

 private:
  LuaRef table_;
};

}  // namespace Orrin::Bridge
