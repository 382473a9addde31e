#pragma once
// Declaring a class once: what the reflection generator (tools/reflect) reads, and the hook slots.
//
//   class Gauge : public Engine::Component {
//     ORRIN_CLASS(Gauge, Component);   // reflected (and hookable where its folder says so)
//    public:
//     float speed = 1.0f;              // public: stored in templates and reachable from scripts
//     void Animate(double delta);
//    private:
//     STORED Ref<Engine::Image> fill;  // private, but authored in templates
//   };
//
//   void Gauge::Animate(double delta) {
//     HOOK(Animate, delta);            // first line of every method of a hookable class
//     ...
//   }
//
// The three ways to declare a class, first in its body:
//   ORRIN_CLASS(Name, Base)   a class deriving (through Base) from Object; leaves the body `private:`
//   ORRIN_VALUE(Name)         a copied value type (vectors, colours, records); leaves the body `public:`
//   ORRIN_INTERFACE(Name)     an abstract interface that object classes implement; leaves the body `public:`
// Both ORRIN_CLASS and ORRIN_INTERFACE declare `AsObject` (core/object.h), the way from an interface to its object.
//
// A folder's defaults are set where it is declared, `orrin_module(base DEPS ... REACH public HOOKS on)`
// (cmake/reflect.cmake gives the defaults of each layer); before the class name, a class overrides them:
//   class REACH_PUBLIC Foo ...    REACH_NONE, REACH_PUBLIC, REACH_ALL: how far scripts reach
//   class NO_HOOKS Foo ...        HOOKABLE, NO_HOOKS: whether its methods have hook slots
//
// In a hookable class every method begins with its HOOK, the method's name then its parameters in order:
// HOOK for instance methods, HOOK_STATIC for statics, HOOK_ROUTINE (HOOK_ROUTINE_STATIC) for methods that return
// a routine. The generator fails the build, naming the method, when one is missing. Exempt: NO_HOOK and HOST_ONLY
// methods, pure virtuals, operators, member templates, constructors (their hook runs from New) and destructors.
// Member templates are not reflected; any reachable member whose type cannot be bound is a build error that names
// it (mark it HOST_ONLY if scripts need not see it).
//
// Before a member:
//   STORED, NOT_STORED   a field that templates store although private, or leave out although public
//   HOST_ONLY            a member (or, before a class name, a class) that scripts do not see
//   NO_HOOK              a method without a hook slot (and without HOOK)
//   EXTENSION            a static method whose first parameter is the object it extends
//   PROPERTY             a getter (no parameters) or setter (one); the property is the method's name less a
//                        leading Get or Set
//   SCRIPT_NAME(name)    the name scripts use, when C++ cannot spell it (`template`)
//   MARK(key, value)     a mark that host code reads through the tables (ClassInfo::FindMark and members' marks)
// Before a parameter:
//   OUT, IN_OUT          an out or in-out parameter, also a buffer that the method fills
//   VARIADIC             the last parameter, a List, takes every further argument
// At namespace scope:
//   ORRIN_INSTANCE(Alias, Generic<Args>)   a chosen instance of a reflected class template, named Alias
//
// The annotations mean something only to the generator, which parses with ORRIN_REFLECTING defined.

#include "core/hook.h"
#include "core/registry.h"

#if defined(ORRIN_REFLECTING)
#define ORRIN_ANNOTATE(what) __attribute__((annotate("orrin:" what)))
#else
#define ORRIN_ANNOTATE(what)
#endif

#define STORED ORRIN_ANNOTATE("stored")
#define NOT_STORED ORRIN_ANNOTATE("not_stored")
#define HOST_ONLY ORRIN_ANNOTATE("host_only")
#define NO_HOOK ORRIN_ANNOTATE("no_hook")
#define EXTENSION ORRIN_ANNOTATE("extension")
#define PROPERTY ORRIN_ANNOTATE("property")
#define OUT ORRIN_ANNOTATE("out")
#define IN_OUT ORRIN_ANNOTATE("in_out")
#define VARIADIC ORRIN_ANNOTATE("variadic")
#define SCRIPT_NAME(name) ORRIN_ANNOTATE("name=" #name)
#define MARK(key, value) ORRIN_ANNOTATE("mark=" #key "=" value)
#define REACH_NONE ORRIN_ANNOTATE("reach=none")
#define REACH_PUBLIC ORRIN_ANNOTATE("reach=public")
#define REACH_ALL ORRIN_ANNOTATE("reach=all")
#define HOOKABLE ORRIN_ANNOTATE("hooks=on")
#define NO_HOOKS ORRIN_ANNOTATE("hooks=off")

#define ORRIN_INSTANCE(Alias, ...) using Alias ORRIN_ANNOTATE("instance") = __VA_ARGS__

namespace Orrin::Detail {

/// The generated tables' way in to a reflected class's private members.
template <class T>
struct Access;

// What the generator looks for in a class body to know it is reflected, and how.
struct ObjectClassKind {};
struct ValueClassKind {};
struct InterfaceClassKind {};

/// The class of T, found once by C++ type; a class whose folder is not reflected shows as its nearest reflected
/// base.
template <class T, class Base>
const ClassInfo& StaticClassOf() {
  static const ClassInfo* const found = [] {
    if (const ClassInfo* cls = Registry::FindClass(typeid(T))) return cls;
    if constexpr (requires { Base::StaticClass(); }) {
      return &Base::StaticClass();
    } else {
      return &RootClass();
    }
  }();
  return *found;
}

}  // namespace Orrin::Detail

