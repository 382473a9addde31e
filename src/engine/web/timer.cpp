/*
 * Runs callbacks after a delay and then periodically, using one scheduling thread for the process
 * and the work pool for the callbacks themselves. Starting or changing a timer queues an entry
 * stamped with the timer's current generation; the scheduler sleeps until the earliest entry is
 * due, queues the next period and passes the tick on. Entries hold weak references and are checked
 * against the generation, so those of a changed, disposed or destroyed timer are dropped when they
 * come up.
 */
#include "engine/web/timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/log.h"
#include "core/thread.h"
#include "engine/scene/dispatcher.h"

namespace Engine {

using Clock = std::chrono::steady_clock;

struct Timer::State {
  std::function<void()> tick;
  std::mutex lock;          // guards what follows
  uint64_t generation = 0;  // moves on with each Change and Dispose, so older schedules fall through
  int64_t periodMs = 0;
  bool disposed = false;
};

namespace {

/// One thread that waits for the next due timer and hands its tick to the work pool.
class Scheduler {
 public:
  static Scheduler& Instance() {
    static Scheduler scheduler;
    return scheduler;
  }

  void Schedule(const std::shared_ptr<Timer::State>& state, uint64_t generation, Clock::time_point when) {
    {
      std::lock_guard guard(lock_);
      due_.emplace(when, Entry{state, generation});
    }
    changed_.notify_one();
  }

 private:
  struct Entry {
    std::weak_ptr<Timer::State> state;
    uint64_t generation;
  };

  Scheduler() : thread_([this] { Run(); }) {}
  ~Scheduler() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    changed_.notify_one();
    thread_.Join();
  }

  void Run() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
      if (due_.empty()) {
        changed_.wait(guard);
        continue;
      }
      const auto next = due_.begin();
      if (Clock::now() < next->first) {
        // The loop starts over after the wait, since an earlier entry may have been added or the
        // scheduler may be stopping.
        changed_.wait_until(guard, next->first);
        continue;
      }
      const Clock::time_point when = next->first;
      Entry entry = next->second;
      due_.erase(next);
      // Fire takes this same lock again through Schedule, so holding it here would deadlock.
      guard.unlock();
      Fire(entry, when);
      guard.lock();
    }
  }

  void Fire(const Entry& entry, Clock::time_point when) {
    const std::shared_ptr<Timer::State> state = entry.state.lock();
    if (!state) return;
    int64_t period = 0;
    {
      std::lock_guard guard(state->lock);
      if (state->disposed || state->generation != entry.generation) return;
      period = state->periodMs;
    }
    // Counted from the due time, not from now, so delays do not add up: due at 1000 with a period
    // of 500 gives 1500, even if this runs at 1003.
    if (period > 0) Schedule(state, entry.generation, when + std::chrono::milliseconds(period));
    WorkPool::Run([weak = entry.state, generation = entry.generation] {
      const std::shared_ptr<Timer::State> alive = weak.lock();
      if (!alive) return;
      {
        std::lock_guard guard(alive->lock);
        if (alive->disposed || alive->generation != generation) return;
      }
      // Called without the lock, so a tick may itself call Change or Dispose.
      alive->tick();
    });
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, Entry> due_;
  bool stopping_ = false;
  // Last, so that the members Run uses exist before the thread starts.
  Thread thread_;
};

}  // namespace

Timer::Timer(std::function<void()> tick, int64_t dueMs, int64_t periodMs) : state_(std::make_shared<State>()) {
  state_->tick = std::move(tick);
  Change(dueMs, periodMs);
}

Timer::~Timer() { Dispose(); }

void Timer::Change(int64_t dueMs, int64_t periodMs) {
  uint64_t generation = 0;
  {
    std::lock_guard guard(state_->lock);
    if (state_->disposed) return;
    // The new number makes entries already queued for the old schedule fall through in Fire.
    generation = ++state_->generation;
    state_->periodMs = periodMs;
  }
  Scheduler::Instance().Schedule(state_, generation,
                                 Clock::now() + std::chrono::milliseconds(std::max<int64_t>(dueMs, 0)));
}

void Timer::Dispose() {
  std::lock_guard guard(state_->lock);
  state_->disposed = true;
  ++state_->generation;
}

bool Timer::IsDisposed() const {
  std::lock_guard guard(state_->lock);
  return state_->disposed;
}

}  // namespace Engine
