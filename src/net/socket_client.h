#pragma once
// The two sides of a game-server connection: the client that owns the socket and its threads, and the sink that
// hears its events. Every event carries the socket id the client was given, so that a sink can tell a retired
// connection's late events from the current one's.

#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/reflect.h"
#include "net/net_data.h"

namespace Orrin::Base {

/// The file logger's tag for the link's own lines.
inline constexpr const char* kNetTag = "Net Debug";

/// Why a connection event happened. The values reach scripts.
enum class SOCKET_ERROR : int32_t {
  SOCKET_ERROR_NON = 0,
  SOCKET_ERROR_CONNECT_FAIL = 1,
  SOCKET_ERROR_CONNECT_CLOSE = 2,
  SOCKET_ERROR_CONNECT_ERROR = 3,
  SOCKET_ERROR_NO_CONNECT = 4,
  SOCKET_ERROR_SERVER_DISCONNECT = 5,
  SOCKET_ERROR_CLIENT_DISCONNECT = 6,
  SOCKET_ERROR_CLIENT_HANDSHAKE_TIMEOUT = 7,
  SOCKET_ERROR_SERVER_HANDSHAKE_DISCONNECT = 8,
  SOCKET_ERROR_MAX = 9,
};

/// The enumerator's name, as the log shows it.
HOST_ONLY const char* SocketErrorName(SOCKET_ERROR reason);

/// A failure of the system's sockets or resolver: `Code` is its number (errno, or the resolver's code) and `Name`
/// its symbolic name.
class HOST_ONLY SocketException : public IoError {
 public:
  SocketException(int code, std::string name, const std::string& message)
      : IoError(message), code_(code), name_(std::move(name)) {}
  /// From errno.
  static SocketException FromErrno(int code, const std::string& doing);

  int Code() const { return code_; }
  const std::string& Name() const { return name_; }
  /// The message with the name and number, as the log shows a failure.
  std::string FullText() const;

 private:
  int code_;
  std::string name_;
};

/// Hears a connection's events, on the client's threads (TCP) or on the main thread (UDP).
class ISocketSink {
  ORRIN_INTERFACE(ISocketSink);

 public:
  virtual ~ISocketSink() = default;
  /// One whole message: `size` bytes of `buffer` from `nOffset`. The buffer is reused once the call returns.
  virtual void OnReceive(uint32_t nSocketID, const Bytes& buffer, int32_t nOffset, int32_t size) = 0;
  virtual void OnConnect(uint32_t nSocketID) = 0;
  /// The connection was closed in an orderly way: by the server, or by the client's own `Disconnect`.
  virtual void OnClose(uint32_t nSocketID) = 0;
  virtual void OnConnectError(uint32_t nSocketID, SOCKET_ERROR eReason) = 0;
  /// No client raises it.
  virtual void OnReconnect(uint32_t nSocketID) = 0;
  /// The message of `node` has been written, or has failed; the sink owns the node again.
  virtual void OnFinishSendData(const Ref<QueueNode<NetData>>& node) = 0;
};

/// One connection to the game server.
class ISocketClient {
  ORRIN_INTERFACE(ISocketClient);

 public:
  virtual ~ISocketClient() = default;
  virtual void CreateConnection(const std::string& serverAddress, int32_t port) = 0;
  virtual void SetSink(const Ref<ISocketSink>& sink) = 0;
  virtual void SetSocketID(uint32_t nSocketID) = 0;
  virtual void Send(const Ref<QueueNode<NetData>>& node) = 0;
  virtual void Disconnect() = 0;
  virtual void Close() = 0;
  /// True once no thread of the client runs.
  virtual bool CanClose() = 0;
  /// The client's per-frame work, on the main thread.
  virtual void Update() = 0;
};

}  // namespace Orrin::Base
