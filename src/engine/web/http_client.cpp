#include "engine/web/http_client.h"

#include <deque>
#include <mutex>

#include "core/errors.h"
#include "core/log.h"
#include "core/sync.h"
#include "core/text.h"
#include "engine/scene/dispatcher.h"
#include "engine/web/transfer.h"
#include "engine/web/url.h"

namespace Engine {
namespace {

std::mutex validatorLock;
Web::CertificateValidator processValidator;

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

}  // namespace

/// One begun request: its handlers, run in order on the work pool one at a time.
struct HttpClientRequest::Call : std::enable_shared_from_this<Call>, Web::TransferSink {
  Handlers handlers;
  std::mutex lock;
  std::deque<std::function<void()>> queue;
  bool draining = false;
  std::atomic<bool> refused{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> wentOut{false};
  WaitEvent sent{ResetMode::Manual};  // set once the request went out or failed
  std::shared_ptr<Web::Transfer> transfer;

  void Post(std::function<void()> step) {
    {
      std::lock_guard guard(lock);
      queue.push_back(std::move(step));
      if (draining) return;
      draining = true;
    }
    WorkPool::Run([self = shared_from_this()] { self->Drain(); });
  }

  void Drain() {
    for (;;) {
      std::function<void()> step;
      {
        std::lock_guard guard(lock);
        if (queue.empty()) {
          draining = false;
          return;
        }
        step = std::move(queue.front());
        queue.pop_front();
      }
      try {
        step();
      } catch (const std::exception& error) {
        LogException(error);
      }
    }
  }

  void OnHeaders(int32_t status, std::string reason, Web::HeaderList headers, std::optional<uint64_t> length) override {
    HttpClientResponse response;
    response.status = status;
    response.statusDescription = std::move(reason);
    response.contentLength = length ? static_cast<int64_t>(*length) : -1;
    for (const auto& [name, value] : headers)
      if (EqualsIgnoreCase(name, "Content-Type")) response.contentType = value;
    response.headers = std::move(headers);
    Post([this, response = std::move(response)] {
      if (handlers.onResponse) handlers.onResponse(response);
    });
  }

  bool OnData(std::span<const uint8_t> data) override {
    if (refused) return false;
    Post([this, piece = std::vector<uint8_t>(data.begin(), data.end())] {
      if (refused || !handlers.onData) return;
      bool wanted = false;
      try {
        wanted = handlers.onData(piece);
      } catch (const std::exception& error) {
        LogException(error);
      }
      if (!wanted) refused = true;
    });
    return true;
  }

  void OnSent() override {
    wentOut = true;
    sent.Set();
  }

  void OnFinished(Web::TransferOutcome outcome) override {
    sent.Set();
    Post([this, outcome = std::move(outcome)] {
      if (finished.exchange(true)) return;
      if (refused) {
        if (handlers.onError) handlers.onError("the response's body was refused");
      } else if (outcome.kind == Web::TransferOutcome::Kind::Success) {
        if (handlers.onEnd) handlers.onEnd();
      } else if (handlers.onError) {
        handlers.onError(outcome.error);
      }
      handlers = {};
    });
  }
};

Ref<HttpClientRequest> HttpClientRequest::Create(const std::string& url) {
  const Engine::Url parsed = Engine::Url::Parse(url);
  if (parsed.scheme != "http" && parsed.scheme != "https") return nullptr;
  return Ref<HttpClientRequest>(new HttpClientRequest(url));
}

HttpClientRequest::~HttpClientRequest() = default;

void HttpClientRequest::SetMethod(std::string method) {
  if (!IsToken(method)) throw ArgumentError("\"" + method + "\" is no HTTP method");
  method_ = std::move(method);
}

void HttpClientRequest::SetHeader(const std::string& name, const std::string& value) {
  if (!IsToken(name)) throw ArgumentError("\"" + name + "\" is no HTTP header name");
  if (value.find_first_of("\r\n") != std::string::npos)
    throw ArgumentError("the value of the header \"" + name + "\" holds a line break");
  headers_.emplace_back(name, value);
}

void HttpClientRequest::Begin(Handlers handlers) {
  if (call_) throw StateError("a request can be begun only once");
  call_ = std::make_shared<Call>();
  call_->handlers = std::move(handlers);
  Web::TransferSpec order;
  order.url = url_;
  order.method = method_;
  order.headers = headers_;
  order.body = body_;
  order.timeoutMs = timeoutMs_;
  order.http10 = http10_;
  {
    std::lock_guard guard(validatorLock);
    order.validator = processValidator;
  }
  std::shared_ptr<Web::Transfer> transfer = Web::Transfer::Start(std::move(order), call_);
  std::lock_guard guard(call_->lock);
  call_->transfer = std::move(transfer);
}

bool HttpClientRequest::WaitUntilSent(int32_t timeoutMs) {
  if (!call_) return false;
  return call_->sent.Wait(std::chrono::milliseconds(timeoutMs)) && call_->wentOut;
}

void HttpClientRequest::Abort() {
  if (!call_) return;
  std::shared_ptr<Web::Transfer> transfer;
  {
    std::lock_guard guard(call_->lock);
    transfer = call_->transfer;
  }
  if (transfer) transfer->Abort();
}

void HttpClientRequest::SetCertificateValidator(Web::CertificateValidator validator) {
  std::lock_guard guard(validatorLock);
  processValidator = std::move(validator);
}

}  // namespace Engine
