#pragma once
// UDPSocketClient: a reliable message channel to the game server over UDP, driven once per frame from the main
// thread, where it also reports to its sink.
//
// Control datagrams are four bytes: 00 00 00 00 asks for a conversation (the server answers with its id, little-
// endian, 0 being invalid), 01 01 01 01 is a heartbeat and 02 02 02 02 a disconnect, in either direction. Longer
// datagrams carry the protocol's segments (net/kcp.h), whose messages have the game's message layout without
// frames.
//
// Received datagrams wait for the next frame's `update`. While the frames stall, what waits is bounded by
// `MaxWaitingLength`, as the receive queue weighs them: a datagram beyond it is dropped, as the lossy link
// itself may drop one, counted and told once per connection (net/message_stops.h); the protocol sends again what it
// needs, and the link goes on once the frames do.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "core/bytes.h"
#include "core/date_time.h"
#include "core/reflect.h"
#include "core/thread.h"
#include "net/kcp.h"
#include "net/mem_pool.h"
#include "net/socket_client.h"
#include "net/tcp_packer.h"

namespace Orrin::Base {

/// The packer of the UDP client, which needs none: it does nothing.
class UDPPacker : public Object, public IPacker {
  ORRIN_CLASS(UDPPacker, Object);

 public:
  PROPERTY Ref<ThreadQueue<ByteData>> GetRecvQueue() override;
  int32_t Pack(const Bytes& inData, int32_t inOffset, int32_t inLen, IN_OUT Bytes& outData, int32_t outOffset) override;
  int32_t Unpack(const Bytes& inData, int32_t inLen, const Ref<MemPool>& pool) override;

 private:
  Ref<ThreadQueue<ByteData>> RecvQueue;
  Ref<QueueNode<ByteData>> m_Recivedata;
};

/// An event record declared for scripts; nothing in the client raises it.
class SocketMessageReceived : public Object {
  ORRIN_CLASS(SocketMessageReceived, Object);

 public:
  SocketMessageReceived(uint16_t packetId, Bytes data, uint16_t dataSize);
  PROPERTY uint16_t GetPacketID();
  PROPERTY Bytes GetMessage();
  PROPERTY uint16_t GetLength();

 private:
  uint16_t PacketID = 0;
  Bytes Message = nullptr;
  uint16_t Length = 0;
};

class UDPSocketClient : public Object, public ISocketClient {
  ORRIN_CLASS(UDPSocketClient, Object);

 public:
  enum class cliEvent : int32_t { Connected = 0, ConnectFailed = 1, Disconnect = 2, RcvMsg = 3 };

  static constexpr uint32_t CONNECT_TIMEOUT = 5000;
  static constexpr uint32_t RESEND_CONNECT = 500;
  static constexpr uint32_t RECEIVE_TIMEOUT = 10000;
  static constexpr uint32_t RECEIVE_FRAME_OUT = 300;
  static constexpr uint32_t RESEND_HEART = 1000;
  static constexpr int32_t BufferSize = 8192;
  static constexpr int32_t kReceiveBufferSize = 16384;
  /// How long the send thread waits for work before it sends a control datagram of its own.
  static constexpr int32_t kIdleSendMilliseconds = 2000;

  UDPSocketClient();
  ~UDPSocketClient() override;

  /// Resolves the server, connects a UDP socket to its first address and starts the handshake. Ends an earlier
  /// send thread first. Resolution and socket failures throw `SocketException`.
  void CreateConnection(const std::string& serverAddress, int32_t port) override;
  void SetSink(const Ref<ISocketSink>& sink) override;
  void SetSocketID(uint32_t nSocketID) override;
  /// Not for this client: throws `StateError`; messages go through `Send(bytes, size)`.
  void Send(const Ref<QueueNode<NetData>>& node) override;
  /// Queues the first `nSize` bytes as one message once the connection is up.
  void Send(const Bytes& data, int32_t nSize);
  void Disconnect() override;
  void Close() override;
  bool CanClose() override;
  /// `update` on the real clock.
  void Update() override;

