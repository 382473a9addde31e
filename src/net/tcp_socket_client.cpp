/*
 * Resolves a server name on the caller's thread, then connects, reads and writes on threads of its
 * own. The connect thread tries the stored addresses in turn and, on success, starts the receive
 * and send threads as its last act. Inbound bytes pass from the socket through the packer's queue
 * to the sink; outbound nodes pass from Send through a locked deque to the frame cutter and the
 * socket. m_Abort asks the threads to stop, m_wake interrupts a pending connect, and a socket
 * shutdown interrupts a blocked read. EndConnection joins the threads in a fixed order before the
 * descriptor is closed.
 */
#include "net/tcp_socket_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log_debug.h"
#include "core/format.h"
#include "core/log.h"
#include "core/regex.h"
#include "net/message_stops.h"

namespace Orrin::Base {

namespace {

// The longest payload of one frame. A message that ends on a piece of exactly this length is
// followed by a padding frame, see _ThreadSend.
constexpr int32_t kContinuedLength = NetData::MAX_NET_PACKAGE_SIZE - 1;
constexpr int32_t kHighestPort = 65535;
/// The most messages one read can complete: each takes a length field and a header at least.
constexpr int32_t kMostMessagesPerRead =
    TCPSocketClient::kIoBufferSize / (NetData::MESSAGE_LENFIELD_LEN + NetData::MESSAGE_HEAD_LEN);

// The lookup gives null for a code without a symbolic name; the decimal number then stands in.
std::string ErrnoName(int code) {
  const char* name = strerrorname_np(code);
  return name ? name : std::to_string(code);
}

/// Waits for a non-blocking connect on `fd`; false when `wake` fired first.
bool WaitConnect(int fd, int wake) {
  pollfd watched[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
  while (true) {
    int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;  // SO_ERROR tells what went wrong
    // The wake-up is tested first, so an abandoned attempt wins even when the connect completes in
    // the same poll. The eventfd is not read here and stays signalled until EndConnection drains
    // it.
    if (watched[1].revents) return false;
    // Any event counts, errors and hang-ups included, so true means only that the attempt is over;
    // the caller reads SO_ERROR for its outcome.
    if (watched[0].revents) return true;
  }
}

void SetBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

}  // namespace

const char* SocketErrorName(SOCKET_ERROR reason) {
  // Indexed by the enumerator's value, so the order here must follow SOCKET_ERROR. A negative
  // value turns into a huge index and gets the fallback name.
  static constexpr const char* kNames[] = {
      "SOCKET_ERROR_NON",
      "SOCKET_ERROR_CONNECT_FAIL",
      "SOCKET_ERROR_CONNECT_CLOSE",
      "SOCKET_ERROR_CONNECT_ERROR",
      "SOCKET_ERROR_NO_CONNECT",
      "SOCKET_ERROR_SERVER_DISCONNECT",
      "SOCKET_ERROR_CLIENT_DISCONNECT",
      "SOCKET_ERROR_CLIENT_HANDSHAKE_TIMEOUT",
      "SOCKET_ERROR_SERVER_HANDSHAKE_DISCONNECT",
      "SOCKET_ERROR_MAX",
  };
  const auto index = static_cast<size_t>(reason);
  return index < std::size(kNames) ? kNames[index] : "SOCKET_ERROR_UNKNOWN";
}

// On Linux, code 111 while doing "connect" gives the name ECONNREFUSED and the message "connect:
// Connection refused".
SocketException SocketException::FromErrno(int code, const std::string& doing) {
  return SocketException(code, ErrnoName(code), doing + ": " + std::strerror(code));
}

std::string SocketException::FullText() const { return Format("{0} ({1} {2})", what(), Name(), Code()); }

// ---- TCPSocketClient -----------------------------------------------------------------------------------------

TCPSocketClient::TCPSocketClient() : m_packer(New<TcpPacker>()) {
  // Non-blocking, so that the draining read in EndConnection returns at once when nothing was
  // signalled.
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) throw SocketException::FromErrno(errno, "eventfd");
}

TCPSocketClient::~TCPSocketClient() {
  const HookErrorsLogged hookErrors;
  // Must come before m_wake is closed, because it writes to and reads from that descriptor.
  EndConnection(true);
  ::close(m_wake);
}

void TCPSocketClient::SetSink(const Ref<ISocketSink>& sink) {
  HOOK(SetSink, sink);
  m_socketSink = sink;
}

void TCPSocketClient::SetSocketID(uint32_t nSocketID) {
  HOOK(SetSocketID, nSocketID);
  // CreateConnection copies the ID into the packer, so a later change reaches the sink's callbacks
  // but not the packer of the running connection.
  m_nSocketID = nSocketID;
}

Ref<ISocketSink> TCPSocketClient::Sink() { return m_silent ? nullptr : m_socketSink; }

void TCPSocketClient::CreateConnection(const std::string& serverAddress, int32_t port) {
  HOOK(CreateConnection, serverAddress, port);
  // A used client starts over: the earlier attempt and its threads end without an event.
  EndConnection(true);
  // Replaced only after the old threads are joined, since both of them use m_packer. The new
  // stream starts with none of the old one's state.
  m_packer = New<TcpPacker>();
  m_packer->SetClassID(m_nSocketID);

  // Checked after the teardown: port 65536 throws, yet the earlier connection has already ended.
  // Port 0 passes.
  if (port < 0 || port > kHighestPort) {
    throw SocketException(EINVAL, ErrnoName(EINVAL), Format("port {0} is outside 0 to {1}", port, kHighestPort));
  }
  const std::string host = IP::GetIpV6(serverAddress);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // getaddrinfo returns its own EAI codes, not errno values, hence the separate name and
  // gai_strerror.
  if (int failed = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found)) {
    throw SocketException(failed, "EAI", Format("cannot resolve {0}: {1}", host, gai_strerror(failed)));
  }
  if (!found) throw SocketException(EAI_NONAME, "EAI", Format("{0} resolves to no address", host));
  // The first address fixes the family; addresses of the other family are skipped.
  const int family = found->ai_family;
  m_addresses.clear();
  for (addrinfo* at = found; at; at = at->ai_next) {
    if (at->ai_family != family) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(at->ai_addr);
    // Copied byte by byte because the list is freed below while the connect thread still needs the
    // addresses. If the resolver gives IPv6, IPv4, IPv6, the two IPv6 entries are kept.
    m_addresses.emplace_back(bytes, bytes + at->ai_addrlen);
  }
  ::freeaddrinfo(found);
  m_port = port;
  LogWarning(std::string("connection :") + (family == AF_INET6 ? "InterNetworkV6" : "InterNetwork"));

