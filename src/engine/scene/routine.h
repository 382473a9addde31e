#pragma once
// Routines: C++20 coroutines that a component runs across frames.
//
//   Routine Blink(Ref<Image> image, int times) {     // arguments by value: the frame outlives the caller's
//     for (int i = 0; i < times; ++i) {
//       co_await Seconds(0.5f);                       // scaled time
//       image->SetEnabled(!image->IsEnabled());
//     }
//     co_await NextFrame();
//   }
//   Ref<RoutineHandle> blink = component->StartRoutine(Blink(image, 3));
//
// A routine runs to its first wait inside `StartRoutine`, then resumes in the routine stage of a later frame
// (end-of-frame waits in that frame's last stage). It can wait for `NextFrame()`, `EndOfFrame()`, `Seconds(s)`,
// `Until(predicate)`, a `WaitObject`, another `Routine` (started in place and awaited; its exception comes back
// out of the `co_await`), or anything that derives from `Wait`, which is how other services add their own.
//
// An exception that leaves a routine is logged. A routine stopped while it runs (by itself, or by destroying its
// object) is only marked; its frame is freed when it next suspends, never under its own feet.

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class Component;
class RoutineHandle;

/// When a routine's wait is polled.
enum class RoutineStage {
  Update,      // the routine stage, after the updates; never in the frame in which the wait began
  EndOfFrame,  // the last stage of the frame
};

/// Something a routine waits for. Polled once per frame, in its stage, until `IsDone`; derive from it to make new
/// kinds of waits.
class Wait {
 public:
  virtual ~Wait() = default;
  virtual RoutineStage Stage() const { return RoutineStage::Update; }
  /// True when the routine may go on. An exception stops the routine and is logged.
  virtual bool IsDone() = 0;
};

/// A wait that is a shared object, so a host service or a script can finish it: the routine goes on once
/// `IsDone` returns true.
class WaitObject : public Object {
  ORRIN_CLASS(WaitObject, Object);

 public:
  virtual bool IsDone() = 0;
};

/// Resumes in the next frame.
class NextFrame final : public Wait {
 public:
  bool IsDone() override { return true; }
};

/// Resumes at the end of this frame, after drawing.
class EndOfFrame final : public Wait {
 public:
  RoutineStage Stage() const override { return RoutineStage::EndOfFrame; }
  bool IsDone() override { return true; }
};

/// Resumes once `seconds` of scaled time have passed.
class Seconds final : public Wait {
 public:
  explicit Seconds(float seconds);
  bool IsDone() override;

 private:
  double until_;
};

/// Resumes once `predicate` returns true; it is first asked in the next frame.
class Until final : public Wait {
 public:
  explicit Until(std::function<bool()> predicate) : predicate_(std::move(predicate)) {}
  bool IsDone() override { return !predicate_ || predicate_(); }

 private:
  std::function<bool()> predicate_;
};

/// The coroutine type of routines. Holding one does not run it: `Component::StartRoutine` does, or `co_await`
/// inside another routine.
class Routine {
 public:
  struct promise_type;
  using Frame = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  /// False for a default-made or already started routine.
  bool IsValid() const { return static_cast<bool>(frame_); }
  /// Hands the frame over to whoever runs it.
  Frame Release() { return std::exchange(frame_, nullptr); }

 private:
  explicit Routine(Frame frame) : frame_(frame) {}
  Frame frame_;
};

namespace Detail {

/// Suspends the routine until the scheduler finds its wait done.
struct WaitAwaiter {
  RoutineHandle* handle;
  std::unique_ptr<Wait> wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) noexcept;
  void await_resume() const noexcept {}
};

/// Starts a child routine in place and waits for its end; rethrows what it threw.
struct ChildAwaiter {
  RoutineHandle* parent;
  Ref<RoutineHandle> child;
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<>) noexcept;
  void await_resume() const;
};

}  // namespace Detail

struct Routine::promise_type {
  RoutineHandle* handle = nullptr;  // set before the first resume; the handle owns the frame
  std::exception_ptr error;

  Routine get_return_object() { return Routine(Frame::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error = std::current_exception(); }

  template <class W>
  requires std::derived_from<std::remove_cvref_t<W>, Wait> Detail::WaitAwaiter await_transform(W&& wait) {
    return {handle, std::make_unique<std::remove_cvref_t<W>>(std::forward<W>(wait))};
  }
  Detail::WaitAwaiter await_transform(Ref<WaitObject> object);
  Detail::ChildAwaiter await_transform(Routine child);
  /// Waits for a routine started elsewhere; it is not stopped with this one.
  Detail::WaitAwaiter await_transform(Ref<RoutineHandle> other);
};

/// A started routine. Handles stay valid after the routine ends, so stopping a stale one is harmless.
class RoutineHandle : public Object {
  ORRIN_CLASS(RoutineHandle, Object);

 public:
  ~RoutineHandle() override;

  /// True until the routine has returned, thrown, or been stopped.
  bool IsAlive() const { return frame_ && !stopped_; }
  /// Stops the routine, and a child it is awaiting. Safe from inside the routine itself.
  void Stop();
  /// The component it belongs to; null once it has ended.
  Component* Owner() const { return owner_; }

 private:
  friend class Runtime;
  friend class Component;
  friend struct Routine::promise_type;
  friend struct Detail::WaitAwaiter;
  friend struct Detail::ChildAwaiter;

  RoutineHandle(Component* owner, Routine::Frame frame);
  /// Starts `child` on this routine's component, awaited in place by this one.
  Ref<RoutineHandle> StartChild(Routine child);
  void BeginWait(std::unique_ptr<Wait> wait);
  /// Runs the routine to its next wait; frees the frame when it has ended or was stopped meanwhile.
  void Resume();
  /// Asks the current wait, if it belongs to `stage` and may be asked now, and resumes when it is done.
  void Poll(RoutineStage stage);
  /// Frees the frame and lets go of the owner; logs an error nobody awaits.
  void Finish();

  Component* owner_;
  Routine::Frame frame_;
  std::unique_ptr<Wait> wait_;
  int64_t waitFrame_ = 0;       // the frame in which the current wait began
  bool waitBeforeEnd_ = false;  // it began before that frame's end-of-frame stage
  bool running_ = false;
  bool stopped_ = false;
  Ref<RoutineHandle> child_;         // the routine this one awaits in place
  RoutineHandle* parent_ = nullptr;  // the routine awaiting this one in place; it holds us through child_
  std::exception_ptr error_;         // kept for the awaiting parent
};

}  // namespace Engine
