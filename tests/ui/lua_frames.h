#pragma once
// Runs a test script as the game runs its scripts: in the client's one machine, as a coroutine whose every
// `coroutine.yield()` lets one frame pass. Host objects reach the script as globals.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bridge/lua_machine.h"
#include "engine/scene/runtime.h"
#include "script/lua_environment.h"

namespace Orrin::UI::Testing {

inline Bridge::LuaMachine& Machine() { return *Script::LuaEnvironment::LuaEnv(); }

/// Runs `script` to its end, one frame per yield, and returns its first result as `tostring` writes it. A script
/// that outlives `maxFrames` fails the test.
inline std::string RunFrames(std::string_view script, int maxFrames = 1000) {
  Bridge::LuaCoroutine routine(Machine().Compile(script, "test"));
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (!routine.Resume()) return routine.Results().empty() ? std::string() : routine.Results()[0].ToDisplay();
    Engine::Runtime::RunFrame();
  }
  ADD_FAILURE() << "the script was still running after " << maxFrames << " frames";
  return {};
}

}  // namespace Orrin::UI::Testing
