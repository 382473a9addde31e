/*
 * Sends a request over the network, reads a local file in its place, or answers from the bundle
 * cache, and reports all three the same way. The producing side pushes headers, data and an end
 * into a `Channel`; the channel posts `Deliver` to the dispatcher, which plays the items to the
 * download handler and settles the result. Setters work only before `Send`, which works once. From
 * `Send` until the end is delivered, the channel's `owner` keeps the request alive, even if the
 * caller has dropped it. Refusals and aborts travel the other way, as atomic flags that the
 * producing side checks.
 */
#include "engine/web/web_request.h"

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <random>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/sync.h"
#include "core/text.h"
#include "engine/scene/dispatcher.h"
#include "engine/web/transfer.h"

namespace Engine {
namespace {

constexpr size_t kFileChunk = 64 * 1024;
/// Data events are merged up to this size, so a fast download does not leave thousands of small pieces queued.
constexpr size_t kMergedChunk = 256 * 1024;
constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

// Set only while a certificate handler is being asked, on the thread that asks. Being
// thread-local, it lets `PassesStandardValidation` find the check at hand without a parameter.
thread_local const Web::CertificateCheck* currentCheck = nullptr;

bool IsTokenCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

/// Runs a handler's callback; what it throws is logged and counts as a refusal.
template <class F>
bool Guarded(F&& call) {
  // The callback must return a bool, so callers wrap handler methods without a result in a lambda
  // that returns true.
  try {
    return call();
  } catch (const std::exception& error) {
    LogException(error);
    return false;
  }
}

// Makes a separator for multipart bodies from 64 random bits. The generator is shared by all
// callers, so the lock covers its use. The text takes 17 letters, 16 hex digits and the
// terminator, 34 of the 40 bytes.
std::string Boundary() {
  static std::mutex lock;
  static std::mt19937_64 random(std::random_device{}());
  std::lock_guard guard(lock);
  char text[40];
  std::snprintf(text, sizeof text, "OrrinFormBoundary%016llx", static_cast<unsigned long long>(random()));
  return text;
}

// The type is written into header lines, where a line break would end the header and start another
// one.
void CheckContentType(std::string_view type) {
  if (type.find_first_of("\r\n") != std::string_view::npos)
    throw ArgumentError("the content type \"" + std::string(type) + "\" holds a line break");
}

// Escapes just the three characters that could end the quoted string or the header line; a "%"
// already in the name stays as it is.
std::string QuotedFormName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

}  // namespace

// ---- certificate handlers

bool CertificateHandler::ValidateCertificate(Bytes) { return PassesStandardValidation(); }

// Answers false outside a running check, because `currentCheck` is null then.
bool CertificateHandler::PassesStandardValidation() {
  return currentCheck && currentCheck->chainTrusted && currentCheck->hostMatches;
}

// ---- download handlers

DownloadHandler::~DownloadHandler() = default;

Bytes DownloadHandler::GetData() { return Bytes(); }

std::string DownloadHandler::GetText() { return DecodeWithByteOrderMark(GetData().Span()); }

bool BufferingDownloadHandler::OnData(std::span<const uint8_t> data) {
  data_.Append(data);
  return true;
}

// A size of zero or less becomes 1, since `OnData` advances by the buffer's size and would never
// finish with an empty one.
StreamingDownloadHandler::StreamingDownloadHandler(int32_t bufferSize)
    : buffer_(Bytes::Zeroed(static_cast<size_t>(std::max(bufferSize, 1)))) {}

bool StreamingDownloadHandler::ReceiveData(Bytes, int32_t) { return true; }
void StreamingDownloadHandler::ReceiveContentLength(uint64_t) {}
void StreamingDownloadHandler::CompleteContent() {}

bool StreamingDownloadHandler::OnData(std::span<const uint8_t> data) {
  const size_t capacity = buffer_.Size();
  // With a buffer of 4 bytes, 10 bytes arrive as pieces of 4, 4 and 2. The buffer is refilled each
  // time, so after a short piece its tail still holds older bytes and only the count passed along
  // tells what is valid.
  for (size_t at = 0; at < data.size(); at += capacity) {
    const size_t piece = std::min(capacity, data.size() - at);
    std::copy_n(data.data() + at, piece, buffer_.Data());
    if (!ReceiveData(buffer_, static_cast<int32_t>(piece))) return false;
  }
  return true;
}

BundleDownloadHandler::BundleDownloadHandler(std::string name, Hash128 hash, uint32_t crc)
    : identity_(std::move(name), hash), crc_(crc) {}

// Runs after a successful end. `fromCache_` was set by `Deliver` from the headers item: if true,
// no body has arrived and the bundle is opened from the cache; otherwise it is loaded from the
// downloaded bytes and, given a valid hash, stored for next time.
void BundleDownloadHandler::OnComplete() {
  const Ref<BundleCache> cache = BundleCache::Writable();
  if (fromCache_) {
    bundle_ = cache ? cache->Open(identity_, crc_) : nullptr;
    if (!bundle_) LogError("the cached bundle \"" + identity_.name + "\" could not be opened");
    return;
  }
  bundle_ = Bundle::LoadFromMemory(GetData(), crc_);
  // Only a bundle that opened is worth keeping.
  if (bundle_ && cache && identity_.hash.IsValid()) cache->Store(identity_, GetData());
}

UploadHandler::UploadHandler(Bytes data, std::string contentType) : data_(std::move(data)) {
  SetContentType(std::move(contentType));
}

void UploadHandler::SetContentType(std::string contentType) {
  CheckContentType(contentType);
  contentType_ = std::move(contentType);
}

FormSection::FormSection(std::string name, Bytes data, std::string contentType, std::string fileName)
    : name_(std::move(name)),
      data_(std::move(data)),
      contentType_(std::move(contentType)),
      fileName_(std::move(fileName)) {
  CheckContentType(contentType_);
}

// ---- the channel between the transfer and the main thread

struct WebRequest::Channel : std::enable_shared_from_this<Channel> {
  enum class Kind { Headers, Data, End };
  // One event on its way to `Deliver`. Headers use `status` to `cached`, Data uses `data`, and End
  // uses `outcome`; the rest keep their defaults.
  struct Item {
    Kind kind;
    int32_t status = 0;
    std::string reason = {};
    Web::HeaderList headers = {};
    std::optional<uint64_t> length = {};
    bool cached = false;  // the bundle cache has it
    std::vector<uint8_t> data = {};
    Web::TransferOutcome outcome = {};
  };

