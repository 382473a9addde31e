/*
 * Owns the workspace that holds the behaviour trees and feeds it files, log output and time.
 * Create builds the workspace around a FieldFiles adapter and registers the entity controller
 * class; CreateAgent then adds agents to it, and OnUpdate moves its clock forward. The workspace
 * pointer doubles as the state: while it is null, before Create and after Close, the other calls
 * do nothing or return null.
 */
#include "ai/behaviour_tree_manager.h"

#include <chrono>

#include "ai/ai_common.h"
#include "core/log.h"

namespace AIService {

using namespace BattleInterface;

namespace {

// The steady clock does not jump when the system time is changed. Its origin is arbitrary, so only
// differences between readings mean anything.
int64_t MillisecondTicks() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Copies byte for byte, zero bytes included, with no change of encoding.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

/// The workspace's files through the field's file manager. File trouble goes to the system log, everything
/// else to the field's. The manager is asked for at each step, as the field hands it out.
class FieldFiles : public BehaviourTree::WorkspaceHost {
 public:
  // Kept as a weak reference, so the workspace's adapter does not keep the field alive.
  explicit FieldFiles(const Ref<IBattleField>& field) : field_(field) {}

  std::optional<std::string> ReadTreeFile(const std::string& path, const std::string& extension) override {
    Ref<IFileManager> files = Files();
    if (!files) {
      Orrin::LogError("tree format: fileManager == null!  fullPath=" + path + extension);
      return std::nullopt;
    }
    // A tree file that does not exist is reported to the caller without a log line; one that
    // exists but cannot be opened is logged below.
    if (!files->FileExist(path, extension)) return std::nullopt;

    files = Files();
    if (!files) {
      Orrin::LogError("tree file: fileManager == null!  file=" + path + "  ext=" + extension);
      return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = files->FileOpen(path, extension);
    if (!bytes) {
      Orrin::LogError("tree file: fileManager.FileOpen FAIL!  file=" + path + "  ext=" + extension);
      return std::nullopt;
    }

    // The text is copied before FileClose gets the buffer back. From here on a missing manager
    // costs only the release, and the text is still returned.
    std::string text = Text(*bytes);
    files = Files();
    if (!files) {
      Orrin::LogError("tree release: fileManager == null!  file=" + path + "  ext=" + extension);
    } else {
      files->FileClose(path, extension, *bytes);
    }
    return text;
  }

  std::optional<std::string> ReadMetaFile(const std::string& path, const std::string& extension) override {
    Ref<IFileManager> files = Files();
    if (!files) {
      Orrin::LogError("meta file: fileManager == null  metaFile=" + path + "  ext=" + extension);
      return std::nullopt;
    }
    // Unlike tree files, there is no existence check first, so an absent meta file is logged as an
    // open failure.
    std::optional<std::vector<uint8_t>> bytes = files->FileOpen(path, extension);
    if (!bytes) {
      Orrin::LogError("meta file: fileManager.FileOpen FAIL!  metaFile=" + path + "  ext=" + extension);
      return std::nullopt;
    }
    std::string text = Text(*bytes);
    files->FileClose(path, extension, *bytes);
    return text;
  }

  std::optional<std::vector<std::string>> ReadMetaFolder(const std::string& path,
                                                         const std::string& extension) override {
    Ref<IFileManager> files = Files();
    if (!files) {
      Orrin::LogError("meta file: fileManager == null  metaFolder=" + path + "  ext=" + extension);
      return std::nullopt;
    }
    std::vector<std::vector<uint8_t>> contents = files->DirOpen(path, extension);
    // DirOpen has no separate failure result, so a folder without matching files is treated as a
    // failure too.
    if (contents.empty()) {
      Orrin::LogError("meta file: fileManager.DirOpen FAIL!  metaFolder=" + path + "  ext=" + extension);
      return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const auto& bytes : contents) texts.push_back(Text(bytes));
    return texts;
  }

  void LogTrace(std::string_view text) override { Write(Detail::kLevelTrace, text); }
  void LogProblem(std::string_view text) override { Write(Detail::kLevelError, text); }

 private:
  Ref<IFileManager> Files() const {
    // The result is null both when the field is gone and when it has no file manager, so callers
    // log the two cases alike.
    Ref<IBattleField> field = field_.Lock();
    return field ? field->GetFileManager() : nullptr;
  }
  void Write(int32_t level, std::string_view text) {
    Detail::Log(field_.Lock(), level, std::string(text), Detail::kSourceService);
  }

  Orrin::Weak<IBattleField> field_;
};

}  // namespace

CBehaviourTreeManager::CBehaviourTreeManager() = default;
CBehaviourTreeManager::~CBehaviourTreeManager() = default;

bool CBehaviourTreeManager::Create(const Ref<IBattleField>& oBattleField) {
  BehaviourTree::Workspace::Settings settings{kTreeFolder, kMetaFile};
  m_oWorkspace = Orrin::New<BehaviourTree::Workspace>(settings, std::make_unique<FieldFiles>(oBattleField));
  m_oWorkspace->Register(CEntityController::MakeClass());
  // The clock starts from the same source that OnUpdate reads, which keeps the two readings
  // comparable.
  m_oWorkspace->SetClock(MillisecondTicks());
  return true;
}

Ref<CEntityController> CBehaviourTreeManager::CreateAgent(const Ref<IEntity>& oEntity) {
  if (!m_oWorkspace) return nullptr;
  auto agent = Orrin::New<CEntityController>();
  // The agent joins the workspace without a tree or an entity; the entity argument is not used
  // here.
  m_oWorkspace->Adopt(agent);
  return agent;
}

void CBehaviourTreeManager::OnUpdate(bool bUpdateTreeFlag) {
  if (!m_oWorkspace) return;
  m_oWorkspace->Advance(MillisecondTicks());
  // The clock has already advanced at this point, so agents stepped here would see the new time.
  if (bUpdateTreeFlag) m_oWorkspace->StepAgents();
}

void CBehaviourTreeManager::Close() {
  if (!m_oWorkspace) return;
  m_oWorkspace->Close();
  // Dropping the reference makes a second Close harmless and lets CreateAgent answer null from now
  // on.
  m_oWorkspace = nullptr;
}

}  // namespace AIService
