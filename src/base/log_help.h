#pragma once
// The timing logs: each `Log` with a short title records the time, the seconds since the previous line and since
// the first use, so that the length of start-up steps can be read afterwards, and `PrintAll` dumps them to a file
// newest first. `LogHelpBase` counts from its first use on the UTC clock; `LogHelp`, its simpler twin, from its
// first line on the local clock, and echoes each line to the log.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/any.h"
#include "core/date_time.h"
#include "core/list.h"
#include "core/reflect.h"

/// The in-memory timing log with its dump file. Its engine-log operations are safe on any thread; the rest belongs
/// to the main thread.
class LogHelpBase : public Orrin::Object {
  ORRIN_CLASS(LogHelpBase, Orrin::Object);

 public:
  /// More lines than this and the oldest goes before the next is added.
  static constexpr int32_t kMaxLines = 10000;

  PROPERTY static Orrin::Ref<LogHelpBase> GetInstance();
  /// Whole milliseconds since first use; the first read fixes the start and logs it.
  PROPERTY SCRIPT_NAME(mTimeSinceStartMiliSecond) static int64_t GetmTimeSinceStartMiliSecond();

  /// The next line's interval starts now.
  void Reset();
  /// Records "LogHelp:title==now:... lastItvl:... since_start:...".
  void Log(const std::string& title);
  /// Logs the lines newest first as a warning and writes them to "<ticks>/Fightlog.txt" in the persistent bundle
  /// folder.
  void PrintAll();

  /// The system clipboard's plain text.
  PROPERTY SCRIPT_NAME(clipboard) static std::string Getclipboard();
  PROPERTY SCRIPT_NAME(clipboard) static void Setclipboard(const std::string& text);

  /// "milliseconds-message" at the normal level while `bPrintT` is on.
  static void LogMessage(const Orrin::Any& message);
  static void LogError(const Orrin::Any& message);
  /// The same with `message` filled from `ps`; a message without arguments is logged as it is.
  static void LogErrorFormat(const std::string& message, VARIADIC Orrin::List<Orrin::Any> ps);

  static inline bool bPrintT = true;
  Orrin::List<std::string> cache;
};

/// The twin of `LogHelpBase` on the local clock, whose lines also go to the log.
class NO_HOOKS LogHelp : public Orrin::Object {
  ORRIN_CLASS(LogHelp, Orrin::Object);

 public:
  PROPERTY static Orrin::Ref<LogHelp> GetInstance();

  /// Starts the count and the next interval now.
  void Reset();
  void Log(const std::string& title);
  /// Writes the lines newest first to "../Log/LogHelp/<ticks>_Fightlog.txt" from the working folder.
  void PrintAll();
  /// Writes `content` to `path`, creating its folder; an existing file is replaced.
  static void SaveText(const std::string& path, const std::string& content);

  PROPERTY SCRIPT_NAME(clipboard) static std::string Getclipboard();
  PROPERTY SCRIPT_NAME(clipboard) static void Setclipboard(const std::string& text);

  Orrin::List<std::string> cache;

 private:
  std::optional<Orrin::DateTime> startTime;
  Orrin::DateTime last;
};
