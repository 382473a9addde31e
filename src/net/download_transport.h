#pragma once
// The download engine's connections: `WebRequest`, the transport one range request talks through, as plain TCP
// (`HttpSocket`, for "http") or TLS over TCP (`HttpsSocket`, for "https"). A transport serves one request and is
// closed with it.
//
// Each offers blocking operations, which raise their failures, for the download threads, and asynchronous ones,
// which record their failures (`GetErrorCode`, `GetErrorDesc`) and call back exactly once, on the transport's own
// completion thread, for the asynchronous request slots. One operation is outstanding at a time.
//
// URLs are absolute texts; the port is the explicit one or the scheme's default. Time-outs apply to every send and
// receive, and to the connect, so a stalled server ends a blocking call with a failure after `m_nTimeout` seconds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/reflect.h"

namespace Orrin::Base {

class Task;
class WebRequestAsyncObject;

namespace Detail {
class CompletionThread;
struct TlsConnection;
}  // namespace Detail

/// The completion of an asynchronous operation, called with the transport's state object.
using WebRequestCallback = Callback<void(const Ref<WebRequestAsyncObject>& ar)>;

/// The state handed through every asynchronous operation of one transport.
class WebRequestAsyncObject : public Object {
  ORRIN_CLASS(WebRequestAsyncObject, Object);

 public:
  WebRequestAsyncObject();
  ~WebRequestAsyncObject() override;

  PROPERTY std::string GetUri();
  PROPERTY void SetUri(const std::string& value);
  PROPERTY WebRequestCallback GetCallback();
  PROPERTY void SetCallback(const WebRequestCallback& value);
  /// Bytes moved by the last completed send or receive.
  PROPERTY int32_t GetRetLength();
  PROPERTY void SetRetLength(int32_t value);

 private:
  HOST_ONLY std::string uri_;
  HOST_ONLY WebRequestCallback callback_;
  HOST_ONLY int32_t retLength_ = 0;
};

/// A connection for one download.
class WebRequest : public Object {
  ORRIN_CLASS(WebRequest, Object);

 public:
  static constexpr int32_t kDefaultTimeoutSeconds = 5;

  WebRequest();
  ~WebRequest() override;

  /// Blocking connect; true when connected. `task` is not used.
  virtual bool Connect(const std::string& uri, const Ref<Task>& task) = 0;
  /// Sends `size` bytes of `data` from `offset`; returns the count sent.
  virtual int32_t SendData(const Bytes& data, int32_t offset, int32_t size) = 0;
  /// Receives at most `size` bytes into `buffer` at `offset`; 0 when the server has closed the connection.
  virtual int32_t RecvData(Bytes buffer, int32_t offset, int32_t size) = 0;
  /// Starts a connect; false (with the failure recorded) when it could not be started.
  virtual bool Connect(const std::string& uri, const Ref<Task>& task, const WebRequestCallback& callback) = 0;
  virtual bool SendData(const Bytes& data, int32_t offset, int32_t size, const WebRequestCallback& callback) = 0;
  /// The state's `RetLength` is 0 when the server has closed the connection.
  virtual bool RecvData(Bytes buffer, int32_t offset, int32_t size, const WebRequestCallback& callback) = 0;
  /// Clears the recorded failure; the transports close their connection first.
  virtual void Close();

  /// Seconds, for every later connect, send and receive.
  void SetTimeout(int32_t nTimeout);
  /// 0, or the code of the last failed asynchronous operation: a system socket error number, or a negative
  /// `WEB_REQ_CODE`.
  int32_t GetErrorCode();
  std::optional<std::string> GetErrorDesc();

