/*
 * Numbers engine objects and filters requests to destroy them: `Destroy` queues its target with
 * `Runtime`, `DestroyNow` tears it down inside the call, and both ignore a null or dying target
 * and refuse a transform.
 */
#include "engine/scene/engine_object.h"

#include <atomic>

#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace Engine {

namespace {
std::atomic<int32_t> lastInstanceId{0};
}

// `fetch_add` returns the old value, so the first object gets 0 + 1 = 1; relaxed order is enough
// because only uniqueness matters.
EngineObject::EngineObject() : instanceId_(lastInstanceId.fetch_add(1, std::memory_order_relaxed) + 1) {}

void EngineObject::Destroy(const Ref<EngineObject>& target, float delaySeconds) {
  if (!target || target->IsDying()) return;
  if (dynamic_cast<Transform*>(target.Get()))
    throw ArgumentError("a transform cannot be destroyed on its own; destroy its scene object");
  Runtime::QueueDestroy(*target, delaySeconds);
}

void EngineObject::DestroyNow(const Ref<EngineObject>& target) {
  if (!target || target->IsDying()) return;
  if (dynamic_cast<Transform*>(target.Get()))
    throw ArgumentError("a transform cannot be destroyed on its own; destroy its scene object");
  Ref<EngineObject> keep = target;  // the teardown may drop the last other reference
  keep->DestroyImmediately();
}

}  // namespace Engine
