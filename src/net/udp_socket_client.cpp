/*
 * Runs one UDP link to a server on three threads: the frame thread calls Update, a receive thread
 * pushes datagrams into mRecvQueue, and a send thread drains m_QueueToSend under m_sendLock.
 * CreateConnection starts the link, and update repeats the handshake until a reply brings a
 * conversation id, from which the protocol object mKcp is built. From then on incoming datagrams
 * pass through mKcp to the sink, while Send passes through mKcp to PushSend and the send thread.
 * The sink may close the client from inside a call, so the receive loop tests Closed() before
 * going on. Teardown keeps one order: abort flag, send thread, receive thread, socket.
 */
#include "net/udp_socket_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/log_debug.h"
#include "core/format.h"
#include "core/log.h"
#include "net/message_stops.h"
#include "net/setting_keys.h"

namespace Orrin::Base {

namespace {

// Both the length of a control datagram and the dividing line on receipt: anything longer is
// handed to the protocol.
constexpr int32_t kControlSize = 4;
constexpr int32_t kNoDelayInterval = 10;
constexpr int32_t kFastResend = 2;
// Above the largest UDP payload, so recv never cuts a datagram short.
constexpr size_t kLargestDatagram = 65536;
constexpr int32_t kHighestPort = 65535;

/// `a - b` on the wrapping clock, as an unsigned span.
uint32_t Since(uint32_t now, uint32_t then) { return now - then; }

}  // namespace

// ---- UDPPacker and SocketMessageReceived ---------------------------------------------------------------------

Ref<ThreadQueue<ByteData>> UDPPacker::GetRecvQueue() {
  HOOK(GetRecvQueue);
  return RecvQueue;
}

int32_t UDPPacker::Pack(const Bytes& inData, int32_t inOffset, int32_t inLen, Bytes& outData, int32_t outOffset) {
  HOOK(Pack, inData, inOffset, inLen, outData, outOffset);
  return 0;
}

int32_t UDPPacker::Unpack(const Bytes& inData, int32_t inLen, const Ref<MemPool>& pool) {
  HOOK(Unpack, inData, inLen, pool);
  return 0;
}

SocketMessageReceived::SocketMessageReceived(uint16_t packetId, Bytes data, uint16_t dataSize)
    : PacketID(packetId), Message(std::move(data)), Length(dataSize) {}

uint16_t SocketMessageReceived::GetPacketID() {
  HOOK(GetPacketID);
  return PacketID;
}

Bytes SocketMessageReceived::GetMessage() {
  HOOK(GetMessage);
  return Message;
}

uint16_t SocketMessageReceived::GetLength() {
  HOOK(GetLength);
  return Length;
}

// ---- UDPSocketClient -----------------------------------------------------------------------------------------

UDPSocketClient::UDPSocketClient() : m_udpPacker(New<UDPPacker>()), m_output(Bytes::Zeroed(1400)) {
  mRecvQueue = New<SwitchQueue<Bytes>>(128);
  // One eventfd serves every receive thread this object starts, which is why EndReceiving must
  // leave its counter at zero.
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) throw SocketException::FromErrno(errno, "eventfd");
}

UDPSocketClient::~UDPSocketClient() {
  // The flag must be set before the join in EndSendThread, since the send loop ends on nothing
  // else. The eventfd is closed last because EndReceiving still writes to it.
  m_Abort = true;
  EndSendThread();
  EndReceiving();
  ::close(m_wake);
}

uint32_t UDPSocketClient::iclock() {
  HOOK_STATIC(iclock);
  // DateTime ticks are 100 ns long. A remainder of exactly half goes to the even neighbour: 25,000
  // ticks give 2 ms and 35,000 give 4 ms. The cast then wraps about every 49.7 days, so clock
  // values may be compared by difference only.
  constexpr int64_t kTicksPerMillisecond = 10'000;
  const int64_t ticks = DateTime::UtcNow().Ticks() - utc_time.Ticks();
  int64_t millis = ticks / kTicksPerMillisecond;
  const int64_t rest = ticks % kTicksPerMillisecond;
  constexpr int64_t kHalf = kTicksPerMillisecond / 2;
  if (rest > kHalf || (rest == kHalf && (millis & 1))) ++millis;  // to the nearest, halves to even
  return static_cast<uint32_t>(millis);
}

