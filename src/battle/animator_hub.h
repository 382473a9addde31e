#pragma once
// AnimatorHub: one speed for a group of animators.

#include "core/list.h"
#include "core/reflect.h"
#include "engine/animation/animator.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

class AnimatorHub : public Engine::Component {
  ORRIN_CLASS(AnimatorHub, Component);

 public:
  AnimatorHub() = default;

  List<Ref<Engine::Animator>> animators;

  /// Sets `speed` on every animator of the group that is still there.
  void SetSpeed(float speed);
};

}  // namespace Orrin::Battle
