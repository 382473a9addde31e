#pragma once
// AssetBundleManager: the client's one bundle manager. All its state is static; one instance lives as a component
// on the kept scene object "AssetBundleManager" so that the engine runs its per-frame pump.
//
// Four file catalogues say where each bundle can come from: the download cache, the package, the persistent folder
// and the mirrors, asked in that order; a bundle is read from the first whose row has the remote CRC-32. Every
// request takes one reference on the bundle and one on each of its dependencies, and every release gives them back;
// a bundle whose count reaches 0 stays open on the unload list until memory runs short. A request is answered with
// its asset or not at all: failed fetches are retried without limit, each on the next mirror.
//
// The jobs live in a source file each: start-up and sources, loading and reference counts, unloading, mirror URLs
// with the local catalogue files and tracking, retries and background downloads. Everything runs on the main thread
// unless a member says otherwise.

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "resources/asset_loader.h"
#include "resources/encrypt_resource.h"
#include "resources/hash_check.h"
#include "resources/loaded_asset_bundle.h"

namespace Orrin::Base {

class DebugSecret;

/// The JSON writers of the tracking events.
enum class JsonModule : int32_t { LightJson = 0, FullJson = 1 };

/// A callback with the object it is to receive, run in the next pump pass.
class CallBackConfig : public Object {
  ORRIN_CLASS(CallBackConfig, Object);

 public:
  CallBackConfig(Callback<void(Any)> callback, Any obj) : callback(std::move(callback)), obj(std::move(obj)) {}

  Callback<void(Any)> callback;
  Any obj;
};

class AssetBundleManager : public Engine::Component {
  ORRIN_CLASS(AssetBundleManager, Component);

 public:
  AssetBundleManager();

  // --- Start-up, catalogues and sources -------------------------------------------------------------------------

  static constexpr float DELAY_RECALL_TIME = 3.0f;
  static constexpr int32_t SUGGEST_MAX_ASSETBUNDLE_COUNT = 8000;
  static constexpr float TRIM_UNLOAD_COUNT_SCALE = 1.5f;
  static constexpr const char* HashCachingPath = "ncfiles.txt";

  /// The start-up routine, run by the asset loader until a manifest is loaded.
  static Engine::Routine Initialize(std::string manifestAssetBundleName);
  /// Fetches what is missing of the remote, persistent, packaged and cache catalogues.
  static Engine::Routine PrepareHashCheck(std::string fileUrl);
  static Engine::Routine InitHashStreamingCheck();
  /// The download cache's catalogue, read on first use.
  static Ref<hashCheck> InitHashCachingCheck();
  /// The source order, openers and path functions.
  static void InitHashCheck();
  /// The catalogue a bundle is read from: the first of the source order whose row has the remote CRC-32; null
  /// when none has, or there is no remote catalogue.
  static Ref<hashCheck> GetHashCheck(const std::string& assetBundleName);
  /// No download needed.
  static bool IsLocalFile(const std::string& assetbundleName);
  static bool IsRemote(const std::string& assetbundleName);
  static bool IsInRemote(const std::string& abname);
  static bool IsNewCaching(const std::string& abname);
  /// Whether the engine's bundle cache holds the bundle; the answer is kept for the rest of the run.
  static bool IsInCaching(const std::string& abname);
  static void SetEncryptSets();
  static bool IsEncryptType(const std::string& fileName);
  /// The name plus ".zip" for the enciphered sets.
  static std::string GetEncryAssetBundleName(const std::string& fileName);
  static std::string GetEncryPath(const std::string& path, bool isManifest, const std::string& fileName);
  static std::string LocalPath(const std::string& assetBundleName, bool isLoadingAssetBundleManifest);
  /// The persistent copy's path when it exists, else the packaged one's.
  static std::string LocalPathNoVer(const std::string& assetBundleName, bool isLoadingAssetBundleManifest);
  PROPERTY static std::string GetBaseDownloadingURL();
  PROPERTY static void SetBaseDownloadingURL(const std::string& value);
  PROPERTY static std::string GetBaseDownloadingPath();
  PROPERTY static std::string GetBaseInternalPath();
  PROPERTY static void SetBaseInternalPath(const std::string& value);
  PROPERTY static std::string GetHttpDownloadingPath();
  PROPERTY static std::string GetPersistentCachingPath();
  /// Remote file names that must be downloaded.
  static List<std::string> GetDiffList();
  static Engine::Routine SetNewCachingPath();
  /// Shows or hides the first child of "ConfirmRoot".
  static void ShowConfirm(bool show);
  /// Adds or removes an action of the teardown; any thread.
  static void AddOnDestroyAction(Callback<void()> action);
  static void RemoveOnDestroyAction(const Callback<void()>& action);

