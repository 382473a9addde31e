#pragma once
// A class of a folder above the fixture's, which the fixture's headers only declare.

#include "core/reflect.h"

namespace Orrin::Fixture {

class Far : public Object {
  ORRIN_CLASS(Far, Object);

 public:
  int depth = 2;
};

}  // namespace Orrin::Fixture
