#include "core/callback.h"

#include <string>

namespace Orrin::Detail {

void ThrowArgumentCount(size_t wanted, size_t given) {
  throw ArgumentError("wanted " + std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments") + ", got " +
                      std::to_string(given));
}

void ThrowEmptyCallback() { throw NullReferenceError("call of an empty callback"); }

}  // namespace Orrin::Detail