  /// Queues one datagram for the send thread.
  void PushSend(const Bytes& data, int32_t nLen);
  /// Pushes a received datagram for `update`.
  void OnData(Bytes buf);
  /// One frame's work at clock value `current`: the handshake and its time-out, or delivery, the protocol's
  /// timers, the receive time-out and the heartbeat.
  void update(uint32_t current);
  void process_connect_packet();
  void process_recv_queue();
  bool connect_timeout(uint32_t current);
  bool receive_timeout(uint32_t current);
  bool need_send_connect_packet(uint32_t current);
  bool need_send_heart_packet(uint32_t current);
  void send_hand_shake_packet();
  void send_heart_packet();
  void send_disconnect_packet();
  void init_kcp(uint32_t conv);
  void reset_state();
  std::string dump_bytes(const Bytes& buf, int32_t size);
  /// Milliseconds since `utc_time` on the real clock, to the nearest (halves to even), kept modulo 2^32.
  static uint32_t iclock();
  /// The clock's origin, 1970-01-01 00:00 UTC.
  HOST_ONLY static inline const DateTime utc_time = DateTime::FromUnixMilliseconds(0);

 private:
  void ReceiveCallback();
  void ThreadSend();
  HOST_ONLY void EndSendThread();
  HOST_ONLY void EndReceiving();
  /// Ends the link over a message of `size` bytes, longer than the setting allows, with one line and the error.
  HOST_ONLY void RefuseLongMessage(int32_t size);
  /// True once the sink closed the client from inside a call.
  HOST_ONLY bool Closed() const { return !mRecvQueue; }

  HOST_ONLY std::atomic<int> mUdpClient{-1};
  std::string mIPEndPoint;
  std::string mSvrEndPoint;
  HOST_ONLY std::unique_ptr<Kcp> mKcp;
  bool mNeedUpdateFlag = false;
  uint32_t mNextUpdateTime = 0;
  bool mInConnectStage = false;
  HOST_ONLY std::atomic<bool> mConnectSucceed{false};
  uint32_t mConnectStartTime = 0;
  Ref<UDPPacker> m_udpPacker;
  uint32_t mLastSendTime = 0;
  uint32_t mLastReceiveTime = 0;
  Bytes mHandshakePack{0, 0, 0, 0};
  Bytes mHeartPack{1, 1, 1, 1};
  Bytes mDisconnectPack{2, 2, 2, 2};
  uint32_t mCurFrame = 0;
  uint32_t mLasRecieveFrame = 0;
  uint32_t m_nDisconnectError = 0;
  Ref<ISocketSink> m_socketSink;
  Bytes packbuffer = Bytes::Zeroed(BufferSize);
  Bytes recievebuffer = Bytes::Zeroed(kReceiveBufferSize);
  Ref<ThreadDataSwap> m_oSendDataSwap;
  Ref<SwitchQueue<Bytes>> mRecvQueue;
  HOST_ONLY std::atomic<bool> m_Abort{false};
  HOST_ONLY Thread m_ThreadSend;
  HOST_ONLY std::atomic<bool> m_bRunSend{false};
  HOST_ONLY std::deque<Ref<QueueNode<ByteData>>> m_QueueToSend;
  uint32_t m_nSocketID = 0;

  HOST_ONLY std::mutex m_sendLock;  // held only to queue, take or drop datagrams
  HOST_ONLY std::condition_variable m_sendWake;
  HOST_ONLY Thread m_ThreadReceive;
  HOST_ONLY int m_wake = -1;                 // an eventfd that ends the receive thread
  HOST_ONLY uint32_t mCurrent = 0;           // the clock of the frame being updated
  HOST_ONLY Bytes m_output;                  // the protocol's datagram on its way to PushSend
  HOST_ONLY int32_t m_maxMessageLength = 0;  // read when connecting
  HOST_ONLY int64_t m_maxWaitingLength = 0;  // read when connecting
};

}  // namespace Orrin::Base
