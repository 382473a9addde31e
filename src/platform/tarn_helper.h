#pragma once
// TarnHelper: carries the platform SDK's answers, which arrive on threads of the SDK's own, to the main thread.
// Any thread queues a parameterless task; the component runs what was queued once per frame.

#include <atomic>
#include <vector>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

class NO_HOOKS TarnHelper : public Engine::Component {
  ORRIN_CLASS(TarnHelper, Component);

 public:
  TarnHelper() = default;

  /// Makes the "TarnHelper" object, which survives scene loads, unless a live one exists.
  static void CreateObject();
  /// Queues `task` for the next frame's drain, from any thread. Dropped while no live `TarnHelper` exists: tasks
  /// are never held back for one that does not exist yet.
  static void RunOnGameThread(Callback<void()> task);
  /// The live component, or null.
  static Ref<TarnHelper> GetLive();

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  /// Runs the tasks queued before this frame, outside the lock, each guarded.
  void Drain();

  HOST_ONLY std::vector<Callback<void()>> localTasks_;  // reused by each drain
};

}  // namespace Orrin::Platform
