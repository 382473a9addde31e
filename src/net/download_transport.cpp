/*
 * Carries a download's bytes over plain TCP or TLS, each with blocking calls that throw and
 * asynchronous ones that record the failure and report through a callback. Connect has to succeed
 * before data can be sent or received. Asynchronous work runs in order on a thread owned by the
 * transport, and the queued work holds a reference that keeps the transport alive until its
 * callback has returned. Connect, send and receive share one asynchronous object, so a caller
 * starts the next operation from the callback of the last. Close breaks off a waiting operation,
 * but the descriptor is released only with the transport or by a new connection.
 */
#include "net/download_transport.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/errors.h"
#include "core/thread.h"
#include "engine/device/settings.h"
#include "net/download_task.h"
#include "net/download_url.h"
#include "net/http_range_request.h"

namespace Orrin::Base {

namespace Detail {

/// A failure of a system socket call, with its error number.
class SocketFailure : public IoError {
 public:
  // Keeps the number beside the text, so that Record can hand it out as the error code.
  SocketFailure(int code, const std::string& doing) : IoError(doing + ": " + std::strerror(code)), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

/// A send or receive that waited longer than the transport's time-out.
class TimeoutFailure : public IoError {
 public:
  using IoError::IoError;
};

/// Runs a transport's asynchronous operations, one after another, on a thread of its own. The thread holds only the
/// shared state, so the transport may be destroyed by the work it runs.
class CompletionThread {
 public:
  CompletionThread() : state_(std::make_shared<State>()) {}
  // The flag is set under the lock, so the thread cannot miss it between its check and its sleep.
  // Work already queued is still run.
  ~CompletionThread() {
    {
      std::lock_guard guard(state_->lock);
      state_->closing = true;
    }
    state_->changed.notify_all();
    // Joins, unless the last work item is what destroys the transport; the thread then runs out on its own.
  }
  CompletionThread(const CompletionThread&) = delete;
  CompletionThread& operator=(const CompletionThread&) = delete;

  /// Once `work` is queued it may destroy this object, so nothing of it is touched after that.
  void Post(std::function<void()> work) {
    // The thread starts with the first work item and captures the shared state, not this object.
    if (!thread_.IsJoinable()) thread_ = Thread([state = state_] { Run(*state); });
    // A local copy, because the work may have destroyed this object by the time of the notify
    // below.
    const std::shared_ptr<State> state = state_;
    {
      std::lock_guard guard(state->lock);
      state->work.push_back(std::move(work));
    }
    state->changed.notify_one();
  }

 private:
  struct State {
    // Guards the queue and the closing flag.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    bool closing = false;
  };

  static void Run(State& state) {
    for (;;) {
      // Declared inside the loop so that the work and the references it holds go at the end of
      // each round, with the lock free. Dropping the last reference to the transport runs its
      // destructor, which takes that same lock.
      std::function<void()> next;
      {
        std::unique_lock guard(state.lock);
        state.changed.wait(guard, [&] { return state.closing || !state.work.empty(); });
        // An empty queue here means closing; with closing set and two items queued, both run
        // before the thread ends.
        if (state.work.empty()) return;
        next = std::move(state.work.front());
        state.work.pop_front();
      }
      next();
    }
  }

  std::shared_ptr<State> state_;
  Thread thread_;  // last, so that it is joined before the state it shares goes
};

/// One TLS session over its own TCP socket.
struct TlsConnection {
  int socket = -1;
  SSL* ssl = nullptr;
  bool authenticated = false;

