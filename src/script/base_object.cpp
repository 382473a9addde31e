/*
 * Gives an object its frame callbacks and timers by entering it in the manager's lists only while
 * it has work there. The setters, `AddTimer` and `StartFrameUpdate` register it, the manager's
 * passes call back into it, and a pass that finds nothing to do takes it out again. `m_UpdateFlag`
 * remembers which lists the object is in. The per-frame function, the timers and
 * `StartFrameUpdate` share a single entry, so `Update` weighs all three before leaving. Only
 * `Update` advances the clock that timers run on.
 */
#include "script/base_object.h"

namespace Orrin::Script {

namespace {

constexpr TRIGGER_TYPE kUpdateList = TRIGGER_TYPE::TRIGGER_TYPE_UPDATE;
constexpr TRIGGER_TYPE kFixedList = TRIGGER_TYPE::TRIGGER_TYPE_FIXEDUPDATE;
constexpr TRIGGER_TYPE kLateList = TRIGGER_TYPE::TRIGGER_TYPE_LATEDUPDATE;

bool Shares(int32_t mask, UPDATE_FLAG flag) { return (mask & static_cast<int32_t>(flag)) != 0; }

}  // namespace

// ---- Timer -------------------------------------------------------------------------------------------------------

int32_t BaseObject::Timer::CompareTo(const Ref<Timer>& other) {
  HOOK(CompareTo, other);
  if (triggerTime < other->triggerTime) return -1;
  if (triggerTime > other->triggerTime) return 1;
  return 0;
}

void BaseObject::Timer::Dispose() {
  HOOK(Dispose);
  func = nullptr;
}

// ---- pools -------------------------------------------------------------------------------------------------------

BaseObject::TimerPool& BaseObject::ms_TimerPool() {
  // Made on first use, so an object built during static initialisation still finds a pool. The
  // callback drops the function so that a pooled record does not keep it alive.
  static Ref<TimerPool> pool = New<TimerPool>(nullptr, [](Ref<Timer> timer) { timer->func = nullptr; });
  return *pool;
}

BaseObject::TimerQueuePool& BaseObject::ms_TimerQueuePool() {
  static Ref<TimerQueuePool> pool = New<TimerQueuePool>(nullptr, [](Ref<TimerQueue> queue) {
    // The timers go back to their own pool before the queue is emptied; after `Clear` nothing here
    // would lead to them.
    for (int32_t i = 0; i < queue->Count(); ++i) ms_TimerPool().Release((*queue)[i]);
    queue->Clear();
  });
  return *pool;
}

// ---- BaseObject --------------------------------------------------------------------------------------------------

BaseObject::BaseObject() : m_TimerQueue(ms_TimerQueuePool().Get()) {}

BaseObject::~BaseObject() = default;

void BaseObject::SetUpdateTimer(Callback<void(float)> func) {
  HOOK(SetUpdateTimer, func);
  // Replacing a function leaves the list and enters it again. Passing none when no function was
  // set changes nothing, so running timers go on.
  if (m_UpdateTimer) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
    m_UpdateTimer = nullptr;
  }
  m_UpdateTimer = std::move(func);
  if (m_UpdateTimer) RegisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
}

void BaseObject::SetFixedUpdateTimer(Callback<void(float)> func) {
  HOOK(SetFixedUpdateTimer, func);
  if (m_FixedUpdateTimer) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_FIXEDUPDATE, kFixedList);
    m_FixedUpdateTimer = nullptr;
  }
  m_FixedUpdateTimer = std::move(func);
  if (m_FixedUpdateTimer) RegisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_FIXEDUPDATE, kFixedList);
}

void BaseObject::SetLateUpdateTimer(Callback<void()> func) {
  HOOK(SetLateUpdateTimer, func);
  if (m_LateUpdateTimer) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_LATEDUPDATE, kLateList);
    m_LateUpdateTimer = nullptr;
  }
  m_LateUpdateTimer = std::move(func);
  if (m_LateUpdateTimer) RegisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_LATEDUPDATE, kLateList);
}