void UDPSocketClient::SetSink(const Ref<ISocketSink>& sink) {
  HOOK(SetSink, sink);
  m_socketSink = sink;
}

void UDPSocketClient::SetSocketID(uint32_t nSocketID) {
  HOOK(SetSocketID, nSocketID);
  m_nSocketID = nSocketID;
}

void UDPSocketClient::CreateConnection(const std::string& serverAddress, int32_t port) {
  HOOK(CreateConnection, serverAddress, port);
  // An earlier connection's send thread ends first, or it would keep the abort flag and send nothing.
  m_Abort = true;
  // The send thread is joined before EndReceiving closes the socket it sends on. All this happens
  // before the port is checked, so even a call that throws has ended the earlier connection.
  EndSendThread();
  EndReceiving();
  // Cleared before the new send thread starts, or its loop would leave at once.
  m_Abort = false;
  // Close sets the queue, the swap and the packs to null, so a client that is connected again
  // after Close gets them back here.
  if (!mRecvQueue) mRecvQueue = New<SwitchQueue<Bytes>>(128);
  if (!m_oSendDataSwap) {
    m_oSendDataSwap = New<ThreadDataSwap>();
    m_oSendDataSwap->Create();
  }
  if (!mHandshakePack) {
    mHandshakePack = Bytes{0, 0, 0, 0};
    mHeartPack = Bytes{1, 1, 1, 1};
    mDisconnectPack = Bytes{2, 2, 2, 2};
    recievebuffer = Bytes::Zeroed(kReceiveBufferSize);
    packbuffer = Bytes::Zeroed(BufferSize);
  }

  if (port < 0 || port > kHighestPort) {
    throw SocketException(EINVAL, "EINVAL", Format("port {0} is outside 0 to {1}", port, kHighestPort));
  }
  // Either address family is accepted, and the first result decides which kind of socket is made.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // getaddrinfo returns its own error codes rather than setting errno, hence the separate "EAI"
  // kind and gai_strerror.
  if (int failed = ::getaddrinfo(serverAddress.c_str(), service.c_str(), &hints, &found)) {
    throw SocketException(failed, "EAI", Format("cannot resolve {0}: {1}", serverAddress, gai_strerror(failed)));
  }
  if (!found) throw SocketException(EAI_NONAME, "EAI", Format("{0} resolves to no address", serverAddress));
  int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ::freeaddrinfo(found);
    throw SocketException::FromErrno(errno, "socket");
  }
  char text[INET6_ADDRSTRLEN] = {};
  const void* address = found->ai_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  ::inet_ntop(found->ai_family, address, text, sizeof text);
  mSvrEndPoint = Format("{0}:{1}", text, port);
  mIPEndPoint = mSvrEndPoint;  // a connected socket hears only the server
  // On a datagram socket connect only fixes the peer and sends nothing, so success does not show
  // that a server is there; the handshake finds that out.
  const int connected = ::connect(fd, found->ai_addr, found->ai_addrlen);
  // Saved at once, because freeaddrinfo and close may overwrite errno.
  const int failure = errno;
  ::freeaddrinfo(found);
  if (connected != 0) {
    ::close(fd);
    throw SocketException::FromErrno(failure, "connect");
  }
  // Published before either thread starts: ReceiveCallback copies the descriptor into its poll set
  // a single time.
  mUdpClient = fd;

  // Comes before the stage flag and the start time are set, since it clears both, and before the
  // receive thread runs, since it empties the queue.
  reset_state();
  mInConnectStage = true;
  mConnectStartTime = mLastReceiveTime = iclock();
  m_maxMessageLength = MaxMessageLength();
  m_maxWaitingLength = MaxWaitingLength();
  // The four bytes 02 02 02 02 read as 0x02020202, that is 33686018, so process_recv_queue can
  // compare one integer.
  m_nDisconnectError = ReadUInt32LE(mDisconnectPack.Data());
  m_ThreadReceive = Thread([this] { ReceiveCallback(); });
  m_bRunSend = true;
  m_ThreadSend = Thread([this] { ThreadSend(); });
}

