#pragma once
// The game-server message: an 8-byte little-endian header and a body.
//
//   offset 0  source end point       (8 bits)
//          1  destination end point  (8 bits)
//          2  module key             (16 bits)
//          4  action key             (32 bits)
//          8  sid                    (32 bits; only in messages from the server whose action key is below 400)
//   8 or 12   body, opaque to the client
//
// A message from the client never carries a sid: its body follows the header whatever the action key.

#include <cstdint>

#include "core/bytes.h"
#include "core/reflect.h"
#include "net/mem_pool.h"

namespace Orrin::Base {

/// The little-endian 16-bit value at `at`: every number of the link, frames and datagrams included, is written so.
HOST_ONLY inline uint16_t ReadUInt16LE(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
/// The little-endian 32-bit value at `at`.
HOST_ONLY inline uint32_t ReadUInt32LE(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

/// The longest message that a peer may send, from the setting "net.maxMessageBytes" (16 MiB when unset or not a
/// number, kept between a header's 8 bytes and 1 GiB). A longer message ends its link with a `FormatError`, and no
/// length that a peer announces makes the client set aside more than this before the bytes are there.
HOST_ONLY int32_t MaxMessageLength();
/// The most bytes of a link's input that may wait on their way to the main thread: four longest messages
/// (`MaxMessageLength`), and never less than 64 MiB. Each client reads it when it connects.
HOST_ONLY int64_t MaxWaitingLength();

/// One game-server message inside the client. Records are reused and keep their buffer between uses.
class NetData : public Object {
  ORRIN_CLASS(NetData, Object);

 public:
  /// Action keys below this mark action messages, which carry a sid.
  static constexpr uint32_t MAX_ACTION_MODULE_MSG = 400;
  static constexpr int32_t MESSAGE_HEAD_LEN = 8;
  /// The length field of a frame.
  static constexpr int32_t MESSAGE_LENFIELD_LEN = 2;
  /// One more than the largest payload the client writes in one frame; a payload of one less says "more follows".
  static constexpr int32_t MAX_NET_PACKAGE_SIZE = 0x4000;
  /// Flag of the cutting algorithm: the piece belongs to a longer message.
  static constexpr uint32_t FLAG_COMBIN = 1;
  /// Payload of the terminator frame, which ends a message whose last piece was exactly 16383 bytes.
  static constexpr uint32_t COMBIN_SEND_PADDING = 0xBADDBADD;
  static constexpr int32_t COMBIN_SEND_PADDING_LEN = 4;
  static constexpr int32_t ACTIONMSG_UID_LEN = 4;

  NetData();
  ~NetData() override;

  /// Fills the record for sending: the whole message, header included, in the first `nLen` bytes of `Data`.
  void BuildMessage(uint8_t srcEndPoint, uint8_t dstEndPoint, uint16_t keyModule, uint32_t keyAction,
                    const Bytes& messageBuffer);
  /// Fills the record from one received message at indexes offset to len - 1 of `data`; `Data` gets the body
  /// alone. Throws `FormatError` for a message shorter than its header.
  void ParseData(const Bytes& data, int32_t len, int32_t offset, const Ref<MemPool>& pool);
  /// Writes the low `count` bytes of `v` into `dest` from `destIndex` on, least significant first, and advances
  /// `destIndex`.
  static Bytes Push(uint16_t v, int32_t count, IN_OUT int32_t& destIndex, Bytes dest);
  static Bytes Push(uint32_t v, int32_t count, IN_OUT int32_t& destIndex, Bytes dest);
  /// Nothing: body buffers of records never go back to a pool.
  void Release(const Ref<MemPool>& pool);
  void SetClassID(uint32_t id);
  uint32_t GetClassID();

  uint8_t m_srcEndPoint = 0;
  uint8_t m_dstEndPoint = 0;
  uint16_t m_keyModule = 0;
  uint32_t m_keyAction = 0;
  /// The sid of a received action message; a reused record keeps an earlier one for other messages.
  uint32_t m_sid = 0;
  /// The message bytes (see `BuildMessage` and `ParseData`).
  Ref<QueueNode<ByteData>> Data;
  /// For a received message, the id of the connection that received it.
  uint32_t m_nClassID = 0;
};

ORRIN_INSTANCE(NetDataNode, QueueNode<NetData>);
ORRIN_INSTANCE(NetDataQueue, ThreadQueue<NetData>);

}  // namespace Orrin::Base
