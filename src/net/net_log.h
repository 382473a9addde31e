#pragma once
// The connection's own log lines: the tag "Net Debug", the local date and time, " :" and the message, as the file
// logger collects them.

#include <string_view>

#include "core/log.h"
#include "core/reflect.h"

namespace Orrin::Base {

HOST_ONLY void NetDebugLog(LogType type, std::string_view message);

inline void NetDebugError(std::string_view message) { NetDebugLog(LogType::Error, message); }
inline void NetDebugWarning(std::string_view message) { NetDebugLog(LogType::Warning, message); }

}  // namespace Orrin::Base
