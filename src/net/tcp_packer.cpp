/*
 * Turns outgoing bytes into length-prefixed frames and rebuilds whole messages from the incoming
 * stream. Unpack gathers each read in m_recvBuff, whose bytes may end anywhere inside a frame, and
 * gives every complete frame to TakeFrame. That step decompresses the payload if flagged, joins it
 * to m_packageBuff and moves the node to RecvQueue once a piece ends the message. Buffers are pool
 * nodes whose nLen marks the bytes in use, and Resize does the appending and growing. Release must
 * come last, with the same pool, to return the buffers and count what was lost.
 */
#include "net/tcp_packer.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>

#include "core/format.h"
#include "core/log.h"
#include "net/message_stops.h"
#include "net/setting_keys.h"

namespace Orrin::Base {

namespace {

/// The continuation length: a frame that carries exactly this many bytes says that more follow.
constexpr int32_t kContinuedLength = NetData::MAX_NET_PACKAGE_SIZE - 1;

// The library must be started before it decodes anything. The static runs lzo_init once and
// remembers the outcome, so a failed start is not tried again.
bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

const char* LzoFailure(int code) {
  switch (code) {
    case LZO_E_OUTPUT_OVERRUN: return "output overrun";
    case LZO_E_INPUT_OVERRUN: return "input overrun";
    case LZO_E_LOOKBEHIND_OVERRUN: return "look-behind overrun";
    case LZO_E_EOF_NOT_FOUND: return "no end marker";
    case LZO_E_INPUT_NOT_CONSUMED: return "input left over";
    default: return "corrupt stream";
  }
}

}  // namespace

// The limit is fixed here for the packer's life; a later change of the setting reaches only
// packers made after it.
TcpPacker::TcpPacker() : m_maxMessageLength(MaxMessageLength()) {
  RecvQueue = New<ThreadQueue<ByteData>>();
  RecvQueue->Create();
}

TcpPacker::~TcpPacker() = default;

Ref<ThreadQueue<ByteData>> TcpPacker::GetRecvQueue() {
  HOOK(GetRecvQueue);
  return RecvQueue;
}

int32_t TcpPacker::Pack(const Bytes& inData, int32_t inOffset, int32_t inLen, Bytes& outData, int32_t outOffset) {
  HOOK(Pack, inData, inOffset, inLen, outData, outOffset);
  // A bad source range, or a length that does not fit the 15 length bits, is a caller's error and
  // throws. A destination that is too short only yields 0 further down.
  if (inLen < 0 || inOffset < 0 || static_cast<size_t>(inOffset) + static_cast<size_t>(inLen) > inData.Size() ||
      inLen > kLengthMask) {
    throw ArgumentError(Format("cannot frame {0} bytes from {1} of a {2}-byte buffer", inLen, inOffset, inData.Size()));
  }
  const size_t frameLength = static_cast<size_t>(NetData::MESSAGE_LENFIELD_LEN) + static_cast<size_t>(inLen);
  // Two conditions must hold: the whole buffer has room for the payload plus MESSAGE_HEAD_LEN,
  // whatever the offset, and the frame itself fits from outOffset on.
  if (outData.Size() < static_cast<size_t>(inLen) + NetData::MESSAGE_HEAD_LEN || outOffset < 0 ||
      static_cast<size_t>(outOffset) + frameLength > outData.Size()) {
    return 0;
  }
  uint8_t* out = outData.Data() + outOffset;
  // Low byte first: 300 bytes, 0x012C, are written as 2C 01 and the call returns 302. The 0x7F
  // mask keeps bit 15 clear, so the frame is marked as plain.
  out[0] = static_cast<uint8_t>(inLen & 0xFF);
  out[1] = static_cast<uint8_t>((inLen >> 8) & 0x7F);
  if (inLen) std::memcpy(out + NetData::MESSAGE_LENFIELD_LEN, inData.Data() + inOffset, static_cast<size_t>(inLen));
  return inLen + NetData::MESSAGE_LENFIELD_LEN;
}

int32_t TcpPacker::Unpack(const Bytes& inData, int32_t inLen, const Ref<MemPool>& pool) {
  HOOK(Unpack, inData, inLen, pool);
  if (!m_decodeBuff) m_decodeBuff = pool->Aloc(kDecodeBufferSize);
  m_recvBuff = Resize(m_recvBuff, inData, inLen, 0, pool);
  int32_t position = 0;
  while (m_recvBuff->item->nLen - position >= NetData::MESSAGE_LENFIELD_LEN) {
    const uint8_t* at = m_recvBuff->item->data.Data() + position;
    const uint16_t lengthField = ReadUInt16LE(at);
    const int32_t payloadLength = lengthField & kLengthMask;
    // A frame that has not fully arrived stays where it is until a later read completes it.
    if (m_recvBuff->item->nLen - position < NetData::MESSAGE_LENFIELD_LEN + payloadLength) break;
    TakeFrame(position, lengthField, pool);
    position += NetData::MESSAGE_LENFIELD_LEN + payloadLength;
  }
  ByteData& received = *m_recvBuff->item;
  // The unread rest moves to the front, where the next read is appended. Say 10 bytes hold a frame
  // with 3 payload bytes and the start of one with 6: the first takes 5 bytes, the second needs 8
  // and has 5, so those 5 are kept. The ranges may overlap, hence memmove.
  if (position > 0) {
    std::memmove(received.data.Data(), received.data.Data() + position, static_cast<size_t>(received.nLen - position));
    received.nLen -= position;
  }
  // Counts everything waiting, including messages left over from earlier calls.
  return RecvQueue->Size();
}

void TcpPacker::TakeFrame(int32_t position, uint16_t lengthField, const Ref<MemPool>& pool) {
  const int32_t payloadLength = lengthField & kLengthMask;
  const int32_t payloadStart = position + NetData::MESSAGE_LENFIELD_LEN;
  const Bytes* piece = &m_recvBuff->item->data;
  int32_t pieceStart = payloadStart;
  int32_t counted = payloadLength;
  if (lengthField & CompressFlag) {
    if (!UnpackLZO(m_recvBuff->item->data, payloadLength, payloadStart, pool)) LogError("error: Unpack failure ");
    piece = &m_decodeBuff->item->data;
    pieceStart = 0;
    // From here on the decoded length decides whether the message goes on, not the length on the
    // wire.
    counted = m_decodeBuff->item->nLen;
  }
  // A message under way has only full pieces behind it, so joined is 0 or at least 16383. A
  // terminator therefore always finds a message to close.
  const int32_t joined = m_packageBuff ? m_packageBuff->item->nLen : 0;
  // A message that ends on a full piece is closed by the terminator, which is not part of it. A message of 16383
  // bytes plus four that happen to read the same loses them: the reader cannot tell them apart.
  const bool terminator = joined + counted >= kContinuedLength && counted == NetData::COMBIN_SEND_PADDING_LEN &&
                          payloadLength >= NetData::COMBIN_SEND_PADDING_LEN &&
                          ReadUInt32LE(m_recvBuff->item->data.Data() + payloadStart) == NetData::COMBIN_SEND_PADDING;
  if (!terminator) {
    // Checked before the piece is appended, so a message never grows past the limit; the 64-bit
    // sum cannot overflow.
    if (static_cast<int64_t>(joined) + counted > m_maxMessageLength) RefuseLongMessage(pool);
    m_packageBuff = Resize(m_packageBuff, *piece, counted, pieceStart, pool);
  }
  // A 20000-byte message sent in pieces arrives as 16383 and 3617 bytes, and the second ends it.
  // One of 16383 bytes stays open here until the terminator comes.
  if (counted == kContinuedLength) return;
  RecvQueue->Push(m_packageBuff);
  // The node now belongs to the queue. Without this reset the next message would be appended to
  // one already delivered.
  m_packageBuff = nullptr;
}

void TcpPacker::RefuseLongMessage(const Ref<MemPool>& pool) {
  // The joined bytes go at once, with the rest of the read, and the refused message is counted here: the link's
  // error line says why it ended.
  if (m_packageBuff) pool->Recycle(m_packageBuff);
  m_packageBuff = nullptr;
  // Emptying both buffers also keeps a later Release from counting the same message a second time
  // as cut off by the link's end.
  m_recvBuff->item->nLen = 0;
  CountDroppedMessages(MessageStop::TooLong, this, m_nClassID);
  throw FormatError(Format("message longer than {0} bytes, the most that \"{1}\" allows", m_maxMessageLength,
                           SettingKeys::kMaxMessageBytes));
}

bool TcpPacker::UnpackLZO(const Bytes& data, int32_t size, int32_t offset, const Ref<MemPool>& pool) {
  HOOK(UnpackLZO, data, size, offset, pool);
  // Unpack has normally made this buffer already; a direct call may come first.
  if (!m_decodeBuff) m_decodeBuff = pool->Aloc(kDecodeBufferSize);
  if (size < 0 || offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > data.Size()) {
    throw ArgumentError("compressed frame outside its buffer");
  }
  if (!LzoReady()) throw StateError("the LZO library failed to start");
  ByteData& decoded = *m_decodeBuff->item;
  // Goes in as the room available and comes back as the number of bytes written. A frame that
  // decodes to more than the buffer holds ends in an overrun error.
  lzo_uint decodedLength = decoded.data.Size();
  const int result = lzo1x_decompress_safe(data.Data() + offset, static_cast<lzo_uint>(size), decoded.data.Data(),
                                           &decodedLength, nullptr);
  if (result != LZO_E_OK) {
    // Leaves no length from an earlier frame beside a half-written buffer.
    decoded.nLen = 0;
    throw FormatError(Format("compressed frame of {0} bytes does not decode: {1}", size, LzoFailure(result)));
  }
  decoded.nLen = static_cast<int32_t>(decodedLength);
  if (decoded.nLen >= size) return true;
  LogError(Format("error: packet decode size> org size:{0}>{1}", decoded.nLen, size));
  return false;
}

// The data must not lie in the node's own buffer, because growing recycles that buffer before the
// bytes are copied from it.
Ref<QueueNode<ByteData>> TcpPacker::Resize(Ref<QueueNode<ByteData>> node, const Bytes& data, int32_t size,
                                           int32_t offset, const Ref<MemPool>& pool) {
  HOOK(Resize, node, data, size, offset, pool);
  if (size < 0) throw ArgumentError("negative size");
  // A buffer grows to twice the need, so that it seldom grows again, but never beyond the longest message.
  const auto capacity = [this](int64_t needed) {
    if (needed > INT32_MAX) throw FormatError(Format("message of {0} bytes is too long", needed));
    // With a limit of 16 MiB, a need of 1000 bytes gets 2000, 10 MiB gets 16 MiB, and 20 MiB gets
    // just 20 MiB. Doubling is done in 64 bits, and the result fits 32 because need and limit both
    // do.
    return static_cast<int32_t>(std::min(2 * needed, std::max<int64_t>(needed, m_maxMessageLength)));
  };
  if (!node) {
    node = pool->Aloc(capacity(size));
  } else {
    ByteData& held = *node->item;
    const int64_t needed = static_cast<int64_t>(held.nLen) + size;
    if (static_cast<int64_t>(held.data.Size()) < needed) {
      Ref<QueueNode<ByteData>> grown = pool->Aloc(capacity(needed));
      if (held.nLen) std::memcpy(grown->item->data.Data(), held.data.Data(), static_cast<size_t>(held.nLen));
      grown->item->nLen = held.nLen;
      // Only after its bytes are copied may the old node go back to the pool; a caller that kept
      // using it would share it with the pool's next user.
      pool->Recycle(node);
      node = std::move(grown);
    }
  }
  if (data) {
    if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > data.Size()) {
      throw ArgumentError("bytes to append lie outside their buffer");
    }
    ByteData& held = *node->item;
    // Appending starts at nLen, so a node fresh from the pool has to arrive with nLen 0.
    if (size) std::memcpy(held.data.Data() + held.nLen, data.Data() + offset, static_cast<size_t>(size));
    held.nLen += size;
  }
  return node;
}

