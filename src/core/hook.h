#pragma once
// Hook slots: a per-method place where a script (or a test) can put a replacement for the method's body.
//
// A slot is a constant-initialised variable template keyed by class, method name and the decayed parameter types,
// so each overload has its own and an empty one costs a relaxed load and a branch. The generated tables point to
// every slot; `Hooks::Set` fills all overloads of a name. The filled path is one cold call, which hands the
// arguments to the slot's `HookTarget` through a `CallFrame` and gives back what the target pushed: the result,
// then out and in-out parameters, assigned in place.
//
// A constructor has one slot per class, named "new": `New<T>()` (and the engine's AddComponent) run it once the
// object is whole, with the object and the constructor's arguments; its result is ignored.
//
// Thread safety: slots may be filled and cleared while other threads meet them. A target is reference-counted and
// held for the length of each call, so clearing a slot never frees a running replacement.
//
// Where no error may leave (a destructor, a noexcept function), the code opens a `HookErrorsLogged` first: a
// target that throws under it is logged and the method runs its own body, so a failing script never ends the
// process. The generator fails the build for such a body that calls a hookable method without one.

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/errors.h"
#include "core/ref.h"
#include "core/reflect_args.h"
#include "core/reflect_types.h"

namespace Orrin {

class ClassInfo;
class HookSlot;
struct MethodInfo;

namespace Detail {
/// The signature of the method a slot belongs to; null for a slot that no table names (or a constructor's).
const Signature* SignatureOf(const HookSlot& slot);
void SetSignature(HookSlot& slot, const Signature* signature);
}  // namespace Detail

/// What a filled slot calls: a script function (the bridge) or a C++ replacement (host code, tests).
///
/// `Invoke` reads `frame.self` (the object, or null for a static) and `frame.args` as `frame.signature` types them,
/// and pushes the result (index 0, unless void) and then every out and in-out parameter in order. A target also
/// serves as a script function behind a typed callback.
class HookTarget : public Object {
 public:
  virtual void Invoke(CallFrame& frame) = 0;
};

/// One method's slot. Constant-initialised: it works before main() and during static destruction.
class HookSlot {
 public:
  constexpr HookSlot() = default;
  HookSlot(const HookSlot&) = delete;
  HookSlot& operator=(const HookSlot&) = delete;

  /// The hot check: may race with `Fill`, so the cold path looks again under the slot's lock.
  bool Filled() const { return target_.load(std::memory_order_relaxed) != nullptr; }

  /// Puts `target` in the slot (null empties it) and releases the previous one.
  void Fill(Ref<HookTarget> target);
  void Clear() { Fill(nullptr); }
  /// The target, held for the caller; null when empty.
  Ref<HookTarget> Target() const;

 private:
  friend const Signature* Detail::SignatureOf(const HookSlot& slot);
  friend void Detail::SetSignature(HookSlot& slot, const Signature* signature);

  mutable std::atomic<HookTarget*> target_{nullptr};  // owns one reference
  std::atomic<const Signature*> signature_{nullptr};  // of the method it belongs to, set when the registry starts
  mutable std::atomic_flag busy_ = ATOMIC_FLAG_INIT;  // guards taking a reference against a concurrent Fill
};

/// Opened first in a destructor or a noexcept function that can reach a hookable method. While one is open on a
/// thread, a filled slot whose target throws (or gives no result) logs an error naming the class and method, and
/// the method runs its own body instead. The target's own calls run outside it: errors inside a script hook still
/// reach the script, and only the error that would leave the hook is caught.
class HookErrorsLogged {
 public:
  HookErrorsLogged() noexcept;
  ~HookErrorsLogged();
  HookErrorsLogged(const HookErrorsLogged&) = delete;
  HookErrorsLogged& operator=(const HookErrorsLogged&) = delete;
};

/// Filling slots by name, as `Host.SetHook(class, method, f)` does.
namespace Hooks {

/// Fills every overload of `method` in `cls` ("new" for its constructors); returns how many slots it filled.
/// Throws ArgumentError when the class has no hookable method of that name.
size_t Set(const ClassInfo& cls, std::string_view method, const Ref<HookTarget>& target);
/// Empties them again; the same errors.
size_t Clear(const ClassInfo& cls, std::string_view method);

}  // namespace Hooks

namespace Detail {

/// A string usable as a template argument: the method's name in a slot's key.
template <size_t N>
struct SlotName {
  char text[N];
  constexpr SlotName(const char (&name)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view View() const { return {text, N - 1}; }
};

}  // namespace Detail

/// The slot of `Class::Name(Params...)`; `Params` decayed (no references, no cv).
template <class Class, Detail::SlotName Name, class... Params>
inline constinit HookSlot kHookSlot;

/// The constructor slot of `Class`.
template <class Class>
inline constinit HookSlot kConstructorSlot;

namespace Detail {

/// The slot for a call with these arguments; the arguments are the method's own parameters, in order.
template <class Class, SlotName Name, class... Args>
constexpr HookSlot& SlotFor(const Args&...) {
  return kHookSlot<Class, Name, std::remove_cvref_t<Args>...>;
}

/// The outcome of a cold hook call: whether the target ran, and its result.
template <class R>
class Hooked {
 public:
  explicit operator bool() const { return ran_; }
  R Take() { return std::move(*value_); }
  void SetFrom(Arg value) { value_.emplace(FromArgMoving<R>(value)); }
  void Ran() { ran_ = true; }

