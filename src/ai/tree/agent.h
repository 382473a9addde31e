#pragma once
// Agent: an object that runs one current behaviour tree. Hosts derive their agent classes from it and register
// the methods trees may call (see ai/tree/agent_class.h).
//
// Methods called from a tree may re-enter the agent: raise its events, halt it, even drop its tree. A step holds
// what it runs, and once the agent is halted no further node of that step or event runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ai/tree/tree.h"
#include "ai/tree/value.h"
#include "core/ref.h"

namespace BehaviourTree {

class Workspace;

class Agent : public Orrin::Object {
 public:
  Agent();
  ~Agent() override;

  /// The workspace that adopted this agent; null before.
  const Orrin::Ref<Workspace>& GetWorkspace() const { return workspace_; }

  /// Makes `tree` the current tree, replacing any other, and starts it afresh. False, changing nothing, when
  /// the tree is null or written for another agent class.
  bool SetTree(const Orrin::Ref<Tree>& tree);
  const Orrin::Ref<Tree>& CurrentTree() const { return tree_; }
  /// Starts the current tree afresh at the next step.
  void ResetTree();
  /// Stops any step or event behaviour under way, forgets where the tree was, and drops the tree.
  void ReleaseTree();

  /// Runs one step of the current tree: a node that answered Running last time is resumed. Invalid without a
  /// tree, or when the agent was halted during the step.
  TreeStatus Step();

  /// Runs the behaviour that the current tree attaches to `event` before returning. Arguments are fitted to
  /// the event's parameters: extra ones are ignored, missing or unfitting ones read as zero, false or "".
  void Raise(std::string_view event, const std::vector<Value>& arguments = {});

  /// Stops whatever step or event behaviour is running, so that no further node of it runs, and starts the
  /// tree afresh at the next step.
  void Halt();

  /// The runtime's own message line, through the workspace's host.
  void LogMessage(const std::string& message);

 private:
  friend class Tree;
  friend class Workspace;

  Orrin::Ref<Workspace> workspace_;
  Orrin::Ref<Tree> tree_;
  std::vector<uint32_t> resume_;
  uint64_t halts_ = 0;
};

}  // namespace BehaviourTree
