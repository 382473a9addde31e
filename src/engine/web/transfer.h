#pragma once
// The transfer loop: one thread that runs every HTTP transfer of the engine side by side, so that no request
// blocks the frame or another request. The web request, the fetch object and the system HTTP client are its
// users; each hands it a `TransferSpec` and hears back through a `TransferSink`, on the loop's thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/ref.h"
#include "engine/engine.h"
#include "engine/web/certificate_check.h"

namespace Engine::Web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct TransferSpec {
  std::string url;
  std::string method = "GET";
  HeaderList headers;
  /// The request body, sent when `hasBody` (an empty body is still a body for POST).
  Bytes body = Bytes(nullptr);
  /// Whole-transfer limit in milliseconds; 0 for none.
  int64_t timeoutMs = 0;
  /// Speak HTTP/1.0 instead of 1.1.
  bool http10 = false;
  /// When set, it decides on the server's certificate in place of the standard validation.
  CertificateValidator validator;
};

/// How a transfer ended, apart from the HTTP status.
struct TransferOutcome {
  enum class Kind { Success, NetworkError, Aborted, Refused };
  Kind kind = Kind::Success;
  std::string error;
};

/// The response as the loop sees it: called on the loop's thread, in this order, at most once each except `OnData`.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  /// The status line and headers are in; `length` is the announced body length.
  virtual void OnHeaders(int32_t status, std::string reason, HeaderList headers, std::optional<uint64_t> length) = 0;
  /// A piece of the body; false refuses it and ends the transfer (`Refused`).
  virtual bool OnData(std::span<const uint8_t> data) = 0;
  /// Bytes of the body sent so far, of `total`.
  virtual void OnUploadProgress(uint64_t sent, uint64_t total) {}
  /// The whole request is sent; the response may still be on its way.
  virtual void OnSent() {}
  /// The end, exactly once, also after an abort.
  virtual void OnFinished(TransferOutcome outcome) = 0;
  /// Instead of the end, when the program ends first: nobody will hear the outcome, so let go of what was kept for
  /// it. Called on the thread that ends the program, once the loop's thread has stopped.
  virtual void OnAbandoned() {}
};

/// A transfer under way; dropping it does not stop it.
class Transfer {
 public:
  /// Starts the transfer on the loop. The sink lives until `OnFinished` has returned.
  static std::shared_ptr<Transfer> Start(TransferSpec order, std::shared_ptr<TransferSink> sink);
  /// Ends the transfer as `Aborted`, unless it already ended; any thread.
  void Abort();

  struct State;
  explicit Transfer(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

/// The certificates to trust: the settings' file when one is set, else the system's. Any thread.
std::optional<std::string> TrustedCertificatesFile();

/// Transfers and local reads under way, over every user; a stepped run keeps to the wall clock while there are
/// any, so that its time-outs do not outrun them.
int32_t ActiveTransfers();
/// Counts a transfer of one's own (a local read, say) in `ActiveTransfers` from `Begin` to `End`.
void BeginActiveTransfer();
void EndActiveTransfer();

/// Sets the transfer library up once, before any thread uses it.
void InitialiseCurl();

/// Keeps writes to closed sockets from ending the process; every network entry point calls it.
void IgnoreBrokenPipes();

/// Decodes %XX escapes (and nothing else); a malformed escape stays as it is.
std::string PercentDecode(std::string_view text);
/// Escapes everything but letters, digits and "-._~", as forms are written ("a b" -> "a%20b").
std::string PercentEncode(std::string_view text);

}  // namespace Engine::Web
