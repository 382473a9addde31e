#pragma once

#include <cstdint>

#include "core/reflect.h"

namespace Orrin::Battle {

/// What a buff episode does with its buff.
enum class BuffOperation : int32_t {
  Default = 0,  // nothing
  Add = 1,
  Remove = 2,
};

}  // namespace Orrin::Battle
