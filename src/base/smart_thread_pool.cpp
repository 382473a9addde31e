/*
 * Runs queued jobs on a fixed number of threads. Queue, lock, condition and stop flag live in one
 * shared object that each worker holds by `Ref`, so they outlast the pool object while a worker
 * still runs. A queued job wakes one worker, which takes the oldest record under the lock and runs
 * its job outside; `Abort` discards what is still queued and joins the workers.
 */
#include "base/smart_thread_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "base/class_pool.h"
#include "core/format.h"
#include "core/log.h"
#include "core/sync.h"
#include "core/thread.h"

namespace Orrin::Common {

namespace {

void ClearJob(Ref<SmartThreadPool::JobWorker> worker) {
  worker->job = nullptr;
  worker->parameter = Any();
}

/// Adapts core's mutex, which lets go of the script lock while it waits, to the standard condition.
struct SyncRoot {
  Mutex mutex;
  void lock() { mutex.Lock(); }
  void unlock() { mutex.Unlock(); }
};

}  // namespace

struct SmartThreadPool::Shared : Object {
  std::vector<Thread> m_Threads;
  std::deque<Ref<JobWorker>> m_JobQueue;
  Ref<ClassPool<Ref<JobWorker>>> m_JobWorkerPool = New<ClassPool<Ref<JobWorker>>>(&ClearJob, &ClearJob);
  SyncRoot m_JobSyncRoot;
  std::condition_variable_any m_JobQueued;
  std::atomic<bool> m_Abort{false};

  void WorkerLoop(int32_t index) {
    while (!m_Abort.load()) {
      WaitCallback job;
      Any parameter;
      {
        std::unique_lock hold(m_JobSyncRoot);
        m_JobQueued.wait(hold, [&] { return !m_JobQueue.empty() || m_Abort.load(); });
        if (m_Abort.load()) break;
        Ref<JobWorker> record = std::move(m_JobQueue.front());
        m_JobQueue.pop_front();
        // Copied out before the record goes back, because from then on it may be cleared and
        // reused.
        job = record->job;
        parameter = record->parameter;
        m_JobWorkerPool->Release(std::move(record));
      }
      if (!job) continue;
      try {
        job(parameter);
      } catch (const std::exception& error) {
        LogError(Format("SmartThreadPool worker {0}: the job failed: {1}", index, error.what()));
      }
    }
  }
};

SmartThreadPool::SmartThreadPool(int32_t threadCount) {
  // Zero is allowed; jobs are then queued but no thread takes them.
  if (threadCount < 0) throw ArgumentError(Format("a thread pool cannot have {0} threads", threadCount));
  m_ThreadCount = threadCount;
  shared = New<Shared>();
  shared->m_Threads.reserve(static_cast<size_t>(threadCount));
  for (int32_t index = 0; index < threadCount; ++index) {
    shared->m_Threads.emplace_back([state = shared, index] { state->WorkerLoop(index); });
  }
}

SmartThreadPool::~SmartThreadPool() = default;

void SmartThreadPool::QueueUserWorkItem(WaitCallback job, Any state) {
  HOOK(QueueUserWorkItem, job, state);
  {
    std::lock_guard hold(shared->m_JobSyncRoot);
    Ref<JobWorker> record = shared->m_JobWorkerPool->Get();
    record->job = std::move(job);
    record->parameter = std::move(state);
    shared->m_JobQueue.push_back(std::move(record));
  }
  shared->m_JobQueued.notify_one();
}

void SmartThreadPool::Abort() {
  HOOK(Abort);
  shared->m_Abort.store(true);
  {
    // Taken after the flag is set: a worker that saw the flag unset is already waiting by the time
    // this lock is granted, so the wake-up below reaches it.
    std::lock_guard hold(shared->m_JobSyncRoot);
    while (!shared->m_JobQueue.empty()) {
      shared->m_JobWorkerPool->Release(std::move(shared->m_JobQueue.front()));
      shared->m_JobQueue.pop_front();
    }
  }
  shared->m_JobQueued.notify_all();
  for (Thread& thread : shared->m_Threads) {
    // A job may call `Abort` itself, and a thread that joined itself would wait for ever.
    if (!thread.IsCurrent()) thread.Join();
  }
}

}  // namespace Orrin::Common