// Waits without a time limit on the socket and the eventfd together. Any event on the eventfd ends
// the thread, even when a datagram is ready as well. Datagrams are only queued here; parsing and
// sink calls stay with update.
void UDPSocketClient::ReceiveCallback() {
  HOOK(ReceiveCallback);
  std::vector<uint8_t> buffer(kLargestDatagram);
  pollfd watched[2] = {{mUdpClient, POLLIN, 0}, {m_wake, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || watched[1].revents) return;
    // Never blocks: the error that woke the poll may be taken by a send meanwhile.
    const ssize_t got = ::recv(mUdpClient, buffer.data(), buffer.size(), MSG_DONTWAIT);
    // A refused datagram (nobody listens yet) does not end the listening; only the time-outs judge the link.
    if (got < 0) continue;
    // Weighed before it is copied, so that a flood beyond the bound costs no memory at all. The queue weighs what
    // waits in it, whoever took from it: scripts reach it too.
    const Ref<SwitchQueue<Bytes>> queue = mRecvQueue;
    if (queue && queue->Weight() + SwitchQueue<Bytes>::Weigh(static_cast<size_t>(got)) > m_maxWaitingLength) {
      CountDroppedMessages(MessageStop::Flooded, this, m_nSocketID);
      continue;
    }
    OnData(Bytes(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got))));
  }
}

void UDPSocketClient::OnData(Bytes buf) {
  HOOK(OnData, buf);
  if (Ref<SwitchQueue<Bytes>> queue = mRecvQueue) queue->Push(std::move(buf));
}

void UDPSocketClient::Update() {
  HOOK(Update);
  update(iclock());
}

// The handshake and the running link exclude each other within a frame. On a running link, input
// is drained before the protocol's timers run, so acknowledgements and resends reflect what has
// just arrived, and the receive time-out is judged after the same input has renewed it.
void UDPSocketClient::update(uint32_t current) {
  HOOK(update, current);
  mCurrent = current;
  ++mCurFrame;
  if (mInConnectStage) {
    if (connect_timeout(current)) {
      mInConnectStage = false;
      // The sink is held in a local because the callback may call Close, which clears
      // m_socketSink. Disconnect comes first, so the sink is told about a link that is already
      // down.
      if (Ref<ISocketSink> sink = m_socketSink) {
        Disconnect();
        sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_CONNECT_FAIL);
      }
      return;
    }
    if (need_send_connect_packet(current)) {
      mLastSendTime = current;
      send_hand_shake_packet();
    }
    process_connect_packet();
    // Renewed on every handshake frame, reply or not, so the receive time-out counts from the end
    // of the handshake.
    mLastReceiveTime = current;
    mLasRecieveFrame = mCurFrame;
    return;
  }
  if (!mConnectSucceed) return;
  process_recv_queue();
  // Sink calls made while draining may have closed the client, and a disconnect or an overlong
  // message may have ended the link.
  if (Closed() || !mConnectSucceed || !mKcp) return;
  // The signed difference keeps the test right across the clock's wrap: with mNextUpdateTime
  // 4294967291 and current 5 it is 10, so the update is due. The flag forces an update before that
  // time when something was sent or received.
  if (mNeedUpdateFlag || static_cast<int32_t>(current - mNextUpdateTime) >= 0) {
    mKcp->Update(current);
    mNextUpdateTime = mKcp->Check(current);
    mNeedUpdateFlag = false;
  }
  if (receive_timeout(current)) {
    send_disconnect_packet();
    LogWarning("send disconnect data....");
    if (Ref<ISocketSink> sink = m_socketSink) {
      Disconnect();
      sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_CLIENT_HANDSHAKE_TIMEOUT);
      return;
    }
  }
  if (need_send_heart_packet(current)) {
    mLastSendTime = current;
    send_heart_packet();
  }
}

// The unsigned difference survives the wrap: a start at 4294967196 and a current value of 200 are
// 300 ms apart, well within the limit.
bool UDPSocketClient::connect_timeout(uint32_t current) {
  HOOK(connect_timeout, current);
  return Since(current, mConnectStartTime) > CONNECT_TIMEOUT;
}

// Both limits must be passed, more than 10 s and more than 300 frames. A single frame that stalls
// for 15 s therefore does not end the link, as the frame count has moved by one.
bool UDPSocketClient::receive_timeout(uint32_t current) {
  HOOK(receive_timeout, current);
  return Since(current, mLastReceiveTime) > RECEIVE_TIMEOUT && mCurFrame - mLasRecieveFrame > RECEIVE_FRAME_OUT;
}

