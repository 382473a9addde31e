#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/scene/dispatcher.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

// "Threaded" tests also run under the thread sanitizer.
using Threaded = EngineTest;

TEST_F(Threaded, PostedWorkAlwaysWaitsForTheNextFrame) {
  Dispatcher::Post([&] {
    log.push_back("first");
    Dispatcher::Post([&] { log.push_back("posted by posted work"); });
    throw std::runtime_error("logged, and the rest still runs");
  });
  Dispatcher::Post([&] { log.push_back("second"); });
  std::thread([&] { Dispatcher::Post([&] { log.push_back("from a worker"); }); }).join();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Dispatcher::Pending(), 3);
  Frames(1);
  EXPECT_EQ(log, (Log{"first", "second", "from a worker"}));
  Frames(1);
  EXPECT_EQ(log.back(), "posted by posted work");
  EXPECT_TRUE(Runtime::IsMainThread());
  bool elsewhere = true;
  std::thread([&] { elsewhere = Runtime::IsMainThread(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST_F(Threaded, TheWorkPoolSurvivesFailingWork) {
  std::mutex lock;
  std::condition_variable done;
  int finished = 0;
  constexpr int kJobs = 20;
  for (int i = 0; i < kJobs; ++i) {
    WorkPool::Run([&, i] {
      if (i % 4 == 0) {
        std::lock_guard guard(lock);
        ++finished;
        done.notify_all();
        throw std::runtime_error("a failing job");
      }
      std::lock_guard guard(lock);
      ++finished;
      done.notify_all();
    });
  }
  std::unique_lock guard(lock);
  done.wait(guard, [&] { return finished == kJobs; });
  EXPECT_GE(WorkPool::ThreadCount(), 2);
}

}  // namespace
}  // namespace Engine::Testing
