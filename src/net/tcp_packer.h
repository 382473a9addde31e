#pragma once
// Frames of the game-server link: a 2-byte little-endian length field, then the payload.
//
//   bits 0-14 of the length field  payload bytes that follow (0..32767)
//   bit 15 (CompressFlag)          the payload is compressed with LZO1X
//
// A frame of exactly 16383 payload bytes (decoded length, for a compressed one) says that the message goes on in
// the next frame; any other length ends it. A message whose last piece was exactly 16383 bytes is followed by the
// terminator frame 04 00 DD BA DD BA, whose payload is not part of the message. The client writes plain frames of
// at most 16383 bytes and reads compressed frames and frames of up to 32767 bytes.

#include <cstdint>

#include "core/bytes.h"
#include "core/reflect.h"
#include "net/mem_pool.h"
#include "net/net_data.h"

namespace Orrin::Base {

/// Writes and reads the frames of one connection.
class IPacker {
  ORRIN_INTERFACE(IPacker);

 public:
  virtual ~IPacker() = default;
  /// Whole received messages, oldest first.
  PROPERTY virtual Ref<ThreadQueue<ByteData>> GetRecvQueue() = 0;
  virtual int32_t Pack(const Bytes& inData, int32_t inOffset, int32_t inLen, IN_OUT Bytes& outData,
                       int32_t outOffset) = 0;
  virtual int32_t Unpack(const Bytes& inData, int32_t inLen, const Ref<MemPool>& pool) = 0;
};

/// The frame writer and reader of a TCP connection. Its buffers come from the pool passed to `Unpack` and go back
/// to it in `Release`; only the connection's receive thread reads with it, so it takes no lock.
class TcpPacker : public Object, public IPacker {
  ORRIN_CLASS(TcpPacker, Object);

 public:
  static constexpr uint16_t CompressFlag = 0x8000;
  /// The length bits of the length field.
  static constexpr uint16_t kLengthMask = 0x7FFF;
  /// The size of the decompression buffer, which bounds a compressed frame's decoded length.
  static constexpr int32_t kDecodeBufferSize = NetData::MAX_NET_PACKAGE_SIZE + 1024;

  TcpPacker();
  ~TcpPacker() override;

  PROPERTY Ref<ThreadQueue<ByteData>> GetRecvQueue() override;
  /// Writes one plain frame of `inLen` bytes at `outOffset`; returns inLen + 2, or 0 (writing nothing) when
  /// `outData` is too short. A script cannot write into the string it passes, so it gets the filled buffer back
  /// as a second result.
  int32_t Pack(const Bytes& inData, int32_t inOffset, int32_t inLen, IN_OUT Bytes& outData, int32_t outOffset) override;
  /// Appends received bytes, queues every message they complete and returns how many wait in `RecvQueue`. Throws
  /// `FormatError` for a compressed frame that does not decode and for a message longer than `MaxMessageLength`
  /// (read when the packer is made), whose joined bytes it drops first.
  int32_t Unpack(const Bytes& inData, int32_t inLen, const Ref<MemPool>& pool) override;
  /// Decompresses `size` bytes at `offset` of `data` into the decode buffer. False (after logging) when the
  /// decoded length is below `size`; the decoded bytes are used all the same.
  bool UnpackLZO(const Bytes& data, int32_t size, int32_t offset, const Ref<MemPool>& pool);
  /// Appends `size` bytes of `data` from `offset` to the node's used bytes, growing the buffer to twice the need
  /// but not beyond the longest message (unless the need itself is longer); returns the node to use from now on. A
  /// null `data` only makes room.
  Ref<QueueNode<ByteData>> Resize(Ref<QueueNode<ByteData>> node, const Bytes& data, int32_t size, int32_t offset,
                                  const Ref<MemPool>& pool);
  /// Gives the buffers back to `pool` and empties `RecvQueue`; a half-joined message, and whole ones not yet taken,
  /// are dropped and counted (net/message_stops.h).
  void Release(const Ref<MemPool>& pool);
  void SetClassID(uint32_t id);
  uint32_t GetClassID();

  uint8_t m_srcEndPoint = 0;
  uint8_t m_dstEndPoint = 0;
  uint16_t m_keyModule = 0;
  uint32_t m_keyAction = 0;
  uint32_t m_sid = 0;

 private:
  /// Handles the frame whose length field is at `position` of the received bytes.
  HOST_ONLY void TakeFrame(int32_t position, uint16_t lengthField, const Ref<MemPool>& pool);
  /// Drops the message being joined, which the next frame would make too long, and throws the format error.
  [[noreturn]] HOST_ONLY void RefuseLongMessage(const Ref<MemPool>& pool);

  uint32_t m_nClassID = 0;
  HOST_ONLY int32_t m_maxMessageLength;
  Ref<ThreadQueue<ByteData>> RecvQueue;
  Ref<QueueNode<ByteData>> m_recvBuff;
  Ref<QueueNode<ByteData>> m_packageBuff;
  Ref<QueueNode<ByteData>> m_decodeBuff;
};

}  // namespace Orrin::Base