  std::mutex lock;
  std::deque<Item> items;
  bool deliveryPosted = false;
  std::shared_ptr<Web::Transfer> transfer;  // under `lock`; none for local files and cache look-ups
  Ref<WebRequest> owner;                    // main thread only; keeps the request alive until its end is delivered
  // Manual reset keeps it set once the end is queued, so a later wait returns at once.
  WaitEvent ended{ResetMode::Manual};
  // Set by `Deliver` when a handler refuses or throws, and read by the sink and the local read on
  // their own threads.
  std::atomic<bool> refused{false};
  std::atomic<bool> aborted{false};
  std::atomic<uint64_t> uploaded{0};
  std::atomic<uint64_t> uploadTotal{0};

  // Queues an item and makes sure a delivery is on its way. `deliveryPosted` stays true until
  // `Deliver` empties the queue, so a burst of items costs one post.
  void Push(Item item) {
    bool post = false;
    {
      std::lock_guard guard(lock);
      // The limit is tested before appending, so an item can pass it by one piece: 255 KiB queued
      // plus 64 KiB gives 319 KiB, and the next piece starts a new item. Only the last item is
      // merged into, which keeps the order of events.
      if (item.kind == Kind::Data && !items.empty() && items.back().kind == Kind::Data &&
          items.back().data.size() < kMergedChunk) {
        items.back().data.insert(items.back().data.end(), item.data.begin(), item.data.end());
      } else {
        items.push_back(std::move(item));
      }
      post = !std::exchange(deliveryPosted, true);
    }
    // Posted with the lock released, as `Deliver` takes the same lock.
    if (post) {
      Dispatcher::Post([self = shared_from_this()] {
        // `keep` holds the request through `Deliver`, which clears `owner` at the end. A delivery
        // that runs after that finds no owner and does nothing.
        if (Ref<WebRequest> keep = self->owner) keep->Deliver();
      });
    }
  }

