/*
 * Carries out HTTP and HTTPS requests in the background with libcurl, and reports their progress
 * to a sink. Starting a transfer configures a curl handle and queues its state to a single loop
 * thread, which drives the transfers together and calls the sink from curl's callbacks. Other
 * threads only fill the two queues under the lock and wake the loop; the running list belongs to
 * the loop's thread. A transfer ends once, guarded by an atomic flag, whether it completes, fails,
 * is refused by its sink or is aborted. The remaining functions are small helpers for
 * certificates, signals and percent coding.
 */
#include "engine/web/transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <csignal>
#include <deque>
#include <mutex>

#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "core/thread.h"
#include "engine/device/settings.h"

namespace Engine::Web {

namespace {
std::atomic<int32_t> activeTransfers{0};
}  // namespace

// Relaxed order is enough, because the number stands alone and no other data is published through
// it.
int32_t ActiveTransfers() { return activeTransfers.load(std::memory_order_relaxed); }
void BeginActiveTransfer() { activeTransfers.fetch_add(1, std::memory_order_relaxed); }
void EndActiveTransfer() { activeTransfers.fetch_sub(1, std::memory_order_relaxed); }

struct Transfer::State {
  TransferSpec order;
  std::shared_ptr<TransferSink> sink;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string host;  // for the certificate check
  // curl writes here for as long as the handle is in use, so the buffer has to live as long as
  // `easy`.
  char errorText[CURL_ERROR_SIZE] = {};

  // The response being parsed, on the loop's thread only.
  int32_t status = 0;
  std::string reason;
  HeaderList headers;
  std::optional<uint64_t> length;
  bool headersDelivered = false;
  bool sent = false;
  bool refused = false;

  std::atomic<bool> finished{false};
  std::atomic<bool> aborted{false};

  ~State() {
    // The handle goes before the header list, because curl refers to the list without copying it.
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }

  // Both the first response header and the end of the upload lead here; the flag lets OnSent
  // through once.
  void Sent() {
    if (sent) return;
    sent = true;
    sink->OnSent();
  }

  void Finish(TransferOutcome outcome) {
    // The exchange lets one ending through: whichever of Finish and Abandon comes first speaks to
    // the sink, and later calls do nothing.
    if (finished.exchange(true)) return;
    try {
      // An exception is logged and stops here, so that it neither ends the loop's thread nor skips
      // the release and the count below.
      sink->OnFinished(std::move(outcome));
    } catch (const std::exception& error) {
      LogException(error);
    }
    // Lets go of the sink, which may itself hold the transfer; otherwise the two could keep each
    // other alive.
    sink.reset();
    // Counted until its sink has heard how it ended, so that "none under way" also means "every end told".
    EndActiveTransfer();
  }