// reset_state leaves mLastSendTime at 0, which lies far behind nearly every clock value, so the
// first frame normally sends without waiting 500 ms.
bool UDPSocketClient::need_send_connect_packet(uint32_t current) {
  HOOK(need_send_connect_packet, current);
  return Since(current, mLastSendTime) > RESEND_CONNECT;
}

// mLastSendTime is set by handshakes and heartbeats alone, so heartbeats keep their pace of about
// one a second even while messages flow.
bool UDPSocketClient::need_send_heart_packet(uint32_t current) {
  HOOK(need_send_heart_packet, current);
  return Since(current, mLastSendTime) > RESEND_HEART;
}

// Takes at most one datagram per frame and reads its first four bytes as the conversation id: 2A
// 00 00 00 gives 42. A reply that is too short counts as id 0 and is refused, and the handshake
// goes on until it succeeds or times out.
void UDPSocketClient::process_connect_packet() {
  HOOK(process_connect_packet);
  mRecvQueue->Switch();
  if (mRecvQueue->Empty()) return;
  Bytes reply = mRecvQueue->Pop();
  const uint32_t conv = reply.Size() >= kControlSize ? ReadUInt32LE(reply.Data()) : 0;
  if (conv == 0) {
    LogError("inlvaid connect back packet");
    return;
  }
  init_kcp(conv);
  mInConnectStage = false;
  mConnectSucceed = true;
  // Told last, once the protocol object and the flags are in place, so that the sink can call Send
  // from inside OnConnect.
  if (Ref<ISocketSink> sink = m_socketSink) sink->OnConnect(m_nSocketID);
}

// Drains what had arrived by the Switch at its start and delivers each complete message to the
// sink. Heartbeats match neither branch, yet like any other datagram they renew the receive time
// at the end.
void UDPSocketClient::process_recv_queue() {
  HOOK(process_recv_queue);
  mRecvQueue->Switch();
  // Taken before the loop, which empties the queue, to remember whether anything arrived.
  const bool wasEmpty = mRecvQueue->Empty();
  while (!Closed() && !mRecvQueue->Empty()) {
    Bytes datagram = mRecvQueue->Pop();
    mNeedUpdateFlag = true;
    const int32_t size = static_cast<int32_t>(datagram.Size());
    if (size > kControlSize) {
      if (!mKcp || !mKcp->Input(datagram.Data(), size)) continue;  // a malformed datagram is ignored
      // One datagram can complete several messages, so this goes on until PeekSize is negative.
      // mKcp is tested again each time because a sink that reconnects inside OnReceive resets it
      // while the queue stays.
      for (int32_t waiting = mKcp->PeekSize(); waiting >= 0; waiting = mKcp ? mKcp->PeekSize() : -1) {
        // Judged on the announced size, before the buffer is enlarged for it.
        if (waiting > m_maxMessageLength) {
          RefuseLongMessage(waiting);
          return;
        }
        // A message longer than the buffer is delivered whole from a larger one.
        if (static_cast<size_t>(waiting) > recievebuffer.Size()) recievebuffer = Bytes::Zeroed(waiting);
        const int32_t got = mKcp->Receive(recievebuffer.Data(), static_cast<int32_t>(recievebuffer.Size()));
        if (got > 0) {
          if (Ref<ISocketSink> sink = m_socketSink) {
            sink->OnReceive(m_nSocketID, recievebuffer, 0, got);
          } else {
            CountDroppedMessages(MessageStop::Unheard, this, m_nSocketID);
          }
          if (Closed()) return;
        }
      }
    } else if (size == kControlSize && ReadUInt32LE(datagram.Data()) == m_nDisconnectError) {
      LogWarning("recive disconnect data....");
      Ref<ISocketSink> sink = m_socketSink;
      if (!sink) return;
      // Cleared before the callback, so a Send made from inside it is dropped.
      mConnectSucceed = false;
      sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_SERVER_HANDSHAKE_DISCONNECT);
      return;
    }
  }
  if (!wasEmpty && !Closed()) {
    mLastReceiveTime = mCurrent;
    mLasRecieveFrame = mCurFrame;
  }
}

