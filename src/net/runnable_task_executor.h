#pragma once
// The per-frame executor of the HTTP layer: a kept component that resumes the routines of the frame-driven request
// kinds and of the mirror racer once per frame, at most `mConcurrentCount` of them per frame, taking turns when
// there are more.

#include <cstdint>
#include <list>

#include "core/reflect.h"
#include "engine/scene/component.h"
#include "net/http_routine.h"

namespace Orrin::Base {

/// Work that the executor runs as a routine.
class IRunnableTask {
  ORRIN_INTERFACE(IRunnableTask);

 public:
  virtual ~IRunnableTask() = default;
  /// The routine to run; the executor resumes it once per frame until it ends.
  HOST_ONLY virtual HttpRoutine OnExcute() = 0;
};

class IRunnableTaskExecutor {
  ORRIN_INTERFACE(IRunnableTaskExecutor);

 public:
  virtual ~IRunnableTaskExecutor() = default;
  /// Takes the task's routine; it is first resumed in a later frame.
  virtual void AddTask(const Ref<IRunnableTask>& task) = 0;
  /// The most routines resumed per frame.
  virtual void SetMaxConcurrent(int32_t v) = 0;
};

/// The executor: one component on a kept scene object named after the class.
class RunableTaskExecutor : public Engine::Component, public IRunnableTaskExecutor {
  ORRIN_CLASS(RunableTaskExecutor, Component);

 public:
  static constexpr int32_t kDefaultConcurrent = 10;

  RunableTaskExecutor();
  ~RunableTaskExecutor() override;

  /// The single executor, made on first use.
  PROPERTY static Ref<RunableTaskExecutor> Getinstance();
  /// Finds or makes the executor's scene object and component, once.
  static void Initialize();

  void AddTask(const Ref<IRunnableTask>& task) override;
  void SetMaxConcurrent(int32_t v) override;
  /// Routines waiting for their next turn.
  int32_t GetCount();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  /// Lets go of every task and its routine: a request waiting on its answer holds the executor, which holds it.
  void OnDestroy() override;

 private:
  struct Entry {
    Ref<IRunnableTask> owner;  // keeps the task alive while its routine runs
    HttpRoutine routine;
  };

  static inline Ref<RunableTaskExecutor> _instance;
  static inline bool _initialized = false;
  HOST_ONLY std::list<Entry> ieContainer;
  int32_t mConcurrentCount = kDefaultConcurrent;
  /// Where the next frame goes on; the end means "from the first".
  HOST_ONLY std::list<Entry>::iterator curNode;
};

}  // namespace Orrin::Base
