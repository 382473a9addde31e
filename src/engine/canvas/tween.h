#pragma once
// Tweens: a position, scale or alpha eased to a target over time. A tween ends exactly on its target; a new
// tween of the same property of the same object replaces the running one, so the later one wins. Tweens run on
// scaled time in the routine stage and stop with their object.

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Engine {

class CanvasGroup;
class Graphic;

/// `OutQuart` slows to a stop sharply; `OutBack` overshoots its target a little before settling on it.
enum class Ease : int32_t { Linear = 0, InOut = 1, Out = 2, OutQuart = 3, OutBack = 4 };

class Tween : public Object {
  ORRIN_CLASS(Tween, Object);
  Tween() = delete;

 public:
  /// Moves the transform's local position to `target` in `seconds`. Returns the running routine's handle, which
  /// stops the tween where it is.
  static Ref<RoutineHandle> MoveTo(const Ref<Transform>& transform, Vector3 target, float seconds,
                                   Ease ease = Ease::Linear);
  static Ref<RoutineHandle> ScaleTo(const Ref<Transform>& transform, Vector3 target, float seconds,
                                    Ease ease = Ease::Linear);
  /// Fades a graphic's colour alpha, or a canvas group's alpha.
  static Ref<RoutineHandle> FadeTo(const Ref<Graphic>& graphic, float alpha, float seconds, Ease ease = Ease::Linear);
  static Ref<RoutineHandle> FadeGroupTo(const Ref<CanvasGroup>& group, float alpha, float seconds,
                                        Ease ease = Ease::Linear);
  /// Stops every tween of the object's component (all properties).
  static void StopAll(const Ref<Component>& target);

  /// The eased fraction for `t` in [0, 1].
  static float Apply(Ease ease, float t);
};

}  // namespace Engine
