#pragma once
// WebRequest: one HTTP request (or one read of a local file), sent without blocking the frame.
//
//   Ref<WebRequest> request = WebRequest::Get(url);
//   request->SetTimeout(5);
//   co_await request->Send();                        // in a routine; or poll IsDone() once per frame
//   if (request->Result() == WebRequestResult::Success) Use(request->GetDownloadHandler()->GetData());
//
// Transfers run on the engine's transfer thread; everything a caller sees changes on the main thread only, at the
// start of a frame: the download handler hears the content length before any data, then the data in order, then
// the end; `IsDone` turns true after that, and the operation returned by `Send` is done with it. `WaitUntilDone`
// blocks the main thread until the request has ended and delivers what it has at once, so a caller may block on
// a request (a local file, typically) without waiting for the next frame.
//
// URLs: "http://" and "https://"; "file://" followed by an absolute path (also "file:///path" and
// "file:////path"), and plain absolute paths, which read the local file on a worker.
//
// Network failures (no host, no connection, time-out, TLS refused, abort) and HTTP errors (status 400 and above)
// are told apart by `Result`; a request with an HTTP error still has its body.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/bytes.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/bundle_cache.h"
#include "engine/scene/routine.h"

namespace Engine {

namespace Web {
class Transfer;
}

class WebRequest;

/// Decides whether to trust a server's certificate. Called on the transfer thread, during the TLS handshake.
class CertificateHandler : public Object {
  ORRIN_CLASS(CertificateHandler, Object);

 public:
  CertificateHandler() = default;
  /// `certificateData` is the server's certificate, DER-encoded. By default it is trusted exactly when the
  /// platform's standard validation passes.
  virtual bool ValidateCertificate(Bytes certificateData);
  /// The standard validation of the certificate being validated on this thread: it chains to a trusted root, is
  /// valid now and names the host asked for. False outside `ValidateCertificate`.
  static bool PassesStandardValidation();
};

/// Where a response's body goes. Its callbacks run on the main thread.
class DownloadHandler : public Object {
  ORRIN_CLASS(DownloadHandler, Object);

 public:
  ~DownloadHandler() override;
  /// The body received so far, for handlers that keep it; empty for others.
  virtual Bytes GetData();
  /// The body as text: UTF-8 unless a byte-order mark says otherwise.
  virtual std::string GetText();
  /// True once the whole body has arrived.
  bool IsDone() const { return done_; }

 protected:
  DownloadHandler() = default;
  /// The announced length of the body, before any data; not called when the server announces none.
  virtual void OnContentLength(uint64_t length) {}
  /// A piece of the body; returning false ends the request with a data-processing error.
  virtual bool OnData(std::span<const uint8_t> data) { return true; }
  /// The body is complete.
  virtual void OnComplete() {}

 private:
  friend class WebRequest;
  bool done_ = false;
};

/// Keeps the whole body in memory.
class BufferingDownloadHandler : public DownloadHandler {
  ORRIN_CLASS(BufferingDownloadHandler, DownloadHandler);

 public:
  BufferingDownloadHandler() = default;
  Bytes GetData() override { return data_; }

 protected:
  bool OnData(std::span<const uint8_t> data) override;

 private:
  Bytes data_;
};

/// A handler that derived classes (and scripts, through their hooks) drive: the body arrives in a buffer made
/// once, of the size given, which the engine fills and hands over piece by piece. Nothing is kept.
class StreamingDownloadHandler : public DownloadHandler {
  ORRIN_CLASS(StreamingDownloadHandler, DownloadHandler);

 public:
  /// A buffer of `bufferSize` bytes (at least 1).
  explicit StreamingDownloadHandler(int32_t bufferSize = kDefaultBufferSize);

  /// `data` is the handler's buffer, whose first `dataLength` bytes are valid during this call only; returning
  /// false ends the request with an error.
  virtual bool ReceiveData(Bytes data, int32_t dataLength);
  /// The announced body length, before any data.
  virtual void ReceiveContentLength(uint64_t contentLength);
  /// The whole body has arrived.
  virtual void CompleteContent();

  static constexpr int32_t kDefaultBufferSize = 16384;

