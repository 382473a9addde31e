// The three file catalogues the bundle manager starts from, and the saving of the persistent one as "files.txt".

#include "base/log_help.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/device/preferences.h"
#include "engine/scene/time.h"
#include "net/mirror_racer.h"
#include "updater/assets_updator.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

using Base::AssetBundleManager;
using Base::hashCheck;
using Base::JsonModule;

namespace {

constexpr const char* kFilesTxt = "files.txt";
constexpr const char* kLocalFilesTxt = "localfiles.txt";
/// The stored preference naming the catalogue URL whose text "localfiles.txt" holds.
constexpr const char* kFilesVer = "filesVer";
constexpr const char* kRaceKey = "files";
constexpr int32_t kRaceTimeoutSeconds = 20;
/// How long a complete package waits for the remote catalogue before its own stands in.
constexpr float kInnerFilesPatienceSeconds = 8.0f;

/// How the remote catalogue was obtained, as reported in "finish_id".
enum FinishId : int32_t { kPackagedStandsIn = 0, kFetched = 1, kCached = 2, kPackagedIsRemote = 3 };

/// The text form of a `local_config` entry; empty when it is missing.
std::string ConfigText(std::string_view key) {
  const Any* value = AssetsUpdator::local_config.TryGet(std::string(key));
  return value ? ToText(*value) : "";
}

/// A flag counts as set only when it is the text "true": a JSON `true`, "True" or 1 leave it unset.
bool FlagSet(std::string_view key) {
  const Any* value = AssetsUpdator::local_config.TryGet(std::string(key));
  return value && value->Kind() == AnyKind::Text && value->AsText() == "true";
}

/// Both inner-file flags are set: a complete package may boot on its own catalogue.
bool InnerFilesAllowed() { return FlagSet("use_inner_files") && FlagSet("wholepackage"); }

/// The mirror hosts of the catalogue race: those of the remote "update_urls", or of its "update_url" alone.
std::vector<std::string> CatalogueHosts(const Json& remote) {
  std::vector<std::string> hosts;
  if (const Json* urls = remote.Find("update_urls"); urls && urls->IsArray()) {
    for (const Json& url : urls->Items()) hosts.push_back(HostOf(TextOf(url)));
  } else {
    hosts.push_back(HostOf(remote["update_url"].AsString()));
  }
  return hosts;
}

}  // namespace

