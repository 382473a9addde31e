#include "base/smart_thread_pool.h"

#include <mutex>

#include "core/format.h"
#include "core/log.h"
#include "core/script_lock.h"

namespace Orrin::Common {

namespace {

void ClearJob(Ref<SmartThreadPool::JobWorker> worker) {
  worker->job = nullptr;
  worker->parameter = Any();
}

}  // namespace

SmartThreadPool::SmartThreadPool(int32_t threadCount) {
  if (threadCount < 0) throw ArgumentError(Format("a thread pool cannot have {0} threads", threadCount));
  m_JobWorkerPool = New<ClassPool<Ref<JobWorker>>>(&ClearJob, &ClearJob);
  m_ThreadCount = threadCount;
  m_Threads.reserve(static_cast<size_t>(threadCount));
  for (int32_t index = 0; index < threadCount; ++index) {
    // Each worker holds the pool, so that dropping the last script reference does not pull it from under them.
    Ref<SmartThreadPool> self(this);
    m_Threads.emplace_back([self, index] { self->WorkerLoop(index); });
  }
}

SmartThreadPool::~SmartThreadPool() = default;

void SmartThreadPool::QueueUserWorkItem(WaitCallback job, Any state) {
  HOOK(QueueUserWorkItem, job, state);
  {
    std::lock_guard hold(m_JobSyncRoot);
    Ref<JobWorker> record = m_JobWorkerPool->Get();
    record->job = std::move(job);
    record->parameter = std::move(state);
    m_JobQueue.push_back(std::move(record));
  }
  m_JobQueued.notify_one();
}

void SmartThreadPool::Abort() {
  HOOK(Abort);
  m_Abort.store(true);
  {
    std::lock_guard hold(m_JobSyncRoot);
    while (!m_JobQueue.empty()) {
      m_JobWorkerPool->Release(std::move(m_JobQueue.front()));
      m_JobQueue.pop_front();
    }
  }
  m_JobQueued.notify_all();
  for (Thread& thread : m_Threads) {
    if (!thread.IsCurrent()) thread.Join();
  }
}

void SmartThreadPool::WorkerLoop(int32_t index) {
  while (!m_Abort.load()) {
    WaitCallback job;
    Any parameter;
    {
      std::unique_lock hold(m_JobSyncRoot);
      m_JobQueued.wait(hold, [&] { return !m_JobQueue.empty() || m_Abort.load(); });
      if (m_Abort.load()) break;
      Ref<JobWorker> record = std::move(m_JobQueue.front());
      m_JobQueue.pop_front();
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

}  // namespace Orrin::Common