  // The item is queued before the event is set, so whoever wakes from `ended` finds the end in the
  // queue. A second end, such as that of a local read already aborted, has no effect on the
  // request.
  void End(Web::TransferOutcome outcome) {
    Push({.kind = Kind::End, .outcome = std::move(outcome)});
    ended.Set();
  }

  /// The program ends before the transfer: the request was kept only for an end that will never come.
  void Abandon() {
    owner = nullptr;
    std::lock_guard guard(lock);
    transfer.reset();
    items.clear();
  }
};

class WebRequest::Sink final : public Web::TransferSink {
 public:
  explicit Sink(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  void OnHeaders(int32_t status, std::string reason, Web::HeaderList headers, std::optional<uint64_t> length) override {
    channel_->Push({.kind = Channel::Kind::Headers,
                    .status = status,
                    .reason = std::move(reason),
                    .headers = std::move(headers),
                    .length = length});
  }
  bool OnData(std::span<const uint8_t> data) override {
    // The refusal was decided in `Deliver`, perhaps several pieces ago; returning false here is
    // what ends the transfer.
    if (channel_->refused) return false;
    channel_->Push({.kind = Channel::Kind::Data, .data = {data.begin(), data.end()}});
    return true;
  }
  void OnUploadProgress(uint64_t sent, uint64_t total) override {
    channel_->uploadTotal = total;
    channel_->uploaded = sent;
  }
  void OnFinished(Web::TransferOutcome outcome) override { channel_->End(std::move(outcome)); }
  void OnAbandoned() override { channel_->Abandon(); }

 private:
  std::shared_ptr<Channel> channel_;
};

// ---- the request

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)) { SetMethod(std::move(method)); }

WebRequest::~WebRequest() = default;

Ref<WebRequest> WebRequest::Get(std::string url) {
  Ref<WebRequest> request = New<WebRequest>(std::move(url), "GET");
  request->SetDownloadHandler(New<BufferingDownloadHandler>());
  return request;
}

Ref<WebRequest> WebRequest::Post(std::string url, std::string data) {
  Ref<WebRequest> request = New<WebRequest>(std::move(url), "POST");
  request->SetUploadHandler(New<UploadHandler>(Bytes::FromString(data), std::string(kFormType)));
  request->SetDownloadHandler(New<BufferingDownloadHandler>());
  return request;
}

// Names and values are escaped before joining, so an "&" or "=" inside them cannot pass for a
// separator: the field q with the value "a&b" becomes "q=a%26b".
Ref<WebRequest> WebRequest::PostForm(std::string url, Map<std::string, std::string> fields) {
  std::string body;
  for (const auto& field : fields) {
    if (!body.empty()) body += '&';
    body += Web::PercentEncode(field.key) + "=" + Web::PercentEncode(field.value);
  }
  return Post(std::move(url), std::move(body));
}

