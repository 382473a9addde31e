// Patch archives: a chain of patch descriptions, one per content version, whose zip archives are unpacked into the
// persistent folder by a worker thread and recorded in the persistent catalogue, after which the application
// restarts.

#include <map>

#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/thread.h"
#include "engine/java/java.h"
#include "script/zip_streams.h"
#include "updater/assets_updator.h"
#include "updater/i18n.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

using Base::hashCheck;

namespace {

constexpr float kPollSeconds = 0.1f;
constexpr int32_t kPercent = 100;

/// The version folder and archive name of an archive URL: group 1.
const Regex& ArchivePattern() {
  static const Regex pattern(R"((\d+/[^/]*)\.zip$)");
  return pattern;
}

/// True for an entry name that stays inside the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() > 1 && name[1] == ':') return false;
  for (const std::string& segment : Split(Replace(name, "\\", "/"), "/")) {
    if (segment == "..") return false;
  }
  return true;
}

/// Unpacks one archive under `root` (ending in "/"); false when the archive cannot be read.
bool UnpackArchive(const Bytes& data, const std::string& root) {
  try {
    const Ref<Script::ZipInputStream> archive = New<Script::ZipInputStream>(data);
    for (int32_t i = 0; i < archive->EntryCount(); ++i) {
      const std::string name = archive->EntryName(i);
      if (EndsWith(name, "/")) continue;
      if (!IsSafeEntryName(name)) {
        LogError("patch archive: skipped the entry \"" + name + "\", which leads outside the folder");
        continue;
      }
      const std::string path = root + name;
      const std::string folder(ParentPath(path));
      if (!folder.empty() && !DirectoryExists(folder)) CreateDirectories(folder);
      // Written beside its place and renamed: a file cut short never replaces a good one.
      const std::string partial = path + ".unpacking";
      std::FILE* out = std::fopen(partial.c_str(), "wb");
      if (!out) throw IoError("cannot write " + partial);
      bool written = true;
      try {
        archive->CopyEntry(i, [&](std::span<const uint8_t> chunk) {
          if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) written = false;
        });
      } catch (...) {
        std::fclose(out);
        DeleteFile(partial);
        throw;
      }
      written = std::fclose(out) == 0 && written;
      if (!written) {
        DeleteFile(partial);
        throw IoError("cannot write " + path);
      }
      MoveFile(partial, path, IfExists::Replace);
    }
    return true;
  } catch (const std::exception& failure) {
    LogError("patch archive cannot be unpacked: " + std::string(failure.what()));
    return false;
  }
}

/// The rows of a description's "list".
std::vector<std::pair<std::string, List<std::string>>> RowsOf(const Ref<hashCheck>& catalogue) {
  std::vector<std::pair<std::string, List<std::string>>> rows;
  if (!catalogue) return rows;
  for (const std::string& name : catalogue->Names()) rows.emplace_back(name, catalogue->GetRow(name));
  return rows;
}

}  // namespace