  void Abandon() {
    if (finished.exchange(true)) return;
    try {
      sink->OnAbandoned();
    } catch (const std::exception& error) {
      LogException(error);
    }
    sink.reset();
  }
};

namespace {

using State = Transfer::State;

constexpr int kPollMilliseconds = 1000;
constexpr long kConnectTimeoutMilliseconds = 30'000;

std::string ErrorText(CURLcode code, const char* detail) {
  std::string text;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: text = "Cannot resolve destination host"; break;
    case CURLE_COULDNT_CONNECT: text = "Cannot connect to destination host"; break;
    case CURLE_OPERATION_TIMEDOUT: text = "Request timeout"; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: text = "Unable to complete SSL connection"; break;
    case CURLE_GOT_NOTHING: text = "Received no data in response"; break;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: text = "Failed to receive data"; break;
    case CURLE_SEND_ERROR: text = "Failed to send data"; break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: text = "Malformed URL"; break;
    default: text = curl_easy_strerror(code);
  }
  // curl's own detail follows the general text after a colon; an empty buffer adds nothing.
  if (detail && *detail) text += std::string(": ") + TrimEnd(detail);
  return text;
}

// ---- the response, as curl hands it over

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<State*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  state.Sent();
  if (StartsWith(line, "HTTP/")) {
    // A new response begins (after an interim "100 Continue" too): forget the last one's headers.
    state.headers.clear();
    state.length.reset();
    state.status = 0;
    state.reason.clear();
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view rest = line.substr(space + 1);
      const size_t next = rest.find(' ');
      // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" has no second space, so
      // the reason stays empty. A status that does not parse counts as 0.
      state.status = TryParse<int32_t>(rest.substr(0, next)).value_or(0);
      if (next != std::string_view::npos) state.reason = std::string(rest.substr(next + 1));
    }
    return bytes;
  }
  if (line.empty()) {
    // Interim 1xx blocks are passed over, and the flag keeps a later blank line, such as one after
    // trailers, from delivering the headers twice.
    if (state.status >= 200 && !state.headersDelivered) {
      state.headersDelivered = true;
      state.sink->OnHeaders(state.status, state.reason, state.headers, state.length);
    }
    return bytes;
  }
  // Only the first colon separates, so a value may contain more of them; a line without one is
  // skipped.
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string name = Trim(line.substr(0, colon));
  std::string value = Trim(line.substr(colon + 1));
  if (EqualsIgnoreCase(name, "Content-Length")) state.length = TryParse<uint64_t>(value);
  state.headers.emplace_back(std::move(name), std::move(value));
  return bytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<State*>(user);
  const size_t bytes = size * count;
  // Returning fewer bytes than were given makes curl end the transfer with a write error; Done
  // looks at the flags first and so reports the real cause.
  if (state.aborted) return 0;
  // Keeps the order the sink sees: OnHeaders before the first OnData, even when no header block
  // has been delivered.
  if (!state.headersDelivered) {
    state.headersDelivered = true;
    state.sink->OnHeaders(state.status, state.reason, state.headers, state.length);
  }
  bool wanted = false;
  try {
    // `wanted` stays false when the sink throws, so an exception counts as a refusal.
    wanted = state.sink->OnData({reinterpret_cast<const uint8_t*>(data), bytes});
  } catch (const std::exception& error) {
    LogException(error);
  }
  if (!wanted) {
    state.refused = true;
    return 0;
  }
  return bytes;
}

// curl calls this regularly even while no data moves, which lets an abort take effect on a silent
// connection. A result other than 0 ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow) {
  auto& state = *static_cast<State*>(user);
  if (state.aborted) return 1;
  if (uploadTotal > 0) {
    state.sink->OnUploadProgress(static_cast<uint64_t>(uploadNow), static_cast<uint64_t>(uploadTotal));
    if (uploadNow >= uploadTotal) state.Sent();
  }
  return 0;
}

// ---- certificates

/// Replaces OpenSSL's chain check: runs it, adds the host-name check, and lets the validator decide.
int VerifyCertificate(X509_STORE_CTX* store, void* user) {
  const auto& state = *static_cast<State*>(user);
  return DecideCertificate(store, state.host, state.order.validator);
}

// curl calls this after its own TLS options have been applied, so what is set here replaces them.
CURLcode PrepareTls(CURL*, void* context, void* user) {
  auto* tls = static_cast<SSL_CTX*>(context);
  if (const std::optional<std::string> file = TrustedCertificatesFile()) {
    SSL_CTX_load_verify_locations(tls, file->c_str(), nullptr);
  } else {
    SSL_CTX_set_default_verify_paths(tls);
  }
  // Needed because Configure turns curl's peer check off for this case; without it OpenSSL would
  // go on with the handshake whatever the callback decided.
  SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(tls, VerifyCertificate, user);
  return CURLE_OK;
}

