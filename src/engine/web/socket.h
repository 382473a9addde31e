#pragma once
// Host names, TCP sockets and TLS streams over them: the plain blocking kind, with time-outs, for code that runs
// its own protocol on a thread of its own.
//
//   Ref<TcpSocket> socket = TcpSocket::Connect("example.com", 443, 5000);
//   Ref<TlsStream> tls = TlsStream::Connect(socket, "example.com");    // refused: throws, nothing was sent
//   tls->Write(request);
//   int64_t got = tls->Read(buffer);                                    // 0 at the end of the stream
//
// Failures raise `SocketError`, whose `Kind` tells time-outs, refusals and the rest apart. Writing to a socket the
// peer has closed raises too; it never ends the process.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "core/errors.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/web/certificate_check.h"

namespace Engine {

enum class SocketErrorKind : int32_t {
  HostNotFound = 0,  // the name resolves to nothing
  Refused = 1,       // nobody listens there
  TimedOut = 2,      // the time-out passed
  Reset = 3,         // the peer broke the connection off
  Closed = 4,        // the socket was closed on our side
  TlsRefused = 5,    // the TLS handshake failed: the certificate, the host name or the protocol
  Other = 6,
};

class SocketError : public IoError {
 public:
  SocketError(SocketErrorKind kind, const std::string& message) : IoError(message), kind_(kind) {}
  SocketErrorKind Kind() const { return kind_; }

 private:
  SocketErrorKind kind_;
};

class HOST_ONLY Dns {
 public:
  /// The addresses of `host` as texts ("127.0.0.1", "::1"), in the resolver's order, without repeats; a literal
  /// address gives itself. Throws `SocketError` (HostNotFound) when there is none.
  static List<std::string> GetHostAddresses(const std::string& host);
};

/// A connected TCP socket. Not for sharing between threads, except `Close`, which wakes a blocked read.
class HOST_ONLY TcpSocket : public Object {
  ORRIN_CLASS(TcpSocket, Object);

 public:
  ~TcpSocket() override;

  /// Connects to `host` (a name or an address) at `port`, trying each address in turn within `timeoutMs`
  /// altogether (0: the system's own limit).
  static Ref<TcpSocket> Connect(const std::string& host, uint16_t port, int32_t timeoutMs = 0);

  /// Limits for each read and each write; 0 waits as long as it takes.
  void SetReceiveTimeout(int32_t milliseconds);
  void SetSendTimeout(int32_t milliseconds);
  void SetNoDelay(bool noDelay);

  /// Sends all of `data`.
  void Send(std::span<const uint8_t> data);
  /// Reads what has arrived, at most `buffer.size()` bytes, waiting for at least one; 0 when the peer has
  /// finished sending.
  int64_t Receive(std::span<uint8_t> buffer);
  /// No more sending; the peer reads the end of the stream.
  void ShutdownSend();
  /// Closes the connection; later use raises `SocketError` (Closed). Safe from any thread.
  void Close();
  bool IsOpen() const;
  /// The address connected to.
  const std::string& RemoteAddress() const { return remote_; }
  HOST_ONLY int NativeHandle() const { return handle_; }

 private:
  explicit TcpSocket(int handle, std::string remote) : handle_(handle), remote_(std::move(remote)) {}
  int Checked() const;

  const int handle_;
  std::atomic<bool> closed_{false};
  std::string remote_;
};

/// TLS over a connected socket, client side.
class HOST_ONLY TlsStream : public Object {
  ORRIN_CLASS(TlsStream, Object);

 public:
  ~TlsStream() override;

  /// Runs the handshake for `host`: the server must show a chain that leads to a trusted root (the settings' file,
  /// else the system's) and that names `host`, unless `validator` is given and decides instead. When it is
  /// refused the socket is closed and `SocketError` (TlsRefused) raised; nothing of the caller's has been sent.
  HOST_ONLY static Ref<TlsStream> Connect(Ref<TcpSocket> socket, const std::string& host,
                                          Web::CertificateValidator validator = {});

  void Write(std::span<const uint8_t> data);
  /// Up to `buffer.size()` bytes, waiting for some; 0 at the end of the stream.
  int64_t Read(std::span<uint8_t> buffer);
  /// Says goodbye to the peer and closes the socket.
  void Close();
  Ref<TcpSocket> Socket() const { return socket_; }

  /// The OpenSSL side, private to the .cpp.
  struct Session;

 private:
  TlsStream(Ref<TcpSocket> socket, std::unique_ptr<Session> session);

  Ref<TcpSocket> socket_;
  HOST_ONLY std::unique_ptr<Session> session_;
};

}  // namespace Engine