  ~TlsConnection() { Close(); }
  // Can be called repeatedly. The session goes before the descriptor, as its shutdown message
  // still travels over the socket, and the session does not close the socket itself.
  void Close() {
    if (ssl) {
      // A session that never finished its handshake says nothing more to the server.
      if (authenticated) SSL_shutdown(ssl);
      SSL_free(ssl);
      ssl = nullptr;
    }
    if (socket >= 0) ::close(socket);
    socket = -1;
    authenticated = false;
  }
};

}  // namespace Detail

namespace {

using Detail::DownloadUrl;
using Detail::SocketFailure;
using Detail::TimeoutFailure;

// On a blocking socket with time-outs set, these numbers mean that the limit ran out: EINPROGRESS
// for a connect, the others for a send or receive.
[[noreturn]] void ThrowSocketFailure(int code, const std::string& doing) {
  if (code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS) {
    throw TimeoutFailure(doing + ": timed out");
  }
  throw SocketFailure(code, doing);
}

void SetTimeouts(int socket, int32_t seconds) {
  timeval limit{};
  // A zero limit means no time-out to the system, so zero and negative settings wait without end.
  // The limit holds for each socket call, not for a whole transfer.
  limit.tv_sec = seconds > 0 ? seconds : 0;
  if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
    ThrowSocketFailure(errno, "setting socket time-outs");
  }
}

std::string Where(const DownloadUrl& url) { return url.host + ":" + std::to_string(url.port); }

/// The addresses of the URL's host; IPv4 only when `family` says so.
std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> Resolve(const DownloadUrl& url, int family) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // The port is passed as digits, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(url.port);
  // The resolver returns codes of its own rather than errno values, so its failure is a plain
  // IoError with the resolver's text.
  if (int failed = ::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found); failed != 0) {
    throw IoError("resolving " + url.host + ": " + ::gai_strerror(failed));
  }
  return {found, &::freeaddrinfo};
}

/// Connects `socket` to the first address that answers.
void ConnectSocket(int socket, const addrinfo& address, const DownloadUrl& url) {
  while (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINTR) ThrowSocketFailure(errno, "connecting to " + Where(url));
  }
}

void CheckRange(const Bytes& buffer, int32_t offset, int32_t size) {
  // Negative values are refused first, so the casts cannot turn them into huge sizes. In a buffer
  // of 100 bytes, offset 90 with size 20 makes 110 and throws, while offset 100 with size 0
  // passes.
  if (offset < 0 || size < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > buffer.Size()) {
    throw ArgumentError("offset " + std::to_string(offset) + " and size " + std::to_string(size) +
                        " outside a buffer of " + std::to_string(buffer.Size()) + " bytes");
  }
}

// May send fewer bytes than asked; the count returned tells the caller where to go on. A signal
// that interrupts the call just repeats it.
int32_t SendOnce(int socket, const uint8_t* data, int32_t size) {
  for (;;) {
    const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int32_t>(sent);
    if (errno != EINTR) ThrowSocketFailure(errno, "sending");
  }
}

// A result of 0 for a non-zero size means that the server has closed its side.
int32_t ReceiveOnce(int socket, uint8_t* data, int32_t size) {
  for (;;) {
    const ssize_t received = ::recv(socket, data, static_cast<size_t>(size), 0);
    if (received >= 0) return static_cast<int32_t>(received);
    if (errno != EINTR) ThrowSocketFailure(errno, "receiving");
  }
}

// ---- TLS ----

/// OpenSSL's queued errors as one text, emptying the queue.
std::string TlsErrors() {
  std::string text;
  // The queue belongs to the calling thread, so errors left in it would turn up in the text of a
  // later failure.
  while (unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

// Writes go through `send` with MSG_NOSIGNAL, so a server that has gone away gives an error, not SIGPIPE.
int BioWrite(BIO* bio, const char* data, int size) {
  const int socket = static_cast<int>(BIO_get_fd(bio, nullptr));
  // With no retry flag set, a failed write counts as final: OpenSSL reports a system call error
  // and ThrowTlsFailure takes the reason from errno.
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno != EINTR) return -1;
  }
}

// Built once, on first use, and kept for the life of the process. It is the stock socket method
// with only the write replaced.
const BIO_METHOD* NoSignalSocketMethod() {
  static BIO_METHOD* const method = [] {
    const BIO_METHOD* plain = BIO_s_socket();
    BIO_METHOD* own = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
    BIO_meth_set_write(own, BioWrite);
    BIO_meth_set_read(own, BIO_meth_get_read(plain));
    BIO_meth_set_puts(own, BIO_meth_get_puts(plain));
    BIO_meth_set_ctrl(own, BIO_meth_get_ctrl(plain));
    BIO_meth_set_create(own, BIO_meth_get_create(plain));
    BIO_meth_set_destroy(own, BIO_meth_get_destroy(plain));
    return own;
  }();
  return method;
}

/// The client context, made again whenever the trusted certificates' setting names another file.
struct TrustStore {
  // Guards the file and the context together, since handshakes may run on several threads.
  std::mutex lock;
  std::optional<std::string> file;
  SSL_CTX* context = nullptr;
};

TrustStore& Trust() {
  static TrustStore store;
  return store;
}

