#pragma once
// Tree: one loaded behaviour tree, resolved against its agent class and shared by every agent that runs it.
//
// A tree is immutable once read. What a running agent must remember between steps (which child of each sequence
// or selector answered Running) lives with the agent, one slot per composite node. The text form is described in
// docs/ai-trees.md.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ai/tree/agent_class.h"
#include "ai/tree/value.h"
#include "core/ref.h"

namespace BehaviourTree {

class Agent;

class Tree : public Orrin::Object {
 public:
  /// Finds a registered class by name for a tree being read, or null.
  using ClassLookup = std::function<Orrin::Ref<AgentClass>(std::string_view)>;

  /// Reads a tree file. Throws `Orrin::FormatError`, naming the line, for malformed text, an unknown class,
  /// method or event, or an argument that does not fit its parameter.
  static Orrin::Ref<Tree> Read(std::string_view text, const ClassLookup& findClass);

  const AgentClass& Class() const { return *class_; }
  /// Number of resume slots an agent keeps for this tree.
  size_t SlotCount() const { return slotCount_; }

  /// Runs the root from where `resume` says; the slots are updated unless the agent is halted meanwhile.
  TreeStatus Run(Agent& agent, std::vector<uint32_t>& resume) const;
  /// Runs, to the end, every behaviour attached to `event`, with arguments already fitted to its parameters.
  void RunHandlers(Agent& agent, std::string_view event, const std::vector<Value>& arguments) const;
  /// The event's declaration when this tree attaches behaviour to it, else null.
  const EventInfo* HandledEvent(std::string_view event) const;

 private:
  friend class TreeReader;

  enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

  /// A method call with its arguments: constants, with the event parameters they name filled in at run time.
  struct Call {
    const MethodInfo* method = nullptr;
    std::vector<Value> arguments;
    std::vector<std::pair<uint32_t, uint32_t>> bindings;  // (argument, event parameter)
  };

  /// A side of a check: a constant, an event parameter or a call's result.
  struct Operand {
    enum class Source { Constant, Parameter, Call } source = Source::Constant;
    Value constant;
    uint32_t index = 0;  // the parameter or the call
    ValueType type;
  };

  struct Node {
    enum class Kind { Sequence, Selector, Action, Check } kind = Kind::Action;
    std::vector<uint32_t> children;  // composites
    uint32_t slot = 0;               // composites: the agent's resume slot
    uint32_t call = 0;               // actions
    Operand left, right;             // checks
    Compare compare = Compare::Equal;
  };

  struct Handler {
    const EventInfo* event = nullptr;
    std::vector<uint32_t> bodies;
  };

  /// What one run needs: the agent, its resume slots (null for event behaviour, which never resumes), the
  /// event's arguments, and the agent's halt count when the run began.
  struct Frame {
    Agent& agent;
    std::vector<uint32_t>* resume;
    const std::vector<Value>* parameters;
    uint64_t halts;
  };

  TreeStatus RunNode(uint32_t node, Frame& frame) const;
  Value Invoke(const Call& call, Frame& frame) const;
  Value Evaluate(const Operand& operand, Frame& frame) const;
  static bool Halted(const Frame& frame);

  Orrin::Ref<AgentClass> class_;
  std::vector<Node> nodes_;
  std::vector<Call> calls_;
  bool hasRoot_ = false;
  uint32_t root_ = 0;
  size_t slotCount_ = 0;
  std::unordered_map<std::string, Handler> handlers_;
};

}  // namespace BehaviourTree
