/*
 * Animates a component's position, scale or alpha with a routine that runs on that component. The
 * public calls read the present value and pass it with a setter to Start, which stops the previous
 * tween of the same property, starts the new one and notes it in Running. Animate then eases from
 * one value to the other frame by frame. Different properties of a component run side by side
 * until they finish or StopAll ends them.
 */
#include "engine/canvas/tween.h"

#include <functional>
#include <map>
#include <utility>

#include "engine/canvas/canvas.h"
#include "engine/canvas/graphic.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

enum class Property { Position, Scale, Alpha };

/// The running tween of each property of each component, so that a new one can stop the old.
std::map<std::pair<const Component*, Property>, Weak<RoutineHandle>>& Running() {
  // The handles are weak, so the map keeps no routine alive. An entry can outlast its tween, until
  // Start or StopAll next deals with that key.
  static std::map<std::pair<const Component*, Property>, Weak<RoutineHandle>> running;
  return running;
}

template <class T>
Routine Animate(T from, T to, float seconds, Ease ease, std::function<void(T)> apply) {
  // The parameters are taken by value because the routine goes on after Start has returned.
  // `seconds` must be above zero, which Start sees to. For 1 second and frames of 0.4, the eased
  // steps are at 0, 0.4 and 0.8; at 1.2 the loop ends.
  float elapsed = 0.0f;
  while (elapsed < seconds) {
    apply(from + (to - from) * Tween::Apply(ease, elapsed / seconds));
    co_await NextFrame();
    elapsed += Time::DeltaTime();
  }
  // Lands exactly on the target however far the last frame ran over.
  apply(to);
}

template <class T>
Ref<RoutineHandle> Start(const Ref<Component>& target, Property property, T from, T to, float seconds, Ease ease,
                         std::function<void(T)> apply) {
  auto key = std::make_pair(target.Get(), property);
  // The callers have already read `from`, so the new tween carries on from where the old one had
  // got to.
  if (Ref<RoutineHandle> old = Running()[key].Lock()) old->Stop();
  // The negation catches NaN as well as zero and negative times. The target is applied at once and
  // the handle is null, which callers have to expect.
  if (!(seconds > 0.0f)) {
    apply(to);
    Running().erase(key);
    return nullptr;
  }
  Ref<RoutineHandle> handle = target->StartRoutine(Animate<T>(from, to, seconds, ease, std::move(apply)));
  Running()[key] = Weak<RoutineHandle>(handle);
  return handle;
}

}  // namespace

float Tween::Apply(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InOut: return t * t * (3.0f - 2.0f * t);
    case Ease::Out: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::OutQuart: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u * u;
    }
    case Ease::OutBack: {
      // The usual overshoot of about 10 %.
      constexpr float kOvershoot = 1.70158f;
      // Passes 1 and comes back: at t = 0.5, `u` is -0.5 and the result about 1.09.
      const float u = t - 1.0f;
      return 1.0f + (kOvershoot + 1.0f) * u * u * u + kOvershoot * u * u;
    }
  }
  return t;
}

Ref<RoutineHandle> Tween::MoveTo(const Ref<Transform>& transform, Vector3 target, float seconds, Ease ease) {
  // Weak, so the running tween does not keep the transform alive; a step after it is gone does
  // nothing.
  Weak<Transform> weak(transform);
  return Start<Vector3>(transform, Property::Position, transform->LocalPosition(), target, seconds, ease,
                        [weak](Vector3 at) {
                          if (Ref<Transform> live = weak.Lock()) live->SetLocalPosition(at);
                        });
}

Ref<RoutineHandle> Tween::ScaleTo(const Ref<Transform>& transform, Vector3 target, float seconds, Ease ease) {
  Weak<Transform> weak(transform);
  return Start<Vector3>(transform, Property::Scale, transform->LocalScale(), target, seconds, ease, [weak](Vector3 at) {
    if (Ref<Transform> live = weak.Lock()) live->SetLocalScale(at);
  });
}

Ref<RoutineHandle> Tween::FadeTo(const Ref<Graphic>& graphic, float alpha, float seconds, Ease ease) {
  Weak<Graphic> weak(graphic);
  return Start<float>(graphic, Property::Alpha, graphic->GetColor().a, alpha, seconds, ease, [weak](float at) {
    if (Ref<Graphic> live = weak.Lock()) {
      // Read afresh at each step, so red, green and blue set elsewhere during the fade survive.
      Color color = live->GetColor();
      color.a = at;
      live->SetColor(color);
    }
  });
}

Ref<RoutineHandle> Tween::FadeGroupTo(const Ref<CanvasGroup>& group, float alpha, float seconds, Ease ease) {
  Weak<CanvasGroup> weak(group);
  return Start<float>(group, Property::Alpha, group->GetAlpha(), alpha, seconds, ease, [weak](float at) {
    if (Ref<CanvasGroup> live = weak.Lock()) live->SetAlpha(at);
  });
}

// Values stay where the tweens had got to and do not jump to their targets. The list has to name
// each Property, or tweens of one left out would go on.
void Tween::StopAll(const Ref<Component>& target) {
  for (Property property : {Property::Position, Property::Scale, Property::Alpha}) {
    auto found = Running().find({target.Get(), property});
    if (found == Running().end()) continue;
    if (Ref<RoutineHandle> handle = found->second.Lock()) handle->Stop();
    Running().erase(found);
  }
}

}  // namespace Engine
