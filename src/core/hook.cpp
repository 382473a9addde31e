#include "core/hook.h"

#include <string>

#include "core/log.h"
#include "core/registry.h"

namespace Orrin {

namespace {

// Guards taking a reference to a slot's target against a concurrent Fill; nothing else runs under it.
class SlotLock {
 public:
  explicit SlotLock(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) flag_.wait(true, std::memory_order_relaxed);
  }
  ~SlotLock() {
    flag_.clear(std::memory_order_release);
    flag_.notify_one();
  }
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;

 private:
  std::atomic_flag& flag_;
};

std::string Describe(const ClassInfo& cls, std::string_view method) {
  return std::string(cls.fullName) + "." + std::string(method);
}

// How many HookErrorsLogged are open on this thread; zero again while a hook's target runs.
thread_local int tErrorsLogged = 0;

// "Class.method" of the reflected member that owns `slot`; looked up only when a hook has failed.
std::string SlotOwner(const HookSlot& slot) {
  for (const ClassInfo* cls : Registry::Classes()) {
    for (const MethodInfo& method : cls->methods) {
      if (method.slot == &slot) return Describe(*cls, method.name);
    }
    for (const PropertyInfo& property : cls->properties) {
      for (const MethodInfo* accessor : {property.getter, property.setter}) {
        if (accessor && accessor->slot == &slot) return Describe(*cls, property.name);
      }
    }
    for (const MethodInfo& constructor : cls->constructors) {
      if (constructor.slot == &slot) return Describe(*cls, "new");
    }
  }
  return "(a slot no table names)";
}

void Call(HookTarget& target, CallFrame& frame) {
  target.Invoke(frame);
  if (frame.push != &Detail::PushToHook) return;
  const auto& receiver = *static_cast<const Detail::HookReceiver*>(frame.context);
  if (receiver.assignResult && !receiver.resultSet) {
    throw StateError(std::string("a hook returned no value where ") + frame.signature->result->name + " was expected");
  }
}

}  // namespace

HookErrorsLogged::HookErrorsLogged() noexcept { ++tErrorsLogged; }

HookErrorsLogged::~HookErrorsLogged() { --tErrorsLogged; }

void HookSlot::Fill(Ref<HookTarget> target) {
  HookTarget* previous;
  {
    SlotLock lock(busy_);
    previous = target_.exchange(target.Detach(), std::memory_order_release);
  }
  // Released outside the lock; a call under way holds its own reference, so this never frees it under its feet.
  Ref<HookTarget>::Adopt(previous);
}

Ref<HookTarget> HookSlot::Target() const {
  SlotLock lock(busy_);
  return Ref<HookTarget>(target_.load(std::memory_order_acquire));
}

namespace Hooks {

namespace {

size_t FillAll(const ClassInfo& cls, std::string_view method, const Ref<HookTarget>& target) {
  if (!cls.IsHookable()) throw ArgumentError(std::string(cls.fullName) + " has no hook slots");
  size_t filled = 0;
  auto fill = [&](const MethodInfo& overload) {
    if (!overload.slot) return;
    overload.slot->Fill(target);
    ++filled;
  };
  // Only the class's own overloads: a base class's method has its own slots, hooked through the base's name.
  if (method == "new") {
    for (const MethodInfo& constructor : cls.constructors) fill(constructor);
  } else {
    for (const MethodInfo& overload : cls.methods) {
      if (method == overload.name) fill(overload);
    }
    for (const PropertyInfo& property : cls.properties) {
      if (method != property.name) continue;
      if (property.getter) fill(*property.getter);
      if (property.setter) fill(*property.setter);
    }
  }
  if (filled == 0) throw ArgumentError("no hookable method " + Describe(cls, method));
  return filled;
}

}  // namespace

size_t Set(const ClassInfo& cls, std::string_view method, const Ref<HookTarget>& target) {
  return FillAll(cls, method, target);
}

size_t Clear(const ClassInfo& cls, std::string_view method) { return FillAll(cls, method, nullptr); }

}  // namespace Hooks

namespace Detail {

void PushToHook(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value) {
  auto& receiver = *static_cast<HookReceiver*>(frame.context);
  const Signature& signature = *frame.signature;
  uint32_t outIndex = index;
  if (signature.result->kind != TypeKind::Void) {
    if (index == 0) {
      receiver.assignResult(receiver.result, value);
      receiver.resultSet = true;
      return;
    }
    --outIndex;
  }
  // The n-th out value belongs to the n-th parameter that comes back.
  for (uint32_t i = 0; i < signature.params.size() && i < receiver.paramCount; ++i) {
    if (!signature.params[i].IsReturned()) continue;
    if (outIndex-- == 0) {
      receiver.assignParam[i](receiver.params[i], value);
      return;
    }
  }
  (void)type;  // values beyond the method's results are dropped, as a Lua call drops extra results
}

bool CallTarget(HookSlot& slot, HookTarget& target, CallFrame& frame) {
  if (tErrorsLogged == 0) {
    Call(target, frame);
    return true;
  }
  // Only the error that would leave the hook is caught: the target's own calls see no open scope.
  const int open = std::exchange(tErrorsLogged, 0);
  struct Reopen {
    int open;
    ~Reopen() { tErrorsLogged = open; }
  } reopen{open};
  std::string error;
  try {
    Call(target, frame);
    return true;
  } catch (const std::exception& thrown) {
    error = thrown.what();
  } catch (...) {  // under HookErrorsLogged only: nothing may leave a destructor or a noexcept function
    error = "an error that is not an exception";
  }
  LogError("[Hook] " + SlotOwner(slot) + " failed where no error may leave, so its own body ran: " + error);
  return false;
}

void ThrowUnregisteredSlot() { throw StateError("a filled hook slot that no reflected method owns"); }

void RunConstructorHook(HookSlot& slot, const std::type_info& type, Arg self,
                        std::span<const std::type_info* const> types, std::span<const Arg> args) {
  Ref<HookTarget> target = slot.Target();
  if (!target) return;
  const ClassInfo* cls = Registry::FindClass(type);
  if (!cls) ThrowUnregisteredSlot();
  // The constructor that `new T(args...)` chose: the one whose parameter types are the arguments' own, or else the
  // only one with that many parameters.
  const MethodInfo* chosen = nullptr;
  for (const MethodInfo& constructor : cls->constructors) {
    auto params = constructor.signature.params;
    if (params.size() != types.size()) continue;
    bool exact = true;
    for (size_t i = 0; i < params.size(); ++i) {
      if (!params[i].type->cpp || *params[i].type->cpp != *types[i]) exact = false;
    }
    if (exact || !chosen) chosen = &constructor;
    if (exact) break;
  }
  if (!chosen) return;  // made through a constructor that scripts do not see
  CallFrame frame;
  frame.signature = &chosen->signature;
  frame.self = self;
  frame.args = args.data();
  frame.count = static_cast<uint32_t>(args.size());
  frame.push = [](CallFrame&, uint32_t, const TypeInfo&, Arg) {};  // a constructor hook's results are ignored
  CallTarget(slot, *target, frame);
}

}  // namespace Detail
}  // namespace Orrin
