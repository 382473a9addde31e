/*
 * Measures connection quality in two independent ways: timed HTTP requests to two URLs, and an
 * echo sent every second to one address. For the first, `SendRequest` starts worker tasks for both
 * URLs; each sends its requests one after another and stores their times in slots guarded by
 * `lock_`. When a side's count of running tasks falls to zero, its slots are sorted and averaged
 * and its completion flag is set, so results are to be read after the flag. For the second, a
 * routine keeps running figures that `Dispose` clears.
 */
#include "net/network_probes.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "core/format.h"
#include "core/log.h"
#include "engine/device/preferences.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/scene_object.h"
#include "engine/web/http_client.h"

namespace Orrin::Script {

namespace {

constexpr int32_t kFirstErrorStatus = 400;
/// Ticks (100 ns) per minute, for the cache-busting stamp.
constexpr int64_t kTicksPerMinute = 600'000'000;
constexpr int32_t kStampRange = 10'000'000;
constexpr double kProbePeriodSeconds = 1.0;

/// One timed GET: waits for the answer's head, never for its body. The failure's text, or nothing.
std::optional<std::string> TimedGet(const std::string& url, int32_t timeoutMs) {
  const Ref<Engine::HttpClientRequest> request = Engine::HttpClientRequest::Create(url);
  if (!request) return "'" + url + "' is no http or https URL";
  struct Answer {
    WaitEvent ended{ResetMode::Manual};
    std::mutex lock;
    std::optional<std::string> failure;
  };
  // Shared with the callbacks, because one may still run after a time-out has made this function
  // return.
  const auto answer = std::make_shared<Answer>();
  request->SetTimeout(timeoutMs);
  request->Begin({.onResponse =
                      [answer](const Engine::HttpClientResponse& head) {
                        // The failure is stored before `Set`, since the waiting thread reads it as
                        // soon as it wakes.
                        if (head.status >= kFirstErrorStatus) {
                          std::lock_guard guard(answer->lock);
                          answer->failure = Format("the server answered {0} {1}", head.status, head.statusDescription);
                        }
                        answer->ended.Set();
                      },
                  .onData = [](std::span<const uint8_t>) { return false; },
                  .onEnd = [answer] { answer->ended.Set(); },
                  .onError =
                      [answer](const std::string& message) {
                        std::lock_guard guard(answer->lock);
                        // Once the head has arrived the request counts as answered, and an error
                        // that follows, while the body is being cut off, must not undo that.
                        if (!answer->ended.IsSet()) answer->failure = message;
                        answer->ended.Set();
                      }});
  if (!answer->ended.Wait(std::chrono::milliseconds(timeoutMs))) {
    request->Abort();
    return "the request timed out";
  }
  request->Abort();
  // A late error callback may hold the lock at this moment, so the read needs it too.
  std::lock_guard guard(answer->lock);
  return answer->failure;
}

}  // namespace

// ---- ConnectTestTask ----

ConnectTestTask::ConnectTestTask() = default;

bool ConnectTestTask::IsDone() {
  HOOK(IsDone);
  return done_;
}

void ConnectTestTask::Finish() { done_ = true; }

// ---- ConnectTest ----

ConnectTest::ConnectTest()
    : m_parallelismNum(Engine::Preferences::GetInt("ConnectTest_ParallelismNum", kDefaultParallelism)),
      m_totalNum(Engine::Preferences::GetInt("ConnectTest_totalNum", kDefaultTotal)),
      m_timeOut(Engine::Preferences::GetInt("ConnectTest_timeOut", kDefaultTimeoutMs)) {
  // At least two slots stay outside the window, one at each end: with 10 in total at most 8 count,
  // slots 1 to 8. A total of 2 or less leaves no window, and the average is then 0.
  m_validNum = std::min(Engine::Preferences::GetInt("ConnectTest_validNum", kDefaultValid), m_totalNum - 2);
  // A negative stored total would become an enormous size in the cast.
  const size_t slots = m_totalNum > 0 ? static_cast<size_t>(m_totalNum) : 0;
  arrDirectlyConnectTime.slots.assign(slots, 0.0);
  arrIndirectlyConnectTime.slots.assign(slots, 0.0);
}

ConnectTest::Times& ConnectTest::TimesOf(CONNECT_TYPE type) {
  return type == CONNECT_TYPE::DIRECTLY ? arrDirectlyConnectTime : arrIndirectlyConnectTime;
}

void ConnectTest::SendRequest(const std::string& url1, const std::string& url2) {
  HOOK(SendRequest, url1, url2);
  const DateTime now = DateTime::Now();
  const DateTime last = GetDateTimeInPreferences("ConnectTest_lastTime");
  const int32_t coolDown = Engine::Preferences::GetInt("ConnectTest_coolDown", kDefaultCoolDownSeconds);
  const bool off = Engine::Preferences::GetInt("ConnectTest_switch", 1) == 0;
  // The cast keeps the product in 64 bits: 300 seconds are already 3,000,000,000 ticks.
  if (off || now.Ticks() - last.Ticks() < static_cast<int64_t>(coolDown) * DateTime::kTicksPerSecond) {
    // Switched off or still cooling down: the owning scene object is destroyed, no task starts and
    // the completion flags stay as they were.
    if (const Ref<Engine::SceneObject> holder = Owner()) Engine::EngineObject::Destroy(holder);
    return;
  }
  // Saved before any request goes out, so a run whose requests all fail uses up the cool-down as
  // well.
  SaveDateTimeInPreferences("ConnectTest_lastTime", now);
  m_bDirectlyComplete = false;
  m_bIndirectlyComplete = false;
  {
    Mutex::Guard guard(lock_);
    for (Times* times : {&arrDirectlyConnectTime, &arrIndirectlyConnectTime}) {
      // 0 marks a slot without an answer; a failed request leaves it so.
      std::fill(times->slots.begin(), times->slots.end(), 0.0);
      times->unsorted = true;
    }
  }
  for (int32_t index = 0; index < m_parallelismNum; ++index) {
    m_directlyTaskList.Add(HttpPostFile(CONNECT_TYPE::DIRECTLY, index, AppendTime(url1)));
    m_indirectlyTaskList.Add(HttpPostFile(CONNECT_TYPE::INDIRECTLY, index, AppendTime(url2)));
  }
}

Ref<ConnectTestTask> ConnectTest::HttpPostFile(CONNECT_TYPE type, int32_t index, const std::string& url) {
  HOOK(HttpPostFile, type, index, url);
  auto task = New<ConnectTestTask>();
  (type == CONNECT_TYPE::DIRECTLY ? directRunning_ : indirectRunning_)++;
  // The captured reference keeps the component alive until its task has ended, even if the scene
  // drops it earlier.
  Engine::WorkPool::Run([self = Ref<ConnectTest>(this), task, type, index, url] {
    // An exception leaving the task would skip `Finish` and `TaskEnded`, and the side would never
    // be reported complete.
    try {
      self->PostFile(type, index, url);
    } catch (const std::exception& failure) {
      LogInfo(std::string(failure.what()) + " url:" + url);
    }
    task->Finish();
    self->TaskEnded(type);
  });
  return task;
}

void ConnectTest::TaskEnded(CONNECT_TYPE type) {
  std::atomic<int32_t>& running = type == CONNECT_TYPE::DIRECTLY ? directRunning_ : indirectRunning_;
  // Decrement and test use one atomic result, so of two tasks ending together just one sees 0 and
  // goes on.
  if (--running > 0) return;
  // The average is worked out before the flag says so, so that a reader never sees the slots being sorted.
  const double average = Average(type);
  if (type == CONNECT_TYPE::DIRECTLY) {
    m_bDirectlyComplete = true;
    LogInfo(Format("All directly complete , average cost :{0}", average));
  } else {
    m_bIndirectlyComplete = true;
    LogInfo(Format("All indirectly complete , average cost : {0}", average));
  }
}

void ConnectTest::PostFile(CONNECT_TYPE type, int32_t index, const std::string& url) {
  HOOK(PostFile, type, index, url);
  // A stored parallelism of 0 must not divide.
  const int32_t n = m_parallelismNum > 0 ? m_totalNum / m_parallelismNum : 0;
  // `TimedGet` blocks, so a task has one request under way at a time and the number of tasks sets
  // the parallelism.
  for (int32_t i = 0; i < n; ++i) {
    const double t0 = GetMilliseconds();
    if (const std::optional<std::string> failure = TimedGet(url, m_timeOut)) {
      LogInfo(*failure + " url:" + url);
      continue;
    }
    // Each task has a block of `n` slots to itself: with 20 requests and 5 tasks `n` is 4, and
    // task 2 fills slots 8 to 11.
    HttpRequestCallBack(type, i + index * n, GetMilliseconds() - t0);
  }
}

void ConnectTest::HttpRequestCallBack(CONNECT_TYPE type, int32_t index, double cost) {
  HOOK(HttpRequestCallBack, type, index, cost);
  Mutex::Guard guard(lock_);
  Times& times = TimesOf(type);
  if (index < 0 || static_cast<size_t>(index) >= times.slots.size()) return;
  times.slots[static_cast<size_t>(index)] = cost;
  // Makes the next `Average` sort again.
  times.unsorted = true;
}

double ConnectTest::GetMilliseconds() {
  HOOK(GetMilliseconds);
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::string ConnectTest::AppendTime(const std::string& path) {
  HOOK(AppendTime, path);
  // One generator per thread, so callers on different threads need no lock.
  static thread_local std::mt19937 random(std::random_device{}());
  const int64_t minutes = DateTime::UtcNow().Ticks() / kTicksPerMinute;
  // The two numbers are joined without a separator: minute 123 and random 45 give `?t=12345`.
  // `path` must not bring a query of its own.
  return Format("{0}?t={1}{2}", path, minutes, std::uniform_int_distribution<int32_t>(0, kStampRange - 1)(random));
}

DateTime ConnectTest::GetDateTimeInPreferences(const std::string& key) {
  HOOK(GetDateTimeInPreferences, key);
  const DateTime epoch = DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Local);
  // A missing or unreadable date reads as 1970, which lets the cool-down count as over.
  if (!Engine::Preferences::HasKey(key)) return epoch;
  const std::optional<DateTime> read = DateTime::TryParseIso8601(Engine::Preferences::GetString(key));
  // The text holds local time without an offset.
  return read ? DateTime::FromTicks(read->Ticks(), DateTimeKind::Local) : epoch;
}

void ConnectTest::SaveDateTimeInPreferences(const std::string& key, const DateTime& dt) {
  HOOK(SaveDateTimeInPreferences, key, dt);
  // `kDateFormat` has to stay readable for `TryParseIso8601`; otherwise every read falls back to
  // 1970 and the cool-down stops working.
  Engine::Preferences::SetString(key, dt.ToString(kDateFormat));
}

// The caller holds `lock_`.
void ConnectTest::Settle(Times& times) {
  if (!times.unsorted) return;
  std::sort(times.slots.begin(), times.slots.end());
  times.unsorted = false;
}

// The middle `m_validNum` slots: 10 in total with 6 valid gives slots 2 to 7. Nothing is sorted
// here; the order is that of the requests until `Average` has run.
List<double> ConnectTest::Window(CONNECT_TYPE type) {
  Mutex::Guard guard(lock_);
  const Times& times = TimesOf(type);
  const int32_t start = (m_totalNum - m_validNum) / 2;
  const int32_t end = (m_totalNum + m_validNum) / 2;
  List<double> window;
  for (int32_t i = std::max(start, 0); i < end && static_cast<size_t>(i) < times.slots.size(); ++i) {
    window.Add(times.slots[static_cast<size_t>(i)]);
  }
  return window;
}

double ConnectTest::Average(CONNECT_TYPE type) {
  Mutex::Guard guard(lock_);
  Times& times = TimesOf(type);
  Settle(times);
  // Without a window there is nothing to divide by. The slots are sorted by now all the same.
  if (m_validNum <= 0) return 0.0;
  const int32_t start = (m_totalNum - m_validNum) / 2;
  const int32_t end = (m_totalNum + m_validNum) / 2;
  double sum = 0.0;
  for (int32_t i = std::max(start, 0); i < end && static_cast<size_t>(i) < times.slots.size(); ++i) {
    // A reference, so the time-out replaces the value in the slot: 0.7 is overwritten, 1.2 stays.
    // Slots are not sorted again for this, so a second call sums the same positions and gets the
    // same result.
    double& value = times.slots[static_cast<size_t>(i)];
    // Under a millisecond is no answer: it counts as the time-out.
    if (static_cast<int64_t>(value) == 0) value = m_timeOut;
    sum += value;
  }
  return sum / m_validNum;
}

bool ConnectTest::GetDirectlyConnectComplete() {
  HOOK(GetDirectlyConnectComplete);
  return m_bDirectlyComplete;
}

bool ConnectTest::GetIndirectlyConnectComplete() {
  HOOK(GetIndirectlyConnectComplete);
  return m_bIndirectlyComplete;
}

List<double> ConnectTest::GetDirectlyConnectTime() {
  HOOK(GetDirectlyConnectTime);
  Mutex::Guard guard(lock_);
  // Every slot, not just the window, including those still at 0.
  return List<double>(arrDirectlyConnectTime.slots);
}

List<double> ConnectTest::GetIndirectlyConnectTime() {
  HOOK(GetIndirectlyConnectTime);
  Mutex::Guard guard(lock_);
  return List<double>(arrIndirectlyConnectTime.slots);
}

List<double> ConnectTest::GetValidDirectlyConnectTime() {
  HOOK(GetValidDirectlyConnectTime);
  return Window(CONNECT_TYPE::DIRECTLY);
}

List<double> ConnectTest::GetValidIndirectlyConnectTime() {
  HOOK(GetValidIndirectlyConnectTime);
  return Window(CONNECT_TYPE::INDIRECTLY);
}

double ConnectTest::GetDirectlyAverageConnectTime() {
  HOOK(GetDirectlyAverageConnectTime);
  return Average(CONNECT_TYPE::DIRECTLY);
}

double ConnectTest::GetIndirectlyAverageConnectTime() {
  HOOK(GetIndirectlyAverageConnectTime);
  return Average(CONNECT_TYPE::INDIRECTLY);
}

// ---- PingCheck ----

PingCheck::PingCheck() = default;

// Figures from an earlier address are not cleared here, nor is its routine stopped; `Dispose` does
// both and belongs before a change of address.
void PingCheck::Active(const std::string& ip) {
  HOOK(Active, ip);
  IPAddress = ip;
  StartRoutine(CheckPing());
}

PingCheck::pingData PingCheck::GetPingData() {
  HOOK(GetPingData);
  return {IPAddress, MaxPing, MinPing, AvgPing, countNum};
}

void PingCheck::Dispose() {
  HOOK(Dispose);
  StopAllRoutines();
  ping = nullptr;
  IPAddress.clear();
  MaxPing = MinPing = AvgPing = delayTime = 0.0f;
  countNum = 0;
}

// Each call collects the echo sent by the call before and sends the next, so a time enters the
// figures one period after its echo went out.
void PingCheck::Sample() {
  if (ping && ping->IsDone()) {
    delayTime = static_cast<float>(ping->Time());
    ping = nullptr;
  }
  // An echo that has not come back by now is given up.
  ping = New<Engine::Ping>(IPAddress);
  // A negative time stays out of the figures, but the next echo is already on its way.
  if (delayTime < 0.0f) return;
  MaxPing = std::max(MaxPing, delayTime);
  // 0 stands for no minimum yet; without that test the minimum could never leave 0.
  if (MinPing == 0.0f || MinPing > delayTime) MinPing = delayTime;
  ++countNum;
  // The mean is carried on without storing samples: an average of 20 over two, then a 50, gives 20
  // * 2 / 3 + 50 / 3 = 30.
  AvgPing = countNum < 2 ? delayTime
                         : AvgPing * static_cast<float>(countNum - 1) / static_cast<float>(countNum) +
                               delayTime / static_cast<float>(countNum);
}

Engine::Routine PingCheck::CheckPing() {
  HOOK(CheckPing);
  // The reference is a parameter because parameters live in the coroutine's frame. A capture would
  // live in the temporary lambda, which is gone once the routine first suspends.
  return [](Ref<PingCheck> self) -> Engine::Routine {
    for (;;) {
      self->Sample();
      co_await Engine::Seconds(static_cast<float>(kProbePeriodSeconds));
    }
  }(Ref<PingCheck>(this));
}

}  // namespace Orrin::Script
