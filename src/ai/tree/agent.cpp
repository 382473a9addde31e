/*
 * Keeps one agent's place in its current tree and guards the runs made on it. Steps and events
 * both go through the shared tree, while the resume slots and the halt count stay with the agent.
 * A run notes the halt count it began with, so raising that count is how a method called from a
 * node stops the run above it.
 */
#include "ai/tree/agent.h"

#include "ai/tree/workspace.h"

namespace BehaviourTree {
namespace {

/// `value` as a value of `type`, or the type's zero when it does not fit.
Value Fit(const Value* value, const ValueType& type) {
  using Kind = ValueType::Kind;
  if (type.IsInteger()) {
    if (value && std::holds_alternative<int64_t>(*value)) return *value;
    return int64_t{0};
  }
  switch (type.kind) {
    case Kind::Bool:
      if (value && std::holds_alternative<bool>(*value)) return *value;
      return false;
    case Kind::Float:
      if (value && std::holds_alternative<double>(*value)) return *value;
      if (value && std::holds_alternative<int64_t>(*value)) return static_cast<double>(std::get<int64_t>(*value));
      return 0.0;
    case Kind::Text:
      if (value && std::holds_alternative<std::string>(*value)) return *value;
      return std::string();
    default: return {};
  }
}

}  // namespace

Agent::Agent() = default;
Agent::~Agent() = default;

bool Agent::SetTree(const Orrin::Ref<Tree>& tree) {
  if (!tree || !tree->Class().Accepts(*this)) return false;
  // Halting comes before the swap: a run still under way then sees the changed count and leaves
  // the slots alone, which from here on are sized for the new tree.
  Halt();
  tree_ = tree;
  resume_.assign(tree_->SlotCount(), 0);
  return true;
}

void Agent::ResetTree() { resume_.assign(resume_.size(), 0); }

void Agent::ReleaseTree() {
  Halt();
  tree_ = nullptr;
  resume_.clear();
}

void Agent::Halt() {
  ++halts_;
  ResetTree();
}

TreeStatus Agent::Step() {
  if (!tree_) return TreeStatus::Invalid;
  Orrin::Ref<Agent> self(this);   // a node may let go of this agent
  Orrin::Ref<Tree> tree = tree_;  // or of its tree
  return tree->Run(*this, resume_);
}

void Agent::Raise(std::string_view event, const std::vector<Value>& arguments) {
  if (!tree_) return;
  const EventInfo* info = tree_->HandledEvent(event);
  if (!info) return;
  std::vector<Value> fitted;
  fitted.reserve(info->parameters.size());
  for (size_t i = 0; i < info->parameters.size(); ++i) {
    // An event with parameters (uint, float) raised with the single argument 7 passes on 7 and
    // 0.0.
    fitted.push_back(Fit(i < arguments.size() ? &arguments[i] : nullptr, info->parameters[i]));
  }
  Orrin::Ref<Agent> self(this);
  Orrin::Ref<Tree> tree = tree_;
  tree->RunHandlers(*this, event, fitted);
}

void Agent::LogMessage(const std::string& message) {
  if (workspace_) workspace_->Host().LogTrace(message);
}

}  // namespace BehaviourTree
