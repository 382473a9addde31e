#pragma once
// The log: every message of the system goes through here, with one of five types. The numbers are stable: the
// file logger and scripts read them.
//
// Each message goes to the standard error output and then to the listeners, on the thread that logs, with a stack
// trace from the provider (the bridge installs one that gives the script traceback; by default it is empty).
// Logging is safe from any thread and takes no lock while listeners run, so a listener may log, add or remove
// listeners without deadlock. A message logged by a listener (or by the stack-trace provider) does not re-enter
// the listeners: it waits until the message being delivered has reached all of them, and then goes out on the same
// thread, in order. At most `kMaxNestedLogMessages` such messages follow one outer message to the listeners; any
// more go to the standard error output only, so that a listener that logs for every message cannot loop forever.
// An exception from a listener ends that message's delivery and is written to the standard error output.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/callback.h"

namespace Orrin {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

/// "Error", "Assert", "Warning", "Log" or "Exception".
std::string_view LogTypeName(LogType type);

/// Hears every message: its text, its stack trace (maybe empty) and its type.
using LogListener = Callback<void(const std::string& message, const std::string& stackTrace, LogType type)>;

inline constexpr int kMaxNestedLogMessages = 64;

/// Writes one message, with the stack trace of the provider.
void LogMessage(LogType type, std::string_view message);
/// Writes one message with a stack trace of the caller's (a script error's traceback, say).
void LogMessage(LogType type, std::string_view message, std::string_view stackTrace);

inline void LogInfo(std::string_view message) { LogMessage(LogType::Log, message); }
inline void LogWarning(std::string_view message) { LogMessage(LogType::Warning, message); }
inline void LogError(std::string_view message) { LogMessage(LogType::Error, message); }
/// Logs an exception as type Exception: "FormatError: bad JSON ..." (its class, then its text).
void LogException(const std::exception& error);

/// Adds a listener at the end; the same one may be added twice and then hears each message twice.
void AddLogListener(LogListener listener);
/// Removes the last entry equal to `listener`; false when there was none. A message being delivered on another
/// thread may still reach it.
bool RemoveLogListener(const LogListener& listener);

/// Gives the stack trace of a message logged on the calling thread; called for each message without one.
using StackTraceProvider = std::function<std::string()>;
/// Installs the provider; an empty one restores the default, which gives no stack trace.
void SetStackTraceProvider(StackTraceProvider provider);

}  // namespace Orrin
