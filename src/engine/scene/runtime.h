#pragma once
// Runtime: the frame loop of the engine, and the application's state as the scene sees it.
//
// One frame, in order:
//   1. the main-thread dispatcher runs what was posted before the frame began;
//   2. the fixed steps that scaled time has reached, each calling `OnFixedUpdate`;
//   3. input takes the events that arrived since the last frame;
//   4. `OnUpdate`;
//   5. routines resume and delayed calls run;
//   6. the animation and timeline stages;
//   7. `OnLateUpdate`;
//   8. the canvas and drawing stages;
//   9. routines waiting for the end of the frame resume;
//  10. objects destroyed during the frame are torn down.
// Components that are due to start get `OnStart` before steps 2, 4, 5 and 7, so no component is called before it
// started. A component enabled during a step gets that step's call from the next frame on.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "core/callback.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class Component;
class EngineObject;
class RoutineHandle;
enum class RoutineStage;

/// The stages that other services of the engine fill.
enum class FrameStage { Animation, Timelines, Canvas, Drawing };

class Runtime : public Object {
  ORRIN_CLASS(Runtime, Object);
  Runtime() = delete;

 public:
  /// Runs one frame on the calling thread, which is the main thread from then on. The program's loop calls it;
  /// scripts do not.
  HOST_ONLY static void RunFrame();

  /// Adds a handler to a stage; handlers run in the order added, each guarded so that an exception is logged and
  /// the frame goes on. Returns an id for `RemoveStageHandler`.
  HOST_ONLY static int32_t AddStageHandler(FrameStage stage, std::function<void()> handler);
  HOST_ONLY static void RemoveStageHandler(int32_t id);

  /// True on the thread that runs the frames, and before the first frame on any thread.
  static bool IsMainThread();

  /// The application runs its frames (true from the start; false in tools that only build content).
  static bool IsPlaying();
  HOST_ONLY static void SetPlaying(bool playing);
  /// The application runs inside content tools rather than as the game; false here.
  static bool IsEditor();
  HOST_ONLY static void SetEditor(bool editor);
  /// True once `Quit` has been asked for.
  static bool IsQuitting();
  /// Asks the application to end after this frame: components get `OnQuit` now.
  static void Quit();

  /// The platform reports that the application was paused or resumed; components get `OnPause`.
  static void NotifyPause(bool paused);
  /// The platform reports that the application gained or lost focus; components get `OnFocus`.
  static void NotifyFocus(bool focused);
  /// The platform reports low memory; the listeners hear it, in the order they were added.
  static void NotifyLowMemory();
  static void AddLowMemoryListener(Callback<void()> listener);
  /// Removes the last registration of an equal listener; an absent one is ignored.
  static void RemoveLowMemoryListener(const Callback<void()>& listener);

  /// Calls `call`, logging an error it throws as an exception so that the frame goes on; used wherever the
  /// engine calls out. `what` and `who` name the call in the log line. Errors that are not `std::exception`s (a
  /// script machine's unwinding) pass through.
  template <class F>
  HOST_ONLY static void Guard(const char* what, const EngineObject* who, F&& call) {
    try {
      call();
    } catch (const std::exception& error) {
      LogCallbackError(what, who, error);
    }
  }
  HOST_ONLY static void LogCallbackError(const char* what, const EngineObject* who, const std::exception& error);

 private:
  friend class Component;
  friend class SceneObject;
  friend class EngineObject;
  friend class RoutineHandle;

  static void AddLive(Component& component);
  static void RemoveLive(Component& component);
  static void QueueStart(Component& component);
  static void RunPendingStarts();
  static void CancelStart(Component& component);
  static void AddRoutine(const Ref<RoutineHandle>& routine);
  static void QueueDestroy(EngineObject& target, float delaySeconds);
  /// True when routines waiting for the end of the frame are being resumed (or were, this frame).
  static bool EndOfFrameReached();
  static void QueueCall(Component& target, std::string method, float delaySeconds);
  static void CancelCalls(const Component& target, std::string_view method, bool all);
  static bool HasCall(const Component& target, std::string_view method);
  static void StopRoutines(const Component& owner);

  template <class F>
  static void ForEachStarted(const char* what, F&& call);
  static void RunDueCalls();
  static void ResumeRoutines(RoutineStage stage);
  static void DestroyDue();
  static void Compact();
};

}  // namespace Engine