 protected:
  void OnContentLength(uint64_t length) override { ReceiveContentLength(length); }
  bool OnData(std::span<const uint8_t> data) override;
  void OnComplete() override { CompleteContent(); }

 private:
  Bytes buffer_;
};

/// Downloads a bundle and opens it once complete; with a valid hash it is taken from the writable bundle cache
/// when a bundle of that name and hash is there (without any transfer), and a downloaded one that opens is stored
/// there.
class BundleDownloadHandler : public BufferingDownloadHandler {
  ORRIN_CLASS(BundleDownloadHandler, BufferingDownloadHandler);

 public:
  BundleDownloadHandler(std::string name, Hash128 hash, uint32_t crc);
  /// The opened bundle; null before the end and when it could not be opened.
  Ref<Bundle> GetBundle() const { return bundle_; }
  const CachedBundle& Identity() const { return identity_; }
  uint32_t Crc() const { return crc_; }
  /// True when the bundle came from the cache.
  bool FromCache() const { return fromCache_; }

 protected:
  void OnComplete() override;

 private:
  friend class WebRequest;
  CachedBundle identity_;
  uint32_t crc_;
  Ref<Bundle> bundle_;
  bool fromCache_ = false;
};

/// The body of a request: bytes and the type they are announced as. The type goes out as a header, so one with a
/// line break, which would smuggle in headers of its own, throws `ArgumentError`.
class UploadHandler : public Object {
  ORRIN_CLASS(UploadHandler, Object);

 public:
  explicit UploadHandler(Bytes data, std::string contentType = "application/octet-stream");
  Bytes GetData() const { return data_; }
  const std::string& ContentType() const { return contentType_; }
  void SetContentType(std::string contentType);

 private:
  Bytes data_;
  std::string contentType_;
};

/// One part of a multipart form.
class FormSection : public Object {
  ORRIN_CLASS(FormSection, Object);

 public:
  /// A field; with a `fileName` it is sent as a file. A content type with a line break throws `ArgumentError`, as
  /// it would add headers to the part.
  FormSection(std::string name, Bytes data, std::string contentType = "", std::string fileName = "");
  const std::string& Name() const { return name_; }
  Bytes GetData() const { return data_; }
  const std::string& ContentType() const { return contentType_; }
  const std::string& FileName() const { return fileName_; }

 private:
  std::string name_;
  Bytes data_;
  std::string contentType_;
  std::string fileName_;
};

enum class WebRequestResult : int32_t {
  InProgress = 0,
  Success = 1,
  NetworkError = 2,      // no host, no connection, time-out, TLS refused, aborted
  HttpError = 3,         // the server answered with status 400 or above
  RefusedByHandler = 4,  // the download handler refused the data
};

/// A sent request, for routines to wait on: done when the request is.
class WebRequestOperation : public WaitObject {
  ORRIN_CLASS(WebRequestOperation, WaitObject);

 public:
  bool IsDone() override;
  Ref<WebRequest> Request() const { return request_; }
  float Progress();

 private:
  friend class WebRequest;
  explicit WebRequestOperation(Ref<WebRequest> request) : request_(std::move(request)) {}
  Ref<WebRequest> request_;
};

class WebRequest : public Object {
  ORRIN_CLASS(WebRequest, Object);

 public:
  /// `ArgumentError` for a method that is no HTTP token (see `SetMethod`).
  explicit WebRequest(std::string url = "", std::string method = "GET");
  ~WebRequest() override;

  /// A GET whose body is buffered.
  static Ref<WebRequest> Get(std::string url);
  /// A POST of `data` as "application/x-www-form-urlencoded", body buffered.
  static Ref<WebRequest> Post(std::string url, std::string data);
  /// A POST of the fields, URL-encoded in their order.
  static Ref<WebRequest> PostForm(std::string url, Map<std::string, std::string> fields);
  /// A POST of a multipart form.
  static Ref<WebRequest> PostMultipart(std::string url, List<Ref<FormSection>> sections);
  /// A GET of a bundle through the bundle cache (see `BundleDownloadHandler`).
  static Ref<WebRequest> GetBundle(std::string url, std::string name, Hash128 hash, uint32_t crc);

