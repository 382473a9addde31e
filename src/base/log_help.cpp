#include "base/log_help.h"

#include <algorithm>

#include "base/base_loader.h"
#include "base/script_text.h"
#include "base/string_ex.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/device/device.h"

using namespace Orrin;

namespace {

constexpr char kDumpName[] = "Fightlog.txt";
constexpr char kShortTime[] = "HH:mm";
constexpr char kLongDate[] = "dddd, dd MMMM yyyy";
constexpr char kLongTime[] = "HH:mm:ss";
constexpr char kLineFormat[] = "LogHelp:{3}==now:{0} lastItvl:{1} since_start:{2}";

/// The timing log's clock: the start and the previous line, shared by every thread that logs.
struct Clock {
  std::mutex lock;
  std::optional<int64_t> startTick;  // UTC ticks of the first use
  int64_t last = 0;                  // milliseconds since the start at the previous line or reset
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

/// Adds `line` under the capacity rule: past `kMaxLines` the oldest goes first.
void Append(List<std::string>& cache, std::string line) {
  if (cache.Count() > LogHelpBase::kMaxLines) cache.RemoveAt(0);
  cache.Add(std::move(line));
}

std::string NewestFirst(const List<std::string>& cache) {
  std::vector<std::string> lines = cache.ToVector();
  std::reverse(lines.begin(), lines.end());
  return Join("\n", lines);
}

std::string Stamped(const Any& message) {
  const std::string text = message.IsNull() ? "null" : Base::Detail::ScriptText(message);
  return Format("{0}-{1}", LogHelpBase::GetmTimeSinceStartMiliSecond(), text);
}

std::mutex instanceLock;

}  // namespace

Ref<LogHelpBase> LogHelpBase::GetInstance() {
  HOOK_STATIC(GetInstance);
  static Ref<LogHelpBase> instance;
  std::lock_guard hold(instanceLock);
  if (!instance) instance = New<LogHelpBase>();
  return instance;
}

int64_t LogHelpBase::GetmTimeSinceStartMiliSecond() {
  HOOK_STATIC(GetmTimeSinceStartMiliSecond);
  const DateTime now = DateTime::UtcNow();
  Clock& clock = TheClock();
  bool first = false;
  int64_t start = 0;
  {
    std::lock_guard hold(clock.lock);
    if (!clock.startTick) {
      clock.startTick = now.Ticks();
      first = true;
    }
    start = *clock.startTick;
  }
  if (first) LogInfo("mStartTick:" + now.ToString(kLongDate) + now.ToString(kLongTime));
  return (now.Ticks() - start) / DateTime::kTicksPerMillisecond;
}

void LogHelpBase::Reset() {
  HOOK(Reset);
  const int64_t now = GetmTimeSinceStartMiliSecond();
  Clock& clock = TheClock();
  std::lock_guard hold(clock.lock);
  clock.last = now;
}

void LogHelpBase::Log(const std::string& title) {
  HOOK(Log, title);
  const int64_t now = GetmTimeSinceStartMiliSecond();
  int64_t last = 0;
  {
    Clock& clock = TheClock();
    std::lock_guard hold(clock.lock);
    last = std::exchange(clock.last, now);
  }
  constexpr float kMillisecondsPerSecond = 1000.0f;
  const float interval = static_cast<float>(now - last) / kMillisecondsPerSecond;
  const float sinceStart = static_cast<float>(now) / kMillisecondsPerSecond;
  Append(cache, Format(kLineFormat, DateTime::UtcNow().ToString(kShortTime), interval, sinceStart, title));
}

void LogHelpBase::PrintAll() {
  HOOK(PrintAll);
  const std::string dump = NewestFirst(cache);
  LogWarning(dump);
  const std::string folder =
      Replace(Base::BaseLoader::GetBasePersistentUrl(), "file://", "") + ToText(DateTime::UtcNow().Ticks());
  CreateDirectories(folder);
  WriteAllText(JoinPath(folder, kDumpName), dump);
}

std::string LogHelpBase::Getclipboard() {
  HOOK_STATIC(Getclipboard);
  return Engine::Device::GetClipboard();
}

void LogHelpBase::Setclipboard(const std::string& text) {
  HOOK_STATIC(Setclipboard, text);
  Engine::Device::SetClipboard(text);
}

void LogHelpBase::LogMessage(const Any& message) {
  HOOK_STATIC(LogMessage, message);
  if (bPrintT) LogInfo(Stamped(message));
}

void LogHelpBase::LogError(const Any& message) {
  HOOK_STATIC(LogError, message);
  if (bPrintT) Orrin::LogError(Stamped(message));
}

void LogHelpBase::LogErrorFormat(const std::string& message, List<Any> ps) {
  HOOK_STATIC(LogErrorFormat, message, ps);
  if (!bPrintT) return;
  const std::string stamped = Stamped(Any(message));
  // The updater logs finished texts that may hold braces, so only a message with arguments is a format.
  if (!ps || ps.Count() == 0) {
    Orrin::LogError(stamped);
  } else {
    Orrin::LogError(Base::StringEx::Format(stamped, ps));
  }
}

Ref<LogHelp> LogHelp::GetInstance() {
  static Ref<LogHelp> instance;
  std::lock_guard hold(instanceLock);
  if (!instance) instance = New<LogHelp>();
  return instance;
}

void LogHelp::Reset() {
  const DateTime now = DateTime::Now();
  startTime = now;
  last = now;
}

void LogHelp::Log(const std::string& title) {
  const DateTime now = DateTime::Now();
  if (!startTime) startTime = now;
  const double interval = static_cast<double>(now.Ticks() - last.Ticks()) / DateTime::kTicksPerSecond;
  const double sinceStart = static_cast<double>(now.Ticks() - startTime->Ticks()) / DateTime::kTicksPerSecond;
  last = now;
  std::string line = Format(kLineFormat, now.ToString(kShortTime), interval, sinceStart, title);
  LogInfo(line);
  Append(cache, std::move(line));
}

void LogHelp::PrintAll() {
  const std::string dump = NewestFirst(cache);
  LogWarning(dump);
  SaveText(Format("../Log/LogHelp/{0}_{1}", DateTime::UtcNow().Ticks(), kDumpName), dump);
}

void LogHelp::SaveText(const std::string& path, const std::string& content) {
  const std::string_view folder = ParentPath(path);
  if (!folder.empty() && !DirectoryExists(folder)) CreateDirectories(folder);
  WriteAllText(path, content);
}

std::string LogHelp::Getclipboard() { return Engine::Device::GetClipboard(); }

void LogHelp::Setclipboard(const std::string& text) { Engine::Device::SetClipboard(text); }