 protected:
  HOST_ONLY void Record(int32_t code, const std::string& text);
  /// Records a failure raised by a blocking operation, the way asynchronous operations report it.
  HOST_ONLY void Record(const std::exception& failure);
  /// Runs `work` on this transport's completion thread.
  HOST_ONLY void Complete(std::function<void()> work);
  /// Starts one asynchronous send or receive: checks the range and that the stream is `open`, then runs `transfer`
  /// on the completion thread, stores the count it returns (0 when it raised, with the failure recorded) as the
  /// state's `RetLength` and hands the state to `finished`. False, with the reason recorded, when it cannot start.
  HOST_ONLY bool StartTransfer(const Ref<WebRequestAsyncObject>& state, const Bytes& bytes, int32_t offset,
                               int32_t size, bool open, const char* doing, const WebRequestCallback& callback,
                               std::function<int32_t()> transfer,
                               std::function<void(const Ref<WebRequestAsyncObject>&)> finished);

  int32_t m_nTimeout = kDefaultTimeoutSeconds;
  int32_t m_nErrorCode = 0;
  std::optional<std::string> m_strError;

 private:
  HOST_ONLY std::unique_ptr<Detail::CompletionThread> completion_;
};

/// Plain TCP over IPv4.
class HttpSocket : public WebRequest {
  ORRIN_CLASS(HttpSocket, WebRequest);

 public:
  HttpSocket();
  ~HttpSocket() override;

  bool Connect(const std::string& uri, const Ref<Task>& task) override;
  int32_t SendData(const Bytes& data, int32_t offset, int32_t size) override;
  int32_t RecvData(Bytes buffer, int32_t offset, int32_t size) override;
  bool Connect(const std::string& uri, const Ref<Task>& task, const WebRequestCallback& callback) override;
  bool SendData(const Bytes& data, int32_t offset, int32_t size, const WebRequestCallback& callback) override;
  bool RecvData(Bytes buffer, int32_t offset, int32_t size, const WebRequestCallback& callback) override;
  void Close() override;

  void ConnectCallback(const Ref<WebRequestAsyncObject>& ar);
  void SendCallback(const Ref<WebRequestAsyncObject>& ar);
  void RecvCallback(const Ref<WebRequestAsyncObject>& ar);

 private:
  /// Creates the socket with its time-outs.
  HOST_ONLY void Open();
  HOST_ONLY void ConnectTo(const std::string& uri);

  HOST_ONLY int m_HttpSocket = -1;
  HOST_ONLY bool connected_ = false;
  Ref<WebRequestAsyncObject> m_asyncObject;
};

/// TLS over TCP. The server's certificate must chain to a trusted one and name the URL's host. The trusted
/// certificates are those of the setting "web.trustedCertificates" (a PEM file), else the system's.
class HttpsSocket : public WebRequest {
  ORRIN_CLASS(HttpsSocket, WebRequest);

 public:
  HttpsSocket();
  ~HttpsSocket() override;

  bool Connect(const std::string& uri, const Ref<Task>& task) override;
  int32_t SendData(const Bytes& data, int32_t offset, int32_t size) override;
  int32_t RecvData(Bytes buffer, int32_t offset, int32_t size) override;
  bool Connect(const std::string& uri, const Ref<Task>& task, const WebRequestCallback& callback) override;
  bool SendData(const Bytes& data, int32_t offset, int32_t size, const WebRequestCallback& callback) override;
  bool RecvData(Bytes buffer, int32_t offset, int32_t size, const WebRequestCallback& callback) override;
  void Close() override;

  /// The certificate check of the handshake: true when the chain and the host name passed the standard
  /// validation, whose outcome `verifyResult` is (0 for none).
  bool ValidateServerCertificate(int64_t verifyResult);
  void ConnectCallback(const Ref<WebRequestAsyncObject>& ar);
  void AuthenticateAsClientCallback(const Ref<WebRequestAsyncObject>& ar);
  void SendCallback(const Ref<WebRequestAsyncObject>& ar);
  void RecvCallback(const Ref<WebRequestAsyncObject>& ar);

 private:
  HOST_ONLY void OpenTcp(const std::string& uri);
  HOST_ONLY void Handshake(const std::string& uri);

  HOST_ONLY std::unique_ptr<Detail::TlsConnection> m_sslStream;
  Ref<WebRequestAsyncObject> m_asyncObject;
};

}  // namespace Orrin::Base