std::string HostOf(const std::string& url) {
  std::string host;
  if (CURLU* parsed = curl_url()) {
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
      char* part = nullptr;
      if (curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
      }
    }
    curl_url_cleanup(parsed);
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

void Configure(State& state) {
  const TransferSpec& order = state.order;
  CURL* easy = state.easy;
  curl_easy_setopt(easy, CURLOPT_URL, order.url.c_str());
  // Other schemes, such as file:, fail as unsupported, which ErrorText words as a malformed URL.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorText);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  // curl calls the progress function only when this is 0, and aborting relies on that function.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMilliseconds);
  if (order.timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(order.timeoutMs));
  // Bodies arrive as the server sent them: no decoding behind the caller's back, whose lengths would not match.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (order.http10) curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);

  if (order.method == "HEAD") {
    // NOBODY also tells curl not to wait for a body; naming HEAD as a custom method would leave it
    // waiting for one.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (order.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, order.method.c_str());
  }
  if (!order.body.IsNull()) {
    // The size has to be set before COPYPOSTFIELDS, which copies that many bytes at once; without
    // it the body would end at its first zero byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(order.body.Size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                     order.body.IsEmpty() ? "" : reinterpret_cast<const char*>(order.body.Data()));
    // Setting post fields turns the request into a POST, so another method, GET included, has to
    // be named again.
    if (order.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, order.method.c_str());
  }

  bool hasContentType = false;
  for (const auto& [name, value] : order.headers) {
    hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
    state.headerList = curl_slist_append(state.headerList, (name + ": " + value).c_str());
  }
  // curl would announce a form; a body of bytes says nothing about its type unless the caller does.
  if (!order.body.IsNull() && !hasContentType) state.headerList = curl_slist_append(state.headerList, "Content-Type:");
  // A name with nothing after the colon removes the header. curl would otherwise announce larger
  // bodies with "Expect: 100-continue" and wait for the server's go-ahead.
  state.headerList = curl_slist_append(state.headerList, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headerList);

  if (order.validator) {
    // The validator decides in place of curl's own checks, on a connection of its own that nothing reuses, so
    // that what it accepted never carries over to a request that did not ask for it.
    state.host = HostOf(order.url);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, PrepareTls);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &state);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  } else {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::optional<std::string> file = TrustedCertificatesFile()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, file->c_str());
      // Without this, certificates from curl's default directory could count beside those of the
      // file.
      curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
  }
}

// ---- the loop

class Loop {
 public:
  static Loop& Instance() {
    static Loop loop;
    return loop;
  }

  void Add(std::shared_ptr<State> state) {
    {
      std::lock_guard guard(lock_);
      adding_.push_back(std::move(state));
    }
    curl_multi_wakeup(multi_);
  }

  void Abort(std::shared_ptr<State> state) {
    // Set before queueing, so that the callbacks can stop the transfer even before the loop has
    // read the queue.
    state->aborted = true;
    {
      std::lock_guard guard(lock_);
      aborting_.push_back(std::move(state));
    }
    curl_multi_wakeup(multi_);
  }

 private:
  Loop() {
    InitialiseCurl();
    IgnoreBrokenPipes();
    multi_ = curl_multi_init();
    // Started last, because Run uses `multi_` at once.
    thread_ = Thread([this] { Run(); });
  }