  // --- Loading, dependencies and reference counts ---------------------------------------------------------------

  static void LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName, const ClassInfo* type,
                             Callback<void(Any)> callback);
  static void LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName, const ClassInfo* type,
                             Callback<void(Any)> callback, bool isManifest);
  static void LoadAssetBundleLoadAllAssetsAsync(const std::string& assetBundleName, Callback<void(Any)> callback);
  static Ref<AssetBundleLoadOperation> LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName,
                                                      bool isAdditive);
  /// Takes the references; true when the bundle, and but for the manifest its dependencies, are open now.
  static bool LoadAssetBundle(const std::string& assetBundleName, bool isLoadingAssetBundleManifest);
  static bool LoadAssetBundleInternal(const std::string& assetBundleName);
  static bool LoadAssetBundleInternal(const std::string& assetBundleName, bool isLoadingAssetBundleManifest);
  static bool LoadDependencies(const std::string& assetBundleName);
  static std::string RemapVariantName(const std::string& assetBundleName);
  static Ref<LoadedAssetBundle> GetLoadedAssetBundle(const std::string& assetBundleName,
                                                     OUT std::optional<std::string>& error, bool checkAB);
  static Ref<LoadedAssetBundle> GetLoadState(const std::string& assetBundleName);
  /// True when nothing is loading.
  static bool IsIdle();
  static int32_t Count();
  /// The remote size of the bundle and its recorded dependencies.
  static int32_t GetResSize(const std::string& assetBundleName);
  static Any GetAssets(const std::string& assetBundleName, const Any& asset, const std::string& assetName);
  /// The bundle, when not open, and its dependencies that are recorded but not open; reused by the next call.
  static List<std::string> CheckLoadDependencies(const std::string& assetBundleName);
  static void TriggerCheckLoaded(const std::string& assetBundleName);
  static void TriggerUnLoaded(const std::string& abname);
  static Ref<Engine::BundleRequest> LoadFromFileAsync(const Ref<LoadedAssetBundle>& la, const std::string& path,
                                                      uint32_t crc, uint64_t offset);
  static Ref<Engine::BundleRequest> LoadFromMemoryAsync(const Ref<LoadedAssetBundle>& la, const Bytes& binary,
                                                        uint32_t crc);
  static void SimulateLoadBundle(const std::string& assetBundleName);
  static void SimulateUnloadBundle(const std::string& assetBundleName);
  static void OnEvent(const std::string& mark, const List<Any>& args);
  PROPERTY static List<std::string> GetVariants();
  PROPERTY static void SetVariants(const List<std::string>& value);
  PROPERTY static void SetAssetBundleManifestObject(const Ref<Engine::BundleManifest>& value);

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;
  /// One pump pass: loading, callbacks, ready callbacks, memory check, stalled-bundle sweep, saving "files.txt",
  /// debug dump.
  void _Update();
  void CheckBundleToLoad();
  void CheckBundleToCallBack();
  void CheckListToCallBack();
  void CheckFakeBundle();
  /// Looks up the records of the bundle's dependencies; nothing more.
  void instCheckCallback(const std::string& assetBundleName, const Any& go);

  // --- Unloading under memory pressure --------------------------------------------------------------------------

  static void UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects);
  static void UnloadAssetBundleInternal(const std::string& assetBundleName, bool unloadAllLoadedObjects, bool isMajor);
  static void UnloadDependencies(const List<std::string>& dependencies, bool unloadAllLoadedObjects);
  void CheckRemoveBundle();
  /// Available memory in MiB; 0 when it cannot be read.
  static int64_t GetAvailMemory();
  static void UnloadAllUnusedBundle(int32_t percent);
  static void TrimBundleToUnLoad();
  static void UnloadOneBundle(const Ref<LoadedAssetBundle>& bundle);
  static void UnloadMainBundle(const Ref<LoadedAssetBundle>& bundle);
  static void AddNextUnloadOp(const std::string& abname);
  /// Entries of the unload list, front (latest release) first; for scripts and tests.
  HOST_ONLY static List<std::string> GetUnloadList();

  // --- Mirror URLs, local catalogue files and tracking ----------------------------------------------------------

  static void InitResUrls(const std::string& res_url, const List<std::string>& args);
  static std::optional<std::string> GetResUrl(const std::string& assetbundleName);
  static std::optional<std::string> GetResUrlOffset(const std::string& assetbundleName);
  static void NEXT_DNS();
  static int32_t GetTimeout(int32_t i);
  static std::optional<std::string> ReadLocalFile(const std::string& path);
  /// Any thread.
  static void SaveFile(const std::string& path, const std::string& text, const std::string& assetbundleName);
  static void SaveFile(const std::string& path, const Bytes& bytes, const std::string& assetbundleName);
  static void CheckDir(const std::string& path);
  static void CheckSaveFile(const std::string& path, const Bytes& bytes, const std::string& assetbundleName);
  static void SaveLocalHash(const std::string& assetbundleName);
  /// Any thread.
  static void SaveCachingHash(const std::string& assetbundleName);
  static void UpdateFileTxt();
  /// Any thread.
  static void UpdateCachingFileTxt();
  /// Whether the download cache's copy matches the remote row; a bad copy is deleted and its row removed.
  static bool CheckLocalHash(const std::string& abName);
  static void TrackEvent(const std::string& ev, const Map<std::string, Any>& dic, JsonModule jsonModule);
  static std::string ToJson(const Any& obj);
  static std::string ToJson(const Any& obj, JsonModule jsonModule);
  static Any ToObj(const std::string& s);
  static int64_t GetTimeStamp();
  static int64_t GetFirstTimeStamp();
  static int32_t GetUserRandomClassify();
  static void SetUserUniformProperty(const std::string& key, const Any& value);

  // --- Retries and background downloads -------------------------------------------------------------------------

  static void ReWWW(const Ref<LoadedAssetBundle>& la, const std::string& error, const Map<std::string, Any>& param);
  static void RetryTimes(const std::string& assetbundleName);
  static uint32_t LoadBackground(const Ref<LoadedAssetBundle>& la, const std::string& url,
                                 const Engine::CachedBundle& cachedBundle, uint32_t crc);
  /// A logged web GET of `url` with a limit of `timeout` seconds; the start-up routine's fetches.
  static Ref<WWW> makeWWW(const std::string& url, int32_t timeout);
  /// The same, for bundle fetches.
  static Ref<WWW> makeWWWPure(const std::string& url, int32_t timeout);
  /// A bundle fetch through the engine's bundle cache, checked against `crc`.
  static Ref<WWW> LoadFromCacheOrDownload(const Ref<LoadedAssetBundle>& la, const std::string& url,
                                          const Engine::CachedBundle& cachedBundle, uint32_t crc);
  static void OnFinishDownLoadFunc(const std::string& assetBundleName);
  static void OnErrorEventHandler(const std::string& abname, const std::string& url, int32_t errcode,
                                  const std::string& errorDes);
  static void OnCancelDownLoadFunc(const std::string& assetBundleName);
  static void RegisterDownLoadFunc();

  // --- Settings and shared state --------------------------------------------------------------------------------

  static inline std::string m_BaseDownloadingURL;
  static inline std::string m_BaseDownloadingPath;
  static inline std::string m_BaseInternalPath;
  static inline std::string basePersistentPath;
  static inline std::string m_HttpDownloadingPath;
  static inline std::string m_CachingPath;
  static inline float loadTimeThreshold = 222.0f;
  static inline bool isLocal = false;
  static inline bool s_IsReviewing = false;
  static inline bool s_IsLocalReviewing = false;
  static inline bool s_IsEnableHttpsocket2Rewww = false;
  static inline bool isManifestDone = false;
  static inline std::optional<std::string> serverUpdateJson;
  static inline int32_t MEM_UNLOAD_SIZE = 500;
  static inline int32_t MEM_UNLOAD_COUNT = 10;
  static inline int32_t DEFAULT_UNLOAD_PERCENT = 50;
  static inline int32_t TRIM_UNLOAD_COUNT_MIN = 50;
  static inline int32_t TRIM_UNLOAD_COUNT = 200;
  static inline int32_t UPDATE_NUM = 1;
  static inline int32_t CONST_MAX_TIME_OUT = 40;
  static inline bool MAJOR_UNLOAD_TYPE = true;
  static inline int32_t DNS_IND = 0;
  static inline int32_t ReWWW_Count = 0;
  static inline std::string UPDATE_CONFIG = "update.json";
  static inline int32_t URL_LENGTH = 2;
  static inline List<int32_t> time_list{5, 10, 15, 20};
  static inline List<Any> DNS_LIST = nullptr;
  static inline std::optional<std::string> file_url;
  static inline std::optional<std::string> resource_url;
  static inline List<std::string> resource_urls = nullptr;
  static inline Ref<hashCheck> hashRemote;
  static inline Ref<hashCheck> hashStreamingAssets;
  static inline Ref<hashCheck> hashPersistent;
  static inline Ref<hashCheck> hashCaching;
  /// The catalogue of files saved locally: the same object as `hashPersistent`.
  static inline Ref<hashCheck> hashLocal;
  static inline List<Ref<hashCheck>> mCacheList;
  static inline Ref<EncryptResourceWorker> m_EncryptResourceWorker;
  static inline TrackEventHandler trackEvent;
  /// Told the name of a bundle about to be fetched from a mirror.
  static inline Callback<void(std::string)> OnTryLoad;
  static inline Callback<void(std::string, List<Any>)> on_event;
  static inline Callback<void(std::string, Any)> CheckCallback;
  /// The openers of the download cache and the persistent folder, of the package, and of the mirrors.
  static HashCheckLoadFunc loadFuncLocal;
  static HashCheckLoadFunc loadFuncLocalSteaming;
  static HashCheckLoadFunc loadFuncRemote;

  struct State;
  /// The shared state that scripts do not reach.
  HOST_ONLY static State& S();

 private:
  /// Opens a bundle from its file in the download cache or the persistent folder.
  HOST_ONLY static void OpenLocal(Ref<hashCheck> source, std::string name, Ref<LoadedAssetBundle> la, bool isManifest,
                                  bool encrypted);
  /// Starts the record's load from `source`, the bundle's source catalogue: an enciphered copy at hand goes to the
  /// reader, anything else to the source's opener.
  HOST_ONLY static void StartLoad(const Ref<LoadedAssetBundle>& la, const Ref<hashCheck>& source, bool isManifest);
  /// Hands a packaged bundle to the reader.
  HOST_ONLY static void OpenPackaged(Ref<hashCheck> source, std::string name, Ref<LoadedAssetBundle> la,
                                     bool isManifest, bool encrypted);
  /// Fetches a bundle from a mirror.
  HOST_ONLY static void OpenRemote(Ref<hashCheck> source, std::string name, Ref<LoadedAssetBundle> la, bool isManifest,
                                   bool encrypted);
  /// The catalogue whose row the bundle's bytes must match: its source, or the remote one for bytes just fetched.
  /// Every stored row is a copy of the remote row, so either gives the same CRCs.
  HOST_ONLY static Ref<hashCheck> RowsOf(const std::string& name);
  /// The engine CRC that `rows` states for the bundle, which the engine checks as it opens it; a warning when the
  /// row has none.
  HOST_ONLY static uint32_t EngineCrc(const Ref<hashCheck>& rows, const std::string& name);
  /// A reader request for the file at `path`, carrying the CRC-32 that `rows` states for it.
  HOST_ONLY static Ref<EncryptResourceLoader> ReadRequest(const Ref<hashCheck>& rows, const std::string& name,
                                                          const std::string& path, bool encrypted);
  /// The bundle's local copy failed its check or did not open. A stored copy (download cache or persistent folder)
  /// is deleted and its row dropped; a packaged one loses its row for the rest of the run. Either way the retry
  /// takes the next source whose row has the remote CRC-32, and a mirror at the last, as for a bundle never stored.
  HOST_ONLY static void ForgetLocalCopy(const std::string& name, const std::string& why);
  /// A read or an open of the record's local copy failed: the copy is forgotten and the record's load state
  /// cleared, so that a second node of the record on the loading list finds nothing left to tell. When another
  /// local copy matches the remote row (a stored one behind a damaged packaged one) the record starts on it at once
  /// and the result is true; otherwise the sweep's retry fetches the bundle.
  HOST_ONLY static bool ReloadFromNextCopy(const Ref<LoadedAssetBundle>& la, const std::string& why);
  /// An open request that gave no bundle: the copy it read is forgotten and the bundle retried.
  HOST_ONLY static void RetryEmptyOpen(const Ref<LoadedAssetBundle>& la);
  HOST_ONLY static void PushLoading(const Ref<LoadedAssetBundle>& la);
  HOST_ONLY static bool IsLoading(const Ref<LoadedAssetBundle>& la);
  HOST_ONLY static void ClearRun();
  HOST_ONLY static void Teardown();
  /// A failed plain fetch waits a while before its retry, so a mirror that is down is not hammered every frame.
  HOST_ONLY static void RetryFetchLater(const Ref<LoadedAssetBundle>& la, const Ref<WWW>& fetch,
                                        const std::string& failure);
  HOST_ONLY static void FinishLoaded(const std::vector<Ref<LoadedAssetBundle>>& finished);
  HOST_ONLY static void DumpState();
  HOST_ONLY static void FireTrack(const std::string& ev, const std::string& json);
  HOST_ONLY static const std::vector<std::string>& DependenciesOf(const std::string& name);
  HOST_ONLY static void SaveFileAny(const std::string& path, std::span<const uint8_t> bytes);

  HOST_ONLY std::vector<Ref<LoadedAssetBundle>> m_BundleToRemove;
  HOST_ONLY float lastCheckFakeTime = 0.0f;
  HOST_ONLY float lastTime = 0.0f;
  HOST_ONLY Ref<DebugSecret> secret;
};

}  // namespace Orrin::Base