// The slot in which a session carries its HttpsSocket, so that the verify callback can find it.
int SocketIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The slot for a pointer to the local variable in which Handshake collects the first failure.
int FirstErrorIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Keeps the first failure of the chain and lets `ValidateServerCertificate` decide once the leaf is reached.
int VerifyCallback(int preverified, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* first = static_cast<long*>(SSL_get_ex_data(ssl, FirstErrorIndex()));
  if (!first) return preverified;  // outside our handshake
  // If the issuer at depth 1 fails, its error is kept and checking goes on; at depth 0 that error
  // reaches ValidateServerCertificate even when the leaf itself is in order.
  if (!preverified && *first == X509_V_OK) *first = X509_STORE_CTX_get_error(store);
  if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
  auto* socket = static_cast<HttpsSocket*>(SSL_get_ex_data(ssl, SocketIndex()));
  return socket->ValidateServerCertificate(*first) ? 1 : 0;
}

/// The context for the trusted certificates of the moment; holds a reference for the caller.
SSL_CTX* ClientContext() {
  TrustStore& trust = Trust();
  const std::optional<std::string> file = Engine::Settings::GetPath(Engine::SettingKeys::kTrustedCertificates);
  std::lock_guard guard(trust.lock);
  // Switching between a file and the system's default paths counts as a change too. Freeing drops
  // only the store's reference, so sessions under way keep the old context.
  if (trust.context && trust.file != file) {
    SSL_CTX_free(trust.context);
    trust.context = nullptr;
  }
  trust.file = file;
  if (!trust.context) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) throw IoError("TLS: " + TlsErrors());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A server that closes without the TLS closing message then looks like an ordinary end of
    // stream, so the reader has to tell a complete body by its length.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, VerifyCallback);
    const bool loaded = trust.file ? SSL_CTX_load_verify_locations(context, trust.file->c_str(), nullptr) == 1
                                   : SSL_CTX_set_default_verify_paths(context) == 1;
    if (!loaded) {
      // Read before the context is freed, so that the text is that of the failed load. No context
      // is stored, so the next call tries again.
      const std::string why = TlsErrors();
      SSL_CTX_free(context);
      throw IoError("TLS: cannot load the trusted certificates: " + why);
    }
    trust.context = context;
  }
  // Taken under the lock; otherwise another thread could free the context between its choice and
  // its use.
  SSL_CTX_up_ref(trust.context);
  return trust.context;
}

[[noreturn]] void ThrowTlsFailure(SSL* ssl, int result, const std::string& doing) {
  const int kind = SSL_get_error(ssl, result);
  // Read before TlsErrors, whose calls could change it.
  const int code = errno;
  std::string why = TlsErrors();
  // With nothing queued by OpenSSL, the system's number is the reason; if that is 0 as well, the
  // failure is given as a broken pipe.
  if (kind == SSL_ERROR_SYSCALL && why.empty()) ThrowSocketFailure(code ? code : EPIPE, doing);
  if (why.empty()) why = "TLS error " + std::to_string(kind);
  throw IoError(doing + ": " + why);
}

}  // namespace

// ---- WebRequestAsyncObject ----

WebRequestAsyncObject::WebRequestAsyncObject() = default;
WebRequestAsyncObject::~WebRequestAsyncObject() = default;

std::string WebRequestAsyncObject::GetUri() {
  HOOK(GetUri);
  return uri_;
}

void WebRequestAsyncObject::SetUri(const std::string& value) {
  HOOK(SetUri, value);
  uri_ = value;
}

WebRequestCallback WebRequestAsyncObject::GetCallback() {
  HOOK(GetCallback);
  return callback_;
}

void WebRequestAsyncObject::SetCallback(const WebRequestCallback& value) {
  HOOK(SetCallback, value);
  callback_ = value;
}

int32_t WebRequestAsyncObject::GetRetLength() {
  HOOK(GetRetLength);
  return retLength_;
}

// StartTransfer stores it before the callback runs. A failed transfer gives 0, except for a TLS
// send, which reports its full size.
void WebRequestAsyncObject::SetRetLength(int32_t value) {
  HOOK(SetRetLength, value);
  retLength_ = value;
}

// ---- WebRequest ----

WebRequest::WebRequest() = default;
WebRequest::~WebRequest() = default;

// Clears the recorded failure, so the code and the text must be read before closing.
void WebRequest::Close() {
  HOOK(Close);
  m_nErrorCode = 0;
  m_strError.reset();
}

