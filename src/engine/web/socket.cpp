/*
 * Opens blocking TCP connections by host name or address, moves bytes over them, and can run a
 * client TLS session on top. Connecting resolves the host and tries its addresses one after
 * another until one answers; the TLS side then works on the connected socket's descriptor while
 * holding a reference to the socket. Failed system calls that end an operation go through one
 * helper, which turns errno into a SocketError kind. Closing has two stages: a flag and a shutdown
 * end the traffic at once, and the descriptor is released only when the socket object is
 * destroyed.
 */
#include "engine/web/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "engine/web/transfer.h"

namespace Engine {
namespace {

// A blocking socket whose SO_RCVTIMEO or SO_SNDTIMEO runs out reports EAGAIN, so that counts as a
// time-out beside ETIMEDOUT.
SocketErrorKind KindOf(int error) {
  switch (error) {
    case ECONNREFUSED: return SocketErrorKind::Refused;
    case ETIMEDOUT:
    case EAGAIN:
    case EINPROGRESS: return SocketErrorKind::TimedOut;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED: return SocketErrorKind::Reset;
    case EBADF:
    case ENOTCONN: return SocketErrorKind::Closed;
    default: return SocketErrorKind::Other;
  }
}

[[noreturn]] void Fail(std::string_view what, int error) {
  const SocketErrorKind kind = KindOf(error);
  const std::string reason = kind == SocketErrorKind::TimedOut ? "timed out" : std::strerror(error);
  throw SocketError(kind, std::string(what) + ": " + reason);
}

// Gives an empty text for a family other than IPv4 and IPv6; GetHostAddresses leaves such entries
// out.
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

// Owns the resolver's list, so that it is freed on the throwing paths of Resolve and Connect too.
struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first) freeaddrinfo(first);
  }
};

void Resolve(const std::string& host, uint16_t port, AddressList& list) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list the same address once per type, and Connect would
  // try it again.
  hints.ai_socktype = SOCK_STREAM;
  const std::string service = std::to_string(port);
  const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &list.first);
  if (error != 0 || !list.first)
    throw SocketError(SocketErrorKind::HostNotFound, "cannot resolve \"" + host + "\": " + gai_strerror(error));
}

// 1500 ms becomes 1 s and 500000 µs; 0 gives a zero timeval, which the system takes as no limit.
void SetTimeout(int handle, int option, int32_t milliseconds) {
  timeval limit{};
  limit.tv_sec = milliseconds / 1000;
  limit.tv_usec = (milliseconds % 1000) * 1000;
  setsockopt(handle, SOL_SOCKET, option, &limit, sizeof limit);
}

/// Connects one address within `timeoutMs` (0: the system's limit); returns the socket or throws.
int ConnectOne(const addrinfo& address, int32_t timeoutMs) {
  const int handle = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (handle < 0) Fail("cannot make a socket", errno);
  const int flags = fcntl(handle, F_GETFL);
  // Non-blocking for the connect alone, so that poll can bound the wait; a connect under way then
  // answers EINPROGRESS.
  fcntl(handle, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (connect(handle, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd wait{handle, POLLOUT, 0};
      // poll takes -1 as no limit, which leaves it to the system's own connect time-out to end the
      // attempt.
      const int ready = poll(&wait, 1, timeoutMs > 0 ? timeoutMs : -1);
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0) {
        error = errno;
      } else {
        socklen_t length = sizeof error;
        // Writable means only that the attempt has ended; SO_ERROR tells how, with 0 for a
        // connection made.
        getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
  }
  if (error != 0) {
    // No object owns the handle yet, so it is closed here before the throw. `error` already holds
    // the cause, whatever close does to errno.
    close(handle);
    Fail("cannot connect to " + AddressText(address.ai_addr), error);
  }
  // Back to blocking: Send, Receive and the TLS calls rely on waiting inside the system call.
  fcntl(handle, F_SETFL, flags);
  return handle;
}

}  // namespace

// ---- names

List<std::string> Dns::GetHostAddresses(const std::string& host) {
  AddressList list;
  Resolve(host, 0, list);
  List<std::string> addresses;
  for (const addrinfo* at = list.first; at; at = at->ai_next) {
    std::string text = AddressText(at->ai_addr);
    if (!text.empty() && !addresses.Contains(text)) addresses.Add(std::move(text));
  }
  if (addresses.Count() == 0) throw SocketError(SocketErrorKind::HostNotFound, "\"" + host + "\" has no address");
  return addresses;
}

// ---- TCP

Ref<TcpSocket> TcpSocket::Connect(const std::string& host, uint16_t port, int32_t timeoutMs) {
  // Send passes MSG_NOSIGNAL, but OpenSSL writes to the descriptor itself without it, so SIGPIPE
  // has to be ignored for the whole process.
  Web::IgnoreBrokenPipes();
  AddressList list;
  Resolve(host, port, list);
  // The limit is shared by the connection attempts; the name lookup above is over before the clock
  // starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::optional<SocketError> last;
  for (const addrinfo* at = list.first; at; at = at->ai_next) {
    int32_t left = 0;
    if (timeoutMs > 0) {
      // With a limit of 5000 ms, a first address that fails after 3000 ms leaves 2000 ms for the
      // second.
      left = static_cast<int32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) throw SocketError(SocketErrorKind::TimedOut, "cannot connect to " + host + ": timed out");
    }
    try {
      const int handle = ConnectOne(*at, left);
      return Ref<TcpSocket>(new TcpSocket(handle, AddressText(at->ai_addr)));
    } catch (const SocketError& error) {
      last = error;
    }
  }
  // `last` is set here: Resolve throws on an empty list, and each pass of the loop either returns,
  // throws or stores its error.
  throw *last;
}