 private:
  std::optional<R> value_;
  bool ran_ = false;
};

/// A method that returns a reference: an object is returned as itself; any other value as a copy that the thread
/// keeps until its next hooked call with a result of the same type.
template <class R>
class Hooked<R&> {
  using Value = std::remove_cv_t<R>;
  static constexpr bool kObject =
      std::is_class_v<Value> && (std::is_base_of_v<Object, Value> || std::is_polymorphic_v<Value>);

 public:
  explicit operator bool() const { return ran_; }
  R& Take() {
    if constexpr (kObject) {
      return *object_;
    } else {
      return *Kept();
    }
  }
  void SetFrom(Arg value) {
    if constexpr (kObject) {
      object_ = Downcast<Value>(value.object);
      if (!object_) ThrowNullReference("a hook returned null for a reference");
    } else {
      Kept().emplace(FromArgMoving<Value>(value));
    }
  }
  void Ran() { ran_ = true; }

 private:
  static std::optional<Value>& Kept() {
    thread_local std::optional<Value> kept;
    return kept;
  }

  Value* object_ = nullptr;
  bool ran_ = false;
};

template <>
class Hooked<void> {
 public:
  explicit operator bool() const { return ran_; }
  void Take() {}
  void Ran() { ran_ = true; }

 private:
  bool ran_ = false;
};

/// Assigns a pushed value to a C++ variable of type T.
template <class T>
void AssignFromArg(void* to, Arg value) {
  if constexpr (std::is_const_v<T> || !std::is_move_assignable_v<T>) {
    (void)to, (void)value;
  } else {
    *static_cast<T*>(to) = FromArgMoving<T>(value);
  }
}

/// What a hook's push writes into: the result holder and the parameters.
struct HookReceiver {
  void* result;
  void (*assignResult)(void* result, Arg value);
  void* const* params;
  void (*const* assignParam)(void* to, Arg value);
  uint32_t paramCount;
  bool resultSet = false;
};

/// The CallFrame push of hooked calls: index 0 (or the first push of a void method's outs) maps by the signature.
void PushToHook(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value);
/// Calls `target` with a frame whose push is PushToHook (or, for a constructor, ignores results). Throws what the
/// target throws, or that it gave no result, unless a HookErrorsLogged is open: then it logs that and returns false,
/// and the method runs its own body.
bool CallTarget(HookSlot& slot, HookTarget& target, CallFrame& frame);
/// The object argument of an instance method: the Object inside `self`, or the address of a value type.
template <class Self>
Arg SelfArg(const Self* self) {
  if constexpr (std::is_base_of_v<Object, Self> || std::is_polymorphic_v<Self>) {
    return Arg::ObjectRef(ObjectPointer(const_cast<Self*>(self)));
  } else {
    return Arg::Pointer(static_cast<const void*>(self));
  }
}
[[noreturn]] void ThrowUnregisteredSlot();

template <class R>
void AssignResult(void* result, Arg value) {
  static_cast<Hooked<R>*>(result)->SetFrom(value);
}

/// The cold path of HOOK: calls the slot's target with `self` (null for statics) and the arguments.
template <class R, class... Params>
[[gnu::cold, gnu::noinline]] Hooked<R> RunHook(HookSlot& slot, Arg self, Params&... params) {
  Hooked<R> hooked;
  Ref<HookTarget> target = slot.Target();
  if (!target) return hooked;  // emptied since the hot check: run the body
  const Signature* signature = SignatureOf(slot);
  if (!signature) ThrowUnregisteredSlot();
  Arg args[sizeof...(Params) + 1] = {ToArg(static_cast<const std::remove_cvref_t<Params>&>(params))...};
  void* addresses[sizeof...(Params) + 1] = {const_cast<void*>(static_cast<const void*>(&params))...};
  static constexpr void (*assigners[sizeof...(Params) + 1])(void*, Arg) = {&AssignFromArg<Params>...};
  HookReceiver receiver{&hooked, nullptr, addresses, assigners, sizeof...(Params)};
  if constexpr (!std::is_void_v<R>) receiver.assignResult = &AssignResult<R>;
  CallFrame frame;
  frame.signature = signature;
  frame.self = self;
  frame.args = args;
  frame.count = sizeof...(Params);
  frame.push = &PushToHook;
  frame.context = &receiver;
  if (CallTarget(slot, *target, frame)) hooked.Ran();
  return hooked;
}

/// Picks the constructor among `cls`'s whose parameters match these C++ types, and runs the slot with it.
void RunConstructorHook(HookSlot& slot, const std::type_info& cls, Arg self,
                        std::span<const std::type_info* const> types, std::span<const Arg> args);

}  // namespace Detail

/// Runs T's constructor hook, if filled, on a whole object, with the constructor's arguments. `New` calls it, and so
/// must every other factory of reflected objects (the engine's AddComponent).
template <class T, class... Args>
void RunConstructorHook(T& object, const Args&... args) {
  HookSlot& slot = kConstructorSlot<T>;
  if (!slot.Filled()) [[likely]]
    return;
  static constexpr const std::type_info* types[sizeof...(Args) + 1] = {&typeid(std::remove_cvref_t<Args>)...};
  const Arg values[sizeof...(Args) + 1] = {ToArg(args)...};
  Detail::RunConstructorHook(slot, typeid(T), Detail::SelfArg(&object), std::span(types, sizeof...(Args)),
                             std::span(values, sizeof...(Args)));
}

}  // namespace Orrin
