#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Orrin {

void LogMessage(LogType type, std::string_view message) {
  static std::mutex output;
  static constexpr const char* kNames[] = {"Error", "Assert", "Warning", "Log", "Exception"};
  std::lock_guard lock(output);
  std::fprintf(stderr, "[%s] %.*s\n", kNames[static_cast<int>(type)], static_cast<int>(message.size()), message.data());
}

}  // namespace Orrin