  // The first socket is made here, so its failure throws to the caller; failures of the connect
  // itself go to the sink.
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) throw SocketException::FromErrno(errno, "socket");
  m_Connection = fd;
  // EndConnection left this true. It must be cleared before the thread starts, or Connected would
  // return on its first pass.
  m_Abort = false;
  LogWarning("CreateConnection：");
  m_ThreadConnect = Thread([this] { Connected(); });
}

void TCPSocketClient::Connected() {
  HOOK(Connected);
  if (m_addresses.empty()) {
    LogDebug::LogError("Connected: no address to connect to", kNetTag);
    return;
  }
  LogWarning("Connected：");
  const int family = reinterpret_cast<const sockaddr*>(m_addresses.front().data())->sa_family;
  int failure = ECONNREFUSED;
  bool connected = false;
  for (size_t i = 0; i < m_addresses.size() && !connected; ++i) {
    if (m_Abort) return;
    int fd = m_Connection;
    if (i > 0) {
      // A socket whose connect failed cannot try again; the next address gets a fresh one.
      int fresh = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
      if (fresh < 0) {
        failure = errno;
        break;
      }
      ::close(m_Connection.exchange(fresh));
      fd = fresh;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Non-blocking for the attempt only, so that WaitConnect can watch the socket and the wake-up
    // together.
    SetBlocking(fd, false);
    const auto* address = reinterpret_cast<const sockaddr*>(m_addresses[i].data());
    int result = ::connect(fd, address, static_cast<socklen_t>(m_addresses[i].size()));
    if (result != 0 && errno == EINPROGRESS) {
      if (!WaitConnect(fd, m_wake)) return;  // abandoned
      socklen_t length = sizeof failure;
      // SO_ERROR yields 0 for an established connection and the connect's errno otherwise.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
      connected = failure == 0;
    } else {
      connected = result == 0;
      if (!connected) failure = errno;
    }
    // The receive and send loops rely on blocking calls: with O_NONBLOCK an idle socket would give
    // EAGAIN, which they treat as a failure.
    SetBlocking(fd, true);
  }
  if (m_Abort) return;
  ClearSendQueue();  // messages queued while connecting are dropped
  if (!connected) {
    LogDebug::LogError("Connected error:" + SocketException::FromErrno(failure, "connect").FullText(), kNetTag);
    if (Ref<ISocketSink> sink = Sink()) sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_CONNECT_FAIL);
    return;
  }
  m_connected = true;
  // The flags go up before the sink hears of the connection, and the threads start after it, so that a close
  // the threads see at once cannot be overwritten by the success.
  m_bRunReceive = true;
  m_bRunSend = true;
  // The destructor starts the threads when Connected leaves its scope, whether OnConnect returns
  // or throws. They must start even if the sink disconnects inside OnConnect, because only their
  // Finish guards lower the run flags that CanClose reads.
  struct StartThreads {
    TCPSocketClient& client;
    ~StartThreads() {
      const HookErrorsLogged hookErrors;
      client.m_ThreadReceive = Thread([&client = client] { client.ThreadReceive(); });
      client.m_ThreadSend = Thread([&client = client] { client.ThreadSend(); });
    }
  } start{*this};
  // Runs on the connect thread. No OnReceive can come before it returns, as the receive thread
  // does not exist yet.
  if (Ref<ISocketSink> sink = Sink()) sink->OnConnect(m_nSocketID);
}

