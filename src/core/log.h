#pragma once
// The log: every message of the system goes through here, with one of five types. The numbers are stable: the
// file logger and scripts read them.

#include <string_view>

namespace Orrin {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

/// Writes one message. Listeners of the message event hear it on the logging thread.
void LogMessage(LogType type, std::string_view message);

inline void LogInfo(std::string_view message) { LogMessage(LogType::Log, message); }
inline void LogWarning(std::string_view message) { LogMessage(LogType::Warning, message); }
inline void LogError(std::string_view message) { LogMessage(LogType::Error, message); }

}  // namespace Orrin
