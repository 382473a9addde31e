#pragma once
// BraskHttp: fetches documents that are published on several mirrors, and stops once each has arrived from one.
//
//   auto racer = New<BraskHttp>();
//   racer->timeout = 20;
//   racer->callback = [](const Any& r) { ... Cast<BraskHttp>(r.AsObject())->GetCache() ... };
//   racer->SetUrls("update.json", mirrors);
//   racer->Start();
//
// Every url of a key is raced over three request kinds at once; at most 8 attempts leave per second of real time;
// a failed attempt goes back to the end of the queue as a fresh one, for as long as the racer runs; the latest
// success of each key is kept. When every key is answered the callback runs, on the main thread. A callback that
// turns `finish` back to false rejects the answers: the racer then goes on asking the mirror that answered last.

#include <array>
#include <cstdint>
#include <string>

#include "core/any.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "net/callback_response.h"
#include "net/runnable_task_executor.h"

class BraskHttp : public Orrin::Object, public Orrin::Base::IRunnableTask {
  ORRIN_CLASS(BraskHttp, Orrin::Object);

 public:
  static constexpr int32_t kBatchSize = 8;
  static constexpr double kBatchPeriodSeconds = 1.0;
  /// The kinds raced for every url, in this order.
  HOST_ONLY static constexpr std::array<Orrin::Base::EMHTTP_METHOD, 3> methodList = {
      Orrin::Base::EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB_TIMEOUT, Orrin::Base::EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB,
      Orrin::Base::EMHTTP_METHOD::EMHTTP_METHOD_WWW};

  BraskHttp();
  ~BraskHttp() override;

  /// Each key's answering handler; null while the key is pending. The racer's own map, not a copy.
  PROPERTY Orrin::Map<std::string, Orrin::Ref<Orrin::Base::CCallbackResponse>> GetCache();
  /// Registers `key` and queues its attempts; nothing for no urls.
  void SetUrls(const std::string& key, const Orrin::List<std::string>& urls);
  /// Starts (or goes on) racing; the racer has one routine however often it starts.
  void Start();
  /// Finishes when every key is answered: calls `callback` once and returns true.
  bool CheckFinish();
  void Send(const Orrin::Ref<Orrin::Base::CCallbackResponse>& pHandler);
  HOST_ONLY Orrin::Base::HttpRoutine OnExcute() override;

  /// Seconds, passed with every request; -1 for each kind's default.
  int32_t timeout = -1;
  /// True while idle and once done.
  bool finish = true;
  Orrin::List<Orrin::Ref<Orrin::Base::CCallbackResponse>> sendlist;
  /// Called with the racer once every key is answered.
  Orrin::Callback<void(const Orrin::Any& racer)> callback;

 private:
  HOST_ONLY static Orrin::Base::HttpRoutine Steps(Orrin::Ref<BraskHttp> self);
  /// What every attempt's handler calls when it completes.
  HOST_ONLY void OnAttempt(const Orrin::Any& handler, bool success);
  /// A fresh attempt like `handler`, at the end of the queue.
  HOST_ONLY void Requeue(const Orrin::Ref<Orrin::Base::CCallbackResponse>& handler);
  HOST_ONLY void SendBatch();

  Orrin::Map<std::string, Orrin::Ref<Orrin::Base::CCallbackResponse>> _cache;
  HOST_ONLY bool routineRunning_ = false;
  HOST_ONLY int64_t starts_ = 0;
};
