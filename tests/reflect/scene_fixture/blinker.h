#pragma once
// A hookable component: an engine callback and a routine, both replaceable.

#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::Fixture {

class Blinker : public Engine::Component {
  ORRIN_CLASS(Blinker, Component);

 public:
  int updates = 0;
  int blinks = 0;

  void OnUpdate() override;
  /// Blinks `times` times, one a frame.
  Engine::Routine Blink(int times);
};

}  // namespace Orrin::Fixture