// Each section becomes a boundary line, its headers, an empty line, the raw data and a line break;
// the boundary with a trailing "--" closes the body. Without sections, the closing line is the
// whole body.
Ref<WebRequest> WebRequest::PostMultipart(std::string url, List<Ref<FormSection>> sections) {
  const std::string boundary = Boundary();
  Bytes body;
  auto text = [&](std::string_view part) { body.Append({reinterpret_cast<const uint8_t*>(part.data()), part.size()}); };
  for (const Ref<FormSection>& section : sections) {
    text("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuotedFormName(section->Name()) + "\"");
    if (!section->FileName().empty()) text("; filename=\"" + QuotedFormName(section->FileName()) + "\"");
    text("\r\n");
    if (!section->ContentType().empty()) text("Content-Type: " + section->ContentType() + "\r\n");
    text("\r\n");
    body.Append(section->GetData().Span());
    text("\r\n");
  }
  text("--" + boundary + "--\r\n");
  Ref<WebRequest> request = New<WebRequest>(std::move(url), "POST");
  request->SetUploadHandler(New<UploadHandler>(body, "multipart/form-data; boundary=" + boundary));
  request->SetDownloadHandler(New<BufferingDownloadHandler>());
  return request;
}

Ref<WebRequest> WebRequest::GetBundle(std::string url, std::string name, Hash128 hash, uint32_t crc) {
  Ref<WebRequest> request = New<WebRequest>(std::move(url), "GET");
  request->SetDownloadHandler(New<BundleDownloadHandler>(std::move(name), std::move(hash), crc));
  return request;
}

// Guards every setter, so that what a transfer was started with still matches what the request
// reports.
void WebRequest::CheckNotSent() const {
  if (sent_ || disposed_) throw StateError("a web request cannot change once it is sent");
}

void WebRequest::SetUrl(std::string url) {
  CheckNotSent();
  url_ = std::move(url);
}

void WebRequest::SetMethod(std::string method) {
  CheckNotSent();
  // A space or line break in the method would change the shape of the request line, so only HTTP
  // token characters pass.
  if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenCharacter))
    throw ArgumentError("\"" + method + "\" is no HTTP method");
  method_ = std::move(method);
}

void WebRequest::SetTimeout(int32_t seconds) {
  CheckNotSent();
  // Zero means no limit, and negative values are taken as zero.
  timeout_ = std::max(seconds, 0);
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  CheckNotSent();
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenCharacter))
    throw ArgumentError("\"" + name + "\" is no HTTP header name");
  if (value.find_first_of("\r\n") != std::string::npos)
    throw ArgumentError("the value of the header \"" + name + "\" holds a line break");
  // A name already set keeps its place and spelling and gets the new value: "Accept" followed by
  // "accept" leaves one header, "Accept", with the second value.
  for (auto& [known, old] : requestHeaders_) {
    if (EqualsIgnoreCase(known, name)) {
      old = value;
      return;
    }
  }
  requestHeaders_.emplace_back(name, value);
}

std::optional<std::string> WebRequest::GetRequestHeader(const std::string& name) const {
  for (const auto& [known, value] : requestHeaders_)
    if (EqualsIgnoreCase(known, name)) return value;
  return std::nullopt;
}

void WebRequest::SetUploadHandler(Ref<UploadHandler> handler) {
  CheckNotSent();
  upload_ = std::move(handler);
}

void WebRequest::SetDownloadHandler(Ref<DownloadHandler> handler) {
  CheckNotSent();
  download_ = std::move(handler);
}

void WebRequest::SetCertificateHandler(Ref<CertificateHandler> handler) {
  CheckNotSent();
  certificates_ = std::move(handler);
}

bool WebRequest::IsLocalFile(std::string_view url) {
  if (url.size() >= kFileScheme.size() && EqualsIgnoreCase(url.substr(0, kFileScheme.size()), kFileScheme)) return true;
  return !url.empty() && url.front() == '/';
}

std::string WebRequest::LocalPath(std::string_view url) {
  if (url.size() >= kFileScheme.size() && EqualsIgnoreCase(url.substr(0, kFileScheme.size()), kFileScheme)) {
    std::string path = Web::PercentDecode(url.substr(kFileScheme.size()));
    // "file:///a" and "file:////a" both name "/a".
    while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
    return path;
  }
  return std::string(url);
}

