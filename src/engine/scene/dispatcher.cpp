#include "engine/scene/dispatcher.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/thread.h"
#include "engine/scene/runtime.h"

namespace Engine {

namespace {

struct Posted {
  std::mutex lock;
  std::vector<std::function<void()>> items;
};

Posted& Queue() {
  static Posted* posted = new Posted;
  return *posted;
}

// Enough threads for file and network waits to overlap, and few enough to stay out of the frame's way.
constexpr unsigned kMinWorkers = 2;
constexpr unsigned kMaxWorkers = 4;

class Pool {
 public:
  Pool() {
    unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, kMinWorkers, kMaxWorkers);
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }

  // Work still queued is dropped; running work finishes first. (The shared pool is never destroyed.)
  ~Pool() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    threads_.clear();  // joins each, letting go of the script lock meanwhile
  }

  void Add(std::function<void()> work) {
    {
      std::lock_guard guard(lock_);
      queue_.push_back(std::move(work));
    }
    wake_.notify_one();
  }

  int32_t Size() const { return static_cast<int32_t>(threads_.size()); }

 private:
  void Work() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        work();
      } catch (const std::exception& error) {
        LogMessage(LogType::Exception, std::string("background work: ") + error.what());
      }
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<Thread> threads_;
};

Pool& Workers() {
  // Never destroyed: threads that outlive main() (a transfer finishing as the program ends) may still hand work
  // over, and must not find the pool's lock and signal gone. The workers end with the process.
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

void Dispatcher::Post(std::function<void()> work) {
  if (!work) return;
  Posted& posted = Queue();
  std::lock_guard guard(posted.lock);
  posted.items.push_back(std::move(work));
}

int32_t Dispatcher::Pending() {
  Posted& posted = Queue();
  std::lock_guard guard(posted.lock);
  return static_cast<int32_t>(posted.items.size());
}

void Dispatcher::RunPosted() {
  std::vector<std::function<void()>> batch;
  {
    Posted& posted = Queue();
    std::lock_guard guard(posted.lock);
    batch.swap(posted.items);
  }
  for (const auto& work : batch) Runtime::Guard("posted work", nullptr, work);
}

void WorkPool::Run(std::function<void()> work) {
  if (work) Workers().Add(std::move(work));
}

int32_t WorkPool::ThreadCount() { return Workers().Size(); }

}  // namespace Engine
