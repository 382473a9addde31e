#pragma once
// HttpClientRequest: the system HTTP client, for callers that want the answer on worker threads rather than on
// the main thread: the response's head, then its body piece by piece, then the end or the failure.
//
//   Ref<HttpClientRequest> request = HttpClientRequest::Create(url);   // null for a URL that is no HTTP(S) URL
//   request->SetTimeout(20'000);
//   request->Begin({.onResponse = ..., .onData = ..., .onEnd = ..., .onError = ...});
//
// The handlers of one request run one at a time, in that order, on the engine's worker threads; exactly one of
// `onEnd` and `onError` comes last. Every status the server answers with is a response, errors included.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/web/certificate_check.h"

namespace Engine {

namespace Web {
class Transfer;
}

/// The head of a response.
struct HttpClientResponse {
  int32_t status = 0;
  /// The status line's phrase ("Not Found").
  std::string statusDescription;
  /// -1 when the server announced none.
  int64_t contentLength = -1;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
};

class HOST_ONLY HttpClientRequest : public Object {
  ORRIN_CLASS(HttpClientRequest, Object);

 public:
  struct Handlers {
    std::function<void(const HttpClientResponse&)> onResponse;
    /// A piece of the body, valid during the call; returning false ends the request with `onError`.
    std::function<bool(std::span<const uint8_t>)> onData;
    std::function<void()> onEnd;
    std::function<void(const std::string& message)> onError;
  };

  /// The system client's time-out, in milliseconds, unless one is set.
  static constexpr int32_t kDefaultTimeoutMs = 100'000;

  /// A request for `url`; `FormatError` naming the fault for a malformed URL, null for one of another scheme.
  static Ref<HttpClientRequest> Create(const std::string& url);
  ~HttpClientRequest() override;

  const std::string& Url() const { return url_; }
  void SetMethod(std::string method);
  /// The whole request's limit; 0 for none.
  void SetTimeout(int32_t milliseconds) { timeoutMs_ = milliseconds; }
  int32_t Timeout() const { return timeoutMs_; }
  /// Speak HTTP/1.0.
  void SetHttp10(bool http10) { http10_ = http10; }
  /// `ArgumentError` for a header that is no header (a line break in the value, a bad name).
  void SetHeader(const std::string& name, const std::string& value);
  /// The body to send, of the length the request announces.
  void SetBody(Bytes body) { body_ = std::move(body); }

  /// Starts the request; `StateError` when it was started before.
  void Begin(Handlers handlers);
  /// Blocks until the whole request has gone out, the request has failed, or `timeoutMs` has passed; true when
  /// it went out.
  bool WaitUntilSent(int32_t timeoutMs);
  /// Ends the request with `onError` ("Request aborted"), unless it has ended.
  void Abort();

  /// Decides on the servers' certificates for every request begun from now on, in place of the standard
  /// validation; an empty one restores it.
  static void SetCertificateValidator(Web::CertificateValidator validator);

  struct Call;

 private:
  explicit HttpClientRequest(std::string url) : url_(std::move(url)) {}

  std::string url_;
  std::string method_ = "GET";
  int32_t timeoutMs_ = kDefaultTimeoutMs;
  bool http10_ = false;
  HOST_ONLY std::vector<std::pair<std::string, std::string>> headers_;
  Bytes body_ = Bytes(nullptr);
  HOST_ONLY std::shared_ptr<Call> call_;
};

}  // namespace Engine
