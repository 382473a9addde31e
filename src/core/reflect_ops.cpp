/*
 * Builds and throws the null-reference errors of SelfAs and ArgAs, naming the class or parameter
 * that lacked an object.
 */
#include "core/reflect_ops.h"

#include <string>

namespace Orrin::Detail {

void ThrowNullSelf(const char* className) {
  throw NullReferenceError(std::string("a member of ") + className + " used on a null or destroyed object");
}

void ThrowNullArgument(const char* parameter) {
  throw NullReferenceError(std::string("parameter '") + parameter + "' must not be null");
}

}  // namespace Orrin::Detail
