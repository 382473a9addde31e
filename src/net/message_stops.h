#pragma once
// Where a message from the game server can stop short of the scripts, and how the stops are told: each is counted,
// and the first stop of each kind on a connection logs one "Net Debug" line that names the kind and the socket id;
// the rest of that connection's stops of the kind are only counted, so that a flood of them writes one line, even
// while several connections flood at once. The count is the scripts' `Net.droppedMessageCount`.
//
// A connection is its socket id together with the object that counts under that id (a `Net`, a client or its
// packer): two `Net` components number their connections from 1 alike, and each gets its own lines.

#include <cstdint>

#include "core/reflect.h"

namespace Orrin::Base {

/// The kinds of stop (see net/net.h for the whole road of a message).
enum class HOST_ONLY MessageStop : int32_t {
  /// The link ended before the message was handed on: `TcpPacker::Release` drops the half-joined message, and the
  /// whole ones that an error in the same read kept from the sink.
  LinkEnded,
  /// Nobody hears it: the client had no sink, or was being closed.
  Unheard,
  /// It came from a connection that is no longer current: `Net::OnReceive`, `Net::executePacket`.
  OldConnection,
  /// It was still queued when the scripts disconnected or the connection's component was destroyed.
  Disconnected,
  /// It would have made the messages waiting for the scripts longer than `MaxWaitingLength`; the link ends with a
  /// format error, whose line says so.
  Backlogged,
  /// It was longer than `MaxMessageLength`; the link ends with a format error, whose line says so.
  TooLong,
  /// A datagram that would have made those waiting for the UDP client's frame longer than `MaxWaitingLength`: it is
  /// dropped, as a lossy link drops it, and the protocol sends again what it needs. Counted per datagram.
  Flooded,
};

/// Counts `count` messages that stopped at `where` on the connection `socketId` of `owner`, and logs the kind's line
/// for the first of them on that connection.
HOST_ONLY void CountDroppedMessages(MessageStop where, const void* owner, uint32_t socketId, int64_t count = 1);
/// Messages dropped so far, of every kind.
HOST_ONLY int64_t DroppedMessageCount();

}  // namespace Orrin::Base