void TCPSocketClient::ThreadReceive() {
  HOOK(ThreadReceive);
  auto pool = New<MemPool>();
  pool->Create();
  // Every message one read completes holds a pooled buffer until the sink has it, and all come back together: a
  // pool that keeps fewer would drop and remake them on every busy read.
  pool->SetMaxQueueSize(kMostMessagesPerRead);
  Bytes buffer = Bytes::Zeroed(kIoBufferSize);
  int64_t reads = 0;
  // Declared after the pool, so it runs on every exit while the pool is still alive. The flag
  // falls last, which keeps CanClose false until the packer is done with the pool.
  struct Finish {
    TCPSocketClient& client;
    Ref<MemPool>& pool;
    ~Finish() {
      const HookErrorsLogged hookErrors;
      client.m_packer->Release(pool);
      client.m_bRunReceive = false;
    }
  } finish{*this, pool};

  while (!m_Abort && IsConnected()) {
    try {
      ssize_t got = ::recv(m_Connection, buffer.Data(), buffer.Size(), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        ++reads;
        m_packer->Unpack(buffer, static_cast<int32_t>(got), pool);
        const Ref<ISocketSink> sink = Sink();
        int64_t unheard = 0;
        while (Ref<QueueNode<ByteData>> node = m_packer->GetRecvQueue()->Pop()) {
          // m_silent is read again for each message, so a silent teardown takes effect within a
          // batch: with five messages and silence after the second, three are counted as unheard.
          if (sink && !m_silent) {
            sink->OnReceive(m_nSocketID, node->item->data, 0, node->item->nLen);
          } else {
            ++unheard;
          }
          // The node returns to the pool as soon as OnReceive is done, so a sink that needs the
          // bytes later must copy them.
          pool->Recycle(node);
        }
        CountDroppedMessages(MessageStop::Unheard, this, m_nSocketID, unheard);
      } else if (got == 0) {
        // Zero means the peer closed its side, but a read woken by the shutdown in Disconnect
        // returns zero too, so a local disconnect can also reach the sink as OnClose.
        m_connected = false;
        if (Ref<ISocketSink> sink = Sink()) sink->OnClose(m_nSocketID);
        break;
      } else {
        // Saved at once, because the calls below may change errno.
        const int code = errno;
        m_Abort = true;
        m_connected = false;
        SocketException error = SocketException::FromErrno(code, "receive");
        LogDebug::LogError("ThreadReceive error:" + error.FullText(), kNetTag);
        LogWarning(Format("ThreadReceive error>>:{0} {1} {2} {3}", code, error.Name(), std::strerror(code), reads));
        if (Ref<ISocketSink> sink = Sink()) {
          sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_CONNECT_ERROR);
        }
      }
    } catch (const std::exception& error) {
      // Reached by a throw from unpacking or from the sink; the connection is given up and the
      // loop ends. The inner try keeps a second throw from the sink inside this thread.
      m_Abort = true;
      LogDebug::LogError(std::string("ThreadReceive error:") + error.what(), kNetTag);
      try {
        if (Ref<ISocketSink> sink = Sink()) {
          sink->OnConnectError(m_nSocketID, SOCKET_ERROR::SOCKET_ERROR_CONNECT_ERROR);
        }
      } catch (const std::exception& inner) {
        LogDebug::LogError(std::string("ThreadReceive error:") + inner.what(), kNetTag);
      }
    }
  }
}

