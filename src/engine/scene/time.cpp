#include "engine/scene/time.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/thread.h"

namespace Engine {

namespace {

constexpr float kDefaultFixedStep = 0.02f;
constexpr float kMinFixedStep = 1e-4f;
constexpr int32_t kDefaultSyncCount = 1;
constexpr int32_t kMaxSyncCount = 4;
// Beyond this a script's time scale would only make frames longer than anything can follow.
constexpr float kMaxTimeScale = 100.0f;
// A frame runs at most this many fixed steps; the rest are dropped, so a long stall or a huge step cannot keep one
// frame busy for ever.
constexpr int kMaxFixedStepsPerFrame = 1000;

struct State {
  std::unique_ptr<Clock> clock = std::make_unique<RealClock>();
  std::mutex clockLock;  // `Real` reads the clock from any thread
  double lastNow = 0.0;
  double scaled = 0.0;
  double scaledDelta = 0.0;
  double unscaled = 0.0;
  double unscaledDelta = 0.0;
  double fixedTime = 0.0;
  float timeScale = 1.0f;
  float fixedStep = kDefaultFixedStep;
  int64_t frameCount = 0;
  int32_t targetFrameRate = -1;
  int32_t syncCount = kDefaultSyncCount;
  bool inFixedStep = false;
  int fixedStepsThisFrame = 0;
};

State& S() {
  static State* state = new State;
  return *state;
}

}  // namespace

namespace {
std::atomic<int> realWork{0};
}

RealPace::RealPace() { realWork.fetch_add(1, std::memory_order_relaxed); }
RealPace::~RealPace() { realWork.fetch_sub(1, std::memory_order_relaxed); }
bool RealPace::IsHeld() { return realWork.load(std::memory_order_relaxed) > 0; }

void SteppedClock::BeginFrame() {
  auto now = std::chrono::steady_clock::now();
  if (RealPace::IsHeld()) {
    auto due = lastFrame_ +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(step_));
    if (due > now) {
      Thread::Sleep(std::chrono::ceil<std::chrono::milliseconds>(due - now));
      now = std::chrono::steady_clock::now();
    }
  }
  lastFrame_ = now;
  now_ += step_;
}

double RealClock::Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

float Time::Scaled() { return static_cast<float>(S().scaled); }

float Time::DeltaTime() {
  State& s = S();
  return s.inFixedStep ? s.fixedStep : static_cast<float>(s.scaledDelta);
}

float Time::Unscaled() { return static_cast<float>(S().unscaled); }
float Time::UnscaledDeltaTime() { return static_cast<float>(S().unscaledDelta); }

float Time::Real() {
  State& s = S();
  std::lock_guard lock(s.clockLock);
  return static_cast<float>(s.clock->Now());
}

float Time::TimeScale() { return S().timeScale; }
void Time::SetTimeScale(float scale) {
  S().timeScale = scale > 0.0f ? std::min(scale, kMaxTimeScale) : 0.0f;  // NaN counts as 0
}
float Time::FixedStep() { return S().fixedStep; }
void Time::SetFixedStep(float seconds) { S().fixedStep = seconds >= kMinFixedStep ? seconds : kMinFixedStep; }
float Time::FixedTime() { return static_cast<float>(S().fixedTime); }
int64_t Time::FrameCount() { return S().frameCount; }
int32_t Time::TargetFrameRate() { return S().targetFrameRate; }
void Time::SetTargetFrameRate(int32_t framesPerSecond) {
  S().targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}
int32_t Time::SyncCount() { return S().syncCount; }
void Time::SetSyncCount(int32_t refreshes) { S().syncCount = std::clamp(refreshes, 0, kMaxSyncCount); }
bool Time::InFixedStep() { return S().inFixedStep; }

void Time::SetClock(std::unique_ptr<Clock> clock) {
  State& s = S();
  std::lock_guard lock(s.clockLock);
  s.clock = std::move(clock);
  s.lastNow = s.clock->Now();
}

Clock& Time::GetClock() { return *S().clock; }

void Time::BeginFrame() {
  State& s = S();
  double now;
  {
    std::lock_guard lock(s.clockLock);
    s.clock->BeginFrame();
    now = s.clock->Now();
  }
  s.unscaledDelta = std::max(0.0, now - s.lastNow);
  s.lastNow = now;
  s.unscaled += s.unscaledDelta;
  s.scaledDelta = s.unscaledDelta * s.timeScale;
  s.scaled += s.scaledDelta;
  ++s.frameCount;
  s.fixedStepsThisFrame = 0;
}

bool Time::BeginFixedStep() {
  State& s = S();
  // A step is due once scaled time has reached its end. The comparison allows for the rounding of the sums, so
  // that a frame as long as the step takes exactly one.
  double next = s.fixedTime + s.fixedStep;
  if (next > s.scaled + 1e-9) return false;
  if (++s.fixedStepsThisFrame > kMaxFixedStepsPerFrame) {
    s.fixedTime = s.scaled;
    return false;
  }
  s.fixedTime = next;
  s.inFixedStep = true;
  return true;
}

void Time::EndFixedStep() { S().inFixedStep = false; }

}  // namespace Engine
