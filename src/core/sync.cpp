#include "core/sync.h"

#include "core/errors.h"
#include "core/script_lock.h"

namespace Orrin {

void Mutex::Lock() {
  if (IsHeldByThisThread()) {
    ++depth_;
    return;
  }
  if (!mutex_.try_lock()) {
    ScriptLockRelease release;
    mutex_.lock();
  }
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  depth_ = 1;
}

bool Mutex::TryLock() {
  if (IsHeldByThisThread()) {
    ++depth_;
    return true;
  }
  if (!mutex_.try_lock()) return false;
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

void Mutex::Unlock() {
  if (!IsHeldByThisThread()) throw StateError("the mutex is not held by this thread");
  if (--depth_ > 0) return;
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}

bool WaitEvent::Consume() {
  if (!set_) return false;
  if (mode_ == ResetMode::Auto) set_ = false;
  return true;
}

void WaitEvent::Set() {
  std::lock_guard lock(mutex_);
  set_ = true;
  if (mode_ == ResetMode::Auto) {
    changed_.notify_one();
  } else {
    changed_.notify_all();
  }
}

void WaitEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool WaitEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

void WaitEvent::Wait() { Wait(std::chrono::milliseconds(-1)); }

bool WaitEvent::Wait(std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(mutex_);
    if (Consume()) return true;
  }
  if (timeout.count() == 0) return false;
  // Declared first, so the script lock is taken back only after `mutex_` is let go: a thread that holds the script
  // lock may be waiting to set this event.
  ScriptLockRelease release;
  std::unique_lock lock(mutex_);
  if (timeout.count() < 0) {
    changed_.wait(lock, [this] { return set_; });
  } else if (!changed_.wait_for(lock, timeout, [this] { return set_; })) {
    return false;
  }
  return Consume();
}

}  // namespace Orrin
