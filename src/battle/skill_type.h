#pragma once

#include <cstdint>

#include "core/reflect.h"

namespace Orrin::Battle {

/// The kind of timeline a participant plays: a skill of its own, or a reaction to being hit. Participants and the
/// director pool keep the value for the scripts; playing does not tell the two apart.
enum class SkillType : int32_t {
  Unknown = 0,
  OnHit = 1,
};

}  // namespace Orrin::Battle
