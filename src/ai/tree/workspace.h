#pragma once
// Workspace: where one host's trees live. It holds the settings, the registered agent classes, the trees loaded
// so far (each read and resolved once, then shared), a frame counter and a clock.
//
// Workspaces are independent: a process may hold several and step them in any order. Every file comes through
// the host, so the workspace never touches the file system itself.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ai/tree/agent.h"
#include "ai/tree/agent_class.h"
#include "ai/tree/tree.h"
#include "core/ref.h"

namespace BehaviourTree {

/// What a workspace needs of its host.
class WorkspaceHost {
 public:
  virtual ~WorkspaceHost() = default;
  /// The text of a tree or meta file, or nothing when it cannot be read; the host reports why.
  virtual std::optional<std::string> ReadTreeFile(const std::string& path, const std::string& extension) = 0;
  virtual std::optional<std::string> ReadMetaFile(const std::string& path, const std::string& extension) = 0;
  /// The texts of every meta file of a folder, or nothing when the folder cannot be read.
  virtual std::optional<std::vector<std::string>> ReadMetaFolder(const std::string& path,
                                                                 const std::string& extension) = 0;
  /// An agent's message line.
  virtual void LogTrace(std::string_view text) = 0;
  /// Why a file that was read cannot be used.
  virtual void LogProblem(std::string_view text) = 0;
};

class Workspace : public Orrin::Object {
 public:
  /// The version of the tree and meta format that this runtime reads.
  static constexpr int kFormatVersion = 1;
  static constexpr const char* kTreeExtension = ".tree";
  static constexpr const char* kMetaExtension = ".meta";

  struct Settings {
    std::string folder;    // trees are `folder/<name>.tree`
    std::string metaFile;  // in `folder`, with its extension ("Monsters.meta"), or a folder of ".meta" files ("meta/")
  };

  /// Reads the meta file, or every file of the meta folder, at once: they name the agent classes that this
  /// workspace's trees are written for.
  Workspace(Settings settings, std::unique_ptr<WorkspaceHost> host);
  ~Workspace() override;

  const Settings& GetSettings() const { return settings_; }
  /// True when the meta file was read and understood; without it no tree loads.
  bool IsMetaLoaded() const { return metaLoaded_; }

  /// Makes the class known to trees, replacing one of the same name.
  void Register(const Orrin::Ref<AgentClass>& agentClass);
  /// The tree of that name, read on first use and then shared. Null when it cannot be read or resolved; the
  /// reason goes to the host.
  Orrin::Ref<Tree> LoadTree(const std::string& name);

  /// Makes `agent` one of this workspace's agents.
  void Adopt(const Orrin::Ref<Agent>& agent);
  /// Steps every living agent that has a tree, in the order they were adopted.
  void StepAgents();

  /// Counts one more frame and sets the clock.
  void Advance(int64_t clock);
  void SetClock(int64_t clock) { clock_ = clock; }
  uint64_t FrameCount() const { return frames_; }
  int64_t Clock() const { return clock_; }

  /// Forgets the loaded trees and the registered classes. Agents keep the trees they run.
  void Close();

  WorkspaceHost& Host() { return *host_; }

 private:
  void ReadMeta();
  /// Adds what one meta file declares. Throws `Orrin::FormatError`.
  void Declare(const std::string& text);

  Settings settings_;
  std::unique_ptr<WorkspaceHost> host_;
  bool metaLoaded_ = false;
  std::set<std::string, std::less<>> declaredClasses_;
  std::map<std::string, Orrin::Ref<AgentClass>, std::less<>> classes_;
  std::map<std::string, Orrin::Ref<Tree>, std::less<>> trees_;
  std::vector<Orrin::Weak<Agent>> agents_;
  uint64_t frames_ = 0;
  int64_t clock_ = 0;
};

}  // namespace BehaviourTree