TcpSocket::~TcpSocket() {
  Close();
  close(handle_);
}

int TcpSocket::Checked() const {
  if (closed_) throw SocketError(SocketErrorKind::Closed, "the socket is closed");
  return handle_;
}

void TcpSocket::SetReceiveTimeout(int32_t milliseconds) { SetTimeout(Checked(), SO_RCVTIMEO, milliseconds); }
void TcpSocket::SetSendTimeout(int32_t milliseconds) { SetTimeout(Checked(), SO_SNDTIMEO, milliseconds); }

void TcpSocket::SetNoDelay(bool noDelay) {
  const int value = noDelay ? 1 : 0;
  setsockopt(Checked(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

void TcpSocket::Send(std::span<const uint8_t> data) {
  const int handle = Checked();
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop goes on from `sent`. A send time-out
    // therefore applies to each call, not to the whole of `data`.
    const ssize_t wrote = send(handle, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      Fail("cannot send to " + remote_, errno);
    }
    sent += static_cast<size_t>(wrote);
  }
}

int64_t TcpSocket::Receive(std::span<uint8_t> buffer) {
  const int handle = Checked();
  for (;;) {
    const ssize_t got = recv(handle, buffer.data(), buffer.size(), 0);
    if (got >= 0) {
      // A socket closed on our side while we waited reads as an end; say so instead.
      if (got == 0 && closed_) throw SocketError(SocketErrorKind::Closed, "the socket is closed");
      return got;
    }
    if (errno == EINTR) continue;
    Fail("cannot receive from " + remote_, errno);
  }
}

void TcpSocket::ShutdownSend() { shutdown(Checked(), SHUT_WR); }

void TcpSocket::Close() {
  // Only shut down: that wakes a read blocked on another thread, while the descriptor stays ours, so that no
  // other file can take its number under that read's feet. The destructor closes it.
  if (closed_.exchange(true)) return;
  shutdown(handle_, SHUT_RDWR);
}

bool TcpSocket::IsOpen() const { return !closed_; }

// ---- TLS

struct TlsStream::Session {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  std::string host;
  Web::CertificateValidator validator;
  ~Session() {
    // SSL_free does not close the descriptor that SSL_set_fd lent it; that stays with the
    // TcpSocket.
    if (ssl) SSL_free(ssl);
    if (context) SSL_CTX_free(context);
  }
};

namespace {

// Empties this thread's OpenSSL error queue, oldest first, into one text joined by "; "; the text
// is empty when nothing was queued.
std::string OpenSslErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

// An in6_addr is large enough for either result: 4 bytes for IPv4, 16 for IPv6.
bool IsAddress(const std::string& host) {
  in6_addr scratch{};
  return inet_pton(AF_INET, host.c_str(), &scratch) == 1 || inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
}

int DecideCertificate(X509_STORE_CTX* store, void* user) {
  const auto& session = *static_cast<TlsStream::Session*>(user);
  return Web::DecideCertificate(store, session.host, session.validator);
}

}  // namespace

Ref<TlsStream> TlsStream::Connect(Ref<TcpSocket> socket, const std::string& host, Web::CertificateValidator validator) {
  auto session = std::make_unique<Session>();
  session->host = host;
  session->validator = std::move(validator);
  session->context = SSL_CTX_new(TLS_client_method());
  if (!session->context) throw SocketError(SocketErrorKind::Other, "cannot make a TLS context: " + OpenSslErrors());
  SSL_CTX* context = session->context;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // A peer that drops the connection without a TLS close message then reads as an ordinary end of
  // stream, not as a protocol error.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  const std::optional<std::string> trusted = Web::TrustedCertificatesFile();
  if (trusted) {
    SSL_CTX_load_verify_locations(context, trusted->c_str(), nullptr);
  } else {
    SSL_CTX_set_default_verify_paths(context);
  }
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // The callback runs in place of OpenSSL's own verification. It keeps the raw Session pointer,
  // which stays valid because moving the unique_ptr into the stream does not move the object.
  if (session->validator) SSL_CTX_set_cert_verify_callback(context, DecideCertificate, session.get());

  session->ssl = SSL_new(context);
  SSL* ssl = session->ssl;
  // A literal address is matched against the certificate's IP entries, and no server name is sent
  // for it, since that extension carries DNS names only.
  if (IsAddress(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
  }
  SSL_set_fd(ssl, socket->NativeHandle());
  // SSL_get_error also looks at this thread's error queue, so entries left by earlier calls would
  // distort the result; Write and Read clear it for the same reason.
  ERR_clear_error();
  if (SSL_connect(ssl) != 1) {
    const long verdict = SSL_get_verify_result(ssl);
    // A failed certificate check has its own verdict text; for other failures the verdict stays
    // X509_V_OK and the error queue gives the reason.
    std::string reason = verdict != X509_V_OK ? X509_verify_cert_error_string(verdict) : OpenSslErrors();
    if (reason.empty()) reason = "the server broke the handshake off";
    socket->Close();
    throw SocketError(SocketErrorKind::TlsRefused, "TLS with " + host + " refused: " + reason);
  }
  return Ref<TlsStream>(new TlsStream(std::move(socket), std::move(session)));
}

TlsStream::TlsStream(Ref<TcpSocket> socket, std::unique_ptr<Session> session)
    : socket_(std::move(socket)), session_(std::move(session)) {}

// Defined here, where Session is a complete type, as unique_ptr needs to delete it. Destruction
// alone sends the peer no TLS close message; Close does.
TlsStream::~TlsStream() = default;

void TlsStream::Write(std::span<const uint8_t> data) {
  if (!socket_->IsOpen()) throw SocketError(SocketErrorKind::Closed, "the TLS stream is closed");
  size_t sent = 0;
  while (sent < data.size()) {
    ERR_clear_error();
    const int wrote =
        SSL_write(session_->ssl, data.data() + sent, static_cast<int>(std::min<size_t>(data.size() - sent, INT32_MAX)));
    if (wrote <= 0) {
      // Saved at once, because later calls may change errno.
      const int error = errno;
      // A system-level failure without an errno means the connection is gone, so it is reported as
      // EPIPE, which KindOf maps to Reset.
      if (SSL_get_error(session_->ssl, wrote) == SSL_ERROR_SYSCALL) Fail("cannot send over TLS", error ? error : EPIPE);
      throw SocketError(SocketErrorKind::Other, "cannot send over TLS: " + OpenSslErrors());
    }
    sent += static_cast<size_t>(wrote);
  }
}

int64_t TlsStream::Read(std::span<uint8_t> buffer) {
  if (!socket_->IsOpen()) throw SocketError(SocketErrorKind::Closed, "the TLS stream is closed");
  ERR_clear_error();
  const int got = SSL_read(session_->ssl, buffer.data(), static_cast<int>(std::min<size_t>(buffer.size(), INT32_MAX)));
  if (got > 0) return got;
  const int error = errno;
  switch (SSL_get_error(session_->ssl, got)) {
    case SSL_ERROR_ZERO_RETURN: return 0;
    case SSL_ERROR_SYSCALL:
      // Close on the socket from another thread wakes the blocked read; this tells that case from
      // an end made by the peer.
      if (!socket_->IsOpen()) throw SocketError(SocketErrorKind::Closed, "the TLS stream is closed");
      if (error == 0) return 0;
      Fail("cannot receive over TLS", error);
    // On a blocking socket this comes up when the receive time-out has passed, so it is passed on
    // as EAGAIN and becomes TimedOut.
    case SSL_ERROR_WANT_READ: Fail("cannot receive over TLS", EAGAIN);
    default: throw SocketError(SocketErrorKind::Other, "cannot receive over TLS: " + OpenSslErrors());
  }
}

void TlsStream::Close() {
  if (!socket_->IsOpen()) return;
  // Sends the close message without waiting for the peer's. It has to come before the socket is
  // shut down, after which nothing can be written.
  SSL_shutdown(session_->ssl);
  socket_->Close();
}

}  // namespace Engine
