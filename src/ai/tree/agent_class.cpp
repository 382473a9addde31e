/*
 * Stores what one agent class offers to trees and finds it again by name. Lookups answer null for
 * an unknown name and leave the error to the caller. The addresses they give out point into
 * storage owned by the class.
 */
#include "ai/tree/agent_class.h"

namespace BehaviourTree {

const int64_t* Enumeration::Find(std::string_view member) const {
  // Accepts the qualified spelling too: in an enumeration named Stance, "Stance.Angry" is cut down
  // to "Angry". The size test comes first, so the index of the dot stays inside the text.
  if (member.size() > name.size() && member.starts_with(name) && member[name.size()] == '.') {
    member.remove_prefix(name.size() + 1);
  }
  for (const auto& [memberName, value] : members) {
    if (memberName == member) return &value;
  }
  return nullptr;
}

std::string ValueType::Name() const {
  switch (kind) {
    case Kind::Void: return "void";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::UInt: return "uint";
    case Kind::Float: return "float";
    case Kind::Text: return "string";
    case Kind::Enum: return enumeration ? enumeration->name : "enum";
    case Kind::Status: return "TreeStatus";
  }
  return "?";
}

AgentClass::AgentClass(std::string name, std::function<bool(const Agent&)> accepts)
    : name_(std::move(name)), accepts_(std::move(accepts)) {}

AgentClass& AgentClass::AddMethodInfo(std::string name, ValueType result, std::vector<ValueType> parameters,
                                      std::function<Value(Agent&, std::span<const Value>)> invoke) {
  // The name is copied here because the next line still needs it as the key.
  auto info = std::make_unique<MethodInfo>(MethodInfo{name, result, std::move(parameters), std::move(invoke)});
  methods_[std::move(name)] = std::move(info);
  return *this;
}

const MethodInfo* AgentClass::FindMethod(std::string_view name) const {
  auto found = methods_.find(std::string(name));
  return found == methods_.end() ? nullptr : found->second.get();
}

const EventInfo* AgentClass::FindEvent(std::string_view name) const {
  auto found = events_.find(std::string(name));
  return found == events_.end() ? nullptr : found->second.get();
}

}  // namespace BehaviourTree
