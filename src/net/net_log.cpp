/*
 * Puts the tag and the local time, to the second, before a message and passes the line to the
 * general log under the caller's type.
 */
#include "net/net_log.h"

#include <ctime>
#include <string>

namespace Orrin::Base {

namespace {
constexpr std::string_view kNetTag = "Net Debug";
}

void NetDebugLog(LogType type, std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills a local struct, so threads logging at once share no buffer.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line;
  line.reserve(kNetTag.size() + message.size() + 32);
  line.append(kNetTag).append(" ").append(stamp).append(" :").append(message);
  LogMessage(type, line);
}

}  // namespace Orrin::Base
