#pragma once

#include <cstdint>

#include "core/reflect.h"

namespace Orrin::Battle {

/// Where a bubble stands relative to its actor. A bubble template declares one; an actor node declares the set of
/// those that fit its slot, and a template fits when it shares a bit with that set.
enum class BubbleStyle : int32_t {
  TopLeft = 1,
  TopRight = 2,
  BottomLeft = 4,
  BottomRight = 8,
};

/// True when the two style sets share a bit.
constexpr bool SharesBubbleStyle(BubbleStyle a, BubbleStyle b) {
  return (static_cast<int32_t>(a) & static_cast<int32_t>(b)) != 0;
}

}  // namespace Orrin::Battle
