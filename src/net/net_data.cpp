/*
 * Lays out an outgoing message as header and body in one buffer, and splits a received one into
 * header fields and a body of its own. Both directions write into the record's existing buffer
 * when it is large enough, so the buffer's size says nothing about the message: `nLen` alone tells
 * how many bytes count. The length limits are worked out from the setting at each call.
 */
#include "net/net_data.h"

#include <algorithm>
#include <cstring>

#include "core/format.h"
#include "core/log.h"
#include "engine/device/settings.h"
#include "net/setting_keys.h"

namespace Orrin::Base {

namespace {

// `dest` must already reach to `destIndex + count`, as nothing here grows it. 0x0304 with a count
// of 2 writes 04, then 03.
template <class V>
void PushLittleEndian(V v, int32_t count, int32_t& destIndex, Bytes& dest) {
  for (int32_t i = 0; i < count; ++i) {
    // Shifting a 64-bit value by 64 or more is undefined, so bytes past the eighth are written as
    // 0.
    const uint64_t shifted = i < 8 ? static_cast<uint64_t>(v) >> (8 * i) : 0;
    dest[static_cast<size_t>(destIndex) + static_cast<size_t>(i)] = static_cast<uint8_t>(shifted);
  }
  destIndex += count;
}

constexpr int64_t kDefaultMaxMessageLength = 16 << 20;
/// The highest cap: a buffer twice as long still has a 32-bit length.
constexpr int64_t kHighestMaxMessageLength = 1 << 30;
/// What may wait for the main thread, in longest messages, and at the least.
constexpr int64_t kWaitingMessages = 4;
// Equals four messages of the default 16 MiB, so only a higher setting lifts the waiting limit
// above it.
constexpr int64_t kLeastWaitingLength = int64_t{64} << 20;

}  // namespace

int32_t MaxMessageLength() {
  const int64_t set = Engine::Settings::GetInteger(SettingKeys::kMaxMessageBytes, kDefaultMaxMessageLength);
  // Clamped in 64 bits before the cast, so that a huge setting cannot wrap to a small or negative
  // length.
  return static_cast<int32_t>(std::clamp<int64_t>(set, NetData::MESSAGE_HEAD_LEN, kHighestMaxMessageLength));
}

// The product is 64-bit because `kWaitingMessages` is: four times 1 GiB would overflow 32 bits.
int64_t MaxWaitingLength() { return std::max(kWaitingMessages * MaxMessageLength(), kLeastWaitingLength); }

NetData::NetData() = default;
NetData::~NetData() = default;

void NetData::BuildMessage(uint8_t srcEndPoint, uint8_t dstEndPoint, uint16_t keyModule, uint32_t keyAction,
                           const Bytes& messageBuffer) {
  HOOK(BuildMessage, srcEndPoint, dstEndPoint, keyModule, keyAction, messageBuffer);
  m_srcEndPoint = srcEndPoint;
  m_dstEndPoint = dstEndPoint;
  m_keyModule = keyModule;
  m_keyAction = keyAction;
  m_sid = 0;
  if (!Data) Data = New<QueueNode<ByteData>>();
  if (!Data->item) Data->item = New<ByteData>();
  ByteData& message = *Data->item;
  const size_t bodyLength = messageBuffer ? messageBuffer.Size() : 0;
  const size_t length = MESSAGE_HEAD_LEN + bodyLength;
  // Tested on the unsigned sum, before the narrowing to `nLen` could turn it negative.
  if (length > static_cast<size_t>(INT32_MAX)) throw ArgumentError("message body too long to send");
  message.nLen = static_cast<int32_t>(length);
  // The buffer only grows. A 10-byte body after a 100-byte one sets `nLen` to 18 and leaves older
  // bytes behind it.
  if (!message.data || message.data.Size() < length) message.data = Bytes::Zeroed(length);
  message.data[0] = srcEndPoint;
  message.data[1] = dstEndPoint;
  // The two pushes move `at` from 2 to 4 and then to 8, where the body starts.
  int32_t at = 2;
  message.data = Push(keyModule, 2, at, message.data);
  message.data = Push(keyAction, 4, at, message.data);
  if (bodyLength) std::memcpy(message.data.Data() + MESSAGE_HEAD_LEN, messageBuffer.Data(), bodyLength);
}

void NetData::ParseData(const Bytes& data, int32_t len, int32_t offset, const Ref<MemPool>& pool) {
  HOOK(ParseData, data, len, offset, pool);
  // `len` is an end index, not a count: offset 2 with `len` 10 is a bare header. The first two
  // tests also rule out a negative `len` before it is cast to unsigned.
  if (offset < 0 || len < offset || static_cast<size_t>(len) > data.Size()) {
    throw ArgumentError(Format("message bounds {0}..{1} outside a buffer of {2} bytes", offset, len, data.Size()));
  }
  if (len - offset < MESSAGE_HEAD_LEN) {
    throw FormatError(Format("a message of {0} bytes is shorter than its header", len - offset));
  }
  const uint8_t* message = data.Data() + offset;
  m_srcEndPoint = message[0];
  m_dstEndPoint = message[1];
  m_keyModule = ReadUInt16LE(message + 2);
  m_keyAction = ReadUInt32LE(message + 4);
  int32_t bodyStart = offset + MESSAGE_HEAD_LEN;
  int32_t bodyLength = len - bodyStart;
  // A 20-byte message with action 399 yields the sid from bytes 8 to 11 and an 8-byte body; with
  // action 400 all 12 bytes after the header are body.
  if (m_keyAction < MAX_ACTION_MODULE_MSG) {
    if (bodyLength >= ACTIONMSG_UID_LEN) {
      m_sid = ReadUInt32LE(data.Data() + bodyStart);
      bodyStart += ACTIONMSG_UID_LEN;
      bodyLength -= ACTIONMSG_UID_LEN;
    } else {
      // Too short for a sid is no error: the message goes on with sid 0 and its few bytes as the
      // body.
      LogWarning(Format("协议进行Action类型解析失败: {0}。将当作普通协议处理。Module={1}, ID={2}",
                        Format("the body holds {0} bytes, fewer than the sid's 4", bodyLength), m_keyModule,
                        m_keyAction));
      m_sid = 0;
    }
  }
  // The record keeps a body buffer that is large enough; only a longer body takes a new one from the pool.
  if (!Data || !Data->item || !Data->item->data || Data->item->data.Size() < static_cast<size_t>(bodyLength)) {
    Data = pool->Aloc(bodyLength);
  }
  ByteData& body = *Data->item;
  if (bodyLength) std::memcpy(body.data.Data(), data.Data() + bodyStart, static_cast<size_t>(bodyLength));
  body.nLen = bodyLength;
}

Bytes NetData::Push(uint16_t v, int32_t count, int32_t& destIndex, Bytes dest) {
  HOOK_STATIC(Push, v, count, destIndex, dest);
  PushLittleEndian(v, count, destIndex, dest);
  return dest;
}

Bytes NetData::Push(uint32_t v, int32_t count, int32_t& destIndex, Bytes dest) {
  HOOK_STATIC(Push, v, count, destIndex, dest);
  PushLittleEndian(v, count, destIndex, dest);
  return dest;
}

void NetData::Release(const Ref<MemPool>& pool) { HOOK(Release, pool); }

void NetData::SetClassID(uint32_t id) {
  HOOK(SetClassID, id);
  m_nClassID = id;
}

uint32_t NetData::GetClassID() {
  HOOK(GetClassID);
  return m_nClassID;
}

}  // namespace Orrin::Base
