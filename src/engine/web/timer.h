#pragma once
// Timer: calls a function on a worker thread after a delay, and then again at a fixed period, in real time.
//
//   Timer watchdog([this] { CheckTimeOut(); }, 0, 1000);   // at once, then every second
//   watchdog.Dispose();                                     // no call starts after this

#include <cstdint>
#include <functional>
#include <memory>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class HOST_ONLY Timer {
 public:
  /// Calls `tick` after `dueMs` and then every `periodMs` (0: once). A tick that outlasts the period does not
  /// hold back the next one, which may run beside it on another worker.
  Timer(std::function<void()> tick, int64_t dueMs, int64_t periodMs);
  /// Disposes.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  /// Starts over with a new delay and period.
  void Change(int64_t dueMs, int64_t periodMs);
  /// No tick starts once this returns; one already running goes on to its end. Safe from inside a tick.
  void Dispose();
  bool IsDisposed() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace Engine
