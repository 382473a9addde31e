#pragma once
// Object: the base of every host class that is shared by reference, reached from scripts or stored in templates.
//
// Lifetime is intrusive and atomically counted (see core/ref.h). An object can also be *destroyed* before its last
// reference goes: engine objects are, when the scene lets go of them. A destroyed object tests as null through every
// `Ref` and `Weak`, but keeps its identity (it stays a valid map key) and its memory until the last reference goes.
//
// An interface that object classes implement reaches its object through `AsObject`, so that a `Ref` or `Weak` to an
// interface costs what one to a class costs, with no RTTI. A reflected interface and class get it from
// ORRIN_INTERFACE and ORRIN_CLASS (core/reflect.h); others declare it with ORRIN_OBJECT_INTERFACE and
// ORRIN_OBJECT_CLASS, first in their bodies. A class that implements an interface without it stays abstract, and a
// `Ref` to an interface without it does not compile.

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

  /// This object; the class that implements an interface overrides it to answer that interface's `AsObject`.
  virtual const Object* AsObject() const noexcept { return this; }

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

/// First in the body of an interface that object classes implement; leaves the body `public:`.
#define ORRIN_OBJECT_INTERFACE    \
 public:                          \
  ORRIN_INTERFACE_AS_OBJECT_DECL; \
  static_assert(true)

/// First in the body of an object class that implements interfaces; leaves the body `public:`.
#define ORRIN_OBJECT_CLASS    \
 public:                      \
  ORRIN_CLASS_AS_OBJECT_DECL; \
  static_assert(true)

// The declarations themselves, which the class macros of core/reflect.h share.
#define ORRIN_INTERFACE_AS_OBJECT_DECL virtual const ::Orrin::Object* AsObject() const noexcept = 0
#define ORRIN_CLASS_AS_OBJECT_DECL \
  const ::Orrin::Object* AsObject() const noexcept override { return this; }
