#pragma once

#include <cstdint>

#include "core/reflect.h"

namespace Orrin::Battle {

/// Which participants a skill track binds to: the caster, the targets, or their areas.
enum class TrackBindingStamp : int32_t {
  Binding_Default = 0,
  Binding_Src = 1,
  Binding_Dest = 2,
  Binding_SrcArea = 3,
  Binding_DestArea = 4,
};

}  // namespace Orrin::Battle
