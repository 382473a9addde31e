#pragma once
// The wrapper of every host call made from Lua, for the bridge's own files.
//
// A host exception must never cross into Lua, whose C++ build would catch it as an unknown error and lose its
// message. So the body runs here, and a `std::exception` becomes a Lua error with the same message once the handler
// has ended. Lua's own errors are not `std::exception`s and unwind through untouched.

#include <exception>
#include <string>

#include "bridge/machine_state.h"
#include "bridge/script_error.h"

struct lua_State;

namespace Orrin::Bridge::Detail {

/// Raises `message` as a Lua error, after the calling script's position when `positioned`.
[[noreturn]] void RaiseHostError(lua_State* state, const std::string& message, bool positioned);

template <class F>
int HostCall(lua_State* state, F&& body) {
  RunningScope running(state);
  std::string failure;
  bool positioned = true;
  try {
    return body();
  } catch (const ScriptError& error) {
    failure = error.what();  // already says where, and carries the inner traceback
    positioned = false;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  RaiseHostError(state, failure, positioned);
}

}  // namespace Orrin::Bridge::Detail
