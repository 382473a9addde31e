/*
 * Counts updates and blinks, with the hook line first so that a replacement leaves both counters
 * untouched.
 */
#include "reflect/scene_fixture/blinker.h"

namespace Orrin::Fixture {

void Blinker::OnUpdate() {
  HOOK(OnUpdate);
  ++updates;
}

Engine::Routine Blinker::Blink(int times) {
  HOOK_ROUTINE(Blink, times);
  for (int i = 0; i < times; ++i) {
    ++blinks;
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::Fixture
