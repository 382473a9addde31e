/*
 * Turns meta files and tree files, fetched as text through the host, into a set of declared class
 * names and a cache of shared trees. The constructor reads the meta data first, because a tree's
 * class names resolve only against classes that are both declared there and registered in code.
 * Classes therefore have to be registered before the first load of a tree that names them. Format
 * errors are caught here and reported to the host, so callers see a null tree or an unset loaded
 * flag.
 */
#include "ai/tree/workspace.h"

#include "ai/tree/form.h"
#include "core/errors.h"

namespace BehaviourTree {
namespace {

/// "Monsters.meta" as ("Monsters", ".meta").
std::pair<std::string, std::string> SplitExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  size_t slash = file.rfind('/');
  // A dot before the last slash belongs to a folder: "v1.2/Monsters" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {file, ""};
  return {file.substr(0, dot), file.substr(dot)};
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

/// Tree names come from content, so they stay inside the tree folder.
bool IsPlainTreeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  // With <=, a trailing slash yields one last empty part: "a/" ends with start == size == 2 and is
  // refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

Workspace::Workspace(Settings settings, std::unique_ptr<WorkspaceHost> host)
    : settings_(std::move(settings)), host_(std::move(host)) {
  ReadMeta();
}

Workspace::~Workspace() = default;

void Workspace::ReadMeta() {
  const std::string& meta = settings_.metaFile;
  std::vector<std::string> texts;
  if (!meta.empty() && meta.back() == '/') {
    auto folder = host_->ReadMetaFolder(Joined(settings_.folder, meta.substr(0, meta.size() - 1)), kMetaExtension);
    if (!folder) return;
    texts = std::move(*folder);
  } else {
    auto [stem, extension] = SplitExtension(meta);
    std::optional<std::string> text = host_->ReadMetaFile(Joined(settings_.folder, stem), extension);
    if (!text) return;
    texts.push_back(std::move(*text));
  }
  try {
    for (const std::string& text : texts) Declare(text);
    // Set only once every text has parsed, so one bad file in a folder leaves the whole meta
    // unloaded.
    metaLoaded_ = true;
  } catch (const Orrin::FormatError& error) {
    // Declare inserts names as it goes, so those from earlier files or entries must be dropped
    // too.
    declaredClasses_.clear();
    host_->LogProblem("meta file '" + meta + "': " + error.what());
  }
}

// (meta (version 1) (agents ClassName...))
void Workspace::Declare(const std::string& text) {
  Form meta = ReadForm(text);
  if (!meta.Heads("meta")) throw Orrin::FormatError("a meta file is (meta (version N) (agents ...))");
  bool versionSeen = false;
  for (size_t i = 1; i < meta.items.size(); ++i) {
    const Form& item = meta.items[i];
    if (item.Heads("version") && item.items.size() == 2) {
      // Compared as text, so "01" does not match version 1.
      if (item.items[1].atom != std::to_string(kFormatVersion)) {
        throw Orrin::FormatError("line " + std::to_string(item.line) + ": version " + item.items[1].atom + " is not " +
                                 std::to_string(kFormatVersion));
      }
      versionSeen = true;
    } else if (item.Heads("agents")) {
      for (size_t k = 1; k < item.items.size(); ++k) declaredClasses_.insert(item.items[k].atom);
    } else {
      throw Orrin::FormatError("line " + std::to_string(item.line) + ": unknown meta entry");
    }
  }
  if (!versionSeen) throw Orrin::FormatError("the meta file states no version");
}

void Workspace::Register(const Orrin::Ref<AgentClass>& agentClass) { classes_[agentClass->Name()] = agentClass; }

Orrin::Ref<Tree> Workspace::LoadTree(const std::string& name) {
  // Only successes are cached: a failed name is read, and its problem reported, again on each
  // call.
  if (auto found = trees_.find(name); found != trees_.end()) return found->second;
  if (!IsPlainTreeName(name)) {
    host_->LogProblem("tree '" + name + "': a tree name is a relative path inside the tree folder");
    return nullptr;
  }
  std::optional<std::string> text = host_->ReadTreeFile(Joined(settings_.folder, name), kTreeExtension);
  if (!text) return nullptr;
  try {
    auto tree = Tree::Read(*text, [this](std::string_view className) -> Orrin::Ref<AgentClass> {
      if (!declaredClasses_.contains(className)) return nullptr;
      auto found = classes_.find(className);
      return found == classes_.end() ? nullptr : found->second;
    });
    trees_[name] = tree;
    return tree;
  } catch (const Orrin::FormatError& error) {
    host_->LogProblem("tree '" + name + "': " + error.what());
    return nullptr;
  }
}

void Workspace::Adopt(const Orrin::Ref<Agent>& agent) {
  agent->workspace_ = Orrin::Ref<Workspace>(this);
  // Agents are held weakly, so dead entries are swept out here to keep the list from growing.
  std::erase_if(agents_, [](const Orrin::Weak<Agent>& weak) { return !weak; });
  agents_.emplace_back(agent);
}

void Workspace::StepAgents() {
  std::vector<Orrin::Weak<Agent>> agents = agents_;  // a step may adopt or drop agents
  for (const auto& weak : agents) {
    // The lock keeps the agent alive through its own step; one adopted during this pass waits for
    // the next.
    if (auto agent = weak.Lock()) agent->Step();
  }
}

void Workspace::Advance(int64_t clock) {
  ++frames_;
  clock_ = clock;
}

void Workspace::Close() {
  // The declared class names stay, so trees can load again once their classes are registered anew.
  trees_.clear();
  classes_.clear();
}

}  // namespace BehaviourTree
