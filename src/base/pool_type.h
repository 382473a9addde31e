#pragma once
// The kinds of the battle template pool, and the load states of the asset pools.

#include <cstdint>
#include <functional>

namespace Orrin::Base {

enum class LoadState : int32_t { NONE = 0, LOADING = 1, LOADED = 2, LOADFAILED = 3, STOP = 4 };

enum class PoolType : int32_t {
  ParticleSystemDriver = 0,  // particle templates driven by timeline behaviours
  BuffFx = 1,                // buff effects on actors
  BuffIcon = 2,              // buff icons in the HUD
  MpEffect = 3,              // the HUD's MP effect
  HudEffect = 4,             // the HUD's HP warning effect
  IntroductionBubble = 5,
  WinningStreak = 6,
};

}  // namespace Orrin::Base

template <>
struct std::hash<Orrin::Base::PoolType> {
  size_t operator()(Orrin::Base::PoolType type) const noexcept {
    return std::hash<int32_t>()(static_cast<int32_t>(type));
  }
};
