#pragma once
// Thread: a worker thread whose join lets go of the script lock while it waits (see core/script_lock.h), and which
// never joins the thread that calls it.
//
// An exception that escapes the body is logged, not fatal. Destroying a `Thread` joins it, except on the thread
// itself (its last owner went away there), which lets it run out on its own instead.

#include <chrono>
#include <functional>
#include <thread>

namespace Orrin {

class Thread {
 public:
  /// No thread.
  Thread() = default;
  /// Starts `body` on a new thread.
  explicit Thread(std::function<void()> body);
  Thread(Thread&& other) noexcept = default;
  /// Joins the thread this one held, then takes over `other`'s.
  Thread& operator=(Thread&& other);
  ~Thread();

  bool IsJoinable() const { return thread_.joinable(); }
  /// True on the thread itself.
  bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }
  /// Waits for the body to end; nothing when there is no thread, `StateError` on the thread itself.
  void Join();

  /// Sleeps on the real clock, letting go of the script lock meanwhile.
  static void Sleep(std::chrono::milliseconds duration);

 private:
  std::thread thread_;
};

/// Joins a standard thread the same way: `StateError` when it is the calling thread, nothing when not joinable.
void Join(std::thread& thread);

}  // namespace Orrin
