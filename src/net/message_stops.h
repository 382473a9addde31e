#pragma once
// Where a message from the game server can stop short of the scripts, and how the stops are told: each is counted,
// and the first stop of each kind on a connection logs one "Net Debug" line that names the kind and the socket id;
// the rest of that connection's stops of the kind are only counted, so that a flood of them writes one line. The
// count is the scripts' `Net.droppedMessageCount`.

#include <cstdint>

#include "core/reflect.h"

namespace Orrin::Base {

/// The kinds of stop (see net/net.h for the whole road of a message).
enum class HOST_ONLY MessageStop : int32_t {
  /// The link ended inside a message: `TcpPacker::Release` drops what was joined.
  HalfJoined,
  /// Nobody hears it: the client had no sink, or was being closed.
  Unheard,
  /// It came from a connection that is no longer current: `Net::OnReceive`, `Net::executePacket`.
  OldConnection,
  /// It was still queued when the scripts disconnected or the connection's component was destroyed.
  Disconnected,
  /// It was longer than `MaxMessageLength`; the link ends with a format error, whose line says so.
  TooLong,
};

/// Counts `count` messages of the connection `socketId` that stopped at `where`, and logs the kind's line for the
/// first of them on that connection.
HOST_ONLY void StopMessages(MessageStop where, uint32_t socketId, int64_t count = 1);
/// Messages stopped so far, of every kind.
HOST_ONLY int64_t StoppedMessageCount();

}  // namespace Orrin::Base
