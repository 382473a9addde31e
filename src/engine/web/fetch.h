#pragma once
// Fetch: a one-shot download in the old style. Making it starts the transfer; a routine can wait on it; once done
// it offers the body, the error text and the headers.
//
//   Ref<Fetch> fetch = New<Fetch>(url);
//   co_await fetch;
//   if (fetch->Error().empty()) Use(fetch->GetBytes());
//
// It sets no time-out and no certificate handler: HTTPS servers pass the standard validation or are refused.

#include <string>

#include "core/bytes.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/scene/routine.h"
#include "engine/web/web_request.h"

namespace Engine {

class Fetch : public WaitObject {
  ORRIN_CLASS(Fetch, WaitObject);

 public:
  /// A GET of `url`.
  explicit Fetch(std::string url);
  /// A POST of `postData` with the headers given (a "Content-Type" among them names the body's type, which is
  /// "application/x-www-form-urlencoded" otherwise). Throws `ArgumentError` for a header that is no header.
  Fetch(std::string url, Bytes postData, Map<std::string, std::string> headers);

  bool IsDone() override;
  const std::string& Url() const { return url_; }
  /// Empty while running and after success; the network's reason, or the status and its phrase ("404 Not
  /// Found") for an HTTP error.
  std::string Error() const;
  /// The body; empty while running, after a network error and after `Dispose`.
  Bytes GetBytes() const;
  /// The body as UTF-8 text (a byte-order mark decides otherwise).
  std::string Text() const;
  /// 0 to 1, as the request's download progress.
  float Progress() const;
  /// The response headers; empty while running.
  Map<std::string, std::string> ResponseHeaders() const;
  /// Ends the transfer if it still runs and lets go of the results.
  void Dispose();
  /// The request underneath, for callers that need more of it.
  Ref<WebRequest> Request() const { return request_; }

 private:
  std::string url_;
  Ref<WebRequest> request_;
};

}  // namespace Engine