int32_t BaseObject::AddTimer(float cycle, TimerCallback func) {
  HOOK(AddTimer, cycle, func);
  // The queue is taken in the constructor and given up in `ClearAllUpdateTimers`, so a cleared
  // object accepts no more timers.
  if (!func || !m_TimerQueue.Get()) return 0;
  Ref<Timer> timer = ms_TimerPool().Get();
  // At clock 10.0 a cycle of 1.5 gives trigger time 11.5. The record may be a reused one, so every
  // field is set here; a new field needs the same.
  timer->triggerTime = m_LastTime + cycle;
  timer->lastUpdateTime = m_LastTime;
  timer->func = std::move(func);
  timer->timerID = ++Timer::maxTimerID;
  m_TimerQueue->Add(timer);
  RegisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
  return timer->timerID;
}

void BaseObject::RemoveTimer(int32_t nTimerID) {
  HOOK(RemoveTimer, nTimerID);
  if (nTimerID == 0 || !m_TimerQueue.Get()) return;
  for (int32_t i = 0; i < m_TimerQueue->Count(); ++i) {
    const Ref<Timer>& timer = (*m_TimerQueue)[i];
    if (timer->timerID == nTimerID) {
      // Only marked, because the call may come from a callback while `RunTimers` is walking the
      // queue. The record leaves the queue in a later step of that walk or in a later pass.
      timer->timerID = 0;
      return;
    }
  }
}

void BaseObject::StartFrameUpdate() {
  HOOK(StartFrameUpdate);
  m_IsNeedFrameUpdate = true;
  RegisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
}

void BaseObject::ClearAllUpdateTimers() {
  HOOK(ClearAllUpdateTimers);
  if (m_LateUpdateTimer) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_LATEDUPDATE, kLateList);
    m_LateUpdateTimer = nullptr;
  }
  if (m_UpdateTimer) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
    m_UpdateTimer = nullptr;
  }
  if (m_FixedUpdateTimer) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_FIXEDUPDATE, kFixedList);
    m_FixedUpdateTimer = nullptr;
  }
  if (m_TimerQueue.Get()) {
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
    // The member is emptied before the release, which is how a running `RunTimers` notices that
    // the queue is no longer its own.
    Ref<TimerQueue> queue = std::move(m_TimerQueue);
    m_TimerQueue = nullptr;
    ms_TimerQueuePool().Release(queue);
  }
  // Matters for an object cleared earlier and then kept alive by `StartFrameUpdate`: it has no
  // queue, so the block above was skipped. In other cases the call finds the bit already cleared
  // and returns.
  if (m_IsNeedFrameUpdate) UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
  m_UpdateFlag = 0;
}

void BaseObject::RegisterUpdateEvent(UPDATE_FLAG flag, TRIGGER_TYPE type) {
  HOOK(RegisterUpdateEvent, flag, type);
  // The bit makes repeated calls harmless: ten timers still mean one entry in the list. The caller
  // must pass a flag and a type that belong together, since nothing compares them.
  if (Shares(m_UpdateFlag, flag)) return;
  m_UpdateFlag |= static_cast<int32_t>(flag);
  // Without a live manager (before the frame loop, after its end) objects get no work.
  if (Ref<ObjectManager> manager = ObjectManager::GetInstance()) manager->RegisterTrigger(type, Ref<BaseObject>(this));
}

void BaseObject::UnregisterUpdateEvent(UPDATE_FLAG flag, TRIGGER_TYPE type) {
  HOOK(UnregisterUpdateEvent, flag, type);
  if (!Shares(m_UpdateFlag, flag)) return;
  m_UpdateFlag &= ~static_cast<int32_t>(flag);
  if (Ref<ObjectManager> manager = ObjectManager::GetInstance())
    manager->UnregisterTrigger(type, Ref<BaseObject>(this));
}

