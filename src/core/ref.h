#pragma once
// Ref<T> and Weak<T>: the references to `Object`s.
//
// Owners hold `Ref`, back references are `Weak`. Using a null `Ref`, or one whose object is destroyed, throws
// `NullReferenceError`; `Get()` is the unchecked way for code that must see destroyed objects too.
//
// `T` may be forward-declared where a `Ref<T>` is only declared or moved; copying, destroying and using it need the
// complete type, as with std::unique_ptr. A class that holds a `Ref` to a type it only declares defines its special
// members in its `.cpp`. `T` is a class derived from `Object`, or an interface that reaches its object through
// `AsObject` (core/object.h).

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/errors.h"
#include "core/object.h"

namespace Orrin {

namespace Detail {

/// Shared by an object and its weak references; outlives the object while a `Weak` needs it.
struct WeakBlock {
  std::atomic<uint32_t> holders{1};  // the object itself, plus one per Weak
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  Object* target = nullptr;  // cleared, under `busy`, when the object dies

  void Lock() {
    while (busy.test_and_set(std::memory_order_acquire)) busy.wait(true, std::memory_order_relaxed);
  }
  void Unlock() {
    busy.clear(std::memory_order_release);
    busy.notify_one();
  }
  void Hold() { holders.fetch_add(1, std::memory_order_relaxed); }
  void Drop() {
    if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  /// A strong reference to the target if it is still alive, else null. Defined in object.cpp.
  Object* TryLock();
};

/// A class derived from Object, or an interface that reaches its object through `AsObject`.
template <class T>
concept ReachesObject = std::is_base_of_v<Object, T> || requires(const T* pointer) {
  { pointer->AsObject() } -> std::same_as<const Object*>;
};

/// The Object inside a `T`: a plain conversion for classes, the interface's own `AsObject` for interfaces.
template <class T>
const Object* ObjectOf(const T* pointer) {
  static_assert(sizeof(T) > 0, "Ref<T> needs the complete type here");
  static_assert(ReachesObject<T>,
                "an interface held by Ref or Weak declares AsObject: ORRIN_INTERFACE or ORRIN_OBJECT_INTERFACE");
  if constexpr (std::is_base_of_v<Object, T>) {
    return static_cast<const Object*>(pointer);
  } else {
    return pointer->AsObject();
  }
}

[[noreturn]] void ThrowNullReference(const char* what);

}  // namespace Detail

template <class T>
class Ref {
 public:
  using element_type = T;

  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}
  /// Shares ownership of `pointer`, which must live on the heap (made by `New` or by the engine).
  explicit Ref(T* pointer) : pointer_(pointer) { Retain(); }
  Ref(const Ref& other) : pointer_(other.pointer_) { Retain(); }
  Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : pointer_(other.Get()) { Retain(); }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& other)
  noexcept : pointer_(other.Detach()) {}
  ~Ref() { Release(); }

  Ref& operator=(Ref other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Ref().swap(*this);
    return *this;
  }
  void swap(Ref& other) noexcept { std::swap(pointer_, other.pointer_); }

  /// False when empty or when the object is destroyed.
  explicit operator bool() const { return pointer_ && !Detail::ObjectOf(pointer_)->IsDestroyed(); }
  /// The pointer, even to a destroyed object; null when empty. Does not throw.
  T* Get() const noexcept { return pointer_; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }

  /// Gives up ownership without releasing; for moves across types.
  T* Detach() noexcept { return std::exchange(pointer_, nullptr); }
  /// Takes over the reference that a `Detach` gave up.
  static Ref Adopt(T* detached) noexcept {
    Ref ref;
    ref.pointer_ = detached;
    return ref;
  }

  /// Identity comparison: a destroyed object is still equal to itself.
  template <class U>
  bool operator==(const Ref<U>& other) const noexcept {
    return Address() == other.Address();
  }
  /// A destroyed object compares equal to null, as it tests false.
  bool operator==(std::nullptr_t) const { return !*this; }

