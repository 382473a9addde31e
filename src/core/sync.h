#pragma once
// Mutex and WaitEvent: the waits that client code uses, because they let go of the script lock while they block
// (see core/script_lock.h). Neither is copyable; share them by owning them in an Object.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Orrin {

/// A recursive mutex, as a `lock` statement expects: the holder may lock again and unlocks as often.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  /// Takes the mutex; when it must wait, it first lets go of the script lock and takes it back afterwards.
  void Lock();
  bool TryLock();
  /// `StateError` on a thread that does not hold the mutex.
  void Unlock();
  bool IsHeldByThisThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

  /// Holds the mutex for a scope.
  class Guard {
   public:
    explicit Guard(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~Guard() { mutex_.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Mutex& mutex_;
  };

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched only by the owner
};

enum class ResetMode {
  Manual,  // stays set until `Reset`, and releases every waiter
  Auto,    // releases one waiter and resets itself
};

/// An event that threads wait for.
class WaitEvent {
 public:
  explicit WaitEvent(ResetMode mode, bool set = false) : mode_(mode), set_(set) {}
  WaitEvent(const WaitEvent&) = delete;
  WaitEvent& operator=(const WaitEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  /// Waits until set; lets go of the script lock while it waits.
  void Wait();
  /// Waits until set or until `timeout` has passed on the real clock (a negative one waits forever); true when set.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  /// Takes the signal if it is there; called under `mutex_`.
  bool Consume();

  const ResetMode mode_;
  mutable std::mutex mutex_;  // held only briefly, never across a wait for anything else
  std::condition_variable changed_;
  bool set_;
};

}  // namespace Orrin