void UDPSocketClient::RefuseLongMessage(int32_t size) {
  // The link ends as the TCP link does on a format error: the protocol's state, and the message in it, go at once.
  LogDebug::LogError(Format("process_recv_queue error:message of {0} bytes is longer than {1}, the most that \"{2}\" "
                            "allows",
                            size, m_maxMessageLength, SettingKeys::kMaxMessageBytes),
                     kNetTag);
  CountDroppedMessages(MessageStop::TooLong, this, m_nSocketID);
  // Held in a local, and called as the last step, because the sink may call Close in its answer;
  // the caller returns straight afterwards.
  Ref<ISocketSink> sink = m_socketSink;
  Disconnect();
  mKcp.reset();
  if (sink) sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_CONNECT_ERROR);
}

void UDPSocketClient::Send(const Ref<QueueNode<NetData>>& node) {
  HOOK(Send, node);
  throw StateError("public void Send(QueueNode<NetData> node) not implemented!");
}

void UDPSocketClient::Send(const Bytes& data, int32_t nSize) {
  HOOK(Send, data, nSize);
  // Data offered before the handshake is complete, or after a disconnect, is dropped without an
  // error.
  if (!mConnectSucceed) return;
  if (!mKcp) {
    LogWarning("TCP::Send()-->mKcp==null");
    return;
  }
  if (nSize < 0 || static_cast<size_t>(nSize) > data.Size()) throw ArgumentError("send size outside the data");
  if (!mKcp->Send(data.Data(), nSize)) {
    LogError(Format("message of {0} bytes is too long for one send", nSize));
    return;
  }
  // Makes the next frame run the protocol at once instead of waiting for mNextUpdateTime.
  mNeedUpdateFlag = true;
}

// Copies the bytes into a node from m_oSendDataSwap, so the caller may reuse its buffer as soon as
// this returns; init_kcp relies on that for m_output. A length that is negative or beyond the data
// is ignored silently. The send thread gives the node back through Recycle.
void UDPSocketClient::PushSend(const Bytes& data, int32_t nLen) {
  HOOK(PushSend, data, nLen);
  if (!m_oSendDataSwap || nLen < 0 || static_cast<size_t>(nLen) > data.Size()) return;
  m_oSendDataSwap->Update();
  Ref<QueueNode<ByteData>> node = m_oSendDataSwap->Aloc(nLen);
  if (nLen) std::memcpy(node->item->data.Data(), data.Data(), static_cast<size_t>(nLen));
  node->item->nLen = nLen;
  {
    std::lock_guard lock(m_sendLock);
    m_QueueToSend.push_back(std::move(node));
  }
  m_sendWake.notify_one();
}

// Takes one node at a time and sends it outside the lock, so PushSend never waits for a system
// call. If nothing is queued for 2 s, as when the frames stall, it sends a heartbeat or handshake
// itself; a running update normally queues something sooner.
void UDPSocketClient::ThreadSend() {
  HOOK(ThreadSend);
  // Clears m_bRunSend on every way out of the function, which is what CanClose reports.
  struct Finish {
    std::atomic<bool>& running;
    ~Finish() { running = false; }
  } finish{m_bRunSend};
  while (!m_Abort) {
    Ref<QueueNode<ByteData>> node;
    {
      std::unique_lock lock(m_sendLock);
      if (m_QueueToSend.empty()) {
        if (m_Abort) return;
        m_sendWake.wait_for(lock, std::chrono::milliseconds(kIdleSendMilliseconds),
                            [this] { return !m_QueueToSend.empty() || m_Abort; });
      }
      // Checked again after the wait, so that a Disconnect during it sends nothing more.
      if (m_Abort) return;
      if (!m_QueueToSend.empty()) {
        node = std::move(m_QueueToSend.front());
        m_QueueToSend.pop_front();
      }
    }
    if (node) {
      const ssize_t sent = ::send(mUdpClient, node->item->data.Data(), static_cast<size_t>(node->item->nLen), 0);
      if (sent != node->item->nLen) LogError(Format("Send message error: num=={0}", sent));
      m_oSendDataSwap->Recycle(node);
    } else {
      const Bytes& control = mConnectSucceed ? mHeartPack : mHandshakePack;
      if (::send(mUdpClient, control.Data(), control.Size(), 0) < 0) {
        LogError(Format("Send message error: {0}", std::strerror(errno)));
      }
    }
  }
}

void UDPSocketClient::send_hand_shake_packet() {
  HOOK(send_hand_shake_packet);
  if (mUdpClient >= 0) PushSend(mHandshakePack, kControlSize);
}

