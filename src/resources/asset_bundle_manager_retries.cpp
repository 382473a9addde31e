// The bundle manager's retries: every failed or stalled load moves its bundle to the next mirror and starts it again,
// and a bundle whose source is local is reopened from its file.

#include "base/log_help.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/device/device.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/bg_download_file_mgr.h"
#include "resources/bg_download_mgr.h"

namespace Orrin::Base {

// The order matters: the retry is counted, the next URL is asked for, the old request and task are
// dropped, and only then does a new fetch begin. An enciphered bundle goes through a web request.
// Other bundles go to the background downloader, or to a web request when
// s_IsEnableHttpsocket2Rewww is set. A null la is ignored.
void AssetBundleManager::ReWWW(const Ref<LoadedAssetBundle>& la, const std::string& error,
                               const Map<std::string, Any>& param) {
  HOOK_STATIC(ReWWW, la, error, param);
  if (!la) return;
  State& state = S();
  const std::string name = la->m_cachedAssetBundle.name;
  const std::string fileName = GetEncryAssetBundleName(name);
  // Counted under the stored name, the same key that GetResUrlOffset gets below, and before that
  // call.
  RetryTimes(fileName);
  if (!CheckLocalHash(name)) state.abBundleDic.erase(name);
  // Without the remote catalogue there is no checksum to fetch against, so the old request and
  // loading state stay as they are. The retry has been counted by then.
  if (!hashRemote) return;
  // The failed fetch's own URL would keep the retry on the mirror that just failed.
  const std::string url = GetResUrlOffset(fileName).value_or("");
  if (la->m_cWWW) {
    la->m_cWWW->Dispose();
    la->m_cWWW = nullptr;
  }
  BgDownloadMgr::GetInstance()->CancleTask(name);
  // Read before the id is cleared, because the warning further down needs to know how the failed
  // load was running.
  const bool wasBackground = la->m_bgId != 0;
  la->m_bgId = 0;
  // The bundle may still be in the loading list from its first attempt and must not be pushed
  // twice.
  if (!IsLoading(la)) PushLoading(la);
  if (IsEncryptType(name)) {
    const std::string keyPath = GetEncryPath(m_BaseDownloadingPath + name, false, name);
    // The error of the last attempt is held under the target path. Left there, it would be taken
    // for a failure of the new read.
    state.m_DownloadingErrors.erase(keyPath);
    if (url.empty()) {
      LogError("download url is null");
    } else {
      la->m_cWWW = makeWWWPure(url, CONST_MAX_TIME_OUT);
      la->m_WWW = ReadRequest(hashRemote, name, keyPath, true);
    }
  } else if (!name.empty() && !s_IsEnableHttpsocket2Rewww) {
    // An id of 0 can come back here, for example when the bundle has meanwhile become local and
    // LoadBackground has opened it directly.
    la->m_bgId = LoadBackground(la, url, la->m_cachedAssetBundle, EngineCrc(hashRemote, name));
  } else {
    if (wasBackground) LogWarning("background download failed, the engine's web request is used instead: " + url);
    if (url.empty()) {
      LogError("download url is null");
    } else {
      la->m_cWWW = makeWWWPure(url, CONST_MAX_TIME_OUT);
    }
  }
  // Keyed by serial, not by name. The new attempt must not inherit the expiry recorded for the old
  // one.
  state.ExpireTimeDic.erase(la->serial);
  // The placeholders are out of order: error "e", name "a", hash "h" and id 7 are logged as "
  // ReWWW:e,a,h,7" after the time.
  LogError(ToText(Engine::Time::Real()) +
           Format(" ReWWW:{2},{0},{1},{3}", name, la->m_cachedAssetBundle.hash.ToString(), error, la->m_bgId));
  if (trackEvent.Count() > 0) {
    // The shared map is emptied first so that properties of an earlier event do not go out with
    // this one.
    state._event_param.Clear();
    Map<std::string, Any> properties = param ? param : state._event_param;
    properties.Set("asset_name", name);
    properties.Set("error", error);
    properties.Set("system_memory_size", Engine::Device::SystemMemoryMegabytes());
    FireTrack("repeat_load", ToJson(Any(properties)));
  }
}

void AssetBundleManager::RetryTimes(const std::string& assetbundleName) {
  HOOK_STATIC(RetryTimes, assetbundleName);
  // A name seen for the first time starts from the zero that the lookup inserts, so its first
  // retry leaves 1.
  S().cacheRetryTimesDic[assetbundleName] += 1;
}

// Returns the id of the task that fetches the bundle, or 0 when there is none, either because the
// bundle was opened locally on the spot or because no request could be made.
uint32_t AssetBundleManager::LoadBackground(const Ref<LoadedAssetBundle>& la, const std::string& url,
                                            const Engine::CachedBundle& cachedBundle, uint32_t crc) {
  HOOK_STATIC(LoadBackground, la, url, cachedBundle, crc);
  const std::string name = la->m_cachedAssetBundle.name;
  if (!IsRemote(name)) {
    OnFinishDownLoadFunc(name);
    return 0;
  }
  const Ref<BgDownloadMgr> downloads = BgDownloadMgr::GetInstance();
  // A second request for the same name joins the running task. The caller stores the returned id,
  // since m_bgId is not set on this path.
  if (const uint32_t running = downloads->GetTask(name); running != 0) return running;
  const Ref<DownloadData> data = downloads->RequestObj(name);
  if (!data) return 0;
  // Set before Start, so that a handler running during Start finds the id in place.
  la->m_bgId = data->Taskid;
  data->Start();
  return data->Taskid;
}

Ref<WWW> AssetBundleManager::makeWWW(const std::string& url, int32_t timeout) {
  HOOK_STATIC(makeWWW, url, timeout);
  LogHelpBase::LogMessage("makeWWW:" + url);
  return New<WWW>(url, timeout);
}

// Differs from makeWWW in its hook and its log prefix; the request is built the same way.
Ref<WWW> AssetBundleManager::makeWWWPure(const std::string& url, int32_t timeout) {
  HOOK_STATIC(makeWWWPure, url, timeout);
  LogHelpBase::LogMessage("makeWWWPure:" + url);
  return New<WWW>(url, timeout);
}

Ref<WWW> AssetBundleManager::LoadFromCacheOrDownload(const Ref<LoadedAssetBundle>& la, const std::string& url,
                                                     const Engine::CachedBundle& cachedBundle, uint32_t crc) {
  HOOK_STATIC(LoadFromCacheOrDownload, la, url, cachedBundle, crc);
  return WWW::LoadFromCacheOrDownload(url, cachedBundle, crc);
}

// Reached from the finish event, from a cancel whose file is already listed, and from
// LoadBackground for a local bundle. It looks the source up again, because the download may have
// changed which catalogue matches.
void AssetBundleManager::OnFinishDownLoadFunc(const std::string& assetBundleName) {
  HOOK_STATIC(OnFinishDownLoadFunc, assetBundleName);
  const Ref<LoadedAssetBundle> la = GetLoadState(assetBundleName);
  if (!la) return;
  la->m_bgId = 0;
  // Nobody holds the bundle any more, or it is already open: clearing the id is all that is left
  // to do.
  if (la->m_ReferencedCount <= 0 || la->IsResValid()) return;
  const Ref<hashCheck> source = GetHashCheck(assetBundleName);
  if (!source || source == hashRemote) {
    LogError(assetBundleName + " can not load-OnFinishDownLoadFunc");
    return;
  }
  // A packaged bundle is stored inverted, so only the reader can open it.
  const HashCheckLoadFunc& opener = source == hashStreamingAssets ? loadFuncLocalSteaming : loadFuncLocal;
  opener(source, assetBundleName, la, la->m_IsLoadingAssetBundleManifest, false);
}

void AssetBundleManager::OnErrorEventHandler(const std::string& abname, const std::string& url, int32_t errcode,
                                             const std::string& errorDes) {
  HOOK_STATIC(OnErrorEventHandler, abname, url, errcode, errorDes);
  constexpr int32_t kOwnCancel = -121;
  // Filtered before the lookup, so a cancel with this code does not count as a failure or start a
  // retry.
  if (errcode == kOwnCancel) return;
  const Ref<LoadedAssetBundle> la = GetLoadState(abname);
  // The three parts are joined without separators: "u", 28 and "timeout" give "u28timeout".
  if (la && la->m_ReferencedCount > 0 && !la->IsResValid()) ReWWW(la, url + ToText(errcode) + errorDes, nullptr);
}

void AssetBundleManager::OnCancelDownLoadFunc(const std::string& assetBundleName) {
  HOOK_STATIC(OnCancelDownLoadFunc, assetBundleName);
  // A non-empty entry means the download cache already lists the bundle, so the cancel is handled
  // like a finish. Otherwise nothing is opened.
  if (hashCaching && !(*hashCaching)[GetEncryAssetBundleName(assetBundleName)].empty()) {
    OnFinishDownLoadFunc(assetBundleName);
  }
}

void AssetBundleManager::RegisterDownLoadFunc() {
  HOOK_STATIC(RegisterDownLoadFunc);
  // Removed first, so that a repeated start-up does not hear each event twice. The handlers take their texts by
  // reference, so each callback equals only its own copies: they are made once.
  static const Callback<void(std::string)> finish(&AssetBundleManager::OnFinishDownLoadFunc);
  static const Callback<void(std::string, std::string, int32_t, std::string)> error(
      &AssetBundleManager::OnErrorEventHandler);
  static const Callback<void(std::string)> cancel(&AssetBundleManager::OnCancelDownLoadFunc);
  BgDownloadMgr::UnRegisterDownloadFinishHandler(finish);
  BgDownloadMgr::UnRegisterDownloadErrorHandler(error);
  BgDownloadMgr::UnRegisterDownloadCancleHandler(cancel);
  BgDownloadMgr::RegisterDownloadFinishHandler(finish);
  BgDownloadMgr::RegisterDownloadErrorHandler(error);
  BgDownloadMgr::RegisterDownloadCancleHandler(cancel);
  // The handlers are in place before the downloader starts, so its first events are heard.
  BgDownloadFileMgr::InitCachingFileMgr();
  BgDownloadMgr::GetInstance()->Start();
}

// InitHashCheck sets this as the remote catalogue's opener. The bundle is marked as loading before
// its fetch begins, because LoadBackground can finish it within the call.
void AssetBundleManager::OpenRemote(Ref<hashCheck> source, std::string name, Ref<LoadedAssetBundle> la, bool isManifest,
                                    bool encrypted) {
  PushLoading(la);
  const std::string url = source->pathFunc ? source->pathFunc(name) : "";
  if (encrypted) {
    la->m_cWWW = makeWWWPure(url, CONST_MAX_TIME_OUT);
  } else {
    la->m_bgId = LoadBackground(la, url, la->m_cachedAssetBundle, EngineCrc(source, name));
  }
  // Announced only when the engine's own cache folder has no data file for the bundle's remote
  // hash.
  if (!IsInCaching(name) && OnTryLoad) OnTryLoad(name);
}

}  // namespace Orrin::Base
