#pragma once
// SmartThreadPool: a fixed set of worker threads that run queued jobs, first in, first started. Nothing in the host
// makes one; scripts do, and their jobs run on the workers.

#include <cstdint>

#include "core/any.h"
#include "core/callback.h"
#include "core/reflect.h"

namespace Orrin::Common {

using WaitCallback = Callback<void(Any)>;

class SmartThreadPool : public Object {
  ORRIN_CLASS(SmartThreadPool, Object);

 public:
  /// One queued job.
  class JobWorker : public Object {
    ORRIN_CLASS(JobWorker, Object);

   public:
    WaitCallback job;
    Any parameter;
  };

  /// Starts `threadCount` workers; `ArgumentError` for a negative count. The workers keep the pool alive, so a pool
  /// that nobody holds runs on until `Abort` or the end of the program.
  explicit SmartThreadPool(int32_t threadCount);
  ~SmartThreadPool() override;

  /// Queues `job`, to be called with `state` on a worker. An error the job raises is logged and the worker goes on.
  void QueueUserWorkItem(WaitCallback job, Any state);
  /// Stops the pool: queued jobs are dropped, running ones finish, and the call returns once every worker has ended.
  /// Called from a job, it waits for the other workers only.
  void Abort();

  int32_t m_ThreadCount = 0;

 private:
  struct Shared;
  /// The queue and the workers, which hold it too: the pool object itself may go while they run.
  Ref<Shared> shared;
};

}  // namespace Orrin::Common
