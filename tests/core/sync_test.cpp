#include "core/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "core/ref.h"
#include "core/script_lock.h"
#include "core/thread.h"

namespace Orrin {
namespace {

TEST(ScriptLockThreaded, CountsDepthPerThreadAndReleasesFully) {
  ScriptLock::Guard outer;
  ScriptLock::Guard inner;
  EXPECT_EQ(ScriptLock::Depth(), 2);
  {
    ScriptLockRelease release;
    EXPECT_FALSE(ScriptLock::IsHeldByThisThread());
    std::thread other([] {
      ScriptLock::Guard guard;  // free for others meanwhile
      EXPECT_EQ(ScriptLock::Depth(), 1);
    });
    other.join();
  }
  EXPECT_EQ(ScriptLock::Depth(), 2);
  std::thread([] { EXPECT_THROW(ScriptLock::Leave(), StateError); }).join();
}

// The case the lock rules exist for: this thread holds the script lock and wants a mutex that a worker holds
// while the worker needs the script lock to finish.
TEST(MutexThreaded, AWaiterLetsGoOfTheScriptLock) {
  Mutex mutex;
  std::promise<void> workerHolds;
  ScriptLock::Enter();
  ScriptLock::Enter();
  std::thread worker([&] {
    Mutex::Guard hold(mutex);
    workerHolds.set_value();
    ScriptLock::Guard script;  // a hook slot met while holding the mutex
  });
  workerHolds.get_future().wait();
  {
    Mutex::Guard guard(mutex);
    Mutex::Guard again(mutex);  // recursive, as a lock statement is
    EXPECT_TRUE(mutex.IsHeldByThisThread());
    EXPECT_EQ(ScriptLock::Depth(), 2);  // taken back at the same depth
  }
  EXPECT_FALSE(mutex.IsHeldByThisThread());
  ScriptLock::Leave();
  ScriptLock::Leave();
  worker.join();
  EXPECT_THROW(mutex.Unlock(), StateError);
}

TEST(MutexThreaded, KeepsCountsConsistentUnderContention) {
  Mutex mutex;
  int total = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        ScriptLock::Guard script;  // workers that hold the script lock while they take the mutex
        Mutex::Guard guard(mutex);
        ++total;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(total, 4000);
}

TEST(WaitEventThreaded, AWaiterLetsGoOfTheScriptLock) {
  WaitEvent done(ResetMode::Manual);
  ScriptLock::Guard script;
  std::thread worker([&] {
    ScriptLock::Guard guard;  // needs the lock the waiter holds
    done.Set();
  });
  done.Wait();
  EXPECT_EQ(ScriptLock::Depth(), 1);
  EXPECT_TRUE(done.IsSet());
  worker.join();
}

TEST(WaitEventThreaded, AutoResetReleasesOneWaiterPerSet) {
  WaitEvent ticket(ResetMode::Auto);
  WaitEvent passedOne(ResetMode::Auto);
  std::atomic<int> passed = 0;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      ticket.Wait();
      ++passed;
      passedOne.Set();
    });
  }
  for (int i = 1; i <= 3; ++i) {
    ticket.Set();
    passedOne.Wait();
    EXPECT_EQ(passed, i);
  }
  for (auto& waiter : waiters) waiter.join();
  EXPECT_FALSE(ticket.IsSet());
  EXPECT_FALSE(ticket.Wait(std::chrono::milliseconds(0)));
  EXPECT_FALSE(ticket.Wait(std::chrono::milliseconds(5)));
  ticket.Set();  // kept until someone waits
  EXPECT_TRUE(ticket.Wait(std::chrono::milliseconds(0)));
  EXPECT_FALSE(ticket.IsSet());
}

TEST(WaitEventThreaded, ManualResetReleasesEveryWaiter) {
  WaitEvent open(ResetMode::Manual, true);
  EXPECT_TRUE(open.Wait(std::chrono::milliseconds(0)));
  EXPECT_TRUE(open.IsSet());
  open.Reset();
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { open.Wait(); });
  open.Set();
  for (auto& waiter : waiters) waiter.join();
}

TEST(ThreadThreaded, JoinLetsGoOfTheScriptLockAndLogsErrors) {
  ScriptLock::Guard script;
  std::atomic<bool> ran = false;
  Thread worker([&] {
    ScriptLock::Guard guard;
    ran = true;
    throw StateError("logged, not fatal");
  });
  worker.Join();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(worker.IsJoinable());
  worker.Join();  // nothing left to join

  std::promise<std::thread*> self;
  std::thread plain([&] { EXPECT_THROW(Join(*self.get_future().get()), StateError); });
  self.set_value(&plain);
  Join(plain);
}

// A worker whose last owner lets go on the worker thread itself: destroying its Thread there must not join.
struct Worker : Object {
  Thread thread;
  WaitEvent* gone;
  explicit Worker(WaitEvent* gone) : gone(gone) {}
  ~Worker() override { gone->Set(); }
};

TEST(ThreadThreaded, ADestroyedThreadNeverJoinsItself) {
  WaitEvent gone(ResetMode::Manual);
  WaitEvent released(ResetMode::Manual);
  {
    Ref<Worker> worker = New<Worker>(&gone);
    worker->thread = Thread([keep = worker, &released] { released.Wait(); });
  }
  released.Set();  // the body ends and drops the last reference on its own thread
  gone.Wait();
}

}  // namespace
}  // namespace Orrin