#define ORRIN_CLASS(Name, Base)                                                                           \
 public:                                                                                                  \
  using ThisClass = Name;                                                                                 \
  using Super = Base;                                                                                     \
  using OrrinClassKind = ::Orrin::Detail::ObjectClassKind;                                                \
  template <class>                                                                                        \
  friend struct ::Orrin::Detail::Access;                                                                  \
  static const ::Orrin::ClassInfo& StaticClass() { return ::Orrin::Detail::StaticClassOf<Name, Base>(); } \
  const ::Orrin::ClassInfo& GetClass() const override { return StaticClass(); }                           \
  HOST_ONLY ORRIN_CLASS_AS_OBJECT_DECL;                                                                   \
  static bool OrrinHasConstructorHook() { return ::Orrin::kConstructorSlot<Name>.Filled(); }              \
  template <class... OrrinArgs>                                                                           \
  static void OrrinConstructed(Name& object, const OrrinArgs&... args) {                                  \
    ::Orrin::RunConstructorHook(object, args...);                                                         \
  }                                                                                                       \
                                                                                                          \
 private:                                                                                                 \
  static_assert(true)

#define ORRIN_VALUE(Name)                                                                                 \
 public:                                                                                                  \
  using ThisClass = Name;                                                                                 \
  using OrrinClassKind = ::Orrin::Detail::ValueClassKind;                                                 \
  template <class>                                                                                        \
  friend struct ::Orrin::Detail::Access;                                                                  \
  static const ::Orrin::ClassInfo& StaticClass() { return ::Orrin::Detail::StaticClassOf<Name, void>(); } \
  static_assert(true)

#define ORRIN_INTERFACE(Name)                                                                             \
 public:                                                                                                  \
  using ThisClass = Name;                                                                                 \
  using OrrinClassKind = ::Orrin::Detail::InterfaceClassKind;                                             \
  template <class>                                                                                        \
  friend struct ::Orrin::Detail::Access;                                                                  \
  static const ::Orrin::ClassInfo& StaticClass() { return ::Orrin::Detail::StaticClassOf<Name, void>(); } \
  HOST_ONLY ORRIN_INTERFACE_AS_OBJECT_DECL;                                                               \
  static_assert(true)

/// The first line of every method of a hookable class: when the slot is filled, the call goes to its target and the
/// body is skipped. The arguments are the method's parameters, in order.
#define HOOK(Method, ...)                                                                                           \
  if (auto& orrinSlot = ::Orrin::Detail::SlotFor<ThisClass, #Method>(__VA_ARGS__); orrinSlot.Filled()) [[unlikely]] \
    if (auto orrinHooked = ::Orrin::Detail::RunHook<decltype(Method(__VA_ARGS__))>(                                 \
            orrinSlot, ::Orrin::Detail::SelfArg(this) __VA_OPT__(, ) __VA_ARGS__))                                  \
  return orrinHooked.Take()

/// The first line of every static method of a hookable class.
#define HOOK_STATIC(Method, ...)                                                                                    \
  if (auto& orrinSlot = ::Orrin::Detail::SlotFor<ThisClass, #Method>(__VA_ARGS__); orrinSlot.Filled()) [[unlikely]] \
    if (auto orrinHooked = ::Orrin::Detail::RunHook<decltype(Method(__VA_ARGS__))>(                                 \
            orrinSlot, ::Orrin::Arg {} __VA_OPT__(, ) __VA_ARGS__))                                                 \
  return orrinHooked.Take()

/// The first line of a method that returns a routine: when hooked, it awaits the routine the target returns in
/// place of its own body.
#define HOOK_ROUTINE(Method, ...)                                                                                   \
  if (auto& orrinSlot = ::Orrin::Detail::SlotFor<ThisClass, #Method>(__VA_ARGS__); orrinSlot.Filled()) [[unlikely]] \
    if (auto orrinHooked = ::Orrin::Detail::RunHook<decltype(Method(__VA_ARGS__))>(                                 \
            orrinSlot, ::Orrin::Detail::SelfArg(this) __VA_OPT__(, ) __VA_ARGS__)) {                                \
      auto orrinRoutine = orrinHooked.Take(); /* named: g++ 12 may destroy an awaited temporary twice */            \
      co_await std::move(orrinRoutine);                                                                             \
      co_return;                                                                                                    \
    }                                                                                                               \
  static_assert(true)

/// HOOK_ROUTINE for a static method.
#define HOOK_ROUTINE_STATIC(Method, ...)                                                                            \
  if (auto& orrinSlot = ::Orrin::Detail::SlotFor<ThisClass, #Method>(__VA_ARGS__); orrinSlot.Filled()) [[unlikely]] \
    if (auto orrinHooked = ::Orrin::Detail::RunHook<decltype(Method(__VA_ARGS__))>(                                 \
            orrinSlot, ::Orrin::Arg {} __VA_OPT__(, ) __VA_ARGS__)) {                                               \
      auto orrinRoutine = orrinHooked.Take(); /* named: g++ 12 may destroy an awaited temporary twice */            \
      co_await std::move(orrinRoutine);                                                                             \
      co_return;                                                                                                    \
    }                                                                                                               \
  static_assert(true)
