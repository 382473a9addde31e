#pragma once
// BaseObject: an object that scripts make to get per-frame, fixed-step and after-frame calls and cycle timers
// without a component of their own.
//
//   local object = Host.Orrin.Script.BaseObject()
//   object:SetUpdateTimer(function(dt) ... end)
//   local id = object:AddTimer(1.0, function(elapsed) return 0.5 end)   -- a negative result (or none) stops it
//   object:RemoveTimer(id)
//   object:Dispose()
//
// Each object keeps its own clock: the sum of the frame times of the update passes that visited it. A timer fires
// at most once per pass, in the first pass whose clock has reached its trigger time, and its next trigger time is
// counted from that pass. Timer records and queues come from pools shared by every object, so adding, firing and
// stopping timers allocates nothing once the pools hold records.

#include <cstdint>

#include "base/class_pool.h"
#include "base/fast_list.h"
#include "core/callback.h"
#include "core/reflect.h"
#include "script/object_manager.h"

namespace Orrin::Script {

/// Bits of an object's registration mask, one per list.
enum class UPDATE_FLAG : int32_t {
  UPDATE_FLAG_NON = 0,
  UPDATE_FLAG_UPDATE = 1,
  UPDATE_FLAG_FIXEDUPDATE = 2,
  UPDATE_FLAG_LATEDUPDATE = 4,
  UPDATE_FLAG_TYPE_MAX = 5,
};

class BaseObject : public Object {
  ORRIN_CLASS(BaseObject, Object);

 public:
  /// Takes seconds of object time since the timer was added or last fired; returns the delay to the next firing,
  /// negative to stop.
  using TimerCallback = Callback<float(float)>;

  class Timer : public Object {
    ORRIN_CLASS(Timer, Object);

   public:
    Timer() = default;
    /// -1, 0 or 1 by trigger time.
    int32_t CompareTo(const Ref<Timer>& other);
    /// Lets go of the callback.
    void Dispose();

    /// The last identifier handed out; the first timer of the process gets 2.
    static inline int32_t maxTimerID = 1;
    float triggerTime = 0.0f;
    float lastUpdateTime = 0.0f;
    /// 0 marks a stopped timer that the next update pass removes.
    int32_t timerID = 0;
    TimerCallback func;
  };

  BaseObject();
  ~BaseObject() override;

  /// Sets (or, with none, clears) the function called every frame with the frame time. Clearing it takes the
  /// object out of the per-frame list even when it has timers: they stop until `AddTimer` or `StartFrameUpdate`.
  void SetUpdateTimer(Callback<void(float)> func);
  /// The function called every fixed step with the step length.
  void SetFixedUpdateTimer(Callback<void(float)> func);
  /// The function called after every frame.
  void SetLateUpdateTimer(Callback<void()> func);

  /// Adds a timer that first fires `cycle` seconds of object time from now; returns its identifier, 0 without a
  /// callback or once the object has been cleared. Identifiers are never reused.
  int32_t AddTimer(float cycle, TimerCallback func);
  /// Stops the timer; 0 and unknown identifiers are ignored.
  void RemoveTimer(int32_t nTimerID);
  /// Keeps the object in the per-frame list for good, timers or not.
  void StartFrameUpdate();
  /// Stops every function and timer and gives the queue back to the pool.
  void ClearAllUpdateTimers();

  void RegisterUpdateEvent(UPDATE_FLAG flag, TRIGGER_TYPE type);
  void UnregisterUpdateEvent(UPDATE_FLAG flag, TRIGGER_TYPE type);

  /// The passes' calls.
  virtual void FixedUpdate(float fixedDeltaTime);
  virtual void Update(float deltaTime);
  virtual void LateUpdate();
  /// Clears the object now, or at its next pass when it is disposed from inside one.
  virtual void Dispose();

 private:
  using TimerQueue = FastList<Ref<Timer>>;
  using TimerPool = Common::ClassPool<Ref<Timer>>;
  using TimerQueuePool = Common::ClassPool<Ref<TimerQueue>>;

  HOST_ONLY static TimerPool& ms_TimerPool();
  HOST_ONLY static TimerQueuePool& ms_TimerQueuePool();
  /// Fires the due timers of this pass and drops the stopped ones.
  HOST_ONLY void RunTimers(float now);

  bool m_IsDestroyed = false;
  bool m_IsUpdating = false;
  bool m_IsNeedFrameUpdate = false;
  int32_t m_UpdateFlag = 0;
  Callback<void(float)> m_FixedUpdateTimer;
  Callback<void(float)> m_UpdateTimer;
  Callback<void()> m_LateUpdateTimer;
  float m_LastTime = 0.0f;
  HOST_ONLY Ref<TimerQueue> m_TimerQueue;
};

}  // namespace Orrin::Script