void UDPSocketClient::send_heart_packet() {
  HOOK(send_heart_packet);
  if (mUdpClient >= 0) PushSend(mHeartPack, kControlSize);
}

void UDPSocketClient::send_disconnect_packet() {
  HOOK(send_disconnect_packet);
  if (mUdpClient >= 0) PushSend(mDisconnectPack, kControlSize);
}

// The callback runs inside protocol calls and only queues. It copies into m_output because
// PushSend takes Bytes; that buffer grows for a larger datagram and never shrinks, so the size is
// passed separately.
void UDPSocketClient::init_kcp(uint32_t conv) {
  HOOK(init_kcp, conv);
  mKcp = std::make_unique<Kcp>(conv, [this](const uint8_t* data, int32_t size) {
    if (static_cast<size_t>(size) > m_output.Size()) m_output = Bytes::Zeroed(static_cast<size_t>(size));
    std::memcpy(m_output.Data(), data, static_cast<size_t>(size));
    PushSend(m_output, size);
  });
  mKcp->SetNoDelay(true, kNoDelayInterval, kFastResend, true);
}

// Leaves the frame counter, the sink and the buffers alone. Dropping mKcp also discards messages
// that are half received or not yet acknowledged.
void UDPSocketClient::reset_state() {
  HOOK(reset_state);
  mNeedUpdateFlag = false;
  mInConnectStage = false;
  mConnectSucceed = false;
  mNextUpdateTime = 0;
  mConnectStartTime = 0;
  mLastSendTime = 0;
  if (mRecvQueue) mRecvQueue->Clear();
  mKcp.reset();
}

// Stops sending without waiting for a thread: the queue is emptied and the send thread woken to
// see the flag. The socket and the receive thread stay until Close, the next CreateConnection or
// the destructor.
void UDPSocketClient::Disconnect() {
  HOOK(Disconnect);
  mConnectSucceed = false;
  m_Abort = true;
  {
    std::lock_guard lock(m_sendLock);
    m_QueueToSend.clear();
  }
  m_sendWake.notify_all();
}

void UDPSocketClient::Close() {
  HOOK(Close);
  Disconnect();
  EndSendThread();
  // Released after the join, because the send thread hands its nodes back to this object.
  if (m_oSendDataSwap) m_oSendDataSwap->Release();
  m_oSendDataSwap = nullptr;
  EndReceiving();
  {
    std::lock_guard lock(m_sendLock);
    m_QueueToSend.clear();
  }
  if (mRecvQueue) mRecvQueue->Clear();
  reset_state();
  // A null queue is what Closed() tests, and it tells a caller further up the stack that the sink
  // closed the client.
  mRecvQueue = nullptr;
  mHandshakePack = nullptr;
  mHeartPack = nullptr;
  mDisconnectPack = nullptr;
  packbuffer = nullptr;
  recievebuffer = nullptr;
  m_socketSink = nullptr;
}

void UDPSocketClient::EndSendThread() {
  m_sendWake.notify_all();
  m_ThreadSend.Join();
}

// The write makes the thread's poll return. After the join the counter is read back to zero, or
// the next receive thread would end at once. The socket is closed last, so poll never watches a
// closed descriptor, and the exchange with -1 lets it be closed once only.
void UDPSocketClient::EndReceiving() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t woke = ::write(m_wake, &one, sizeof one);
  m_ThreadReceive.Join();
  uint64_t drained = 0;
  [[maybe_unused]] ssize_t read = ::read(m_wake, &drained, sizeof drained);
  if (int fd = mUdpClient.exchange(-1); fd >= 0) ::close(fd);
}

// True before the first connection and again once the send thread has left its loop, which may be
// a moment after Disconnect.
bool UDPSocketClient::CanClose() {
  HOOK(CanClose);
  return !m_bRunSend;
}

// Writes decimal values, each followed by a space, and stops at the shorter of size and the
// buffer: bytes 1 and 255 give "1 255 ".
std::string UDPSocketClient::dump_bytes(const Bytes& buf, int32_t size) {
  HOOK(dump_bytes, buf, size);
  std::string text;
  for (int32_t i = 0; i < size && static_cast<size_t>(i) < buf.Size(); ++i) text += std::to_string(buf[i]) + " ";
  return text;
}

}  // namespace Orrin::Base
