#pragma once
// SceneObjectPool: the one front through which the client gets and returns instances of asset templates, and the
// log lines that carry the script traceback.

#include <optional>
#include <string>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Base {

class SceneObjectPool : public Engine::Component {
  ORRIN_CLASS(SceneObjectPool, Component);

 public:
  /// Gives the scripts' current traceback; installed by script start-up, none until then. Any thread may log
  /// through the lines below while a script replaces it.
  PROPERTY static Callback<std::string()> GetPrintTraceBack();
  PROPERTY static void SetPrintTraceBack(Callback<std::string()> traceBack);

  /// Logs `text`, "||" and the traceback at the error level, and returns that line.
  static std::string PrintError(const std::string& text);
  static void PrintWarning(const std::string& text);
  static void PrintLog(const std::string& text);
};

}  // namespace Orrin::Base
