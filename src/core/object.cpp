#include "core/object.h"

#include "core/ref.h"

namespace Orrin {

Object::~Object() {
  if (auto* block = weak_.load(std::memory_order_acquire)) {
    block->Lock();
    block->target = nullptr;
    block->Unlock();
    block->Drop();
  }
}

void Object::ReleaseReference() const {
  if (strong_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

Detail::WeakBlock* Object::WeakBlockOf() const {
  auto* block = weak_.load(std::memory_order_acquire);
  if (block) return block;
  auto* fresh = new Detail::WeakBlock;
  fresh->target = const_cast<Object*>(this);
  if (weak_.compare_exchange_strong(block, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;  // another thread made one first
  return block;
}

namespace Detail {

Object* WeakBlock::TryLock() {
  Lock();
  Object* object = target;
  if (object) {
    // Only revive a living object: once the count has reached zero, its destructor is on its way here.
    uint32_t count = object->strong_.load(std::memory_order_relaxed);
    while (count != 0 && !object->strong_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
    }
    if (count == 0) object = nullptr;
  }
  Unlock();
  return object;
}

void ThrowNullReference(const char* what) { throw NullReferenceError(what); }

}  // namespace Detail
}  // namespace Orrin
