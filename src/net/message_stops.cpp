#include "net/message_stops.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "base/log_debug.h"
#include "core/format.h"
#include "core/sync.h"
#include "net/socket_client.h"

namespace Orrin::Base {

namespace {

constexpr size_t kKinds = static_cast<size_t>(MessageStop::Flooded) + 1;
/// Connections remembered per kind: more than ever drop messages at the same time, retired ones included.
constexpr size_t kRemembered = 16;

/// What a kind's line says; none for a stop that another line already tells.
constexpr std::array<const char*, kKinds> kLines = {
    "a message was dropped: its link ended before it was whole or handed on",
    "a message was dropped: its connection has nobody to hear it, or is closing",
    "executePacket: Ignore the old connection data",
    "a message still queued when its connection was let go was dropped",
    nullptr,
    nullptr,
    "a datagram was dropped: those waiting for the next frame already fill the most that may wait",
};

struct Connection {
  const void* owner = nullptr;  // never null for a connection that was told
  uint32_t socketId = 0;
  bool operator==(const Connection&) const = default;
};

/// The latest connections whose first stop of one kind was told. Connections that drop messages by turns, as
/// retired ones do while the current one floods, are each told once.
class Told {
 public:
  /// Remembers `connection`; false when it is remembered already.
  bool Remember(const Connection& connection) {
    if (std::find(latest_.begin(), latest_.end(), connection) != latest_.end()) return false;
    latest_[next_] = connection;
    next_ = (next_ + 1) % kRemembered;
    return true;
  }

 private:
  std::array<Connection, kRemembered> latest_{};
  size_t next_ = 0;
};

std::atomic<int64_t> dropped{0};
Mutex toldLock;
std::array<Told, kKinds> told;

}  // namespace

void CountDroppedMessages(MessageStop where, const void* owner, uint32_t socketId, int64_t count) {
  if (count <= 0) return;
  dropped.fetch_add(count, std::memory_order_relaxed);
  const auto kind = static_cast<size_t>(where);
  const char* line = kLines[kind];
  if (!line) return;
  {
    Mutex::Guard guard(toldLock);
    if (!told[kind].Remember({owner, socketId})) return;
  }
  LogDebug::LogWarning(
      Format("{0}, socket id:{1}; more of the kind on this connection are only counted", line, socketId), kNetTag);
}

int64_t DroppedMessageCount() { return dropped.load(std::memory_order_relaxed); }

}  // namespace Orrin::Base
