/*
 * Supplies the bodies of the reserve tracks that the header only declares: mixer, binding type and
 * clip type. Each first offers the call to its hook, then falls back to a built-in answer.
 */
#include "timeline/hotfix_timeline.h"

#include "battle/battle_actor_node.h"
#include "core/registry.h"
#include "timeline/track_framework.h"

namespace Orrin::Hotfix {

namespace {
/// The hookable animation-speed clip that tracks 2 to 4 hold, by name: it has no reserve clip of its own.
constexpr const char* kAnimationSpeedClip = "Orrin.Hotfix.AnimationSpeedClip";
}  // namespace

template <int N>
Ref<Engine::Playable> HotfixTrack<N>::CreateMixer(const Ref<Engine::PlayableGraph>& graph,
                                                  const Ref<Engine::SceneObject>& owner, int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

template <int N>
const ClassInfo* HotfixTrack<N>::BindingType() const {
  HOOK(BindingType);
  return &Battle::BattleActorNode::StaticClass();
}

template <int N>
const ClassInfo* HotfixTrack<N>::ClipType() const {
  HOOK(ClipType);
  // Settled at compile time: `HotfixTrack<3>` contains only the lookup by name, `HotfixTrack<5>`
  // only the clip over its own behaviour.
  if constexpr (N >= 2 && N <= 4) {
    return Registry::FindClass(kAnimationSpeedClip);
  } else {
    return &HotfixClip<HotfixPlayableBehaviour<N>>::StaticClass();
  }
}

// The member bodies are visible in this file alone, so each number used elsewhere must be
// instantiated here.
template class HotfixTrack<1>;
template class HotfixTrack<2>;
template class HotfixTrack<3>;
template class HotfixTrack<4>;
template class HotfixTrack<5>;
template class HotfixTrack<6>;

}  // namespace Orrin::Hotfix
