// The bundle manager's start-up: the defaults, the routine that the asset loader runs until a manifest is loaded,
// the four catalogues and which of them a bundle is read from, the enciphered sets, the folders and paths, the
// download cache's paths and check thread, the confirmation hint, and the teardown.

#include <algorithm>

#include "base/base_loader.h"
#include "base/log_help.h"
#include "base/res_key.h"
#include "base/string_ex.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/assets/bundle_cache.h"
#include "engine/device/device.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/bg_download_file_mgr.h"
#include "resources/update_info.h"

namespace Orrin::Base {

namespace {

constexpr char kFileScheme[] = "file://";
constexpr char kObjectName[] = "AssetBundleManager";
constexpr char kConfirmName[] = "ConfirmRoot";
constexpr char kCatalogueFile[] = "files.txt";
constexpr char kZip[] = ".zip";
constexpr int32_t kMinUnloadMegabytes = 300;
constexpr int32_t kMemoryShare = 4;
// 600 * 1024 * 1024, the size limit given to the engine's bundle cache.
constexpr int64_t kEngineCacheLimit = 629145600;
constexpr float kManifestWaitSeconds = 10.0f;
/// Each remote fetch of the start-up tries every mirror this many times, with growing time-outs.
constexpr int32_t kTriesPerMirror = 6;
/// A path inside the application archive, which only a web request can read.
constexpr char kInsidePackage[] = "jar:";

/// The properties of a fetch attempt's tracking events.
Map<std::string, Any> Attempt(const std::string& url, int32_t times) {
  Map<std::string, Any> properties;
  properties.Set("url", url);
  // Callers pass their loop index, so the first try is reported as 0.
  properties.Set("times", times);
  return properties;
}

std::string WithoutScheme(const std::string& url) {
  // sizeof counts the terminating null, hence the minus one: the array takes 8 bytes and 7
  // characters are cut. Text without the scheme is returned unchanged.
  return url.starts_with(kFileScheme) ? url.substr(sizeof kFileScheme - 1) : url;
}

void Mark(const std::string& marker) { LogHelpBase::GetInstance()->Log(marker); }

/// A catalogue read from a local file and marked clean; null when the file is missing or does not parse.
Ref<hashCheck> ReadCatalogue(const std::string& path) {
  const auto text = AssetBundleManager::ReadLocalFile(path);
  // An empty file counts as a missing one and is not given to the parser.
  if (!text || text->empty()) return nullptr;
  return hashCheck::Parse(*text);
}

}  // namespace

// Start-up assigns these three to the catalogues' loadFunc. The download cache and the persistent
// folder share OpenLocal, because both hold plain files on disk. OnFinishDownLoadFunc also picks
// between the two local ones directly.
HashCheckLoadFunc AssetBundleManager::loadFuncLocal = &AssetBundleManager::OpenLocal;
HashCheckLoadFunc AssetBundleManager::loadFuncLocalSteaming = &AssetBundleManager::OpenPackaged;
HashCheckLoadFunc AssetBundleManager::loadFuncRemote = &AssetBundleManager::OpenRemote;

// --- Start-up ---------------------------------------------------------------------------------------------------

void AssetBundleManager::ClearRun() {
  // Drops what the last run had loaded or queued but keeps the catalogues and the fetched update
  // configuration, so a repeated start-up does not download them again. Teardown is the one that
  // drops the catalogues.
  State& state = S();
  state.m_DependencyToOwnerDic.clear();
  state.m_abCallbackDic.clear();
  state.m_LoadedAssetBundles.clear();
  state.m_BundleToLoading.clear();
  state.m_Dependencies.clear();
  state.abBundleDic.clear();
  state.m_BundleToUnLoad.clear();
  state.m_BundleToCallback.clear();
  state.m_ListToCallback.clear();
  state.m_InProgressOperations.clear();
  Engine::Bundle::UnloadAll(false);
  state.m_abDependenciesStateDic.clear();
  BgDownloadFileMgr::StopCheckSum();
}

// Runs in stages, each needing the one before: update configuration, mirrors, engine cache,
// enciphered sets, catalogues, download handlers, manifest. An early co_return leaves the manifest
// unloaded, and a later run resumes with whatever configuration and catalogues were already
// obtained. The name is taken by value because the routine outlives the call that starts it.
Engine::Routine AssetBundleManager::Initialize(std::string manifestAssetBundleName) {
  HOOK_ROUTINE_STATIC(Initialize, manifestAssetBundleName);
  const float startTime = Engine::Time::Scaled();
  // Collects a code for each stage passed and goes out with the last event. A plain local file and
  // a successful first fetch give ">>1>>2>>6>>7>>8"; one failed fetch puts ">>5" after ">>2".
  std::string trail;
  // A later run finds the holder of the first one, so the component is not added twice.
  if (!Engine::Scene::FindObject(kObjectName)) {
    Ref<Engine::SceneObject> holder = New<Engine::SceneObject>(kObjectName);
    holder->AddComponent<AssetBundleManager>();
    holder->KeepAlive();
  }
  if (s_IsLocalReviewing) LogHelpBase::bPrintT = false;
  // A quarter of the memory but at least 300: a device with 1000 MB gets 300 rather than 250, one
  // with 4096 MB gets 1024.
  MEM_UNLOAD_SIZE = std::max(kMinUnloadMegabytes, Engine::Device::SystemMemoryMegabytes() / kMemoryShare);
  Mark("Initialize2");
  trail += ">>1";
  ClearRun();

  // Holds the path of the local configuration first and is reused below for the remote address
  // read from it.
  std::string url = LocalPathNoVer(UPDATE_CONFIG, false);
  // A configuration kept from an earlier run skips both the local read and the fetch.
  if (!serverUpdateJson || serverUpdateJson->empty()) {
    std::optional<std::string> local;
    if (url.find(kInsidePackage) != std::string::npos) {
      const Ref<WWW> read = makeWWW(url, WWW::TIME_OUT);
      co_await Ref<Engine::WaitObject>(read);
      LogHelpBase::LogMessage("local UpdateJsonUrl:" + url);
      if (const std::optional<std::string> error = read->Geterror()) {
        LogHelpBase::LogError("local UpdateJsonUrl error:" + url + *error);
        Mark("ABM:local_update_json");
        trail += ">>3";
        co_return;
      }
      local = read->Gettext();
      Mark("ABM:www_LocalFile_update_json");
      trail += ">>4";
    } else {
      local = ReadLocalFile(url);
      Mark("ABM:ReadLocalFile_update_json");
      trail += ">>2";
    }
    if (local && !local->empty()) {
      List<std::string> urls = nullptr;
      try {
        const Ref<UpdateInfo> info = UpdateInfo::FromJson(*local);
        file_url = info->GetFilesUrl();
        url = info->GetUpdateUrl().value_or("");
        urls = info->GetUpdate_Urls();
        // DNS_IND outlives the run, so it is checked against this list, which may be shorter than
        // the one it was last used with.
        if (urls && DNS_IND >= 0 && DNS_IND < urls.Count()) url = urls[DNS_IND];
      } catch (const std::exception& failure) {
        LogError(std::string("AM:serverConfigUrls error:") + failure.what());
      }
      LogHelpBase::LogMessage(url);
      // With three mirrors this makes 18 tries. They move from one mirror to the next after each
      // failure, so the time-outs grow across the mirrors and not per mirror.
      const int32_t tries = URL_LENGTH * kTriesPerMirror;
      for (int32_t i = 0; i < tries; ++i) {
        TrackEvent("update_config_start", Attempt(url, i), JsonModule::FullJson);
        const Ref<WWW> fetch = makeWWW(url, GetTimeout(i));
        co_await Ref<Engine::WaitObject>(fetch);
        const std::optional<std::string> error = fetch->Geterror();
        if (!error) {
          serverUpdateJson = fetch->Gettext();
          TrackEvent("update_config_finish", Attempt(url, i), JsonModule::FullJson);
          break;
        }
        LogError(Format("Remote UpdateJson times-{0}: {1}{2}", i, url, *error));
        Map<std::string, Any> failed = Attempt(url, i);
        failed.Set("error", *error);
        TrackEvent("update_config_error", failed, JsonModule::FullJson);
        // The last failure ends the run here. In local reviewing the loop ends by itself instead,
        // and the empty check below stops the run.
        if (i == tries - 1 && !s_IsLocalReviewing) co_return;
        Mark(Format("ABM:remote_update_jsonFail-{0}", i));
        trail += ">>5";
        if (urls && urls.Count() > 0) {
          // Wraps round: with three addresses, index 2 is followed by (2 + 1) % 3 = 0. The index
          // is kept, so a later run begins with the mirror used last.
          DNS_IND = (DNS_IND + 1) % urls.Count();
          url = urls[DNS_IND];
          LogHelpBase::LogMessage(Format("ChangeDnsInd:{0}", DNS_IND));
        }
      }
    }
  }
  // Catches both a missing local configuration, for which no fetch was tried, and a fetch that
  // brought back nothing.
  if (!serverUpdateJson || serverUpdateJson->empty()) {
    Mark("ABM:serverUpdateJson == null");
    co_return;
  }
  try {
    const Ref<UpdateInfo> remote = UpdateInfo::FromJson(*serverUpdateJson);
    // Replaces the list address taken from the local copy, since the fetched configuration may
    // name another one, and a build under review has its own list.
    file_url = s_IsReviewing ? remote->GetReviewFilesUrl() : remote->GetFilesUrl();
    const std::optional<std::string> resources = remote->GetResourceUrl();
    // The address is shared by all platforms and gets the current platform's folder name in place
    // of "$platform". When it is absent, the mirrors are set up with an empty text.
    resource_url = resources
                       ? std::optional(Replace(*resources, "$platform", BaseLoader::GetPlatformFolderForAssetBundles()))
                       : std::nullopt;
    InitResUrls(resource_url.value_or(""), remote->GetUpdate_Urls());
  } catch (const std::exception& failure) {
    // Kept, it would fail every later run the same way.
    LogError(std::string("serverUpdateJson does not parse: ") + failure.what());
    serverUpdateJson.reset();
    co_return;
  }
  Mark("ABM:remote_update_json");
  trail += ">>6";
  Mark("Initialize6");
  trail += ">>7";

  // The folder has to exist before the engine is asked to use it as a cache.
  CreateDirectories(GetPersistentCachingPath());
  // Looked up before it is added, because a repeated start-up has already registered this folder.
  Ref<Engine::BundleCache> cache = Engine::BundleCache::Find(GetPersistentCachingPath());
  if (!cache) cache = Engine::BundleCache::Add(GetPersistentCachingPath());
  // With an invalid cache, neither the limit nor the engine's choice of writable cache is touched.
  if (cache && cache->IsValid()) {
    cache->SetSizeLimit(kEngineCacheLimit);
    Engine::BundleCache::SetWritable(cache);
  }

  // Has to come before bundle names are translated: GetEncryAssetBundleName remembers its answers,
  // so one given while the sets were empty would stay wrong.
  SetEncryptSets();
  // The worker of an earlier run is closed before its reference is replaced.
  if (m_EncryptResourceWorker) m_EncryptResourceWorker->Close();
  int32_t stride = 0;
  if (const Ref<Orrin::Common::ResKey> keys = Orrin::Common::ResKey::GetInstance()) {
    // A missing key and a text that is not a number both give 0.
    stride = TryParse<int32_t>(keys->Get("worker").value_or("0")).value_or(0);
  }
  m_EncryptResourceWorker = New<EncryptResourceWorker>(stride);
  // The persistent folder must be known before the catalogues are read, or "files.txt" is missed and overwritten.
  basePersistentPath = WithoutScheme(BaseLoader::GetBasePersistentUrl());

  co_await PrepareHashCheck(file_url.value_or(""));
  // Local reviewing can go on without the remote catalogue, because GetHashCheck then answers with
  // the packaged one.
  if (!s_IsLocalReviewing && !hashRemote) co_return;

  // Must precede the manifest load: the manifest bundle may itself have to be downloaded, and the
  // finish handler is what opens it.
  RegisterDownLoadFunc();
  // Cleared before the request, not after it, so that a callback arriving during the call is not
  // overwritten.
  isManifestDone = false;
  {
    Map<std::string, Any> begin;
    begin.Set("log_begin", 1);
    TrackEvent("manifest_load", begin, JsonModule::FullJson);
  }
  LoadAssetAsync(
      manifestAssetBundleName, "", &Engine::BundleManifest::StaticClass(),
      [manifestAssetBundleName](Any value) {
        const Ref<Object> asset = value.IsNull() ? Ref<Object>() : value.AsObject();
        LogInfo("LoadAssetAsync:" + manifestAssetBundleName + (asset ? "True" : "False"));
        // Set for a null asset too, so a failed load ends the wait at the next check instead of
        // using up the ten seconds.
        isManifestDone = true;
        S().m_AssetBundleManifest = Cast<Engine::BundleManifest>(asset);
        Map<std::string, Any> end;
        end.Set("log_begin", 0);
        TrackEvent("manifest_load", end, JsonModule::FullJson);
      },
      true);
  // Measured in real time, so a slowed or paused game clock cannot stretch the wait.
  const float waitStart = Engine::Time::Real();
  while (!isManifestDone) {
    if (Engine::Time::Real() - waitStart > kManifestWaitSeconds) {
      LogInfo("TimeOut:" + manifestAssetBundleName);
      // The flag stays false here. What follows goes by the manifest itself, not by the flag.
      UnloadAssetBundle(manifestAssetBundleName, false);
      break;
    }
    co_await Engine::NextFrame();
  }
  Mark("ABM:AssetBundleManifest");
  trail += ">>8";
  // The hint is shown when there is no manifest and hidden again once a run has succeeded.
  ShowConfirm(!S().m_AssetBundleManifest);
  if (trackEvent.Count() > 0) {
    // Doubled braces in the format stand for literal ones. A run from 9.5 to 12.5 reports
    // since_start_time 12.5 and consume 3.
    const float now = Engine::Time::Scaled();
    FireTrack("abm_each_initialize",
              Format("{{\"since_start_time\":{0},\"consume\":{1},\"log_step\":\"{2}\"}}", now, now - startTime, trail));
  }
  if (S().m_AssetBundleManifest) {
    // Runs as a routine of its own, so Initialize does not wait for it. It is skipped if the
    // component has already been destroyed.
    if (const Ref<AssetBundleManager> manager = S().instance.Lock()) manager->StartRoutine(SetNewCachingPath());
  }
  LogHelpBase::GetInstance()->PrintAll();
}

// Fills in the catalogues that are still null and keeps those from an earlier run. The remote one
// comes first, because isLocal and the final catalogue list depend on it.
Engine::Routine AssetBundleManager::PrepareHashCheck(std::string fileUrl) {
  HOOK_ROUTINE_STATIC(PrepareHashCheck, fileUrl);
  LogHelpBase::LogMessage(Format("hashRemote:{0},hashPersistent:{1},hashStreamingAssets:{2}",
                                 hashRemote ? "hashCheck" : "null", hashPersistent ? "hashCheck" : "null",
                                 hashStreamingAssets ? "hashCheck" : "null"));
  LogHelpBase::LogMessage("remote file.txt url:" + fileUrl);
  if (!fileUrl.empty() && !s_IsLocalReviewing && !hashRemote) {
    const int32_t tries = URL_LENGTH * kTriesPerMirror;
    // Unlike the configuration fetch, this one stays on a single address; what changes from try to
    // try is the time-out.
    for (int32_t i = 0; i < tries; ++i) {
      const Ref<WWW> fetch = New<WWW>(fileUrl, GetTimeout(i));
      TrackEvent("update_file_start", Attempt(fileUrl, i), JsonModule::FullJson);
      co_await Ref<Engine::WaitObject>(fetch);
      const std::optional<std::string> error = fetch->Geterror();
      if (!error) {
        TrackEvent("update_file_finish", Attempt(fileUrl, i), JsonModule::FullJson);
        // Any answer without a transport error ends the loop, whatever the parser makes of it.
        // Initialize checks the result.
        hashRemote = hashCheck::Parse(fetch->Gettext());
        break;
      }
      Map<std::string, Any> failed = Attempt(fileUrl, i);
      failed.Set("error", *error);
      TrackEvent("update_file_error", failed, JsonModule::FullJson);
      LogHelpBase::LogErrorFormat("Download fileUrl list {0} failed!", List<Any>{Any(fileUrl)});
      // Leaves before the local catalogues are prepared. Initialize then stops on the null
      // hashRemote.
      if (i == tries - 1 && !s_IsLocalReviewing) co_return;
    }
  }
  Mark("ABM:hashRemote");
  const std::string path = basePersistentPath + kCatalogueFile;
  LogHelpBase::LogMessage("basePersistentPath:" + path);
  if (!hashPersistent) {
    const auto text = ReadLocalFile(path);
    if (!text || text->empty()) {
      LogHelpBase::LogErrorFormat("Download basePersistentPath filetxt {0} failed!", List<Any>{Any(path)});
    } else {
      hashPersistent = hashCheck::Parse(*text);
    }
  }
  // A first launch has no saved list. An empty catalogue takes its place, because InitHashCheck
  // uses hashPersistent without a null check.
  if (!hashPersistent) {
    hashPersistent = New<hashCheck>();
    hashPersistent->SetList(Map<std::string, List<std::string>>());
  }
  hashPersistent->SetIsDirty(false);
  Mark("ABM:hashPersistent");
  hashLocal = hashPersistent;
  // Compares the objects, not their contents, and does so before the packaged catalogue is read.
  // On a first run in local reviewing both are null and the answer is true; a fetched remote list
  // makes it false.
  isLocal = hashRemote == hashStreamingAssets;
  co_await InitHashStreamingCheck();
  InitHashCachingCheck();
  // Comes last because it puts the catalogues' references into a list: one created afterwards
  // would not be in it.
  InitHashCheck();
}

Engine::Routine AssetBundleManager::InitHashStreamingCheck() {
  HOOK_ROUTINE_STATIC(InitHashStreamingCheck);
  const std::string url = BaseLoader::GetStreamingAssetsPath() + kCatalogueFile;
  LogHelpBase::LogMessage("GetStreamingAssetsPath:" + url);
  if (!hashStreamingAssets) {
    // A packaged list that cannot be read leaves the field null, which GetHashCheck passes over.
    // The next run tries again.
    hashStreamingAssets = ReadCatalogue(url);
    if (!hashStreamingAssets) LogHelpBase::LogErrorFormat("Download fileUrl list {0} failed!", List<Any>{Any(url)});
    Mark("ABM:hashStreamingAssets");
  }
  if (hashStreamingAssets) {
    hashStreamingAssets->SetIsDirty(false);
    hashStreamingAssets->name = "hashStreamingAssets";
    hashStreamingAssets->loadFunc = loadFuncLocalSteaming;
    // The base path is read when the function is called, so a later SetBaseInternalPath takes
    // effect without setting up the catalogue again.
    hashStreamingAssets->pathFunc = [](std::string name) {
      return GetEncryPath(m_BaseInternalPath + name, false, name);
    };
  }
  co_return;
}

// Does not return null: a missing or unreadable list is replaced by an empty catalogue, which the
// downloads can then fill.
Ref<hashCheck> AssetBundleManager::InitHashCachingCheck() {
  HOOK_STATIC(InitHashCachingCheck);
  if (!hashCaching) {
    const std::string path = GetHttpDownloadingPath() + HashCachingPath;
    if (FileExists(path)) {
      hashCaching = ReadCatalogue(path);
    } else {
      LogInfo("hashCaching is null, cachingPath is not exist");
    }
    if (!hashCaching) {
      hashCaching = New<hashCheck>();
      hashCaching->SetList(Map<std::string, List<std::string>>());
    }
  }
  hashCaching->SetIsDirty(false);
  Mark("ABM:hashCaching");
  hashCaching->name = "hashCaching";
  hashCaching->loadFunc = loadFuncLocal;
  // The cache knows its files by stored name, so the suffix of an enciphered bundle is added
  // before the path is asked for.
  hashCaching->pathFunc = [](std::string name) {
    return BgDownloadFileMgr::GetNewCachingDataPath(GetEncryAssetBundleName(name));
  };
  return hashCaching;
}

void AssetBundleManager::InitHashCheck() {
  HOOK_STATIC(InitHashCheck);
  // The order is the order of preference in GetHashCheck. The remote catalogue stands last, so
  // getting it as the source means that no local copy matches.
  mCacheList = List<Ref<hashCheck>>{hashCaching, hashStreamingAssets, hashPersistent, hashRemote};
  // When isLocal is set, the remote and the packaged catalogue were the same reference, and
  // writing the remote opener would replace the packaged one.
  if (hashRemote && !isLocal) {
    hashRemote->name = "hashRemote";
    hashRemote->loadFunc = loadFuncRemote;
    hashRemote->pathFunc = [](std::string name) { return GetResUrlOffset(GetEncryAssetBundleName(name)).value_or(""); };
  }
  hashPersistent->name = "hashPersistent";
  hashPersistent->loadFunc = loadFuncLocal;
  hashPersistent->pathFunc = [](std::string name) { return GetEncryPath(m_BaseDownloadingPath + name, false, name); };
}

// --- Sources ----------------------------------------------------------------------------------------------------

Ref<hashCheck> AssetBundleManager::GetHashCheck(const std::string& assetBundleName) {
  // The remote catalogue decides which version is wanted, and the first catalogue with the same
  // checksum supplies it. If remote says 77, the cache 50 and the package 77, the package is the
  // source; if only remote has 77, the bundle must be downloaded.
  HOOK_STATIC(GetHashCheck, assetBundleName);
  // No checksum is compared here, so even a name the package does not list gets this catalogue,
  // which may be null.
  if (s_IsLocalReviewing) return hashStreamingAssets;
  if (!hashRemote) return nullptr;
  const std::string key = GetEncryAssetBundleName(assetBundleName);
  const int64_t crc = hashRemote->GetCheckSum(key);
  // Zero counts as not listed. Let through, it would match the first catalogue that also answers
  // zero for the name.
  if (crc == 0) return nullptr;
  if (!mCacheList) return nullptr;
  for (const Ref<hashCheck>& catalogue : mCacheList) {
    if (catalogue && catalogue->GetCheckSum(key) == crc) return catalogue;
  }
  return nullptr;
}

bool AssetBundleManager::IsLocalFile(const std::string& assetbundleName) {
  HOOK_STATIC(IsLocalFile, assetbundleName);
  if (assetbundleName.empty()) {
    LogWarning("IsLocalFile assetbundleName is Null");
    return false;
  }
  // Both catalogues being one object means that everything comes from the package, so no lookup is
  // needed.
  if (hashRemote == hashStreamingAssets) return true;
  const Ref<hashCheck> source = GetHashCheck(assetbundleName);
  // A name without a source is not local, yet IsRemote is false for it as well, so neither answer
  // may be read as the opposite of the other.
  return source && source != hashRemote;
}

bool AssetBundleManager::IsRemote(const std::string& assetbundleName) {
  HOOK_STATIC(IsRemote, assetbundleName);
  // The null check matters: for a missing source the comparison below would be null against null
  // and come out true.
  if (isLocal || s_IsLocalReviewing || !hashRemote) return false;
  return GetHashCheck(assetbundleName) == hashRemote;
}

// Asks whether the remote catalogue lists the bundle at all, wherever its current copy is.
bool AssetBundleManager::IsInRemote(const std::string& abname) {
  HOOK_STATIC(IsInRemote, abname);
  return hashRemote && hashRemote->GetRow(GetEncryAssetBundleName(abname));
}

// True when the download cache itself holds the wanted version. GetHashCheck can't be used for
// that in local reviewing, where it answers with the package.
bool AssetBundleManager::IsNewCaching(const std::string& abname) {
  HOOK_STATIC(IsNewCaching, abname);
  if (!hashRemote) return false;
  const std::string key = GetEncryAssetBundleName(abname);
  const int64_t crc = hashRemote->GetCheckSum(key);
  return crc != 0 && hashCaching && hashCaching->GetCheckSum(key) == crc;
}

// Looks in the engine's cache folder, not in the download cache. "ui/main.ab" with remote hash
// "h1" becomes "ui/main/h1/__data" under that folder; a name without a dot is used whole.
bool AssetBundleManager::IsInCaching(const std::string& abname) {
  HOOK_STATIC(IsInCaching, abname);
  if (!hashRemote) return false;
  State& state = S();
  auto path = state.cachPathDic.find(abname);
  if (path == state.cachPathDic.end()) {
    const std::string entry = GetPersistentCachingPath() + abname.substr(0, abname.find('.')) + "/" +
                              (*hashRemote)[GetEncryAssetBundleName(abname)] + "/__data";
    path = state.cachPathDic.emplace(abname, entry).first;
  }
  // The file system is asked once per path. The answer, a miss included, then holds until its
  // entry is dropped.
  auto exists = state.checkCachPathExistDic.find(path->second);
  if (exists == state.checkCachPathExistDic.end())
    exists = state.checkCachPathExistDic.emplace(path->second, FileExists(path->second)).first;
  return exists->second;
}

// Lists what still has to be downloaded, in reverse catalogue order. Null means there is no remote
// catalogue to compare with, while an empty list means nothing is left to fetch.
List<std::string> AssetBundleManager::GetDiffList() {
  HOOK_STATIC(GetDiffList);
  if (!hashRemote) return nullptr;
  List<std::string> names;
  const std::vector<std::string> all = hashRemote->Names();
  for (auto name = all.rbegin(); name != all.rend(); ++name) {
    if (!IsLocalFile(*name)) names.Add(*name);
  }
  if (Engine::Runtime::IsEditor()) LogInfo(Format("difCount:{0}", names.Count()));
  return names;
}

// --- Enciphered sets and paths ----------------------------------------------------------------------------------

void AssetBundleManager::SetEncryptSets() {
  HOOK_STATIC(SetEncryptSets);
  static const std::vector<std::string> kSets = {"luascript", "configs", "art/characters"};
  // Download threads read the sets while a later start-up run sets them again: the same list is left as it is.
  if (S().sAssetEncrptSets != kSets) S().sAssetEncrptSets = kSets;
}

bool AssetBundleManager::IsEncryptType(const std::string& fileName) {
  HOOK_STATIC(IsEncryptType, fileName);
  for (const std::string& set : S().sAssetEncrptSets) {
    // The end of the name is compared, so "data/configs" belongs to a set and "configs/data" does
    // not.
    if (StringEx::CEndsWith(fileName, set)) return true;
  }
  return false;
}

// Turns a bundle's name into the one the catalogues and mirrors use: "luascript" becomes
// "luascript.zip". A name that already has the suffix no longer ends in a set's name and comes
// back unchanged, so names taken from a catalogue may be passed too.
std::string AssetBundleManager::GetEncryAssetBundleName(const std::string& fileName) {
  HOOK_STATIC(GetEncryAssetBundleName, fileName);
  auto& memo = S().EncryNameDic;
  if (const auto found = memo.find(fileName); found != memo.end()) return found->second;
  std::string stored = IsEncryptType(fileName) ? fileName + kZip : fileName;
  memo.emplace(fileName, stored);
  return stored;
}

// The file name decides whether the path gets the suffix, and a path that already has it is not
// extended twice. The manifest's path is left alone.
std::string AssetBundleManager::GetEncryPath(const std::string& path, bool isManifest, const std::string& fileName) {
  HOOK_STATIC(GetEncryPath, path, isManifest, fileName);
  if (isManifest || !IsEncryptType(fileName) || path.ends_with(kZip)) return path;
  return path + kZip;
}

// Gives the place of the version that the catalogues select. For a bundle whose source is the
// remote catalogue that is a download address, not a file; without a source it is empty.
std::string AssetBundleManager::LocalPath(const std::string& assetBundleName, bool isLoadingAssetBundleManifest) {
  HOOK_STATIC(LocalPath, assetBundleName, isLoadingAssetBundleManifest);
  const Ref<hashCheck> source = GetHashCheck(assetBundleName);
  if (!source || !source->pathFunc) {
    LogWarning("LocalPath pathFunc not found");
    return "";
  }
  return source->pathFunc(assetBundleName);
}

// Needs no catalogue, which is why Initialize can use it for the configuration before any has been
// read. A file in the persistent folder wins over the packaged one, whose path is returned without
// checking that it exists.
std::string AssetBundleManager::LocalPathNoVer(const std::string& assetBundleName, bool isLoadingAssetBundleManifest) {
  HOOK_STATIC(LocalPathNoVer, assetBundleName, isLoadingAssetBundleManifest);
  const std::string persistent =
      GetEncryPath(m_BaseDownloadingPath + assetBundleName, isLoadingAssetBundleManifest, assetBundleName);
  if (FileExists(persistent)) return persistent;
  return GetEncryPath(m_BaseInternalPath + assetBundleName, isLoadingAssetBundleManifest, assetBundleName);
}

std::string AssetBundleManager::GetBaseDownloadingURL() {
  HOOK_STATIC(GetBaseDownloadingURL);
  return m_BaseDownloadingURL;
}

void AssetBundleManager::SetBaseDownloadingURL(const std::string& value) {
  HOOK_STATIC(SetBaseDownloadingURL, value);
  m_BaseDownloadingURL = value;
  // Kept in step with the URL: file functions need the path without its scheme.
  m_BaseDownloadingPath = WithoutScheme(value);
}

std::string AssetBundleManager::GetBaseDownloadingPath() {
  HOOK_STATIC(GetBaseDownloadingPath);
  return m_BaseDownloadingPath;
}

std::string AssetBundleManager::GetBaseInternalPath() {
  HOOK_STATIC(GetBaseInternalPath);
  return m_BaseInternalPath;
}

void AssetBundleManager::SetBaseInternalPath(const std::string& value) {
  HOOK_STATIC(SetBaseInternalPath, value);
  m_BaseInternalPath = value;
}

std::string AssetBundleManager::GetHttpDownloadingPath() {
  HOOK_STATIC(GetHttpDownloadingPath);
  // Built on first use and kept, so the folder does not follow a later change of the base
  // location.
  if (m_HttpDownloadingPath.empty()) {
    m_HttpDownloadingPath = WithoutScheme(BaseLoader::GetPersistentRelativeUrl()) + "/NewCaching/";
  }
  return m_HttpDownloadingPath;
}

std::string AssetBundleManager::GetPersistentCachingPath() {
  HOOK_STATIC(GetPersistentCachingPath);
  if (m_CachingPath.empty()) m_CachingPath = WithoutScheme(BaseLoader::GetPersistentRelativeUrl()) + "/Caching/";
  return m_CachingPath;
}

// --- The download cache, the hint and the teardown --------------------------------------------------------------

Engine::Routine AssetBundleManager::SetNewCachingPath() {
  // Hands the remote names to the file manager first and starts the checksum pass afterwards, so
  // that the pass finds the paths complete. The frame in between keeps the two pieces of work
  // apart.
  HOOK_ROUTINE_STATIC(SetNewCachingPath);
  if (!hashRemote) co_return;
  Mark("SetNewCachingPath");
  for (const std::string& name : hashRemote->Names()) BgDownloadFileMgr::SetNewCachingPath(name);
  Mark("SetNewCachingPath End");
  co_await Engine::NextFrame();
  BgDownloadFileMgr::CheckSum();
  LogInfo("SetNewCachingPath finish");
}

void AssetBundleManager::ShowConfirm(bool show) {
  HOOK_STATIC(ShowConfirm, show);
  State& state = S();
  Ref<Engine::SceneObject> confirm = state.mConfirmUI.Lock();
  // The reference is weak, so a hint destroyed with its scene is searched for again by name.
  if (!confirm) {
    confirm = Engine::Scene::FindObject(kConfirmName);
    state.mConfirmUI = confirm;
  }
  // The first child is switched and the root left as it is. A missing or childless root is simply
  // skipped.
  if (confirm && confirm->ChildCount() > 0) confirm->GetChild(0)->SetActive(show);
}

void AssetBundleManager::AddOnDestroyAction(Callback<void()> action) {
  HOOK_STATIC(AddOnDestroyAction, action);
  State& state = S();
  Mutex::Guard hold(state.destroyLock);
  state.OnDestroyAction.push_back(std::move(action));
}

// Searches from the back and removes one match: an action added twice stays registered once.
// Counting down with the test before the decrement also copes with an empty list, where an
// unsigned index would otherwise wrap.
void AssetBundleManager::RemoveOnDestroyAction(const Callback<void()>& action) {
  HOOK_STATIC(RemoveOnDestroyAction, action);
  State& state = S();
  Mutex::Guard hold(state.destroyLock);
  for (size_t i = state.OnDestroyAction.size(); i-- > 0;) {
    if (state.OnDestroyAction[i] == action) {
      state.OnDestroyAction.erase(state.OnDestroyAction.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void AssetBundleManager::OnDestroy() {
  HOOK(OnDestroy);
  Teardown();
}

// The destroy actions run while the catalogues and bundles still exist, so they can use them.
// After that the checksum thread and the downloads are stopped, then the catalogues and tables go,
// and the engine's bundles last.
void AssetBundleManager::Teardown() {
  State& state = S();
  // The threads go first, so that nothing they touch is dropped under them.
  if (m_EncryptResourceWorker) m_EncryptResourceWorker->Close();
  m_EncryptResourceWorker = nullptr;
  std::vector<Callback<void()>> actions;
  {
    Mutex::Guard hold(state.destroyLock);
    // Taken out under the lock and run without it, so an action may itself add or remove actions
    // without waiting on a lock its caller holds.
    actions.swap(state.OnDestroyAction);
  }
  for (const Callback<void()>& action : actions) {
    // Caught one by one, so a failing action does not keep the rest of the teardown from running.
    try {
      action();
    } catch (const std::exception& failure) {
      LogError(failure.what());
    }
  }
  BgDownloadFileMgr::StopCheckSum();
  BgDownloadFileMgr::DisposeDownloads();
  FSMgr::Instance()->Dispose();
  // With these cleared, a later start-up reads its catalogues afresh, unlike one that follows
  // ClearRun.
  hashRemote = nullptr;
  hashStreamingAssets = nullptr;
  hashPersistent = nullptr;
  hashCaching = nullptr;
  hashLocal = nullptr;
  mCacheList = nullptr;
  state.inMemAssetDic.clear();
  state.m_abCallbackDic.clear();
  state.m_DependencyToOwnerDic.clear();
  state.m_LoadedAssetBundles.clear();
  state.m_BundleToCallback.clear();
  state.m_ListToCallback.clear();
  state.m_BundleToLoading.clear();
  state.m_BundleToUnLoad.clear();
  state.abBundleDic.clear();
  Engine::Bundle::UnloadAll(true);
}

}  // namespace Orrin::Base
