/*
 * Runs coroutines as routines that the frame loop resumes. A `co_await` goes through
 * `await_transform`, which turns what is awaited into a `Wait` stored on the handle or into a
 * child routine started on the spot. `Poll` asks the stored wait in its stage and calls `Resume`
 * when it is done; `Finish` frees the frame, passes an error to the parent or the log, and resumes
 * the parent. The flags `running_` and `stopped_` keep a frame from being destroyed while its code
 * is executing.
 */
#include "engine/scene/routine.h"

#include "core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

/// Waits for a wait object to say it is done.
class WaitForObject final : public Wait {
 public:
  explicit WaitForObject(Ref<WaitObject> object) : object_(std::move(object)) {}
  bool IsDone() override { return !object_ || object_->IsDone(); }

 private:
  Ref<WaitObject> object_;
};

/// Waits for a routine started elsewhere to end.
class WaitForRoutine final : public Wait {
 public:
  explicit WaitForRoutine(Ref<RoutineHandle> routine) : routine_(std::move(routine)) {}
  bool IsDone() override { return !routine_.Get() || !routine_->IsAlive(); }

 private:
  Ref<RoutineHandle> routine_;
};

}  // namespace

// The deadline is fixed when the object is built, not when it is awaited: made at scaled time 10
// with 0.5, it is done from 10.5 on.
Seconds::Seconds(float seconds) : until_(static_cast<double>(Time::Scaled()) + seconds) {}
bool Seconds::IsDone() { return Time::Scaled() >= until_; }

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (frame_) frame_.destroy();
    frame_ = std::exchange(other.frame_, nullptr);
  }
  return *this;
}

Routine::~Routine() {
  if (frame_) frame_.destroy();
}

Detail::WaitAwaiter Routine::promise_type::await_transform(Ref<WaitObject> object) {
  return {handle, std::make_unique<WaitForObject>(std::move(object))};
}

Detail::WaitAwaiter Routine::promise_type::await_transform(Ref<RoutineHandle> other) {
  return {handle, std::make_unique<WaitForRoutine>(std::move(other))};
}

Detail::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
  return {handle, handle->StartChild(std::move(child))};
}

namespace Detail {

void WaitAwaiter::await_suspend(std::coroutine_handle<>) noexcept { handle->BeginWait(std::move(wait)); }

// A child that ran to its end inside `StartChild` has no frame left, so the parent goes on without
// suspending.
bool ChildAwaiter::await_ready() const noexcept { return !child->frame_; }

// The parent has no wait of its own: the child resumes it when it ends.
void ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {}

void ChildAwaiter::await_resume() const {
  parent->child_ = nullptr;
  // Taken out of the child as it is rethrown, so the error is delivered once.
  if (child->error_) std::rethrow_exception(std::exchange(child->error_, nullptr));
}

}  // namespace Detail

RoutineHandle::RoutineHandle(Component* owner, Routine::Frame frame) : owner_(owner), frame_(frame) {
  frame_.promise().handle = this;
}

Ref<RoutineHandle> RoutineHandle::StartChild(Routine child) {
  if (!child.IsValid()) throw ArgumentError("co_await: the routine has already been started");
  Ref<RoutineHandle> started(new RoutineHandle(owner_, child.Release()));
  started->parent_ = this;
  // Linked before the child first runs. If the child ends at once, its `Finish` finds the parent
  // for its error, and the parent's `Resume` does nothing because the parent is still running.
  child_ = started;
  Runtime::AddRoutine(started);
  started->Resume();
  return started;
}

void RoutineHandle::BeginWait(std::unique_ptr<Wait> wait) {
  wait_ = std::move(wait);
  waitFrame_ = Time::FrameCount();
  waitBeforeEnd_ = !Runtime::EndOfFrameReached();
}

RoutineHandle::~RoutineHandle() {
  if (frame_) frame_.destroy();
}

void RoutineHandle::Stop() {
  if (stopped_ || !frame_) return;
  // Set before the child is stopped, so that the child's `Finish` sees a parent that is no longer
  // alive and doesn't resume it.
  stopped_ = true;
  if (child_) child_->Stop();
  if (!running_) Finish();
}

void RoutineHandle::Poll(RoutineStage stage) {
  if (running_ || !IsAlive() || !wait_ || wait_->Stage() != stage) return;
  int64_t frame = Time::FrameCount();
  // An Update wait begun in frame 10 is first asked in frame 11. An end-of-frame wait begun in
  // frame 10 is asked in that same frame, unless it began during the last stage; then it waits for
  // frame 11.
  bool mayAsk = stage == RoutineStage::Update ? frame > waitFrame_ : (frame > waitFrame_ || waitBeforeEnd_);
  if (!mayAsk) return;
  bool done = false;
  Ref<RoutineHandle> keep(this);
  try {
    done = wait_->IsDone();
  } catch (const std::exception& error) {
    Runtime::LogCallbackError("a routine's wait", owner_, error);
    Stop();
    return;
  }
  if (done) Resume();
}

void RoutineHandle::Resume() {
  if (running_ || !IsAlive()) return;
  Ref<RoutineHandle> keep(this);  // the routine may drop every other reference to its handle
  // Cleared before resuming, because the routine may store its next wait while it runs.
  wait_.reset();
  running_ = true;
  frame_.resume();
  running_ = false;
  if (frame_.done() || stopped_) Finish();
}

void RoutineHandle::Finish() {
  if (!frame_) return;
  Ref<RoutineHandle> keep(this);
  // The promise lives in the frame, so the error must be taken out before the frame is destroyed.
  std::exception_ptr error = frame_.promise().error;
  // With `frame_` already null, a `Stop` or `Finish` that arrives while locals are destroyed
  // returns at once.
  Routine::Frame frame = std::exchange(frame_, nullptr);
  wait_.reset();
  child_ = nullptr;
  frame.destroy();  // locals of the routine go here; they may call back into the engine
  RoutineHandle* parent = std::exchange(parent_, nullptr);
  if (error) {
    if (parent && parent->IsAlive()) {
      error_ = error;
    } else {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Runtime::LogCallbackError("a routine", owner_, e);
      }
    }
  }
  owner_ = nullptr;
  if (parent && parent->IsAlive()) parent->Resume();
}

}  // namespace Engine