// Takes effect when the next socket is made; one that is already open keeps its limits.
void WebRequest::SetTimeout(int32_t nTimeout) {
  HOOK(SetTimeout, nTimeout);
  m_nTimeout = nTimeout;
}

int32_t WebRequest::GetErrorCode() {
  HOOK(GetErrorCode);
  return m_nErrorCode;
}

std::optional<std::string> WebRequest::GetErrorDesc() {
  HOOK(GetErrorDesc);
  return m_strError;
}

// The latest failure replaces an earlier one.
void WebRequest::Record(int32_t code, const std::string& text) {
  m_nErrorCode = code;
  m_strError = text;
}

// Only a socket failure has a number of its own, such as ECONNREFUSED. Others, time-outs included,
// are filed under the general Exception code.
void WebRequest::Record(const std::exception& failure) {
  if (const auto* socket = dynamic_cast<const SocketFailure*>(&failure)) {
    Record(socket->Code(), failure.what());
  } else {
    Record(static_cast<int32_t>(WEB_REQ_CODE::Exception), failure.what());
  }
}

void WebRequest::Complete(std::function<void()> work) {
  // Made on first need, so a transport used only with blocking calls has no extra thread.
  if (!completion_) completion_ = std::make_unique<Detail::CompletionThread>();
  completion_->Post(std::move(work));
}

bool WebRequest::StartTransfer(const Ref<WebRequestAsyncObject>& state, const Bytes& bytes, int32_t offset,
                               int32_t size, bool open, const char* doing, const WebRequestCallback& callback,
                               std::function<int32_t()> transfer,
                               std::function<void(const Ref<WebRequestAsyncObject>&)> finished) {
  // False means that nothing was queued and the callback will not run. True promises only that the
  // work is queued: the callback also follows a failure, so it has to look at the error code.
  try {
    CheckRange(bytes, offset, size);
    if (!open || !state) {
      // A connect or handshake that failed has recorded why; keep that, it says more than this call would.
      if (m_nErrorCode == 0) throw SocketFailure(ENOTCONN, doing);
      return false;
    }
  } catch (const std::exception& failure) {
    Record(failure);
    return false;
  }
  // Overwrites the callback of the previous operation in the shared object, which is why two
  // operations must not overlap.
  state->SetCallback(callback);
  // The captured reference keeps the transport alive until the work, callback included, is over.
  Complete([self = Ref<WebRequest>(this), state, transfer = std::move(transfer), finished = std::move(finished)] {
    int32_t moved = 0;
    try {
      moved = transfer();
    } catch (const std::exception& failure) {
      self->Record(failure);
    }
    state->SetRetLength(moved);
    finished(state);
  });
  return true;
}

// ---- HttpSocket ----

HttpSocket::HttpSocket() = default;

// Outside a reconnect the descriptor is closed only here. Queued work holds a reference, so the
// number cannot be reused while an operation is still on it.
HttpSocket::~HttpSocket() {
  if (m_HttpSocket >= 0) ::close(m_HttpSocket);
}

void HttpSocket::Open() {
  if (m_HttpSocket >= 0) ::close(m_HttpSocket);
  connected_ = false;
  m_HttpSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (m_HttpSocket < 0) ThrowSocketFailure(errno, "creating a socket");
  // Set before connecting, as the send limit also bounds the connect.
  SetTimeouts(m_HttpSocket, m_nTimeout);
}

void HttpSocket::ConnectTo(const std::string& uri) {
  const DownloadUrl url = Detail::ParseDownloadUrl(uri);
  // Plain downloads stay on IPv4, as their socket is made before the host is resolved.
  const auto addresses = Resolve(url, AF_INET);
  // One socket is already made, so only the first address found is tried; the list is not walked
  // as in OpenTcp.
  ConnectSocket(m_HttpSocket, *addresses, url);
  connected_ = true;
}

bool HttpSocket::Connect(const std::string& uri, const Ref<Task>& task) {
  HOOK(Connect, uri, task);
  Open();
  ConnectTo(uri);
  return connected_;
}

// Passes on the count of a single send, which may be less than the size asked for.
int32_t HttpSocket::SendData(const Bytes& data, int32_t offset, int32_t size) {
  HOOK(SendData, data, offset, size);
  CheckRange(data, offset, size);
  if (!connected_) throw StateError("sending on a socket that is not connected");
  return SendOnce(m_HttpSocket, data.Data() + offset, size);
}