Ref<WebRequestOperation> WebRequest::Send() {
  if (sent_ || disposed_) throw StateError("a web request can be sent only once");
  sent_ = true;
  channel_ = std::make_shared<Channel>();
  // Set before anything starts, because the delivery looks for the owner. Request and channel now
  // hold each other, until `Deliver` or `Abandon` clears this reference.
  channel_->owner = Ref<WebRequest>(this);
  // The operation holds the request, never the other way round, so that neither keeps the other alive.
  Ref<WebRequestOperation> operation(new WebRequestOperation(Ref<WebRequest>(this)));
  if (IsLocalFile(url_)) {
    StartLocal();
  } else {
    StartNetwork();
  }
  return operation;
}

// Reads the file on the work pool. The job captures the channel and a copy of the path, never the
// request, whose fields belong to the main thread. The transfer is counted before the job is
// queued, so waiting for a free worker counts too.
void WebRequest::StartLocal() {
  Web::BeginActiveTransfer();
  WorkPool::Run([channel = channel_, path = LocalPath(url_)] {
    // Ends the count on every way out of the job, the early return included.
    struct Counted {
      ~Counted() { Web::EndActiveTransfer(); }
    } counted;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    struct stat info {};
    if (!file || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
      const std::string reason = file ? "not a file" : std::strerror(errno);
      if (file) std::fclose(file);
      channel->End({Web::TransferOutcome::Kind::NetworkError, "Cannot read \"" + path + "\": " + reason});
      return;
    }
    // The status stays 0 for a file, which `Deliver` accepts as a success because it is below 400.
    channel->Push({.kind = Channel::Kind::Headers, .length = static_cast<uint64_t>(info.st_size)});
    std::vector<uint8_t> chunk(kFileChunk);
    Web::TransferOutcome outcome;
    // A short read means the end of the file or an error, and `ferror` tells which. A file of 150
    // KiB gives 64, 64 and 22 KiB; one of exactly 128 KiB needs a third read, which returns
    // nothing and pushes no data. Both flags are looked at once per chunk.
    while (!channel->refused && !channel->aborted) {
      const size_t read = std::fread(chunk.data(), 1, chunk.size(), file);
      if (read > 0) channel->Push({.kind = Channel::Kind::Data, .data = {chunk.begin(), chunk.begin() + read}});
      if (read < chunk.size()) {
        if (std::ferror(file)) outcome = {Web::TransferOutcome::Kind::NetworkError, "Cannot read \"" + path + "\""};
        break;
      }
    }
    std::fclose(file);
    // Also reached after a refusal or an abort, with the outcome still `Success`. `Deliver` copes
    // with both: it tests `refused` first, and `Abort` has already queued an end of its own.
    channel->End(std::move(outcome));
  });
}

// Copies all the loop needs into the order, so the loop's thread never reads the request's fields.
void WebRequest::StartNetwork() {
  Web::TransferSpec order;
  order.url = url_;
  order.method = method_;
  order.headers = requestHeaders_;
  order.timeoutMs = static_cast<int64_t>(timeout_) * 1000;
  if (upload_) {
    order.body = upload_->GetData().Clone();
    // A handler without data still sends a body, an empty one; null is the order's default for a
    // request that has no upload handler.
    if (order.body.IsNull()) order.body = Bytes();
    // A Content-Type set by the caller wins over the upload handler's.
    if (!GetRequestHeader("Content-Type") && !upload_->ContentType().empty())
      order.headers.emplace_back("Content-Type", upload_->ContentType());
  }
  if (certificates_) {
    // Called during the transfer, so the lambda holds its own reference to the handler.
    // `currentCheck` points at the caller's object and is cleared as soon as the handler returns.
    // A handler that throws counts as not trusting the certificate.
    order.validator = [handler = certificates_](const Web::CertificateCheck& check) {
      currentCheck = &check;
      const bool trusted = Guarded([&] { return handler->ValidateCertificate(check.certificate); });
      currentCheck = nullptr;
      return trusted;
    };
  }
  if (auto* bundle = dynamic_cast<BundleDownloadHandler*>(download_.Get()); bundle && FromBundleCache(*bundle)) return;
  std::shared_ptr<Web::Transfer> transfer = Web::Transfer::Start(std::move(order), std::make_shared<Sink>(channel_));
  std::lock_guard guard(channel_->lock);
  channel_->transfer = std::move(transfer);
}