void TCPSocketClient::ThreadSend() {
  HOOK(ThreadSend);
  struct Finish {
    std::atomic<bool>& running;
    ~Finish() { running = false; }
  } finish{m_bRunSend};

  while (!m_Abort && IsConnected()) {
    Ref<QueueNode<NetData>> node;
    {
      // The lock covers only waiting and taking. The write happens outside it, so a slow socket
      // never holds up callers of Send.
      std::unique_lock lock(m_sendLock);
      m_sendWake.wait(lock, [this] { return !m_QueueToSend.empty() || m_Abort; });
      if (m_Abort) return;
      node = std::move(m_QueueToSend.front());
      m_QueueToSend.pop_front();
    }
    int32_t code = 0;
    try {
      const ByteData& message = *node->item->Data->item;
      code = _ThreadSend(message.data, 0, message.nLen, 0);
    } catch (const std::exception& error) {
      LogError(Format("_ThreadSend error:{0}", error.what()));
      code = -1;
    }
    try {
      // Called after a failed write as well, so the sink gets back the nodes taken from the queue.
      // Nodes dropped by ClearSendQueue get no such call.
      if (Ref<ISocketSink> sink = Sink()) sink->OnFinishSendData(node);
    } catch (const std::exception& error) {
      LogError(Format("_ThreadSend error:{0}", error.what()));
    }
    if (code != 0) LogError(Format("Send message error:{0}", code > 0 ? ErrnoName(code) : std::string("failure")));
  }
}