int32_t HttpSocket::RecvData(Bytes buffer, int32_t offset, int32_t size) {
  HOOK(RecvData, buffer, offset, size);
  CheckRange(buffer, offset, size);
  if (!connected_) throw StateError("receiving on a socket that is not connected");
  return ReceiveOnce(m_HttpSocket, buffer.Data() + offset, size);
}

bool HttpSocket::Connect(const std::string& uri, const Ref<Task>& task, const WebRequestCallback& callback) {
  HOOK(Connect, uri, task, callback);
  m_asyncObject = New<WebRequestAsyncObject>();
  m_asyncObject->SetUri(uri);
  m_asyncObject->SetCallback(callback);
  // The socket is made on the caller's thread, so a failure here returns false without a callback.
  // Resolving and connecting follow on the transport's thread and report through the callback.
  try {
    Open();
  } catch (const std::exception& failure) {
    Record(failure);
    return false;
  }
  Complete([self = Ref<HttpSocket>(this), state = m_asyncObject] {
    try {
      self->ConnectTo(state->GetUri());
    } catch (const std::exception& failure) {
      self->Record(failure);
    }
    self->ConnectCallback(state);
  });
  return true;
}

void HttpSocket::ConnectCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(ConnectCallback, ar);
  // Gives the callback a code when none was recorded, for instance because Close has cleared it in
  // the meantime.
  if (!connected_ && m_nErrorCode == 0) {
    Record(static_cast<int32_t>(WEB_REQ_CODE::ConnectFailure),
           WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::ConnectFailure));
  }
  // The callback is copied out first, since it may start the next transfer, which stores another
  // one in the same object.
  if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
}

bool HttpSocket::SendData(const Bytes& data, int32_t offset, int32_t size, const WebRequestCallback& callback) {
  HOOK(SendData, data, offset, size, callback);
  const Ref<HttpSocket> self(this);
  return StartTransfer(
      m_asyncObject, data, offset, size, connected_, "sending", callback,
      [self, data, offset, size] { return SendOnce(self->m_HttpSocket, data.Data() + offset, size); },
      [self](const Ref<WebRequestAsyncObject>& state) { self->SendCallback(state); });
}

void HttpSocket::SendCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(SendCallback, ar);
  if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
}

bool HttpSocket::RecvData(Bytes buffer, int32_t offset, int32_t size, const WebRequestCallback& callback) {
  HOOK(RecvData, buffer, offset, size, callback);
  const Ref<HttpSocket> self(this);
  return StartTransfer(
      m_asyncObject, buffer, offset, size, connected_, "receiving", callback,
      [self, buffer, offset, size]() mutable { return ReceiveOnce(self->m_HttpSocket, buffer.Data() + offset, size); },
      [self](const Ref<WebRequestAsyncObject>& state) { self->RecvCallback(state); });
}

void HttpSocket::RecvCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(RecvCallback, ar);
  if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
}

void HttpSocket::Close() {
  HOOK(Close);
  if (m_HttpSocket >= 0) {
    // Wakes an operation still waiting on the socket; the descriptor itself goes with the transport.
    ::shutdown(m_HttpSocket, SHUT_RDWR);
  }
  // Sends and receives started from now on are refused.
  connected_ = false;
  WebRequest::Close();
}

// ---- HttpsSocket ----

HttpsSocket::HttpsSocket() = default;
HttpsSocket::~HttpsSocket() = default;

void HttpsSocket::OpenTcp(const std::string& uri) {
  const DownloadUrl url = Detail::ParseDownloadUrl(uri);
  // Replacing the old connection closes its session and socket.
  m_sslStream = std::make_unique<Detail::TlsConnection>();
  const auto addresses = Resolve(url, AF_UNSPEC);
  std::string lastFailure;
  for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
    const int socket = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) ThrowSocketFailure(errno, "creating a socket");
    // Stored at once, so that the connection closes the socket if setting the time-outs throws.
    m_sslStream->socket = socket;
    SetTimeouts(socket, m_nTimeout);
    // Each address gets a new socket, as its family may differ. Of two addresses, a failure of the
    // first is passed over, while a failure of the second, being the last, is thrown as the
    // reason.
    if (!address->ai_next) {
      ConnectSocket(socket, *address, url);
      return;
    }
    if (::connect(socket, address->ai_addr, address->ai_addrlen) == 0) return;
    ::close(socket);
    // Forgotten after closing, or the connection would close the same number a second time.
    m_sslStream->socket = -1;
  }
}