// Answers the request from the cache if it can; false sends it to the network. An invalid hash
// skips the cache, and a look-up that throws is logged and treated as a miss.
bool WebRequest::FromBundleCache(BundleDownloadHandler& bundle) {
  const Ref<BundleCache> cache = BundleCache::Writable();
  if (!cache || !bundle.identity_.hash.IsValid()) return false;
  bool cached = false;
  try {
    cached = cache->Contains(bundle.identity_);
  } catch (const std::exception& error) {
    LogException(error);
  }
  if (!cached) return false;
  // Nothing travels: the handler opens the cached file when the request completes.
  channel_->Push({.kind = Channel::Kind::Headers, .status = 200, .cached = true});
  channel_->End({});
  return true;
}

// Plays the queued items in order. It runs from the dispatcher, or directly from `WaitUntilDone`.
// The queue is swapped out under the lock and worked through without it, so handlers can take
// their time, or call `Abort`, while the producer goes on pushing.
void WebRequest::Deliver() {
  std::deque<Channel::Item> items;
  {
    std::lock_guard guard(channel_->lock);
    items.swap(channel_->items);
    channel_->deliveryPosted = false;
  }
  for (Channel::Item& item : items) {
    // The first end is final; whatever was queued behind it is dropped.
    if (done_) break;
    switch (item.kind) {
      case Channel::Kind::Headers: {
        if (auto* bundle = dynamic_cast<BundleDownloadHandler*>(download_.Get())) bundle->fromCache_ = item.cached;
        status_ = item.status;
        reason_ = std::move(item.reason);
        length_ = item.length;
        responseHeaders_ = Map<std::string, std::string>();
        for (auto& [name, value] : item.headers) {
          bool joined = false;
          // Headers that repeat under any letter case are joined: "Vary: A" and "vary: B" become
          // "Vary" with "A, B". The break matters beyond speed, since the map being walked has
          // just been written to.
          for (const auto& entry : responseHeaders_) {
            if (!EqualsIgnoreCase(entry.key, name)) continue;
            responseHeaders_.Set(entry.key, entry.value + ", " + value);
            joined = true;
            break;
          }
          if (!joined) responseHeaders_.Set(name, value);
        }
        if (download_ && length_ && !channel_->refused) {
          // A handler that throws on the length refuses the whole response. The producer notices
          // at its next piece or chunk.
          if (!Guarded([&] {
                download_->OnContentLength(*length_);
                return true;
              }))
            channel_->refused = true;
        }
        break;
      }
      case Channel::Kind::Data:
        if (channel_->refused) break;
        delivered_ += item.data.size();
        if (download_ && !Guarded([&] { return download_->OnData(item.data); })) {
          // Set before the abort, so that the end which follows is reported as a refusal. A local
          // read has no transfer to abort and stops at the flag.
          channel_->refused = true;
          std::lock_guard guard(channel_->lock);
          if (channel_->transfer) channel_->transfer->Abort();
        }
        break;
      case Channel::Kind::End: {
        using Kind = Web::TransferOutcome::Kind;
        const Web::TransferOutcome& outcome = item.outcome;
        // The order of these cases decides. A refusal comes first, because it also ends the
        // transfer as aborted or refused. An abort that came too late, after the transfer had
        // succeeded, does not spoil the result. A 404 then becomes `HttpError` with "HTTP/1.1 404
        // Not Found" when the reason is known.
        if (channel_->refused) {
          result_ = WebRequestResult::RefusedByHandler;
          error_ = "The download handler refused the data";
        } else if (channel_->aborted && outcome.kind != Kind::Success) {
          result_ = WebRequestResult::NetworkError;
          error_ = "Request aborted";
        } else if (outcome.kind == Kind::Success && status_ >= 400) {
          result_ = WebRequestResult::HttpError;
          error_ = "HTTP/1.1 " + std::to_string(status_) + (reason_.empty() ? "" : " " + reason_);
        } else if (outcome.kind == Kind::Success) {
          result_ = WebRequestResult::Success;
        } else {
          result_ = WebRequestResult::NetworkError;
          error_ = outcome.error;
        }
        if (download_ && (result_ == WebRequestResult::Success || result_ == WebRequestResult::HttpError)) {
          // An HTTP error's body has arrived whole, so the handler is marked done for it as well,
          // but `OnComplete` runs only on success. If that throws, it is logged and the result
          // stays `Success`.
          download_->done_ = true;
          if (result_ == WebRequestResult::Success) {
            Guarded([&] {
              download_->OnComplete();
              return true;
            });
          }
        }
        done_ = true;
        {
          std::lock_guard guard(channel_->lock);
          channel_->transfer.reset();
        }
        // Breaks the cycle between request and channel. From here on only references held
        // elsewhere, such as `keep` in `Push`, keep this object alive.
        channel_->owner = nullptr;
        break;
      }
    }
  }
}

