/*
 * Runs two movers: one re-places registered UI elements over their world objects late in each
 * frame, the other moves its own object as a routine. SyncPosUI only stores a registration and
 * returns its id; the placing happens in OnLateUpdate, which hands each stored one to
 * Utility::SyncPosUI and drops it when that returns false. MoveTo starts the Move routine, which
 * writes the position once per frame until the time is up.
 */
#include "ui/controls/script_movers.h"

#include <atomic>
#include <vector>

#include "core/log.h"
#include "engine/math/functions.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "script/utility.h"

namespace Orrin::Script {

namespace {

// Held weakly, so this static does not keep the component alive; Getinstance returns whatever Lock
// gives.
Weak<PosASyn>& FirstInstance() {
  static Weak<PosASyn> first;
  return first;
}

// Shared by the whole process and starting at 1, while a fresh Registration holds id 0.
std::atomic<int32_t> nextRegistration{1};

}  // namespace

// ---- PosASyn --------------------------------------------------------------------------------------------------

Ref<PosASyn> PosASyn::Getinstance() {
  HOOK_STATIC(Getinstance);
  return FirstInstance().Lock();
}

void PosASyn::OnCreate() {
  HOOK(OnCreate);
  updates = List<Ref<Registration>>();
  // An earlier instance whose owner is gone loses its place, and the new one takes over below.
  if (Ref<PosASyn> first = FirstInstance().Lock(); first && first->Owner()) {
    LogWarning("More than one PosAsyn:" + Owner()->Name() + ":" + first->Owner()->Name());
    return;
  }
  FirstInstance() = Weak<PosASyn>(Ref<PosASyn>(this));
}

int32_t PosASyn::SyncPosUI(Ref<Engine::Transform> go, Ref<Engine::Camera> goCam, Ref<Engine::Canvas> cv,
                           Ref<Engine::Transform> tT) {
  HOOK(SyncPosUI, go, goCam, cv, tT);
  return SyncPosUI(go, goCam, cv, tT, Engine::Vector2::Zero());
}

int32_t PosASyn::SyncPosUI(Ref<Engine::Transform> go, Ref<Engine::Camera> goCam, Ref<Engine::Canvas> cv,
                           Ref<Engine::Transform> tT, Engine::Vector2 offset) {
  HOOK(SyncPosUI, go, goCam, cv, tT, offset);
  auto registration = New<Registration>();
  registration->id = nextRegistration.fetch_add(1);
  registration->go = go;
  registration->goCam = goCam;
  registration->cv = cv;
  registration->tT = tT;
  registration->offset = offset;
  updates.Add(registration);
  return registration->id;
}

void PosASyn::RemoveId(int32_t id) {
  HOOK(RemoveId, id);
  // Walks from the end, so RemoveAt shifts only entries that were already checked.
  for (int32_t k = updates.Count() - 1; k >= 0; --k)
    if (updates[k] && updates[k]->id == id) updates.RemoveAt(k);
}

void PosASyn::OnLateUpdate() {
  HOOK(OnLateUpdate);
  // Over a copy, the last first: a registration that ends removes itself without disturbing the walk.
  std::vector<Ref<Registration>> all;
  for (const Ref<Registration>& registration : updates) all.push_back(registration);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const Ref<Registration>& r = *it;
    if (!r) continue;
    if (!Utility::SyncPosUI(r->go, r->goCam, r->cv, r->tT, r->offset)) updates.Remove(r);
  }
}

// ---- SimpleMove -----------------------------------------------------------------------------------------------

void SimpleMove::MoveTo(Engine::Vector3 pos, float fTime, Callback<void()> callBack) {
  HOOK(MoveTo, pos, fTime, callBack);
  // The old routine must stop first, or both would write the position each frame.
  if (_moveRoutine) _moveRoutine->Stop();
  _moveRoutine = StartRoutine(Move(pos, fTime, std::move(callBack)));
}

Engine::Routine SimpleMove::Move(Engine::Vector3 pos, float fTime, Callback<void()> callBack) {
  const float start = Engine::Time::Real();
  const Engine::Vector3 from = GetTransform()->Position();
  const float startHeight = from.y;
  for (;;) {
    const float elapsed = Engine::Time::Real() - start;
    if (!(elapsed < fTime)) {
      // Landed (at once for a glide of no time, or of a time that is not a number): exactly on the target.
      GetTransform()->SetPosition(pos);
      if (callBack) callBack();
      co_return;
    }
    Engine::Vector3 at = Engine::Lerp(from, pos, elapsed / fTime);
    // Replaces the interpolated y, so pos.y counts only on landing. The curve is read in elapsed
    // seconds, not as a fraction: from height 2, with a curve value of 1.5 at 0.5 s, the object is
    // at 3.5.
    at.y = heightCurve.Evaluate(elapsed) + startHeight;
    GetTransform()->SetPosition(at);
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::Script