// Needs the socket that OpenTcp has connected. The checks on the server's name are set up before
// SSL_connect, because the certificate is verified during that call.
void HttpsSocket::Handshake(const std::string& uri) {
  const DownloadUrl url = Detail::ParseDownloadUrl(uri);
  Detail::TlsConnection& tls = *m_sslStream;
  SSL_CTX* context = ClientContext();
  tls.ssl = SSL_new(context);
  SSL_CTX_free(context);  // the session holds its own reference
  if (!tls.ssl) throw IoError("TLS: " + TlsErrors());
  BIO* bio = BIO_new(NoSignalSocketMethod());
  if (!bio) throw IoError("TLS: " + TlsErrors());
  // The descriptor stays with the TlsConnection, which closes it after the session.
  BIO_set_fd(bio, tls.socket, BIO_NOCLOSE);
  // One BIO serves both directions, and the session now owns it and frees it.
  SSL_set_bio(tls.ssl, bio, bio);

  long firstError = X509_V_OK;
  SSL_set_ex_data(tls.ssl, SocketIndex(), this);
  SSL_set_ex_data(tls.ssl, FirstErrorIndex(), &firstError);
  X509_VERIFY_PARAM* check = SSL_get0_param(tls.ssl);
  // An address is compared with the certificate's IP entries and sent without a server name, since
  // that TLS extension carries only host names.
  if (url.hostIsAddress) {
    X509_VERIFY_PARAM_set1_ip_asc(check, url.host.c_str());
  } else {
    SSL_set_tlsext_host_name(tls.ssl, url.host.c_str());
    // A wildcard has to stand for a whole label; a pattern with letters beside the star does not
    // match.
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(check, url.host.c_str(), 0);
  }
  const int result = SSL_connect(tls.ssl);
  // The variable lives on this stack frame, so the session must not keep a pointer to it. Without
  // one, the verify callback just returns OpenSSL's own verdict.
  SSL_set_ex_data(tls.ssl, FirstErrorIndex(), nullptr);
  if (result != 1) {
    if (firstError != X509_V_OK) {
      // Called to empty the error queue; the certificate's reason below says more than its text.
      TlsErrors();
      throw IoError("TLS handshake with " + Where(url) +
                    ": the server's certificate is refused: " + X509_verify_cert_error_string(firstError));
    }
    ThrowTlsFailure(tls.ssl, result, "TLS handshake with " + Where(url));
  }
  tls.authenticated = true;
}

// The final word on the chain: any recorded failure refuses the server, and the handshake then
// ends with an error.
bool HttpsSocket::ValidateServerCertificate(int64_t verifyResult) {
  HOOK(ValidateServerCertificate, verifyResult);
  return verifyResult == X509_V_OK;
}

bool HttpsSocket::Connect(const std::string& uri, const Ref<Task>& task) {
  HOOK(Connect, uri, task);
  OpenTcp(uri);
  Handshake(uri);
  return m_sslStream->authenticated;
}

// Unlike the plain socket, it writes until everything is sent, so it returns the full size or
// throws.
int32_t HttpsSocket::SendData(const Bytes& data, int32_t offset, int32_t size) {
  HOOK(SendData, data, offset, size);
  CheckRange(data, offset, size);
  if (!m_sslStream || !m_sslStream->authenticated) throw StateError("sending on a TLS stream that is not open");
  int32_t written = 0;
  while (written < size) {
    const int result = SSL_write(m_sslStream->ssl, data.Data() + offset + written, size - written);
    if (result <= 0) ThrowTlsFailure(m_sslStream->ssl, result, "sending");
    written += result;
  }
  return size;
}

int32_t HttpsSocket::RecvData(Bytes buffer, int32_t offset, int32_t size) {
  HOOK(RecvData, buffer, offset, size);
  CheckRange(buffer, offset, size);
  if (!m_sslStream || !m_sslStream->authenticated) throw StateError("receiving on a TLS stream that is not open");
  // A read of no bytes returns 0 from OpenSSL, which the lines below would take for a failure.
  if (size == 0) return 0;
  const int result = SSL_read(m_sslStream->ssl, buffer.Data() + offset, size);
  if (result > 0) return result;
  // The end of the TLS stream is reported as 0, just as on the plain socket.
  if (SSL_get_error(m_sslStream->ssl, result) == SSL_ERROR_ZERO_RETURN) return 0;
  ThrowTlsFailure(m_sslStream->ssl, result, "receiving");
}

