#pragma once
// The download engine's front: `HttpDownload` numbers download tasks, keeps the waiting ones in a locked table with
// a first-in-first-out list of ids, and owns the pool of threads that runs them.
//
//   auto downloads = New<HttpDownload>(false);              // five download threads, running from here on
//   Ref<Task> task = downloads->ReqTask(url, "", handler, partialSize, -1);
//   downloads->Request(task);                               // the handler hears it on a download thread
//   downloads->CancelRequest(task->GetID());                // a waiting task: with RemoveTask, it never runs
//   downloads->RemoveTask(task->GetID());
//
// In blocking mode (`HttpThread`) each of five threads runs one task at a time as one `HttpRequest`; in
// asynchronous mode (`HttpThreadA`) one dispatcher thread keeps five `HttpRequestA` slots busy. A task that a
// thread has taken is no longer in the table, so `CancelRequest` reaches only waiting tasks; a running one stops
// when its own `State` is set to Canceling.
//
// `Dispose` stops the pool without waking its sleeping threads; destroying the manager wakes and joins them.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bytes.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "core/thread.h"
#include "net/download_task.h"

namespace Orrin::Base {

class HttpDownload;
class HttpRequest;
class HttpRequestA;

/// The pool of threads behind a manager.
class IHttpThread {
  ORRIN_INTERFACE(IHttpThread);

 public:
  virtual ~IHttpThread() = default;
  /// Starts the threads; they take tasks from `manager` until stopped. The threads reach the manager weakly, so
  /// that dropping it stops them.
  virtual void Start(const Weak<HttpDownload>& manager) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() = 0;
  /// Says that work was filed.
  virtual void SetEvent() = 0;
  /// A thread's body.
  virtual void Run(const Weak<HttpDownload>& manager) = 0;
};

namespace Detail {
/// What a pool shares with its threads, which may outlive it by a moment.
struct DownloadPoolState {
  std::shared_ptr<WaitEvent> m_autoResetEvent = std::make_shared<WaitEvent>(ResetMode::Auto, true);
  std::atomic<bool> m_Stop{false};
  /// The pool is going away: threads end without taking more work.
  std::atomic<bool> closing{false};
  /// Work was filed since the dispatcher last looked (asynchronous mode).
  std::atomic<bool> filed{false};
  std::atomic<int32_t> running{0};
};
}  // namespace Detail

/// Blocking mode: five threads, each running one task at a time.
class HttpThread : public Object, public IHttpThread {
  ORRIN_CLASS(HttpThread, Object);

 public:
  static constexpr int32_t m_threadNum = 5;
  /// The size of each thread's read buffer and head cache.
  static constexpr int32_t kBufferSize = 102400;

  HttpThread();
  /// Wakes and joins the threads.
  ~HttpThread() override;

  /// Sets the stop flag back; the threads are made once.
  void Start(const Weak<HttpDownload>& manager) override;
  /// Sets the stop flag; sleeping threads stay asleep until the next signal.
  void Stop() override;
  bool IsRunning() override;
  void SetEvent() override;
  void Run(const Weak<HttpDownload>& manager) override;
  /// Runs one task to its end; false when the answer was refused (an error status or head).
  bool Do(const Ref<Task>& task, const Bytes& buffer, const Bytes& bufferCache);

 private:
  HOST_ONLY void RunLoop(Weak<HttpDownload> manager);
  HOST_ONLY void Shutdown();
  /// Runs `task` and reports to its handler what `Do` let escape.
  HOST_ONLY void RunTask(const Ref<Task>& task, const Bytes& buffer, const Bytes& bufferCache);
  /// Reads the body of a parsed answer up to its size, reporting as it goes.
  HOST_ONLY void ReadBody(const Ref<Task>& task, HttpRequest& request, const Bytes& buffer);

  HOST_ONLY std::vector<Thread> m_threadLst;
  HOST_ONLY std::shared_ptr<Detail::DownloadPoolState> state_ = std::make_shared<Detail::DownloadPoolState>();
};

/// Asynchronous mode: one dispatcher thread and five request slots driven by their transports' completions.
class HttpThreadA : public Object, public IHttpThread {
  ORRIN_CLASS(HttpThreadA, Object);

 public:
  static constexpr int32_t m_nAsyncNum = 5;

  HttpThreadA();
  ~HttpThreadA() override;

  void Start(const Weak<HttpDownload>& manager) override;
  /// Sets the stop flag and wakes the dispatcher, which ends.
  void Stop() override;
  bool IsRunning() override;
  void SetEvent() override;
  void Run(const Weak<HttpDownload>& manager) override;
  bool IsStoped();
  /// Wakes the dispatcher to look at its slots; a slot calls it when its task has ended.
  HOST_ONLY void Wake();

 private:
  HOST_ONLY void RunLoop(Weak<HttpDownload> manager);
  HOST_ONLY void Shutdown();

  HOST_ONLY Thread m_thread;
  HOST_ONLY std::shared_ptr<Detail::DownloadPoolState> state_ = std::make_shared<Detail::DownloadPoolState>();
};

/// The manager: files tasks and hands them to its pool's threads in filing order.
class HttpDownload : public Object {
  ORRIN_CLASS(HttpDownload, Object);

 public:
  /// Creates the pool, blocking unless `bAsync`, and starts it.
  explicit HttpDownload(bool bAsync);
  ~HttpDownload() override;

  /// A new task with the next id; not filed.
  Ref<Task> ReqTask(const std::string& url, const std::string& path, const Ref<DownloadHandler>& handler,
                    int64_t startPos, int64_t endPos);
  /// Files `task` under its own id and returns that id.
  uint32_t Request(const Ref<Task>& task);
  /// Makes a task with the next id and files it.
  uint32_t Request(const std::string& url, const std::string& path, const Ref<DownloadHandler>& handler,
                   int64_t startPos, int64_t endPos);
  /// The first waiting task in filing order, taken out of the table; null when none waits.
  Ref<Task> GetTask();
  /// Marks a waiting task Canceling; it still runs unless it is removed too.
  void CancelRequest(uint32_t id);
  void RemoveTask(uint32_t id);
  /// Stops the pool.
  void Dispose();
  /// With `Config.EnableHttpDownloadLog` on, logs a filed task.
  void PrintReq(const std::string& mark, const std::string& url);

  /// The waiting tasks by id.
  Map<uint32_t, Ref<Task>> m_task;
  Ref<IHttpThread> m_ThreadMgr;
  /// The ids in filing order; may hold ids that left the table.
  List<uint32_t> m_lst;
  /// The last id given out.
  uint32_t m_ID = 0;

 private:
  HOST_ONLY Mutex m_dictLocker;
};

}  // namespace Orrin::Base
