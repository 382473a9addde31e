#include "core/script_lock.h"

#include <mutex>

#include "core/errors.h"

namespace Orrin {
namespace {

// The depth lives with each thread, so only the first entry and the last leave touch the shared mutex.
thread_local int depth = 0;

// Never destroyed: background threads may still enter while the process exits.
std::mutex& Gate() {
  static std::mutex* gate = new std::mutex;
  return *gate;
}

}  // namespace

void ScriptLock::Enter() {
  if (depth == 0) Gate().lock();
  ++depth;
}

void ScriptLock::Leave() {
  if (depth == 0) throw StateError("the script lock is not held by this thread");
  if (--depth == 0) Gate().unlock();
}

bool ScriptLock::IsHeldByThisThread() { return depth > 0; }

int ScriptLock::Depth() { return depth; }

ScriptLockRelease::ScriptLockRelease() : depth_(depth) {
  if (depth_ == 0) return;
  depth = 0;
  Gate().unlock();
}

ScriptLockRelease::~ScriptLockRelease() {
  if (depth_ == 0) return;
  Gate().lock();
  depth = depth_;
}

}  // namespace Orrin