bool HttpsSocket::Connect(const std::string& uri, const Ref<Task>& task, const WebRequestCallback& callback) {
  HOOK(Connect, uri, task, callback);
  m_asyncObject = New<WebRequestAsyncObject>();
  m_asyncObject->SetUri(uri);
  m_asyncObject->SetCallback(callback);
  // Even resolving and making the socket happen on the transport's thread, so each of their
  // failures arrives through the callback and not as a false result.
  Complete([self = Ref<HttpsSocket>(this), state = m_asyncObject] {
    try {
      self->OpenTcp(state->GetUri());
    } catch (const std::exception& failure) {
      self->Record(failure);
      // Sets the socket back to -1, by which ConnectCallback knows that there is nothing to shake
      // hands on.
      if (self->m_sslStream) self->m_sslStream->Close();
    }
    self->ConnectCallback(state);
  });
  return true;
}

void HttpsSocket::ConnectCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(ConnectCallback, ar);
  if (!m_sslStream || m_sslStream->socket < 0) {
    if (m_nErrorCode == 0) {
      Record(static_cast<int32_t>(WEB_REQ_CODE::ConnectFailure),
             WEB_REQ_CODE_DESC::GetCodeDesc(WEB_REQ_CODE::ConnectFailure));
    }
    if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
    return;
  }
  try {
    // Runs on the same thread as the connect and blocks it until the handshake is over.
    Handshake(ar->GetUri());
  } catch (const std::exception& failure) {
    // The callback is still called. A send started from it finds the stream unauthenticated and
    // returns false, with this reason kept.
    Record(failure);
  }
  AuthenticateAsClientCallback(ar);
}

void HttpsSocket::AuthenticateAsClientCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(AuthenticateAsClientCallback, ar);
  if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
}

bool HttpsSocket::SendData(const Bytes& data, int32_t offset, int32_t size, const WebRequestCallback& callback) {
  HOOK(SendData, data, offset, size, callback);
  const Ref<HttpsSocket> self(this);
  // Checked now so that a closed stream is refused at once; the blocking call checks again when
  // the work runs, as Close may come in between.
  const bool open = m_sslStream && m_sslStream->authenticated;
  return StartTransfer(
      m_asyncObject, data, offset, size, open, "sending", callback,
      [self, data, offset, size] {
        // A TLS write is all or nothing, so the count is the size even when the write fails.
        try {
          self->SendData(data, offset, size);
        } catch (const std::exception& failure) {
          // Recorded here, because an exception reaching StartTransfer would set the count to 0.
          // The callback learns of a failed send from the error code, not from the length.
          self->Record(failure);
        }
        return size;
      },
      [self](const Ref<WebRequestAsyncObject>& state) { self->SendCallback(state); });
}

void HttpsSocket::SendCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(SendCallback, ar);
  if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
}

// A length of 0 has two meanings for the callback: with no error recorded the server has ended the
// stream, otherwise the read failed.
bool HttpsSocket::RecvData(Bytes buffer, int32_t offset, int32_t size, const WebRequestCallback& callback) {
  HOOK(RecvData, buffer, offset, size, callback);
  const Ref<HttpsSocket> self(this);
  const bool open = m_sslStream && m_sslStream->authenticated;
  return StartTransfer(
      m_asyncObject, buffer, offset, size, open, "receiving", callback,
      [self, buffer, offset, size] { return self->RecvData(buffer, offset, size); },
      [self](const Ref<WebRequestAsyncObject>& state) { self->RecvCallback(state); });
}

void HttpsSocket::RecvCallback(const Ref<WebRequestAsyncObject>& ar) {
  HOOK(RecvCallback, ar);
  if (WebRequestCallback callback = ar->GetCallback()) callback(ar);
}

void HttpsSocket::Close() {
  HOOK(Close);
  if (m_sslStream) {
    if (m_sslStream->socket >= 0) {
      if (m_sslStream->authenticated) SSL_shutdown(m_sslStream->ssl);
      // Later sends and receives are refused, and a second Close does not send the closing message
      // again.
      m_sslStream->authenticated = false;
      // Wakes an operation still waiting; the session and descriptor go with the transport.
      ::shutdown(m_sslStream->socket, SHUT_RDWR);
    }
  }
  WebRequest::Close();
}

}  // namespace Orrin::Base