void BaseObject::FixedUpdate(float fixedDeltaTime) {
  HOOK(FixedUpdate, fixedDeltaTime);
  // Carries out the clearing that `Dispose` puts off when it is called during a pass.
  if (m_IsDestroyed) {
    ClearAllUpdateTimers();
    return;
  }
  m_IsUpdating = true;
  if (m_FixedUpdateTimer)
    m_FixedUpdateTimer(fixedDeltaTime);
  else
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_FIXEDUPDATE, kFixedList);
  m_IsUpdating = false;
}

void BaseObject::Update(float deltaTime) {
  HOOK(Update, deltaTime);
  if (m_IsDestroyed) {
    ClearAllUpdateTimers();
    return;
  }
  m_IsUpdating = true;
  const float now = m_LastTime + deltaTime;
  // The clock moves before any callback runs, so a timer added from one counts from this pass and
  // not from the previous one.
  m_LastTime = now;
  if (m_UpdateTimer) {
    Callback<void(float)> perFrame = m_UpdateTimer;  // the function may replace itself
    perFrame(deltaTime);
  }
  RunTimers(now);
  // A stopped timer still counts until a pass removes it, so the object may stay listed for one
  // pass longer than its last timer.
  const bool noTimers = !m_TimerQueue.Get() || m_TimerQueue->Count() == 0;
  if (!m_UpdateTimer && noTimers && !m_IsNeedFrameUpdate)
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_UPDATE, kUpdateList);
  m_IsUpdating = false;
}

void BaseObject::RunTimers(float now) {
  if (!m_TimerQueue.Get()) return;
  // A callback may clear the object, which gives the queue back to the pool: the loop keeps its own reference and
  // stops there, leaving alone records that may already belong to someone else.
  Ref<TimerQueue> queue = m_TimerQueue;
  // Taken before the loop, so callbacks that keep adding timers cannot prolong this pass without
  // end.
  int32_t count = queue->Count();
  for (int32_t i = 0; i < count;) {
    Ref<Timer> timer = (*queue)[i];
    if (timer->timerID == 0 || !timer->func) {
      // Another entry may now sit at `i`, so the index stays and only the count drops.
      queue->RemoveAtSwap(i);
      ms_TimerPool().Release(timer);
      --count;
      continue;
    }
    if (now >= timer->triggerTime) {
      // Example: a timer added at clock 10.0 with cycle 1.0 and frames of 0.4 fires at 11.2 with
      // 1.2 elapsed. If it returns 0.5, the next trigger is 11.7, reached at clock 12.0 with 0.8
      // elapsed.
      const Any elapsed = now - timer->lastUpdateTime;
      const Any next = timer->func.InvokeAny(std::span<const Any>(&elapsed, 1));
      if (m_TimerQueue.Address() != queue.Address()) return;
      // The untyped call lets a function that returns nothing, or no number, be read as -1, which
      // stops the timer.
      const bool isNumber = next.Kind() == AnyKind::Integer || next.Kind() == AnyKind::Float;
      const double delay = isNumber ? next.AsFloat() : -1.0;
      if (delay >= 0.0) {
        // A delay of 0 makes the timer due again in the next pass. If the callback removed its own
        // timer, the identifier is already 0 and this new time has no effect.
        timer->triggerTime = now + static_cast<float>(delay);
        timer->lastUpdateTime = now;
      } else {
        timer->timerID = 0;
      }
    }
    ++i;
  }
}

void BaseObject::LateUpdate() {
  HOOK(LateUpdate);
  if (m_IsDestroyed) {
    ClearAllUpdateTimers();
    return;
  }
  m_IsUpdating = true;
  if (m_LateUpdateTimer)
    m_LateUpdateTimer();
  else
    UnregisterUpdateEvent(UPDATE_FLAG::UPDATE_FLAG_LATEDUPDATE, kLateList);
  m_IsUpdating = false;
}

void BaseObject::Dispose() {
  HOOK(Dispose);
  // During a pass the functions and the queue are still in use, so only the mark is set and the
  // object's next pass clears it.
  if (!m_IsUpdating) ClearAllUpdateTimers();
  m_IsDestroyed = true;
}

}  // namespace Orrin::Script
