#pragma once
// ScriptLock: the one process-wide lock under which scripts run.
//
// The bridge takes it on every entry to Lua, and it is recursive: a script that calls the host that calls a script
// enters again. Nobody may wait for anything else while holding it, because a worker thread that meets a filled hook
// slot needs it and may hold the very mutex the waiter wants. So every wait in client code goes through core's own
// `Mutex`, `WaitEvent`, `Thread::Join` and `Thread::Sleep` (core/sync.h, core/thread.h), which let go of the script
// lock fully while they block and take it back, at the same depth, afterwards. Client code never blocks on a
// std::mutex, condition variable or join of its own where it may hold the script lock.

namespace Orrin {

class ScriptLock {
 public:
  /// Takes the lock, or enters it once more on a thread that holds it.
  static void Enter();
  /// Leaves once; `StateError` on a thread that does not hold it.
  static void Leave();
  static bool IsHeldByThisThread();
  /// How many times this thread has entered and not left; 0 when it does not hold the lock.
  static int Depth();

  /// Holds the lock for a scope.
  class Guard {
   public:
    Guard() { Enter(); }
    ~Guard() { Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  };
};

/// Lets go of the script lock fully for a scope if this thread holds it, and takes it back at the same depth when
/// the scope ends. Every blocking call that may run under the script lock wraps its wait in one.
class ScriptLockRelease {
 public:
  ScriptLockRelease();
  ~ScriptLockRelease();
  ScriptLockRelease(const ScriptLockRelease&) = delete;
  ScriptLockRelease& operator=(const ScriptLockRelease&) = delete;

 private:
  int depth_;
};

}  // namespace Orrin
