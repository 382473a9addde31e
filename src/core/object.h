#pragma once
// Object: the base of every host class that is shared by reference, reached from scripts or stored in templates.
//
// Lifetime is intrusive and atomically counted (see core/ref.h). An object can also be *destroyed* before its last
// reference goes: engine objects are, when the scene lets go of them. A destroyed object tests as null through every
// `Ref` and `Weak`, but keeps its identity (it stays a valid map key) and its memory until the last reference goes.

#include <atomic>
#include <cstdint>

namespace Orrin {

class ClassInfo;
template <class T>
class Ref;
template <class T>
class Weak;

namespace Detail {
struct WeakBlock;
}

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  /// True once `MarkDestroyed` has run; references then test as null.
  bool IsDestroyed() const { return destroyed_.load(std::memory_order_acquire); }

  /// The object's reflected class, its most derived one; ORRIN_CLASS overrides it (core/reflect.h).
  virtual const ClassInfo& GetClass() const;

  /// Number of strong references; for tests and diagnostics.
  uint32_t ReferenceCount() const { return strong_.load(std::memory_order_relaxed); }

 protected:
  /// Marks the object as destroyed. Called by the owner that ends its life early (the engine, a pool).
  void MarkDestroyed() { destroyed_.store(true, std::memory_order_release); }

 private:
  template <class T>
  friend class Ref;
  template <class T>
  friend class Weak;
  friend struct Detail::WeakBlock;

  void AddReference() const { strong_.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseReference() const;
  /// The weak control block, made on first use.
  Detail::WeakBlock* WeakBlockOf() const;

  mutable std::atomic<uint32_t> strong_{0};
  mutable std::atomic<Detail::WeakBlock*> weak_{nullptr};
  std::atomic<bool> destroyed_{false};
};

}  // namespace Orrin
