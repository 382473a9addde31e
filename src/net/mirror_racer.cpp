#include "net/mirror_racer.h"

#include "base/string_ex.h"
#include "core/log.h"
#include "engine/scene/time.h"
#include "net/http_front_door.h"
#include "net/http_range_request.h"

using namespace Orrin;
using namespace Orrin::Base;

BraskHttp::BraskHttp() = default;
BraskHttp::~BraskHttp() = default;

Map<std::string, Ref<CCallbackResponse>> BraskHttp::GetCache() {
  HOOK(GetCache);
  return _cache;
}

void BraskHttp::SetUrls(const std::string& key, const List<std::string>& urls) {
  HOOK(SetUrls, key, urls);
  if (!urls || urls.Count() == 0) return;
  const Callback<void(const Any&, bool)> step = [weak = Weak<BraskHttp>(this)](const Any& handler, bool success) {
    if (const Ref<BraskHttp> self = weak.Lock()) self->OnAttempt(handler, success);
  };
  for (const std::string& url : urls) {
    for (const EMHTTP_METHOD kind : methodList) {
      auto handler = New<CCallbackResponse>();
      handler->cMethod = kind;
      handler->url = url;
      handler->callback = step;
      handler->param = Any(key);
      sendlist.Add(handler);
    }
    _cache.Set(key, nullptr);
  }
}

void BraskHttp::Start() {
  HOOK(Start);
  finish = false;
  ++starts_;
  if (routineRunning_) return;
  routineRunning_ = true;
  RunableTaskExecutor::Getinstance()->AddTask(Ref<IRunnableTask>(this));
}

bool BraskHttp::CheckFinish() {
  HOOK(CheckFinish);
  for (const auto& [key, handler] : _cache) {
    if (!handler) return false;
  }
  finish = true;
  if (callback) callback(Any(Ref<BraskHttp>(this)));
  if (finish) callback = nullptr;
  return true;
}

void BraskHttp::Send(const Ref<CCallbackResponse>& pHandler) {
  HOOK(Send, pHandler);
  try {
    // An attempt that could not even start is dropped: retrying it would fail the same way for ever.
    const Ref<CHttp> http = CHttp::GetInstance();
    const bool started = http->Request(pHandler->cMethod, pHandler->url, pHandler, timeout);
    if (!started) pHandler->callback = nullptr;
  } catch (const std::exception& failure) {
    // One bad url costs its own attempt, never the others.
    LogError("BraskHttp: " + pHandler->url + ": " + Orrin::Base::Detail::DescribeFailure(failure));
  }
}

HttpRoutine BraskHttp::OnExcute() { return Steps(Ref<BraskHttp>(this)); }

void BraskHttp::SendBatch() {
  const int32_t n = std::min(kBatchSize, sendlist.Count());
  std::vector<Ref<CCallbackResponse>> batch;
  for (int32_t i = 0; i < n; ++i) batch.push_back(sendlist[i]);
  for (int32_t i = 0; i < n; ++i) sendlist.RemoveAt(0);
  for (const Ref<CCallbackResponse>& handler : batch) Send(handler);
}

HttpRoutine BraskHttp::Steps(Ref<BraskHttp> self) {
  double due = Engine::Time::Real();
  while (!self->finish) {
    self->SendBatch();
    due += kBatchPeriodSeconds;
    while (!self->finish && Engine::Time::Real() < due) co_await NextStep{};
  }
  StringEx::print(Any(self), List<Any>{"Exist BraskHttp"});
  self->routineRunning_ = false;
  // Attempts never sent go with the pass; they would otherwise hold the racer through their callbacks.
  self->sendlist.Clear();
}

void BraskHttp::OnAttempt(const Any& handlerValue, bool success) {
  const Ref<CCallbackResponse> handler = Cast<CCallbackResponse>(handlerValue.AsObject());
  if (!handler) return;
  if (success) {
    _cache.Set(handler->param.AsText(), handler);
    const int64_t starts = starts_;
    // A callback that rejects the answers without starting over is asked again, by the mirror that just answered.
    if (CheckFinish() && !finish && starts_ == starts) Requeue(handler);
    return;
  }
  if (finish) return;
  StringEx::PrintError(Any(Ref<BraskHttp>(this)),
                       List<Any>{"BraskHttp:error:", handler->Geterror(), handler->GetDesc()});
  Requeue(handler);
}

void BraskHttp::Requeue(const Ref<CCallbackResponse>& handler) {
  auto again = New<CCallbackResponse>();
  again->cMethod = handler->cMethod;
  again->url = handler->url;
  again->callback = handler->callback;
  again->err_callback = handler->err_callback;
  again->param = handler->param;
  sendlist.Add(again);
}