// Does nothing before sending or after the end. The transfer is copied under the lock and aborted
// outside it; its end then arrives through the sink like any other.
void WebRequest::Abort() {
  if (!sent_ || done_) return;
  std::shared_ptr<Web::Transfer> transfer;
  {
    std::lock_guard guard(channel_->lock);
    channel_->aborted = true;
    transfer = channel_->transfer;
  }
  if (transfer) {
    transfer->Abort();
  } else {
    // A local read or a cache look-up stops at its next step; the request ends now, as the network's would.
    channel_->End({Web::TransferOutcome::Kind::Aborted, "Request aborted"});
  }
}

// Aborts, waits for the end and only then drops the handlers, as `Deliver` may still need them. An
// unsent or finished request skips the wait, so calling this twice does no harm.
void WebRequest::Dispose() {
  Abort();
  if (sent_ && !done_) WaitUntilDone();
  disposed_ = true;
  upload_ = nullptr;
  download_ = nullptr;
  certificates_ = nullptr;
}

// Blocks the calling thread until the end is queued, then delivers the items itself, so it does
// not depend on the dispatcher running meanwhile. The caller must hold a reference, because the
// delivery lets go of `owner`.
void WebRequest::WaitUntilDone() {
  if (!sent_ || done_) return;
  channel_->ended.Wait();
  Deliver();
}

std::optional<std::string> WebRequest::GetResponseHeader(const std::string& name) const {
  // There is no map until the headers have been delivered.
  if (!responseHeaders_) return std::nullopt;
  for (const auto& entry : responseHeaders_)
    if (EqualsIgnoreCase(entry.key, name)) return entry.value;
  return std::nullopt;
}

// Success counts as complete even when no length was announced; until then an unknown or zero
// length gives 0. 50 of 200 bytes give 0.25, and a body longer than announced is held at 1.
float WebRequest::DownloadProgress() const {
  if (result_ == WebRequestResult::Success) return 1.0f;
  if (!length_ || *length_ == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(delivered_) / static_cast<double>(*length_)));
}

float WebRequest::UploadProgress() const {
  if (result_ == WebRequestResult::Success) return 1.0f;
  // The channel exists only from `Send` on.
  if (!channel_) return 0.0f;
  const uint64_t total = channel_->uploadTotal;
  return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(channel_->uploaded) / static_cast<double>(total));
}

uint64_t WebRequest::UploadedBytes() const { return channel_ ? channel_->uploaded.load() : 0; }

// An operation without a request counts as done, with full progress, so nobody waits on it
// forever.
bool WebRequestOperation::IsDone() { return !request_ || request_->IsDone(); }

float WebRequestOperation::Progress() { return request_ ? request_->DownloadProgress() : 1.0f; }

}  // namespace Engine