Engine::Routine AssetsUpdator::HandlePatchsFromServer(std::string patchUrl, int64_t minVersion, int64_t maxVersion) {
  IsUpdateDll.Raise(true);
  EnsureUnpackWorker();

  // Newest first: a description is kept only when it brings files the newer ones did not name.
  std::map<int64_t, std::string> descriptions;
  std::map<std::string, bool> running;
  int64_t totalSize = 0;
  for (int64_t version = maxVersion; version > minVersion; --version) {
    SetCurrStatus(Status::RequestingPatchInfo);
    const std::string url = GetUrlByPlatform(patchUrl, version);
    Ref<Engine::WebRequest> request = WWWFromServer(url);
    Ref<Engine::WaitObject> sent = request->Send();
    co_await sent;
    if (request->Result() != Engine::WebRequestResult::Success) {
      RaiseError(ErrCode::ERequestPatchList, url + request->Error());
      request->Dispose();
      continue;
    }
    const std::string text = request->GetDownloadHandler()->GetText();
    request->Dispose();
    Json description;
    try {
      description = Json::Parse(text);
    } catch (const std::exception& failure) {
      RaiseError(ErrCode::ERequestPatchList, url + failure.what());
      continue;
    }
    if (!description.IsObject()) {
      RaiseError(ErrCode::ERequestPatchList, url + "no JSON object");
      continue;
    }
    bool added = descriptions.empty();
    for (const auto& [name, row] : description["list"].Members()) {
      if (running.emplace(name, true).second) added = true;
    }
    if (!added) continue;
    descriptions[version] = text;
    totalSize += description["total_size"].AsInteger(0);
  }

  int64_t lastTotal = 0;
  for (const auto& [version, text] : descriptions) {
    const Json description = Json::Parse(text);
    const Json* sizeValue = description.Find("total_size");
    const int64_t size = sizeValue ? sizeValue->AsInteger(0) : 0;
    lastTotal = sizeValue ? size : 0;
    const Ref<hashCheck> catalogue = hashCheck::Parse(text);
    Log(catalogue ? catalogue->ToJson() : std::string("null"));
    // This description's archives only: an archive that someone else queued fails on its own account.
    const auto failures = std::make_shared<std::atomic<int32_t>>(0);

    for (const Json& archive : description["patch_list"].Items()) {
      const std::string archiveUrl = archive.AsString();
      const RegexMatch match = ArchivePattern().Match(archiveUrl);
      StartDownloadApk.Raise(match ? std::string(match[1].Value()) : std::string());
      SetCurrStatus(Status::DownloadingPatch);
      const std::string url = GetUrlByPlatform(archiveUrl, version);
      Log(Format("Downloading patch from [{0}]", url));

      Bytes data(nullptr);
      for (int32_t attempt = 0;; ++attempt) {
        OnProgress.Raise(0, sizeValue ? static_cast<int32_t>(size) : kPercent);
        Ref<Engine::WebRequest> request = WWWFromServer(url);
        request->Send();
        while (!request->IsDone()) {
          const float progress = request->DownloadProgress();
          if (progress > 0.0f) {
            if (sizeValue) {
              OnProgress.Raise(static_cast<int32_t>(request->DownloadedBytes()), static_cast<int32_t>(size));
            } else {
              OnProgress.Raise(static_cast<int32_t>(progress * kPercent), kPercent);
            }
          }
          co_await Engine::Seconds(kPollSeconds);
        }
        if (request->Result() == Engine::WebRequestResult::Success) {
          Log(Format("Download url[{0}] success!", request->Url()));
          data = request->GetDownloadHandler()->GetData();
          request->Dispose();
          break;
        }
        request->Dispose();
        if (attempt >= DOWNLOAD_RETRY_TIMES) {
          RaiseError(ErrCode::EDownloadPatch, Format("Retry download path from [{0}] failed", url));
          co_return;
        }
        Log(Format("Retry downloading patch from [{0}]", url));
        co_await Engine::Seconds(DOWNLOAD_RETRY_INTERVAL);
      }
      ++totalZip;
      m_QueueToUnpack->Push(
          ZipData{data ? data : Bytes(), [counter = unpackedZip_] { counter->fetch_add(1); }, failures});
    }
    co_await Engine::Until([this] { return unpackedZip_->load() >= totalZip; });
    if (failures->load() != 0) {
      RaiseError(ErrCode::EDownloadPatch, Format("Unpack patch of version {0} failed", version));
      co_return;
    }
    // Recorded only now that every archive of the description is on disk.
    if (!hashPersistent) {
      hashPersistent = New<hashCheck>();
      hashPersistent->SetList(Map<std::string, List<std::string>>{});
    }
    for (const auto& [name, row] : RowsOf(catalogue)) hashPersistent->Update(name, row);
  }

  const int32_t finalTotal = descriptions.empty() || lastTotal == 0 ? kPercent : static_cast<int32_t>(lastTotal);
  OnProgress.Raise(finalTotal, finalTotal);
  OnProgress.Raise(finalTotal, finalTotal);
  SetCurrStatus(Status::WaitingForExtraction);
  co_await Engine::Until([this] { return unpackedZip_->load() >= totalZip; });
  Log("Updator:PatchZipFinish");
  std::vector<std::string> names;
  for (const auto& [name, present] : running) names.push_back(name);
  Log(Join(",", names));

  // The catalogue is on disk before the restart is asked for.
  const Ref<AssetsSync> sync = AssetsSync::GetInstance();
  sync->m_BaseDownloadingPath = PersistentFolder();
  sync->UpdateFileTxt(hashPersistent);
  try {
    if (const Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity()) {
      activity->Call("toastMessage", {Engine::JavaValue::String(I18NManager::GetText("reboot_app"))});
      activity->Call("reboot");
    } else {
      LogWarning("reboot: there is no activity to restart; going on with the patched content");
    }
  } catch (const std::exception& failure) {
    // The patched files are in place, so completing now loads them as a restart would.
    LogWarning("reboot: no restart (" + std::string(failure.what()) + "); going on with the patched content");
  }
  Engine::Routine complete = OnUpdateCompleted();
  co_await std::move(complete);
}

void AssetsUpdator::UnpackResToPersistentDataPath(const Bytes& data, const Callback<void()>& callBack) {
  m_QueueToUnpack->Push(ZipData{data, callBack, nullptr});
}

void AssetsUpdator::StartUnpackToPersistent(const Any& param) {
  const std::string root = param.Kind() == AnyKind::Text ? param.AsText() : PersistentFolder();
  const std::shared_ptr<UnpackQueue> queue = m_QueueToUnpack;
  ZipData item;
  while (!readyFlag_.load() && queue->Pop(item)) {
    if (!UnpackArchive(item.Data, root) && item.failures) item.failures->fetch_add(1);
    // Called either way, so that whoever counts the archives is never left waiting. Its error (a script's) is
    // logged: nothing above this worker could take it, and the archives behind it still wait.
    try {
      if (item.callBack) item.callBack();
    } catch (const std::exception& error) {
      LogException(error);
    }
    item = ZipData{};
  }
}

void AssetsUpdator::EnsureUnpackWorker() {
  if (m_ThreadUnpack.joinable()) return;
  m_ThreadUnpack = std::thread([this, root = PersistentFolder()] { StartUnpackToPersistent(Any(root)); });
}

void AssetsUpdator::StopUnpackWorker() {
  m_QueueToUnpack->Close();
  Join(m_ThreadUnpack);
}

}  // namespace Orrin::HotUpdate