int32_t TCPSocketClient::_ThreadSend(const Bytes& data, int32_t offset, int32_t nDataLen, uint32_t dwFlag) {
  HOOK(_ThreadSend, data, offset, nDataLen, dwFlag);
  // With L = kContinuedLength, a message of L + 1 bytes goes out as frames of L and 1. One of 2L
  // bytes goes out as L, L and padding: the last piece loses FLAG_COMBIN, so the recursive call
  // enters the branch below.
  if (nDataLen >= NetData::MAX_NET_PACKAGE_SIZE) {
    for (int32_t remaining = nDataLen; remaining > 0;) {
      const int32_t piece = std::min(kContinuedLength, remaining);
      const uint32_t flag =
          remaining == kContinuedLength ? dwFlag & ~NetData::FLAG_COMBIN : dwFlag | NetData::FLAG_COMBIN;
      // The first failed frame ends the message: what follows it would only corrupt the stream.
      if (int32_t code = _ThreadSend(data, offset, piece, flag)) return code;
      offset += piece;
      remaining -= piece;
    }
    return 0;
  }
  // FLAG_COMBIN marks a piece that needs no padding after it. Setting it on both calls here sends
  // them straight to WriteFrame instead of back into this branch.
  if (!(dwFlag & NetData::FLAG_COMBIN) && nDataLen == kContinuedLength) {
    if (int32_t code = _ThreadSend(data, offset, nDataLen, dwFlag | NetData::FLAG_COMBIN)) return code;
    Bytes padding{0xDD, 0xBA, 0xDD, 0xBA};
    return _ThreadSend(padding, 0, NetData::COMBIN_SEND_PADDING_LEN, dwFlag | NetData::FLAG_COMBIN);
  }
  return WriteFrame(data, offset, nDataLen);
}

int32_t TCPSocketClient::WriteFrame(const Bytes& data, int32_t offset, int32_t nDataLen) {
  try {
    // m_sendBuffer is shared by all frames and has no lock, so only one thread at a time may write
    // frames.
    const int32_t length = m_packer->Pack(data, offset, nDataLen, m_sendBuffer, 0);
    const uint8_t* at = m_sendBuffer.Data();
    size_t left = static_cast<size_t>(length);
    while (left > 0) {
      // MSG_NOSIGNAL makes a broken connection return EPIPE instead of raising SIGPIPE, which
      // would end the process by default. A send may take only part: of 1000 bytes, 600 sent
      // leaves 400 for the next pass.
      ssize_t sent = ::send(m_Connection, at, left, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0) {
        const int code = errno;
        SocketException error = SocketException::FromErrno(code, "send");
        LogError(
            Format("_ThreadSend error>>:{0} {1} {2} {3}", code, error.Name(), std::strerror(code), error.FullText()));
        return code;
      }
      at += sent;
      left -= static_cast<size_t>(sent);
    }
    return 0;
  } catch (const std::exception& error) {
    LogError(Format("_ThreadSend error:{0}", error.what()));
    return EIO;
  }
}

void TCPSocketClient::Send(const Ref<QueueNode<NetData>>& node) {
  HOOK(Send, node);
  {
    // There is no check for a connection: a node queued before the connect completes is dropped by
    // Connected.
    std::lock_guard lock(m_sendLock);
    m_QueueToSend.push_back(node);
  }
  m_sendWake.notify_one();
}

void TCPSocketClient::ClearSendQueue() {
  // The messages are swapped out and destroyed when this local goes, after the lock is released,
  // so their destructors cannot hold up Send.
  std::deque<Ref<QueueNode<NetData>>> dropped;
  {
    std::lock_guard lock(m_sendLock);
    dropped.swap(m_QueueToSend);
  }
  m_sendWake.notify_all();
}

void TCPSocketClient::Disconnect() {
  HOOK(Disconnect);
  LogWarning("关闭TCPsocket：");
  // Must precede ClearSendQueue. The lock taken there orders this store against the send thread's
  // wait: that thread either sees the flag or is already waiting when notify_all comes.
  m_Abort = true;
  ClearSendQueue();
  uint64_t one = 1;
  [[maybe_unused]] ssize_t woke = ::write(m_wake, &one, sizeof one);  // abandons a pending connect
  if (IsConnected()) {
    m_connected = false;
    // Only shuts down and keeps the descriptor open, so its number cannot be reused while the
    // threads still hold it. Joining and closing are left to EndConnection.
    if (::shutdown(m_Connection, SHUT_RDWR) != 0) {
      LogError(Format("Disconnect error:{0}", SocketException::FromErrno(errno, "shutdown").FullText()));
    }
  }
}