Engine::Routine AssetsUpdator::PrepareHashCheck(std::string fileUrl) {
  hashRemote = nullptr;
  hashStreamingAssets = nullptr;
  hashPersistent = nullptr;
  const std::string persistentFolder = PersistentFolder();
  AssetsSync::GetInstance()->m_BaseDownloadingPath = persistentFolder;
  iReportFilesFinish = kPackagedStandsIn;
  totalZip = 0;
  unpackedZip_->store(0);

  currentPatchUrl = PackagedFolder() + kFilesTxt;
  Log("GetStreamingAssetsPath:" + currentPatchUrl);
  {
    Ref<Engine::WebRequest> request = WWWFromServer(currentPatchUrl);
    Ref<Engine::WaitObject> sent = request->Send();
    co_await sent;
    if (request->Result() != Engine::WebRequestResult::Success) {
      Log(Format("Download fileUrl list {0} failed!", currentPatchUrl));
    } else {
      hashStreamingAssets = hashCheck::Parse(request->GetDownloadHandler()->GetText());
      Log("GetStreamingAssetsPath finish:" + currentPatchUrl);
    }
    request->Dispose();
  }
  Log("Updator:hashStreamingAssets");

  if (InnerFilesAllowed() && ConfigText("remote_filesVer") == ConfigText("GetStreamingAssetsPath_filesVer")) {
    hashRemote = hashStreamingAssets;
    Log("Updator:remote hashStreamingAssets");
    iReportFilesFinish = kPackagedIsRemote;
  }

  currentPatchUrl = fileUrl;
  bool raced = false;
  if (!fileUrl.empty() && !s_IsReviewing) {
    Log("PreFileTxt");
    const std::string cached = Engine::Preferences::GetString(kFilesVer);
    if (!cached.empty() && cached == fileUrl) {
      Log("Updator:hashRemoteCache0");
      hashRemote = hashCheck::Parse(ReadLocalFile(persistentFolder + kLocalFilesTxt));
      iReportFilesFinish = kCached;
      Log("Updator:hashRemoteCache1");
    }
    if (!hashRemote) raced = RaceForCatalogue(fileUrl);
  }

  // Without a race nothing can bring the remote catalogue any more, so there is nothing to wait for.
  const float waitStart = Engine::Time::Real();
  while (raced && !hashRemote) {
    if (InnerFilesAllowed() && Engine::Time::Real() - waitStart > kInnerFilesPatienceSeconds) break;
    co_await Engine::NextFrame();
  }

  Log("Updator:hashRemote");
  currentPatchUrl = persistentFolder + kFilesTxt;
  Log("basePersistentPath:" + currentPatchUrl);
  const std::string persistentText = ReadLocalFile(currentPatchUrl);
  if (persistentText.empty()) {
    Log(Format("Download basePersistentPath filetxt {0} failed!", currentPatchUrl));
  } else {
    hashPersistent = hashCheck::Parse(persistentText);
    Log("hashPersistent:finish");
  }
  if (!hashPersistent) {
    hashPersistent = New<hashCheck>();
    hashPersistent->SetList(Map<std::string, List<std::string>>{});
  }
  hashPersistent->SetIsDirty(false);
  Log("Updator:hashPersistent");

  AssetBundleManager::hashRemote = hashRemote;
  AssetBundleManager::hashStreamingAssets = hashStreamingAssets;
  AssetBundleManager::hashPersistent = hashPersistent;
  AssetBundleManager::InitHashCachingCheck();

  if (!hashRemote && !s_IsReviewing) {
    hashRemote = hashStreamingAssets;
    AssetBundleManager::hashRemote = hashStreamingAssets;
    TrackEvent("SkipRemoteHash", Map<std::string, Any>{}, JsonModule::FullJson);
    Log("Updator:SkipRemoteHash");
  }
  if (AssetBundleManager::hashRemote && iReportFilesFinish != kFetched) {
    TrackEvent("update_file_finish", Map<std::string, Any>{{"finish_id", iReportFilesFinish}}, JsonModule::FullJson);
  }
}

bool AssetsUpdator::RaceForCatalogue(const std::string& fileUrl) {
  Log("www-" + fileUrl);
  const Json& remote = *UpdateConfig;
  const std::vector<std::string> hosts = CatalogueHosts(remote);
  const Json* filesUrl = remote.Find("files_url");
  if (!filesUrl || !filesUrl->IsString()) {
    LogError("files_url can not found");
    return false;
  }
  const std::string catalogueUrl = filesUrl->AsString();
  const std::string ownHost = HostOf(catalogueUrl);
  List<std::string> urls;
  for (const std::string& host : hosts) urls.Add(ownHost.empty() ? catalogueUrl : Replace(catalogueUrl, ownHost, host));

  // The answer may come after the component is gone: what it writes must not depend on the component.
  const std::string cachePath = PersistentFolder() + kLocalFilesTxt;
  const Weak<AssetsUpdator> self(this);
  Ref<BraskHttp> racer = New<BraskHttp>();
  racer->timeout = kRaceTimeoutSeconds;
  racer->callback = [self, fileUrl, cachePath](const Any& racerValue) {
    const Ref<BraskHttp> race = Cast<BraskHttp>(racerValue.AsObject());
    if (!race) return;
    bool accepted = false;
    for (const auto& [key, handler] : race->GetCache()) {
      if (!handler) continue;
      const std::string text = handler->Gettext();
      const Ref<hashCheck> catalogue = hashCheck::Parse(text);
      if (!catalogue) {
        LogError("hashRemote parse error");
        continue;
      }
      try {
        // Written before the preference names it, so that the preference never names a file it is not.
        WriteFileAtomically(cachePath, text);
        Engine::Preferences::SetString(kFilesVer, fileUrl);
        Engine::Preferences::Save();
      } catch (const std::exception& failure) {
        LogError("localfiles.txt: " + std::string(failure.what()));
      }
      if (const Ref<AssetsUpdator> updater = self.Lock()) {
        updater->hashRemote = catalogue;
        updater->iReportFilesFinish = kFetched;
      }
      TrackEvent("update_file_finish", Map<std::string, Any>{{"finish_id", int32_t{kFetched}}, {"url", handler->url}},
                 JsonModule::FullJson);
      accepted = true;
      break;
    }
    race->finish = accepted;
  };
  racer->SetUrls(kRaceKey, urls);
  racer->Start();
  TrackEvent("update_file_start", Map<std::string, Any>{}, JsonModule::FullJson);
  return true;
}

