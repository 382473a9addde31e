#pragma once
// The routines of the HTTP layer's executor: coroutines that the executor resumes once per frame, each resumption
// running to the routine's next `co_await NextStep()`.
//
//   HttpRoutine Poll(Ref<WWW> www) {
//     while (!www->isDone()) co_await NextStep();
//   }
//
// Unlike the engine's routines they are stepped by their owner, which decides how many run in a frame. A routine
// takes its arguments by value: its frame outlives the call that made it.

#include <coroutine>
#include <exception>
#include <utility>

namespace Orrin::Base {

/// Pauses a routine until its next step.
struct NextStep {};

class HttpRoutine {
 public:
  struct promise_type {
    std::exception_ptr error;

    HttpRoutine get_return_object() { return HttpRoutine(Frame::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
    std::suspend_always await_transform(NextStep) noexcept { return {}; }
  };
  using Frame = std::coroutine_handle<promise_type>;

  HttpRoutine() = default;
  HttpRoutine(HttpRoutine&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
  HttpRoutine& operator=(HttpRoutine&& other) noexcept {
    if (this != &other) {
      Destroy();
      frame_ = std::exchange(other.frame_, nullptr);
    }
    return *this;
  }
  ~HttpRoutine() { Destroy(); }

  bool IsValid() const { return static_cast<bool>(frame_); }
  /// Runs the routine to its next pause. False once it has ended; what it threw is thrown here, after which it
  /// has ended too.
  bool Step() {
    if (!frame_ || frame_.done()) return false;
    frame_.resume();
    if (std::exception_ptr error = std::exchange(frame_.promise().error, nullptr)) std::rethrow_exception(error);
    return !frame_.done();
  }

 private:
  explicit HttpRoutine(Frame frame) : frame_(frame) {}
  void Destroy() {
    if (frame_) frame_.destroy();
    frame_ = nullptr;
  }

  Frame frame_;
};

}  // namespace Orrin::Base
