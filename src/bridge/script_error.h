#pragma once
// ScriptError: a Lua error seen from the host.

#include <string>

#include "core/errors.h"

namespace Orrin::Bridge {

/// An error raised by a script, or by a host call that a script made, as it reaches host code. `what()` is the
/// message followed by the Lua traceback; `Message()` and `Traceback()` give them apart.
class ScriptError : public Error {
 public:
  ScriptError(std::string message, std::string traceback)
      : Error(traceback.empty() ? message : message + "\n" + traceback),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {}

  const std::string& Message() const { return message_; }
  const std::string& Traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

}  // namespace Orrin::Bridge