void TCPSocketClient::Close() {
  HOOK(Close);
  LogWarning("Close socket：");
  Disconnect();
  ClearSendQueue();
  EndConnection(false);
  // Cleared only after the join, because the threads read m_socketSink without a lock.
  m_socketSink = nullptr;
}

void TCPSocketClient::EndConnection(bool silent) {
  // Set before the abort, so that a thread ended by it already finds the sink muted.
  m_silent = silent;
  m_Abort = true;
  ClearSendQueue();
  uint64_t one = 1;
  [[maybe_unused]] ssize_t woke = ::write(m_wake, &one, sizeof one);
  // The wake-up alone ends a pending connect. Only once it has ended is the socket settled: while it tries the
  // next address it closes the old descriptor, whose number may already belong to someone else.
  m_ThreadConnect.Join();
  if (int fd = m_Connection; fd >= 0) ::shutdown(fd, SHUT_RDWR);
  // The connect thread assigns both of these handles as it exits; joining it first makes them
  // final.
  m_ThreadReceive.Join();
  m_ThreadSend.Join();
  m_connected = false;
  CloseSocket();
  uint64_t drained = 0;
  // One read resets the counter however often it was signalled: Close writes 1 twice, and the read
  // takes 2. Left signalled, it would abandon the next connect at once.
  [[maybe_unused]] ssize_t read = ::read(m_wake, &drained, sizeof drained);
  m_silent = false;
}

void TCPSocketClient::CloseSocket() {
  // The exchange lets one caller take the descriptor; a second call finds -1 and does nothing.
  int fd = m_Connection.exchange(-1);
  if (fd >= 0 && ::close(fd) != 0) {
    LogError(Format("Close error:{0}", SocketException::FromErrno(errno, "close").FullText()));
  }
}

bool TCPSocketClient::CanClose() {
  HOOK(CanClose);
  // The flags rise only after a successful connect, so this is also true before and during the
  // attempt.
  return !m_bRunReceive && !m_bRunSend;
}

bool TCPSocketClient::IsConnected() {
  HOOK(IsConnected);
  // m_Connection already holds a descriptor while the connect is pending; m_connected tells the
  // two states apart.
  return m_Connection >= 0 && m_connected;
}

void TCPSocketClient::Update() { HOOK(Update); }

// ---- IP ----------------------------------------------------------------------------------------------------------

bool IP::IsIPAdress(const std::string& str) {
  HOOK_STATIC(IsIPAdress, str);
  static const Regex kAddress(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
  return kAddress.IsMatch(str);
}

std::string IP::GetIPV6Adress(const std::string& hostName) {
  HOOK_STATIC(GetIPV6Adress, hostName);
  // Only tests whether the system can make IPv6 sockets; nothing is sent.
  int probe = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) ::close(probe);
  if (probe < 0 || hostName.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int failed = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &found)) {
    LogError(Format("GetIPAddress error: {0}", gai_strerror(failed)));
    return hostName;
  }
  std::string result;
  // Each entry overwrites the result: IPv6 followed by IPv4 gives the host name, the reverse order
  // the IPv6 text.
  for (addrinfo* at = found; at; at = at->ai_next) {
    if (at->ai_family == AF_INET) {
      result = hostName;
    } else if (at->ai_family == AF_INET6) {
      char text[INET6_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr, text, sizeof text);
      result = text;
    }
  }
  ::freeaddrinfo(found);
  LogInfo("---connectIP--- " + result);
  return result;
}

std::string IP::GetIpV6(const std::string& hostOrHostName) {
  HOOK_STATIC(GetIpV6, hostOrHostName);
  return hostOrHostName;
}

std::string IP::Url2IPv6(const std::string& url) {
  HOOK_STATIC(Url2IPv6, url);
  return url;
}

}  // namespace Orrin::Base
