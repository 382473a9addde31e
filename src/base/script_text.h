#pragma once
// How a script value reads in a log line: what scripts would see of it.

#include <string>

#include "core/any.h"
#include "core/list.h"

namespace Orrin::Base::Detail {

/// "null" for nothing, True/False, numbers as the formatter writes them, texts as they are, objects by class name.
std::string ScriptText(const Any& value);
/// `ScriptText` of each value, joined by `separator`.
std::string JoinScriptTexts(const List<Any>& values, std::string_view separator);

}  // namespace Orrin::Base::Detail
