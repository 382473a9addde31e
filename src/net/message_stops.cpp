#include "net/message_stops.h"

#include <array>
#include <atomic>

#include "base/log_debug.h"
#include "core/format.h"
#include "net/socket_client.h"

namespace Orrin::Base {

namespace {

constexpr size_t kKinds = static_cast<size_t>(MessageStop::TooLong) + 1;

/// What a kind's line says; none for a stop that another line already tells.
constexpr std::array<const char*, kKinds> kLines = {
    "a message half joined when its link ended was dropped",
    "a message was dropped: its connection has nobody to hear it, or is closing",
    "executePacket: Ignore the old connection data",
    "a message still queued when its connection was let go was dropped",
    nullptr,
};

std::atomic<int64_t> stopped{0};
/// Per kind, one more than the id of the connection whose first stop of the kind was told last; 0 before any.
std::array<std::atomic<int64_t>, kKinds> toldFor{};

}  // namespace

void StopMessages(MessageStop where, uint32_t socketId, int64_t count) {
  if (count <= 0) return;
  stopped.fetch_add(count, std::memory_order_relaxed);
  const auto kind = static_cast<size_t>(where);
  const char* line = kLines[kind];
  const int64_t connection = static_cast<int64_t>(socketId) + 1;
  if (!line || toldFor[kind].exchange(connection, std::memory_order_relaxed) == connection) return;
  LogDebug::LogWarning(
      Format("{0}, socket id:{1}; more of the kind on this connection are only counted", line, socketId), kNetTag);
}

int64_t StoppedMessageCount() { return stopped.load(std::memory_order_relaxed); }

}  // namespace Orrin::Base
