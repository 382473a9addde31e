#pragma once
// TCPSocketClient: one TCP connection to the game server.
//
//   auto client = New<TCPSocketClient>();
//   client->SetSink(sink);  client->SetSocketID(7);
//   client->CreateConnection("game.example", 9000);   // resolves here, connects on a thread of its own
//   ...sink->OnConnect(7), then OnReceive(7, ...) per message...
//   client->Send(node);                                // cut into frames and written by the send thread
//   client->Disconnect();  ...once CanClose(): client->Close();
//
// Once connected, a receive thread reads the socket, cuts frames into messages and hands each to the sink, and a
// send thread writes queued messages. Both end on `Disconnect` (which shuts the socket down, the one thing that
// wakes a blocked read), on the server's close or on an error. `Close` also abandons a pending connect and waits
// for the threads; the sink is never called after it returns.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "core/thread.h"
#include "net/socket_client.h"
#include "net/tcp_packer.h"

struct addrinfo;

namespace Orrin::Base {

class TCPSocketClient : public Object, public ISocketClient {
  ORRIN_CLASS(TCPSocketClient, Object);

 public:
  static constexpr int32_t BufferSize = 8192;
  static constexpr uint16_t PacketLenSize = 2;
  static constexpr uint16_t PacketIDSize = 0;
  static constexpr uint16_t PacketHeaderSize = 2;
  /// The send buffer and each read: a full frame with room to spare.
  static constexpr int32_t kIoBufferSize = NetData::MAX_NET_PACKAGE_SIZE + 1024;

  /// Declared for scripts; nothing in the client makes one.
  class PacketBuffer : public Object {
    ORRIN_CLASS(PacketBuffer, Object);

   public:
    int32_t len = 0;
    Bytes buffer = Bytes::Zeroed(BufferSize);
    Bytes swapBuffer = Bytes::Zeroed(BufferSize);
  };

  TCPSocketClient();
  /// Ends whatever still runs, silently.
  ~TCPSocketClient() override;

  /// Resolves `serverAddress` (through `IP::GetIpV6`) and starts connecting to its addresses of the first one's
  /// family. Ends an earlier attempt and its threads first, without an event. Resolution failures and a port
  /// outside 0..65535 throw `SocketException`.
  void CreateConnection(const std::string& serverAddress, int32_t port) override;
  void SetSink(const Ref<ISocketSink>& sink) override;
  void SetSocketID(uint32_t nSocketID) override;
  /// Queues a message for the send thread; any thread.
  void Send(const Ref<QueueNode<NetData>>& node) override;
  /// Asks both threads to end, drops queued messages and shuts the socket down.
  void Disconnect() override;
  /// Disconnects, waits for every thread, closes the socket and forgets the sink.
  void Close() override;
  bool CanClose() override;
  bool IsConnected();
  /// Nothing: the TCP client has no per-frame work.
  void Update() override;
  /// Cuts a message into frames and writes them; 0 on success, else the failing write's error code.
  int32_t _ThreadSend(const Bytes& data, int32_t offset, int32_t nDataLen, uint32_t dwFlag);

 private:
  /// The completion of the connect, on the connect thread.
  void Connected();
  void ThreadReceive();
  void ThreadSend();

  /// Wakes and ends the connect, both threads and the socket; `silent` keeps the sink from hearing about it.
  HOST_ONLY void EndConnection(bool silent);
  /// Writes one frame of `nDataLen` bytes; the socket's error code, 0 on success.
  HOST_ONLY int32_t WriteFrame(const Bytes& data, int32_t offset, int32_t nDataLen);
  /// The sink, unless the client is being ended silently.
  HOST_ONLY Ref<ISocketSink> Sink();
  HOST_ONLY void ClearSendQueue();
  HOST_ONLY void CloseSocket();

  HOST_ONLY std::atomic<int> m_Connection{-1};
  Ref<ISocketSink> m_socketSink;
  Bytes m_sendBuffer = Bytes::Zeroed(kIoBufferSize);
  Ref<TcpPacker> m_packer;
  uint32_t m_nSocketID = 0;
  HOST_ONLY std::atomic<bool> m_Abort{false};
  HOST_ONLY Thread m_ThreadReceive;
  HOST_ONLY std::atomic<bool> m_bRunReceive{false};
  HOST_ONLY Thread m_ThreadSend;
  HOST_ONLY std::atomic<bool> m_bRunSend{false};
  HOST_ONLY std::deque<Ref<QueueNode<NetData>>> m_QueueToSend;

  HOST_ONLY std::mutex m_sendLock;  // held only to queue, take or drop messages
  HOST_ONLY std::condition_variable m_sendWake;
  HOST_ONLY Thread m_ThreadConnect;
  HOST_ONLY std::vector<std::vector<uint8_t>> m_addresses;  // resolved socket addresses of one family
  HOST_ONLY int32_t m_port = 0;
  HOST_ONLY int m_wake = -1;  // an eventfd that abandons a pending connect
  HOST_ONLY std::atomic<bool> m_connected{false};
  HOST_ONLY std::atomic<bool> m_silent{false};
};

/// Name functions that scripts may replace through their hook slots.
class IP : public Object {
  ORRIN_CLASS(IP, Object);

 public:
  IP() = default;

  /// True when four dot-separated groups of one to three digits stand anywhere in `str`; 999 counts.
  static bool IsIPAdress(const std::string& str);
  /// The last resolved address decides: an IPv6 one gives its text, an IPv4 one `hostName`. Empty without IPv6 or
  /// for an empty name; `hostName` when it does not resolve.
  static std::string GetIPV6Adress(const std::string& hostName);
  /// Applied to every server name before resolution; returns it unchanged.
  static std::string GetIpV6(const std::string& hostOrHostName);
  /// Applied to URLs before web requests; returns it unchanged.
  static std::string Url2IPv6(const std::string& url);
};

}  // namespace Orrin::Base
