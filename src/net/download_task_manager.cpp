/*
 * Files download tasks and runs them on one of two thread pools. A request goes into a table and
 * an id list under one lock, then signals the pool; a woken thread takes the oldest waiting task
 * out again through GetTask and reports the outcome to the task's handler. The blocking pool reads
 * each body in its own loop, while the asynchronous one hands tasks to request slots and refills
 * them as they end. Threads hold the manager weakly and share a small state block with the pool,
 * so either may go away while a thread is still finishing.
 */
#include "net/download_task_manager.h"

#include <chrono>

#include "base/string_ex.h"
#include "base/switches.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/scene/dispatcher.h"
#include "net/http_range_request.h"

namespace Orrin::Base {

namespace {

// The wait for each slot still running when the dispatcher has stopped: with five busy slots, up
// to five waits, or 5 seconds.
constexpr auto kDispatcherWindDown = std::chrono::seconds(1);

std::string CodeText(WEB_REQ_CODE code) { return WEB_REQ_CODE_DESC::GetCodeDesc(code); }

// The state is stored before the handler is called, so a handler that reads it sees the final
// value. What the handler throws goes on to the caller.
void Fail(const Ref<Task>& task, WEB_REQ_CODE code, const std::string& text) {
  task->SetState(code == WEB_REQ_CODE::TaskCanceled ? TASK_STATE::Canceled : TASK_STATE::Error);
  task->GetHandler()->OnError(task, static_cast<int32_t>(code), text);
}

}  // namespace

// ---- HttpThread ----

HttpThread::HttpThread() = default;

HttpThread::~HttpThread() {
  const HookErrorsLogged hookErrors;
  Shutdown();
}

// Both flags are set before the signal, so a thread that wakes sees them. The stop flag ends a
// body being read; the closing flag ends the loop between tasks.
void HttpThread::Shutdown() {
  state_->m_Stop = true;
  state_->closing = true;
  // Each thread that wakes passes the signal on as it ends, so one signal wakes them all.
  state_->m_autoResetEvent->Set();
  for (Thread& thread : m_threadLst) {
    // A pool thread can drop the last reference and land here itself, and a thread cannot join
    // itself.
    if (!thread.IsCurrent()) thread.Join();
  }
}

void HttpThread::Start(const Weak<HttpDownload>& manager) {
  HOOK(Start, manager);
  state_->m_Stop = false;
  if (!m_threadLst.empty()) return;
  for (int32_t i = 0; i < m_threadNum; ++i) {
    // Counted before the thread exists, so IsRunning is true once Start returns. The thread lowers
    // it through its own copy of the shared pointer, which stays valid when the pool is gone.
    ++state_->running;
    m_threadLst.emplace_back([this, manager, state = state_] {
      RunLoop(manager);
      --state->running;
    });
  }
}

void HttpThread::Stop() {
  HOOK(Stop);
  state_->m_Stop = true;
}

bool HttpThread::IsRunning() {
  HOOK(IsRunning);
  return state_->running > 0;
}

void HttpThread::SetEvent() {
  HOOK(SetEvent);
  state_->m_autoResetEvent->Set();
}

void HttpThread::Run(const Weak<HttpDownload>& manager) {
  HOOK(Run, manager);
  RunLoop(manager);
}

void HttpThread::RunLoop(Weak<HttpDownload> manager) {
  // The pool may go while a task runs (its last reference can drop on this very thread), so between tasks only the
  // shared state is touched, and the pool itself only while the manager that owns it is held.
  const std::shared_ptr<Detail::DownloadPoolState> state = state_;
  const Bytes buffer = Bytes::Zeroed(kBufferSize);
  const Bytes bufferCache = Bytes::Zeroed(kBufferSize);
  for (;;) {
    state->m_autoResetEvent->Wait();
    // Takes tasks until none is left before it sleeps again, as one signal may stand for several
    // filed tasks.
    for (;;) {
      if (state->closing) {
        state->m_autoResetEvent->Set();
        return;
      }
      // This reference keeps the pool alive while the task runs. The manager's own reference ends
      // with the if block below, so a long download does not keep the manager from being
      // destroyed.
      Ref<HttpThread> self;
      Ref<Task> task;
      if (const Ref<HttpDownload> owner = manager.Lock()) {
        self = Ref<HttpThread>(this);
        task = owner->GetTask();
      }
      if (!task) {
        if (state->m_Stop) return;
        break;
      }
      // Wakes another thread to look for work. Three quick requests may leave the event set just
      // once; the thread that takes the first task passes the signal on, and so on down the list.
      state->m_autoResetEvent->Set();
      self->RunTask(task, buffer, bufferCache);
      // May destroy the pool on this thread, so from here on the loop uses only its local shared
      // state.
      self = nullptr;
      if (state->m_Stop) return;
    }
  }
}

void HttpThread::RunTask(const Ref<Task>& task, const Bytes& buffer, const Bytes& bufferCache) {
  try {
    Do(task, buffer, bufferCache);
  } catch (const std::exception& failure) {
    const std::string line = Format("Run, task.Url:{0}, task.Length:{1}, task.ID:{2} {3}", task->GetUrl(),
                                    task->GetLength(), task->GetID(), Detail::DescribeFailure(failure));
    Engine::Dispatcher::Post([line] { LogError(line); });
    try {
      // The handler may throw again while it hears of the error; that is logged, since an
      // exception leaving the thread's body would end the process.
      Fail(task, WEB_REQ_CODE::Exception, failure.what());
    } catch (const std::exception& again) {
      LogError(Format("Run, task.ID:{0}: its handler failed on the error: {1}", task->GetID(), again.what()));
    }
  }
}

// False is kept for refused answers: a null task, and one that failed with an exception, both give
// true.
bool HttpThread::Do(const Ref<Task>& task, const Bytes& buffer, const Bytes& bufferCache) {
  HOOK(Do, task, buffer, bufferCache);
  if (!task) return true;
  const Ref<HttpRequest> request = New<HttpRequest>();
  bool result = true;
  try {
    const WEB_REQ_CODE code = request->HttpDownload(task, bufferCache);
    if (code == WEB_REQ_CODE::HttpError) {
      // The status follows the code's text after a colon, so a missing resource ends in ":404".
      Fail(task, code, CodeText(code) + ":" + std::to_string(request->GetResponseCode()));
      result = false;
    } else if (code != WEB_REQ_CODE::Success) {
      Fail(task, code, CodeText(code));
      result = false;
    } else {
      ReadBody(task, *request, buffer);
    }
  } catch (const std::exception& failure) {
    request->Close();
    Fail(task, WEB_REQ_CODE::Exception, Detail::DescribeFailure(failure));
    return true;
  }
  request->Close();
  return result;
}

// Expects a parsed head. A size of 0 skips the loop, so the handler hears OnFinished without any
// data.
void HttpThread::ReadBody(const Ref<Task>& task, HttpRequest& request, const Bytes& buffer) {
  task->SetSize(request.GetBodySize());
  const int64_t size = task->GetSize();
  while (size > 0 && task->GetLength() < size) {
    // Stop is looked at before a read and cancellation after it, so a cancelled task waits for the
    // read under way, whose bytes are neither counted nor delivered.
    if (state_->m_Stop) {
      Fail(task, WEB_REQ_CODE::ThreadStop, CodeText(WEB_REQ_CODE::ThreadStop));
      return;
    }
    // Never past the body: whatever follows it is not the task's.
    const auto want = static_cast<int32_t>(std::min<int64_t>(kBufferSize, size - task->GetLength()));
    // If each read is filled, a body of 250000 bytes comes in pieces of 102400, 102400 and 45200.
    const int32_t read = request.ReadData(buffer, 0, want);
    if (task->GetState() == TASK_STATE::Canceling) {
      Fail(task, WEB_REQ_CODE::TaskCanceled, CodeText(WEB_REQ_CODE::TaskCanceled));
      return;
    }
    if (read == 0) {
      // The text ends in words, not a number: callers read a trailing status code into it.
      throw IoError(Format("the server closed the connection after {0} of {1} body bytes", task->GetLength(), size));
    }
    // Counted before the handler is called, as the handler derives the offset from it: with
    // StartPos 1000, Length 300 and a piece of 100, the piece begins at 1200.
    task->SetLength(task->GetLength() + read);
    task->GetHandler()->OnDataStream(task, buffer, read);
  }
  task->SetState(TASK_STATE::Finished);
  task->GetHandler()->OnFinished(task);
}

// ---- HttpThreadA ----

HttpThreadA::HttpThreadA() = default;

HttpThreadA::~HttpThreadA() {
  const HookErrorsLogged hookErrors;
  Shutdown();
}

void HttpThreadA::Shutdown() {
  state_->m_Stop = true;
  state_->closing = true;
  state_->m_autoResetEvent->Set();
  if (!m_thread.IsCurrent()) m_thread.Join();
}

void HttpThreadA::Start(const Weak<HttpDownload>& manager) {
  HOOK(Start, manager);
  state_->m_Stop = false;
  if (m_thread.IsJoinable()) return;
  ++state_->running;
  m_thread = Thread([this, manager, state = state_] {
    RunLoop(manager);
    --state->running;
  });
}

void HttpThreadA::Stop() {
  HOOK(Stop);
  state_->m_Stop = true;
  state_->m_autoResetEvent->Set();
}

bool HttpThreadA::IsRunning() {
  HOOK(IsRunning);
  return state_->running > 0;
}

void HttpThreadA::SetEvent() {
  HOOK(SetEvent);
  // Tells new work apart from a slot's Wake, which sets the same event. It comes before the signal
  // so that the woken dispatcher finds it.
  state_->filed = true;
  state_->m_autoResetEvent->Set();
}

void HttpThreadA::Wake() { state_->m_autoResetEvent->Set(); }

bool HttpThreadA::IsStoped() {
  HOOK(IsStoped);
  return state_->m_Stop;
}

void HttpThreadA::Run(const Weak<HttpDownload>& manager) {
  HOOK(Run, manager);
  RunLoop(manager);
}

void HttpThreadA::RunLoop(Weak<HttpDownload> manager) {
  // As in blocking mode, only the shared state and the slots are touched once the loop runs.
  const std::shared_ptr<Detail::DownloadPoolState> state = state_;
  std::vector<std::shared_ptr<WaitEvent>> slotEnded(m_nAsyncNum);
  std::vector<Ref<HttpRequestA>> slots;
  std::vector<uint32_t> slotTask(m_nAsyncNum, 0);
  for (int32_t i = 0; i < m_nAsyncNum; ++i) {
    // Manual reset: the event stays set until the dispatcher gets round to this slot, however many
    // wake-ups merge into one.
    slotEnded[i] = std::make_shared<WaitEvent>(ResetMode::Manual, false);
    slots.push_back(New<HttpRequestA>(slotEnded[i], Ref<HttpThreadA>(this)));
  }
  // Gives the slot the next waiting task; false means that none waits, which ends the filling of
  // idle slots.
  const auto startOn = [&](int32_t i, HttpDownload& owner) {
    const Ref<Task> task = owner.GetTask();
    if (!task) return false;
    slotTask[i] = task->GetID();
    slots[i]->AsyncHttpDownload(task);
    return true;
  };
  while (!state->m_Stop) {
    state->m_autoResetEvent->Wait();
    if (state->m_Stop) break;
    const Ref<HttpDownload> owner = manager.Lock();
    if (!owner) continue;
    // Slots whose task ended get the next waiting task.
    for (int32_t i = 0; i < m_nAsyncNum; ++i) {
      if (!slotEnded[i]->IsSet()) continue;
      // Reset before the slot is started again, or the end of its next task could be wiped out.
      slotEnded[i]->Reset();
      owner->RemoveTask(slotTask[i]);
      if (!slots[i]->IsRunning()) startOn(i, *owner);
    }
    // New work goes to the idle slots in order.
    if (state->filed.exchange(false)) {
      for (int32_t i = 0; i < m_nAsyncNum; ++i) {
        if (slots[i]->IsRunning()) continue;
        if (!startOn(i, *owner)) break;
      }
    }
  }
  if (state->closing) return;
  for (const Ref<HttpRequestA>& slot : slots) {
    if (slot->IsRunning()) Thread::Sleep(kDispatcherWindDown);
  }
}

// ---- HttpDownload ----

HttpDownload::HttpDownload(bool bAsync) {
  if (bAsync) {
    m_ThreadMgr = New<HttpThreadA>();
  } else {
    m_ThreadMgr = New<HttpThread>();
  }
  // The pool's threads reach this manager only weakly, so it can start them before anyone holds it.
  m_ThreadMgr->Start(Weak<HttpDownload>(this));
}

HttpDownload::~HttpDownload() = default;

Ref<Task> HttpDownload::ReqTask(const std::string& url, const std::string& path, const Ref<DownloadHandler>& handler,
                                int64_t startPos, int64_t endPos) {
  HOOK(ReqTask, url, path, handler, startPos, endPos);
  ++m_ID;
  return New<Task>(url, path, handler, m_ID, startPos, endPos);
}

uint32_t HttpDownload::Request(const Ref<Task>& task) {
  HOOK(Request, task);
  PrintReq("RequestTask", task->GetUrl());
  const uint32_t id = task->GetID();
  {
    Mutex::Guard guard(m_dictLocker);
    // Filing the same id twice replaces the table entry but lists the id twice; GetTask drops the
    // second once the first has taken the entry.
    m_task.Set(id, task);
    m_lst.Add(id);
  }
  // Signalled after the lock is released, so the woken thread finds the task filed and need not
  // wait for this one.
  m_ThreadMgr->SetEvent();
  return id;
}

uint32_t HttpDownload::Request(const std::string& url, const std::string& path, const Ref<DownloadHandler>& handler,
                               int64_t startPos, int64_t endPos) {
  HOOK(Request, url, path, handler, startPos, endPos);
  PrintReq("Request", url);
  ++m_ID;
  const Ref<Task> task = New<Task>(url, path, handler, m_ID, startPos, endPos);
  {
    Mutex::Guard guard(m_dictLocker);
    m_task.Set(task->GetID(), task);
    m_lst.Add(task->GetID());
  }
  m_ThreadMgr->SetEvent();
  return task->GetID();
}

// Ids without a table entry are dropped on the way: with 3, 4, 5 listed and 3 removed, it discards
// 3, returns 4 and leaves 5.
Ref<Task> HttpDownload::GetTask() {
  HOOK(GetTask);
  Mutex::Guard guard(m_dictLocker);
  while (m_lst.Count() > 0) {
    const uint32_t id = m_lst[0];
    m_lst.RemoveAt(0);
    if (Ref<Task>* found = m_task.TryGet(id)) {
      // Copied before the removal, since the pointer leads into the table entry that is about to
      // go.
      Ref<Task> task = *found;
      m_task.Remove(id);
      return task;
    }
  }
  return nullptr;
}

void HttpDownload::CancelRequest(uint32_t id) {
  HOOK(CancelRequest, id);
  Mutex::Guard guard(m_dictLocker);
  if (Ref<Task>* found = m_task.TryGet(id)) {
    const TASK_STATE state = (*found)->GetState();
    if (state == TASK_STATE::Ready || state == TASK_STATE::Downloading) (*found)->SetState(TASK_STATE::Canceling);
  }
}

// The id stays in the list until GetTask meets and discards it.
void HttpDownload::RemoveTask(uint32_t id) {
  HOOK(RemoveTask, id);
  Mutex::Guard guard(m_dictLocker);
  m_task.Remove(id);
}

void HttpDownload::Dispose() {
  HOOK(Dispose);
  m_ThreadMgr->Stop();
}

void HttpDownload::PrintReq(const std::string& mark, const std::string& url) {
  HOOK(PrintReq, mark, url);
  if (Config::EnableHttpDownloadLog) StringEx::PrintError(Any(Ref<HttpDownload>(this)), List<Any>{mark, url});
}

}  // namespace Orrin::Base
