/*
 * Writes one playback speed to each animator in a list, skipping empty entries.
 */
#include "battle/animator_hub.h"

namespace Orrin::Battle {

void AnimatorHub::SetSpeed(float speed) {
  HOOK(SetSpeed, speed);
  for (int32_t i = 0; i < animators.Count(); ++i)
    if (const Ref<Engine::Animator> animator = animators[i]) animator->speed = speed;
}

}  // namespace Orrin::Battle
