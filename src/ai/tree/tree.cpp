/*
 * Runs a loaded tree for one agent by walking its nodes recursively. Nodes and calls refer to each
 * other by index, and everything that changes during a run sits in the frame or in the agent. A
 * called method may halt the agent at any point, so the halt count is compared after each child,
 * operand and event body before anything else is run or written.
 */
#include "ai/tree/tree.h"

#include "ai/tree/agent.h"

namespace BehaviourTree {
namespace {

// Turns a method's result into a node status. A method that returns nothing, a number or a text
// has succeeded by being called, so even a result of 0 is Success.
TreeStatus StatusOf(const Value& result, const ValueType& type) {
  switch (type.kind) {
    case ValueType::Kind::Status: return static_cast<TreeStatus>(std::get<int64_t>(result));
    case ValueType::Kind::Bool: return std::get<bool>(result) ? TreeStatus::Success : TreeStatus::Failure;
    default: return TreeStatus::Success;
  }
}

double AsReal(const Value& value) {
  if (const auto* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
  return std::get<double>(value);
}

template <class T>
bool Holds(const Value& value) {
  return std::holds_alternative<T>(value);
}

}  // namespace

// The count only grows, so a halt stays visible even when a new tree has been set since. Nested
// runs each hold their own starting count: one halt inside an event raised during a step ends
// both.
bool Tree::Halted(const Frame& frame) { return frame.agent.halts_ != frame.halts; }

TreeStatus Tree::Run(Agent& agent, std::vector<uint32_t>& resume) const {
  if (!hasRoot_) return TreeStatus::Success;
  Frame frame{agent, &resume, nullptr, agent.halts_};
  TreeStatus status = RunNode(root_, frame);
  // A halt overrides the status: a root action that halts its agent and returns true still gives
  // Invalid.
  return Halted(frame) ? TreeStatus::Invalid : status;
}

const EventInfo* Tree::HandledEvent(std::string_view event) const {
  auto found = handlers_.find(std::string(event));
  return found == handlers_.end() ? nullptr : found->second.event;
}

void Tree::RunHandlers(Agent& agent, std::string_view event, const std::vector<Value>& arguments) const {
  auto found = handlers_.find(std::string(event));
  if (found == handlers_.end()) return;
  Frame frame{agent, nullptr, &arguments, agent.halts_};
  for (uint32_t body : found->second.bodies) {
    // The status is dropped on purpose of the event rules: a body that fails or answers Running
    // does not keep the next one from running.
    RunNode(body, frame);
    if (Halted(frame)) return;
  }
}

TreeStatus Tree::RunNode(uint32_t index, Frame& frame) const {
  const Node& node = nodes_[index];
  switch (node.kind) {
    case Node::Kind::Sequence:
    case Node::Kind::Selector: {
      // A sequence goes on while its children succeed, a selector while they fail.
      const TreeStatus goOn = node.kind == Node::Kind::Sequence ? TreeStatus::Success : TreeStatus::Failure;
      // With children A, B and C, if B answered Running the slot holds 1, and the next step begins
      // at B without running A again. Event behaviour has no slots and begins at the first child.
      size_t child = frame.resume ? (*frame.resume)[node.slot] : 0;
      for (; child < node.children.size(); ++child) {
        TreeStatus status = RunNode(node.children[child], frame);
        // Must come before the slot is written: the halt has reset the slots, and they may by now
        // belong to another tree or be gone.
        if (Halted(frame)) return TreeStatus::Invalid;
        if (status == TreeStatus::Running) {
          if (frame.resume) (*frame.resume)[node.slot] = static_cast<uint32_t>(child);
          return status;
        }
        // Without a halt, an Invalid child counts as a failure: a selector tries its next child, a
        // sequence stops.
        if (status == TreeStatus::Invalid) status = TreeStatus::Failure;
        if (status != goOn) {
          // The composite is finished, so the next step enters it from its first child.
          if (frame.resume) (*frame.resume)[node.slot] = 0;
          return status;
        }
      }
      if (frame.resume) (*frame.resume)[node.slot] = 0;
      return goOn;
    }
    case Node::Kind::Action: {
      const Call& call = calls_[node.call];
      return StatusOf(Invoke(call, frame), call.method->result);
    }
    case Node::Kind::Check: {
      Value left = Evaluate(node.left, frame);
      // The left operand may be a call that halts the agent; the right one must then not be
      // called.
      if (Halted(frame)) return TreeStatus::Invalid;
      Value right = Evaluate(node.right, frame);
      if (Halted(frame)) return TreeStatus::Invalid;
      int order = 0;  // -1, 0 or 1; texts and bools only ever meet == and !=
      // Two integers are compared as such, since a double cannot hold every 64-bit value exactly.
      // A mixed pair meets as doubles: 2 against 2.5 gives -1, so < and <= pass.
      if (Holds<int64_t>(left) && Holds<int64_t>(right)) {
        int64_t a = std::get<int64_t>(left), b = std::get<int64_t>(right);
        order = a < b ? -1 : (a > b ? 1 : 0);
      } else if ((Holds<int64_t>(left) || Holds<double>(left)) && (Holds<int64_t>(right) || Holds<double>(right))) {
        double a = AsReal(left), b = AsReal(right);
        order = a < b ? -1 : (a > b ? 1 : 0);
      } else {
        order = left == right ? 0 : 1;
      }
      bool passed = false;
      switch (node.compare) {
        case Compare::Equal: passed = order == 0; break;
        case Compare::NotEqual: passed = order != 0; break;
        case Compare::Less: passed = order < 0; break;
        case Compare::LessEqual: passed = order <= 0; break;
        case Compare::Greater: passed = order > 0; break;
        case Compare::GreaterEqual: passed = order >= 0; break;
      }
      return passed ? TreeStatus::Success : TreeStatus::Failure;
    }
  }
  return TreeStatus::Invalid;
}

Value Tree::Invoke(const Call& call, Frame& frame) const {
  if (call.bindings.empty()) return call.method->invoke(frame.agent, call.arguments);
  // The tree is shared, so event arguments are filled into a copy and the stored call stays as it
  // was read.
  std::vector<Value> arguments = call.arguments;
  for (const auto& [argument, parameter] : call.bindings) arguments[argument] = (*frame.parameters)[parameter];
  return call.method->invoke(frame.agent, arguments);
}

Value Tree::Evaluate(const Operand& operand, Frame& frame) const {
  switch (operand.source) {
    case Operand::Source::Constant: return operand.constant;
    case Operand::Source::Parameter: return (*frame.parameters)[operand.index];
    case Operand::Source::Call: return Invoke(calls_[operand.index], frame);
  }
  return {};
}

}  // namespace BehaviourTree