  const std::string& Url() const { return url_; }
  void SetUrl(std::string url);
  const std::string& Method() const { return method_; }
  void SetMethod(std::string method);
  /// The whole request's limit in seconds; 0 (the default) for none.
  int32_t Timeout() const { return timeout_; }
  void SetTimeout(int32_t seconds);
  /// Sets a header to send. Throws `ArgumentError` for a name that is no HTTP token or a value with a line
  /// break, which would smuggle in headers of its own.
  void SetRequestHeader(const std::string& name, const std::string& value);
  std::optional<std::string> GetRequestHeader(const std::string& name) const;
  Ref<UploadHandler> GetUploadHandler() const { return upload_; }
  void SetUploadHandler(Ref<UploadHandler> handler);
  Ref<DownloadHandler> GetDownloadHandler() const { return download_; }
  void SetDownloadHandler(Ref<DownloadHandler> handler);
  Ref<CertificateHandler> GetCertificateHandler() const { return certificates_; }
  void SetCertificateHandler(Ref<CertificateHandler> handler);
  /// Kept for callers that set it; transfers choose their own encoding.
  bool ChunkedTransfer() const { return chunked_; }
  void SetChunkedTransfer(bool chunked) { chunked_ = chunked; }

  /// Starts the request; `StateError` when it was sent before or disposed.
  Ref<WebRequestOperation> Send();
  /// Ends a running request as a connection error "Request aborted"; nothing once it is done.
  void Abort();
  /// Aborts and lets go of the handlers.
  void Dispose();
  /// Blocks until the request has ended and delivers the rest of it now; on the main thread.
  void WaitUntilDone();

  bool IsDone() const { return done_; }
  WebRequestResult Result() const { return result_; }
  /// The reason of a failure: the network's ("Cannot resolve destination host", "Request timeout") or the
  /// status line's ("HTTP/1.1 404 Not Found"); empty while running and after success.
  const std::string& Error() const { return error_; }
  bool IsNetworkError() const { return result_ == WebRequestResult::NetworkError; }
  bool IsHttpError() const { return result_ == WebRequestResult::HttpError; }
  /// The HTTP status; 0 before the response and for local files.
  int64_t ResponseCode() const { return status_; }
  /// The status line's reason phrase ("Not Found").
  const std::string& StatusText() const { return reason_; }
  /// A response header by name, in any case; headers met twice are joined by ", ".
  std::optional<std::string> GetResponseHeader(const std::string& name) const;
  /// The response headers in their order; null before the response.
  Map<std::string, std::string> GetResponseHeaders() const { return responseHeaders_; }
  /// 0 to 1: bytes delivered over the announced length (0 when none was announced); exactly 1 after success.
  float DownloadProgress() const;
  float UploadProgress() const;
  uint64_t DownloadedBytes() const { return delivered_; }
  uint64_t UploadedBytes() const;

  /// True for the URLs and paths that are read from the local disk.
  static bool IsLocalFile(std::string_view url);
  /// The path a local-file URL or path names.
  static std::string LocalPath(std::string_view url);

 private:
  struct Channel;
  class Sink;
  void StartLocal();
  void StartNetwork();
  /// Completes a bundle request from the cache; false when the cache does not have it.
  bool FromBundleCache(BundleDownloadHandler& bundle);
  /// Delivers what the transfer has left for the main thread.
  void Deliver();
  void CheckNotSent() const;

  std::string url_;
  std::string method_;
  int32_t timeout_ = 0;
  HOST_ONLY std::vector<std::pair<std::string, std::string>> requestHeaders_;
  Ref<UploadHandler> upload_;
  Ref<DownloadHandler> download_;
  Ref<CertificateHandler> certificates_;
  bool chunked_ = true;

  bool sent_ = false;
  bool disposed_ = false;
  bool done_ = false;
  WebRequestResult result_ = WebRequestResult::InProgress;
  std::string error_;
  int64_t status_ = 0;
  std::string reason_;
  Map<std::string, std::string> responseHeaders_ = nullptr;
  std::optional<uint64_t> length_;
  uint64_t delivered_ = 0;
  HOST_ONLY std::shared_ptr<Channel> channel_;
};

}  // namespace Engine
