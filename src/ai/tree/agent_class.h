#pragma once
// AgentClass: what trees may call on one class of agents. A host registers each class once per workspace, with
// the enumerations its methods take, the methods themselves and the events that trees attach behaviour to.
//
//   auto monster = AgentClass::Of<Monster>("Monster");
//   monster->AddEnumeration<Stance>("Stance", {{"Calm", 0}, {"Angry", 1}});
//   monster->AddMethod("Roar", &Monster::Roar);              // bool Roar(int volume, Stance stance)
//   monster->AddEvent("Event_Hit", &Monster::Event_Hit);     // void Event_Hit(uint attacker): declares the type
//   workspace->Register(monster);
//
// Trees are resolved against the class when they load, so a step calls through the stored invokers and looks up
// no name.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ai/tree/value.h"
#include "core/errors.h"
#include "core/ref.h"

namespace BehaviourTree {

class Agent;

/// A method that trees may call.
struct MethodInfo {
  std::string name;
  ValueType result;
  std::vector<ValueType> parameters;
  std::function<Value(Agent&, std::span<const Value>)> invoke;
};

/// An event that trees may attach behaviour to, with the types of its parameters.
struct EventInfo {
  std::string name;
  std::vector<ValueType> parameters;
};

class AgentClass : public Orrin::Object {
 public:
  /// The class of agents of the C++ type `A`.
  template <class A>
  static Orrin::Ref<AgentClass> Of(std::string name) {
    return Orrin::New<AgentClass>(std::move(name),
                                  [](const Agent& agent) { return dynamic_cast<const A*>(&agent) != nullptr; });
  }

  AgentClass(std::string name, std::function<bool(const Agent&)> accepts);

  const std::string& Name() const { return name_; }
  /// True when `agent` is of this class, so that trees of the class may run on it.
  bool Accepts(const Agent& agent) const { return accepts_(agent); }

  /// Declares an enumeration for the methods and events registered after it.
  template <class E>
  AgentClass& AddEnumeration(std::string name, std::vector<std::pair<std::string, int64_t>> members) {
    static_assert(std::is_enum_v<E>);
    enumerations_[std::type_index(typeid(E))] =
        std::make_unique<Enumeration>(Enumeration{std::move(name), std::move(members)});
    return *this;
  }

  template <class A, class R, class... P>
  AgentClass& AddMethod(std::string name, R (A::*method)(P...)) {
    return AddMethodInfo(std::move(name), TypeOf<R>(), {TypeOf<P>()...},
                         [method](Agent& agent, std::span<const Value> arguments) {
                           return Invoke(static_cast<A&>(agent), method, arguments, std::index_sequence_for<P...>());
                         });
  }

  /// Declares an event through a method of the agent whose parameters are the event's. The method itself is not
  /// called: the behaviour is the tree's.
  template <class A, class... P>
  AgentClass& AddEvent(std::string name, void (A::*declaration)(P...)) {
    events_[name] = std::make_unique<EventInfo>(EventInfo{name, {TypeOf<P>()...}});
    return *this;
  }

  /// The method or event of that name, or null.
  const MethodInfo* FindMethod(std::string_view name) const;
  const EventInfo* FindEvent(std::string_view name) const;

 private:
  AgentClass& AddMethodInfo(std::string name, ValueType result, std::vector<ValueType> parameters,
                            std::function<Value(Agent&, std::span<const Value>)> invoke);

  template <class T>
  ValueType TypeOf() const {
    using U = std::decay_t<T>;
    using Kind = ValueType::Kind;
    if constexpr (std::is_void_v<U>) {
      return {Kind::Void};
    } else if constexpr (std::is_same_v<U, bool>) {
      return {Kind::Bool};
    } else if constexpr (std::is_same_v<U, TreeStatus>) {
      return {Kind::Status};
    } else if constexpr (std::is_enum_v<U>) {
      auto found = enumerations_.find(std::type_index(typeid(U)));
      if (found == enumerations_.end())
        throw Orrin::ArgumentError(name_ + ": an enumeration is used before it is added");
      return {Kind::Enum, found->second.get()};
    } else if constexpr (std::is_floating_point_v<U>) {
      return {Kind::Float};
    } else if constexpr (std::is_same_v<U, std::string>) {
      return {Kind::Text};
    } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
      return {std::is_signed_v<U> ? Kind::Int : Kind::UInt};
    } else {
      static_assert(sizeof(U) == 0, "trees pass bool, 32-bit integers, floats, texts and enumerations");
    }
  }

  template <class A, class R, class... P, size_t... I>
  static Value Invoke(A& agent, R (A::*method)(P...), std::span<const Value> arguments, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      (agent.*method)(Detail::FromValue<std::decay_t<P>>(arguments[I])...);
      return {};
    } else {
      return Detail::ToValue<R>((agent.*method)(Detail::FromValue<std::decay_t<P>>(arguments[I])...));
    }
  }

  std::string name_;
  std::function<bool(const Agent&)> accepts_;
  std::unordered_map<std::type_index, std::unique_ptr<Enumeration>> enumerations_;
  // Held by pointer: loaded trees keep the addresses.
  std::unordered_map<std::string, std::unique_ptr<MethodInfo>> methods_;
  std::unordered_map<std::string, std::unique_ptr<EventInfo>> events_;
};

}  // namespace BehaviourTree