  /// The object's address as an Object, for identity and hashing; works for interfaces too.
  const void* Address() const noexcept {
    return pointer_ ? static_cast<const void*>(Detail::ObjectOf(pointer_)) : nullptr;
  }

 private:
  T* Checked() const {
    if (!*this) Detail::ThrowNullReference(pointer_ ? "use of a destroyed object" : "use of a null reference");
    return pointer_;
  }
  void Retain() const {
    if (pointer_) Detail::ObjectOf(pointer_)->AddReference();
  }
  void Release() {
    if (T* pointer = std::exchange(pointer_, nullptr)) Detail::ObjectOf(pointer)->ReleaseReference();
  }

  T* pointer_ = nullptr;
};

/// A reference that does not own. `Lock()` gives a `Ref` while the object lives and is not destroyed.
template <class T>
class Weak {
 public:
  Weak() noexcept = default;
  Weak(std::nullptr_t) noexcept {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Weak(const Ref<U>& target) { Assign(target.Get()); }
  explicit Weak(T* target) { Assign(target); }
  Weak(const Weak& other) : block_(other.block_), pointer_(other.pointer_), identity_(other.identity_) {
    if (block_) block_->Hold();
  }
  Weak(Weak&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)),
        pointer_(std::exchange(other.pointer_, nullptr)),
        identity_(std::exchange(other.identity_, nullptr)) {}
  ~Weak() { Reset(); }

  Weak& operator=(Weak other) noexcept {
    std::swap(block_, other.block_);
    std::swap(pointer_, other.pointer_);
    std::swap(identity_, other.identity_);
    return *this;
  }

  /// A strong reference, or null when the object is gone or destroyed.
  Ref<T> Lock() const {
    if (!block_) return nullptr;
    const Object* alive = block_->TryLock();
    if (!alive) return nullptr;
    Ref<T> strong(pointer_);
    alive->ReleaseReference();  // TryLock's own reference; `strong` holds one now
    if (!strong) return nullptr;
    return strong;
  }
  explicit operator bool() const { return static_cast<bool>(Lock()); }
  /// The address of the object it was made from, even when that is gone; for identity only.
  const void* Address() const { return identity_; }

  void Reset() {
    if (auto* block = std::exchange(block_, nullptr)) block->Drop();
    pointer_ = nullptr;
    identity_ = nullptr;
  }

 private:
  void Assign(T* target) {
    if (!target) return;
    const Object* object = Detail::ObjectOf(target);
    block_ = object->WeakBlockOf();
    block_->Hold();
    pointer_ = target;
    identity_ = object;
  }

  Detail::WeakBlock* block_ = nullptr;
  T* pointer_ = nullptr;
  const void* identity_ = nullptr;
};

/// Makes an object on the heap and returns the first reference to it. Constructor hooks run here, once the object
/// is whole (see core/reflect.h).
template <class T, class... Args>
Ref<T> New(Args&&... args) {
  if constexpr (requires(T & object) {
                  requires std::is_same_v<typename T::ThisClass, T>;
                  T::OrrinConstructed(object, args...);
                }) {
    if (T::OrrinHasConstructorHook()) [[unlikely]] {
      // The hook sees the arguments as they were given, not as the constructor may have left them.
      std::tuple<std::decay_t<Args>...> given(args...);
      Ref<T> made(new T(std::forward<Args>(args)...));
      std::apply([&](const auto&... kept) { T::OrrinConstructed(*made, kept...); }, given);
      return made;
    }
  }
  return Ref<T>(new T(std::forward<Args>(args)...));
}

/// The object as a `U`, or null when it is not one.
template <class U, class T>
Ref<U> Cast(const Ref<T>& from) {
  if constexpr (std::is_convertible_v<T*, U*>) {
    return Ref<U>(from);
  } else {
    return Ref<U>(dynamic_cast<U*>(from.Get()));
  }
}

}  // namespace Orrin

template <class T>
struct std::hash<Orrin::Ref<T>> {
  size_t operator()(const Orrin::Ref<T>& ref) const noexcept { return std::hash<const void*>()(ref.Address()); }
};