Engine::Routine AssetsUpdator::CheckUpdateFileTxt() {
  while (true) {
    AssetsSync::GetInstance()->UpdateFileTxt(hashPersistent);
    co_await Engine::NextFrame();
  }
}

void AssetsUpdator::CombineHashCheck(const Ref<hashCheck>& remote, const Ref<hashCheck>& persistent,
                                     const Ref<hashCheck>& stream) {
  if (!remote || !stream || !persistent) return;
  const std::string folder = PersistentFolder();
  AssetsSync::GetInstance()->m_BaseDownloadingPath = folder;
  std::vector<std::string> deleteList;
  for (const std::string& name : remote->Names()) {
    const List<std::string> remoteRow = remote->GetRow(name);
    if (stream->CheckSame(name, remoteRow)) {
      const List<std::string> streamRow = stream->GetRow(name);
      if (persistent->CheckSame(name, streamRow)) deleteList.push_back(name);
      persistent->Update(name, streamRow);
    } else if (persistent->GetRow(name) && !FileExists(folder + name)) {
      persistent->Remove(name);
    }
  }
  for (const std::string& name : deleteList) {
    const std::string path = folder + name;
    if (FileExists(path)) DeleteFile(path);
  }
  AssetsSync::GetInstance()->UpdateFileTxt(persistent);
}

// --- AssetsSync -------------------------------------------------------------------------------------------------

Ref<AssetsSync> AssetsSync::GetInstance() {
  if (!instance_) instance_ = New<AssetsSync>();
  return instance_;
}

void AssetsSync::SetEncryptSets() { sAssetEncrptSets = List<std::string>{"luascript", "configs", "art/characters"}; }

bool AssetsSync::IsEncryptType(const std::string& fileName) {
  if (!sAssetEncrptSets) return false;
  for (const std::string& prefix : sAssetEncrptSets) {
    if (StartsWith(fileName, prefix)) return true;
  }
  return false;
}

std::string AssetsSync::GetEncryPath(const std::string& path, bool isManifest, const std::string& fileName) {
  return !isManifest && IsEncryptType(fileName) ? path + ".zip" : path;
}

void AssetsSync::SaveFile(const std::string& path, const Any& bytes, const std::string&) {
  ::Orrin::LogInfo("SaveFile:" + path);
  CheckDir(path);
  if (bytes.Kind() == AnyKind::Text) {
    WriteFileAtomically(path, bytes.AsText());
  } else {
    const Bytes data = bytes.AsBytes();
    WriteFileAtomically(path, data ? std::span<const uint8_t>(data.Data(), data.Size()) : std::span<const uint8_t>());
  }
}

void AssetsSync::CheckDir(const std::string& path) {
  const std::string folder(ParentPath(path));
  if (!folder.empty() && !DirectoryExists(folder)) CreateDirectories(folder);
}

void AssetsSync::UpdateFileTxt(const Ref<hashCheck>& hashLocal) {
  if (!hashLocal || !hashLocal->GetIsDirty()) return;
  // Cleared in the same hold of the catalogue's lock as the text is taken: a row added meanwhile makes it dirty
  // again, and the next frame saves that too.
  const std::string json = hashLocal->ToJsonText(0, true);
  ::Orrin::LogInfo("UpdateFileTxt:" + ToText(static_cast<int64_t>(hashLocal->Names().size())) + " " + json);
  try {
    SaveFile(m_BaseDownloadingPath + kFilesTxt, Any(json), kFilesTxt);
  } catch (const std::exception& failure) {
    // Kept dirty, so that nothing the catalogue holds is lost for want of one write.
    hashLocal->SetIsDirty(true);
    ::Orrin::LogError("UpdateFileTxt: " + std::string(failure.what()));
  }
}

std::string AssetsSync::ToJson(const Any& obj) { return AssetBundleManager::ToJson(obj); }

Any AssetsSync::ToObj(const std::string& text) { return AssetBundleManager::ToObj(text); }

void AssetsSync::print(const Any& obj) {
  ::Orrin::LogInfo(obj.Kind() == AnyKind::Text ? obj.AsText() : obj.Describe());
}

}  // namespace Orrin::HotUpdate