void TcpPacker::Release(const Ref<MemPool>& pool) {
  HOOK(Release, pool);
  // Joined bytes, or a frame begun, are a message that the link ended inside; whole messages still queued are
  // those that an error in their read kept from the sink.
  const bool halfJoined =
      (m_packageBuff && m_packageBuff->item->nLen > 0) || (m_recvBuff && m_recvBuff->item->nLen > 0);
  // Counted before the buffers and the queue are emptied, since the count is read from them. A
  // joined piece and a begun frame are parts of one message and count as 1, so with two whole
  // messages queued the total is 3.
  CountDroppedMessages(MessageStop::LinkEnded, this, m_nClassID, (halfJoined ? 1 : 0) + RecvQueue->Size());
  if (m_recvBuff) pool->Recycle(m_recvBuff);
  if (m_packageBuff) pool->Recycle(m_packageBuff);
  if (m_decodeBuff) pool->Recycle(m_decodeBuff);
  m_recvBuff = nullptr;
  m_packageBuff = nullptr;
  m_decodeBuff = nullptr;
  RecvQueue->Release();
}

// The id serves here only to label the counts of dropped messages, so it should be set before the
// first read.
void TcpPacker::SetClassID(uint32_t id) {
  HOOK(SetClassID, id);
  m_nClassID = id;
}

uint32_t TcpPacker::GetClassID() {
  HOOK(GetClassID);
  return m_nClassID;
}

}  // namespace Orrin::Base
