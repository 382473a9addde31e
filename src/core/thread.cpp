#include "core/thread.h"

#include <exception>
#include <string>

#include "core/errors.h"
#include "core/log.h"
#include "core/script_lock.h"

namespace Orrin {

Thread::Thread(std::function<void()> body)
    : thread_([body = std::move(body)] {
        // The top of a thread has nobody to hand an error to, so it is logged here rather than ending the process.
        try {
          body();
        } catch (const std::exception& error) {
          LogMessage(LogType::Exception, std::string("thread ended by an error: ") + error.what());
        } catch (...) {
          LogMessage(LogType::Exception, "thread ended by an unknown error");
        }
      }) {}

Thread& Thread::operator=(Thread&& other) {
  if (this != &other) {
    Join();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

Thread::~Thread() {
  if (!thread_.joinable()) return;
  if (IsCurrent()) {
    thread_.detach();
  } else {
    Join();
  }
}

void Thread::Join() { Orrin::Join(thread_); }

void Thread::Sleep(std::chrono::milliseconds duration) {
  ScriptLockRelease release;
  std::this_thread::sleep_for(duration);
}

void Join(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) throw StateError("a thread cannot join itself");
  ScriptLockRelease release;
  thread.join();
}

}  // namespace Orrin