  ~Loop() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    // Once the thread has ended, this one may touch the running list and the multi handle.
    thread_.Join();
    // The program is ending before these transfers: their sinks are told so and let go of what they kept for the
    // end, which may be the very request that holds the transfer.
    for (auto& [easy, state] : running_) {
      curl_multi_remove_handle(multi_, easy);
      state->Abandon();
    }
    for (auto& state : adding_) state->Abandon();
    for (auto& state : aborting_) state->Abandon();
    running_.clear();
    adding_.clear();
    aborting_.clear();
    curl_multi_cleanup(multi_);
  }

  void Run() {
    for (;;) {
      std::deque<std::shared_ptr<State>> adding;
      std::deque<std::shared_ptr<State>> aborting;
      {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        // Swapped out so that the sinks are called without the lock; they may then start or abort
        // transfers themselves.
        adding.swap(adding_);
        aborting.swap(aborting_);
      }
      for (auto& state : adding) {
        // Aborted before it ever ran. Its entry in the aborting queue then finds nothing in Remove
        // and does no harm.
        if (state->aborted) {
          state->Finish({TransferOutcome::Kind::Aborted, "Request aborted"});
          continue;
        }
        curl_multi_add_handle(multi_, state->easy);
        running_.emplace_back(state->easy, state);
      }
      for (auto& state : aborting) Remove(state->easy, {TransferOutcome::Kind::Aborted, "Request aborted"});

      int active = 0;
      curl_multi_perform(multi_, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message is no longer valid once its handle is removed, so handle and result are
        // passed on as copies.
        Done(message->easy_handle, message->data.result);
      }
      // Returns on network activity, on a wake-up or after the limit. A wake-up sent before the
      // wait begins still ends it, so an entry queued after the swap above is not left waiting.
      curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
  }

  void Done(CURL* easy, CURLcode code) {
    State* state = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &state);
    TransferOutcome outcome;
    // Abort and refusal surface as curl errors too, so they are looked at before the code. With
    // none of these the outcome keeps its default.
    if (state->aborted) {
      outcome = {TransferOutcome::Kind::Aborted, "Request aborted"};
    } else if (state->refused) {
      outcome = {TransferOutcome::Kind::Refused, "The receiver refused the data"};
    } else if (code != CURLE_OK) {
      outcome = {TransferOutcome::Kind::NetworkError, ErrorText(code, state->errorText)};
    }
    Remove(easy, std::move(outcome));
  }

  void Remove(CURL* easy, TransferOutcome outcome) {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->first != easy) continue;
      // Keeps the state alive past the erase, since the list may hold the last reference. The
      // handle leaves the multi handle before the state can clean it up.
      std::shared_ptr<State> state = std::move(it->second);
      running_.erase(it);
      curl_multi_remove_handle(multi_, easy);
      state->Finish(std::move(outcome));
      return;
    }
  }

  CURLM* multi_ = nullptr;
  std::mutex lock_;
  std::deque<std::shared_ptr<State>> adding_;
  std::deque<std::shared_ptr<State>> aborting_;
  bool stopping_ = false;
  std::vector<std::pair<CURL*, std::shared_ptr<State>>> running_;  // the loop's thread only
  Thread thread_;
};

}  // namespace

std::shared_ptr<Transfer> Transfer::Start(TransferSpec order, std::shared_ptr<TransferSink> sink) {
  // Comes first because creating the loop initialises curl, which has to happen before
  // curl_easy_init.
  Loop& loop = Loop::Instance();
  auto state = std::make_shared<State>();
  // Counted before the loop can see the transfer, so that a quick end cannot lower the count
  // first.
  BeginActiveTransfer();
  state->order = std::move(order);
  state->sink = std::move(sink);
  state->easy = curl_easy_init();
  Configure(*state);
  loop.Add(state);
  return std::make_shared<Transfer>(std::move(state));
}

void Transfer::Abort() {
  // The transfer may still end between this check and the loop's turn; Remove then finds nothing,
  // and the outcome already told stands.
  if (!state_->finished) Loop::Instance().Abort(state_);
}

void InitialiseCurl() {
  // A static local is initialised once even when several threads arrive together, and curl's
  // global setup runs under that guard.
  static const bool initialised = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialised;
}

std::optional<std::string> TrustedCertificatesFile() { return Settings::GetPath(SettingKeys::kTrustedCertificates); }

void IgnoreBrokenPipes() {
  static const bool ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two characters after it, as in "100%" or "%4", is copied as it is,
    // and so is one whose characters do not parse as hex. "%2F" gives "/".
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto value = TryParse<uint8_t>(text.substr(i + 1, 2), NumberBase::Hex);
      if (value) {
        out += static_cast<char>(*value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because isalnum is undefined for negative values and the shift below needs 0 to
    // 255. A space gives "%20", and a UTF-8 "é" gives "%C3%A9", byte by byte.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
  }
  return out;
}

}  // namespace Engine::Web
