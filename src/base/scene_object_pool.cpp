#include "base/scene_object_pool.h"

#include <mutex>

#include "core/log.h"

namespace Orrin::Base {

namespace {

struct TraceBackSlot {
  std::mutex lock;
  Callback<std::string()> function;
};

TraceBackSlot& TraceBack() {
  static TraceBackSlot slot;
  return slot;
}

/// `text`, "||" and the traceback; the function is called outside the lock, since it enters the scripts.
std::string WithTraceBack(const std::string& text) {
  Callback<std::string()> function;
  {
    TraceBackSlot& slot = TraceBack();
    std::lock_guard hold(slot.lock);
    function = slot.function;
  }
  return text + "||" + (function ? function() : std::string());
}

}  // namespace

Callback<std::string()> SceneObjectPool::GetPrintTraceBack() {
  HOOK_STATIC(GetPrintTraceBack);
  TraceBackSlot& slot = TraceBack();
  std::lock_guard hold(slot.lock);
  return slot.function;
}

void SceneObjectPool::SetPrintTraceBack(Callback<std::string()> traceBack) {
  HOOK_STATIC(SetPrintTraceBack, traceBack);
  TraceBackSlot& slot = TraceBack();
  std::lock_guard hold(slot.lock);
  slot.function = std::move(traceBack);
}

std::string SceneObjectPool::PrintError(const std::string& text) {
  HOOK_STATIC(PrintError, text);
  std::string line = WithTraceBack(text);
  LogError(line);
  return line;
}

void SceneObjectPool::PrintWarning(const std::string& text) {
  HOOK_STATIC(PrintWarning, text);
  LogWarning(WithTraceBack(text));
}

void SceneObjectPool::PrintLog(const std::string& text) {
  HOOK_STATIC(PrintLog, text);
  LogInfo(WithTraceBack(text));
}

}  // namespace Orrin::Base
