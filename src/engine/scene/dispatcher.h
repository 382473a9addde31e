#pragma once
// Work that crosses threads: the main-thread dispatcher, and the pool that runs work in the background.

#include <cstdint>
#include <functional>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// Runs work on the main thread at the start of the next frame. Posting always defers, also from the main thread
/// and from work the dispatcher itself runs, so nothing runs inside the caller's call. Safe from any thread.
class Dispatcher : public Object {
  ORRIN_CLASS(Dispatcher, Object);
  Dispatcher() = delete;

 public:
  HOST_ONLY static void Post(std::function<void()> work);
  /// Items waiting for the next frame.
  static int32_t Pending();

 private:
  friend class Runtime;
  /// Runs what was posted before this call, each item guarded.
  static void RunPosted();
};

/// A small pool of background threads. An error thrown by a work item is logged; the pool goes on. Work must not
/// touch scene objects: it hands its results to the main thread through the `Dispatcher`.
class WorkPool : public Object {
  ORRIN_CLASS(WorkPool, Object);
  WorkPool() = delete;

 public:
  /// Queues `work`; the threads start on first use.
  HOST_ONLY static void Run(std::function<void()> work);
  /// Number of worker threads.
  static int32_t ThreadCount();
};

}  // namespace Engine
