#pragma once
// AssetsUpdator: the first scene's updater. It brings the client to the point where the game scene may load:
//
//   1. the file logger on, the game configuration read;
//   2. the packaged version description read (its newer copy in the persistent folder wins the mirror list), and
//      the remote one fetched by racing every mirror until one answers with a description that parses;
//   3. review mode when the remote review version is set and equals the packaged one: the server list is fetched;
//      otherwise the three file catalogues are prepared for the bundle manager and a newer application package is
//      offered (which stops the sequence before completion);
//   4. completion, which the screen answers by loading the game scene.
//
// It shows nothing itself: status changes, progress, errors and completion leave through the static events, which
// the screen (`GameUpdateUI`) subscribes to. What later code reads (the remote description, the review flag, the
// catalogues handed to the bundle manager) is static and outlives the component.
//
// Patch archives are a second way of bringing content up to date, offered as `HandlePatchsFromServer`; the
// sequence does not use it. The jobs live in a source file each: the sequence, the catalogues, the application
// package, the server list and the patch archives.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/any.h"
#include "core/bytes.h"
#include "core/callback.h"
#include "core/date_time.h"
#include "core/event.h"
#include "core/json.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/device/device.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/web/web_request.h"
#include "resources/asset_bundle_manager.h"
#include "resources/hash_check.h"

class BraskHttp;

namespace Engine {
class SceneObject;
}

namespace Orrin::HotUpdate {

class UnpackQueue;

class AssetsUpdator : public Engine::Component {
  ORRIN_CLASS(AssetsUpdator, Component);

 public:
  /// The step the updater is in, as the screen shows it.
  enum class Status : int32_t {
    None = 0,
    LoadingLocalVersionInfo = 1,
    /// Not set by the updater.
    RequestingRemoteVersionInfo = 2,
    RequestingPatchInfo = 3,
    DownloadingPatch = 4,
    WaitingForExtraction = 5,
    UpdateServerInfo = 6,
  };
  /// What went wrong; the message that comes with it is free text.
  enum class ErrCode : int32_t {
    ELoadStreamAssetsVersion = 0,
    /// Not raised by the updater.
    ERequestRemoteAssetVersion = 1,
    ERequestPatchList = 2,
    EDownloadPatch = 3,
    /// Not raised by the updater; the screen shows its reinstall box for it.
    EReinstall = 4,
    EUpdateServerInfo = 5,
    /// Not raised by the updater; the screen shows its store box for it.
    EShowAppStoreUI = 6,
  };

  using StatusChangedCallback = Callback<void(Status)>;
  using ErrorCallback = Callback<void(ErrCode, std::string)>;
  using UpdateCompleteCallback = Callback<void()>;
  using UpdateProgress = Callback<void(int32_t, int32_t)>;

  /// Bytes per read when a patch archive is unpacked.
  static constexpr int32_t TRUNK_SIZE = 2048;
  /// Retries of one patch archive download.
  static constexpr int32_t DOWNLOAD_RETRY_TIMES = 3;
  /// Seconds before a retry of a patch archive or of a whole-package download.
  static constexpr float DOWNLOAD_RETRY_INTERVAL = 3.0f;
  /// The most retries of whole-package downloads over the component's life.
  static constexpr int32_t MaxTry = 20;
  /// Bytes per part of a split package download.
  static inline int32_t _6M = 0x600000;

  AssetsUpdator();

  // --- Class-wide state -----------------------------------------------------------------------------------------

  /// True once completion has been announced; cleared when a component is created and when it is destroyed.
  PROPERTY static bool GetIsReady();
  /// A write stores the step and raises `OnStatusChanged`, also when it does not change.
  PROPERTY static Status GetCurrStatus();
  PROPERTY static void SetCurrStatus(Status value);
  /// The number of mirror hosts: the bundle manager's.
  PROPERTY static int32_t GetURL_LENGTH();
  PROPERTY static void SetURL_LENGTH(int32_t value);
  /// True when the device's language is one of `CN_LANGS`.
  PROPERTY static bool GetisCn();

  static inline bool ms_IsReady = false;
  static inline Status currStatus = Status::None;
  /// The accepted remote version description; its being set ends the fetch loop.
  HOST_ONLY static inline std::optional<Json> UpdateConfig;
  /// The packaged version description.
  HOST_ONLY static inline std::optional<Json> ApkUpdateConfig;
  /// "GetStreamingAssetsPath_filesVer" and "wholepackage" from the packaged description, "remote_filesVer" and
  /// "use_inner_files" from the remote one.
  static inline Map<std::string, Any> local_config{};
  static inline bool s_IsReviewing = false;
  /// Kept beside `s_IsReviewing`; the updater does not write it.
  static inline bool s_last_IsReviewing = false;
  /// True until the first component of the process is created.
  static inline bool first = true;
  /// The game configuration's "ENABLE_LUA_APK": the scripts update the package themselves.
  static inline bool enableLuaApk = false;
  static inline List<Engine::SystemLanguage> CN_LANGS{Engine::SystemLanguage::Chinese,
                                                      Engine::SystemLanguage::ChineseSimplified,
                                                      Engine::SystemLanguage::ChineseTraditional};

  // Events; subscribers run in subscription order, on the main thread.
  static inline Event<void(Status)> OnStatusChanged;
  static inline Event<void(ErrCode, std::string)> OnError;
  static inline Event<void()> OnCompleted;
  /// Patch archive progress: bytes (or percent) and the total.
  static inline Event<void(int32_t, int32_t)> OnProgress;
  /// Package download progress, in percent of 100.
  static inline Event<void(int32_t, int32_t)> OnDownload;
  /// True when patch archive handling begins.
  static inline Event<void(bool)> IsUpdateDll;
  /// The version being downloaded: a package's, or a patch archive's version part.
  static inline Event<void(std::string)> StartDownloadApk;

  // --- Operations on the class-wide state -----------------------------------------------------------------------

  /// The bundle manager's time-out in seconds for try `i`.
  static int32_t GetTimeout(int32_t i);
  /// The catalogue version in a catalogue URL ".../resource/1234/files.txt"; -1 when there is none.
  static int32_t GetFileVer(const std::string& files_url);
  /// `url` with "$platform" and then "$version" filled in.
  static std::string GetUrlByPlatform(const std::string& url, int64_t version);
  /// The version description `basePersistentPath` + "update.json"; none when it is missing or does not parse.
  HOST_ONLY static std::optional<Json> ReadLocalUpdateInfo(const std::string& basePersistentPath);
  /// The file's text; empty when it is missing or cannot be read.
  static std::string ReadLocalFile(const std::string& path);
  static void RaiseError(ErrCode code, const std::string& message);
  static void TrackEvent(const std::string& ev, const Map<std::string, Any>& dic, Base::JsonModule jsonModule);
  static void StartEvent(const std::string& action, const std::string& msg);
  /// Forwards every tracking event of the client to the platform SDK; static, so that it outlives the first scene.
  static void TrackEventHandler(const std::string& eventName, const std::string& properties);
  static void Log(const std::string& text);
  static void LogWarning(const std::string& text);
  /// `format` filled with `args` ("{0}", "{1:F2}", ...), logged as a message line.
  static void LogFormat(const std::string& format, VARIADIC List<Any> args);
  static void LogWarningFormat(const std::string& format, VARIADIC List<Any> args);
  static void LogError(const std::string& text);
  /// `format` filled with `args`, logged as an error. The finished text is not formatted again, so braces that an
  /// argument brings (a parse error quoting the text it read) are safe.
  static void LogErrorFormat(const std::string& format, VARIADIC List<Any> args);
  /// A GET of `path` as the updater sends it.
  static Ref<Engine::WebRequest> WWWFromServer(const std::string& path);
  /// The same with a time-out in seconds.
  static Ref<Engine::WebRequest> RequestFromServerPure(const std::string& path, int32_t tiemout);
  static std::string UrlStr(const std::string& path);
  /// Looks the host of `url` up for the log.
  static void PrintDns(const std::string& url);

  // --- The sequence ---------------------------------------------------------------------------------------------

  /// Reads the packaged description and races the mirrors for the remote one.
  Engine::Routine Load();
  /// Chooses the road: catalogues and package, or the server list in review mode.
  Engine::Routine UpdateRes();
  Engine::Routine OnUpdateCompleted();
  /// Puts the start-up picture of the package on the login background.
  Engine::Routine loadStreamingAssetsBg();

  // --- Catalogues -----------------------------------------------------------------------------------------------

  /// Prepares the remote, packaged and persistent catalogues and hands them to the bundle manager.
  Engine::Routine PrepareHashCheck(std::string fileUrl);
  /// Saves the persistent catalogue every frame it is dirty; never ends by itself.
  Engine::Routine CheckUpdateFileTxt();
  /// Takes into the persistent catalogue the packaged rows that the remote one confirms, and deletes the persistent
  /// files they replace.
  void CombineHashCheck(const Ref<Base::hashCheck>& remote, const Ref<Base::hashCheck>& persistent,
                        const Ref<Base::hashCheck>& stream);

  // --- The application package ----------------------------------------------------------------------------------

  /// Downloads a newer package named by the remote description into the persistent folder and shows the install
  /// prompt.
  HOST_ONLY Engine::Routine UpdateApk(Json serverUpdateInfo, std::string basePersistentPath);
  /// Whole-package download with retries; saves under the URL's file name and shows the install prompt.
  Engine::Routine DownloadApk(std::string url, UpdateProgress downloadProgress);
  /// One whole-file download into `saveName`, without retries and without prompt.
  static Engine::Routine DownloadApk(std::string url, UpdateProgress downloadProgress, std::string saveName);
  /// One part into `saveName` + `suffix`, retried until its MD5 matches.
  static Engine::Routine DownloadApk_md5(std::string url, UpdateProgress downloadProgress, std::string saveName,
                                         std::string suffix, std::string md5Value, int32_t partIndex, bool isTail);
  /// Runs the matching download, then calls `completeCallback` with 0 when the file exists (1 when not) and the
  /// part index.
  static Engine::Routine DownloadApk_ByRoutine(std::string url, UpdateProgress downloadProgress,
                                               Callback<void(int32_t, int32_t)> completeCallback, std::string saveName);
  static Engine::Routine DownloadApk_Md5ByRoutine(std::string url, UpdateProgress downloadProgress,
                                                  Callback<void(int32_t, int32_t)> completeCallback,
                                                  std::string saveName, std::string suffix, std::string md5Value,
                                                  int32_t partIndex, bool isTail);
  static void DownloadApk_Async(const Ref<Engine::Component>& component, const std::string& url,
                                const UpdateProgress& downloadProgress,
                                const Callback<void(int32_t, int32_t)>& completeCallback, const std::string& saveName);
  static void DownloadApk_Md5_Async(const Ref<Engine::Component>& component, const std::string& url,
                                    const UpdateProgress& downloadProgress,
                                    const Callback<void(int32_t, int32_t)>& completeCallback,
                                    const std::string& saveName, const std::string& suffix, const std::string& md5Value,
                                    int32_t partIndex, bool isTail);
  /// Appends the whole file to `streamWriter` through `bytes` when it is large enough, else through a new buffer
  /// of the file's length; returns the buffer in use.
  HOST_ONLY static Bytes AppendFile(std::FILE* streamWriter, const std::string& appendFilePath, Bytes bytes);
  /// Shows or hides the install prompt, child 1 of "ConfirmRoot".
  void ShowGoToInstall(bool show);
  /// Asks the Android side to install the package at `apkPath`; false for an empty path and, with a log line, when
  /// the Java side could not (a desktop cannot install packages).
  static bool InstallApk(const std::string& apkPath);
  /// The install prompt's action.
  void CallInstall();
  void SetCachedFullFileName(const std::string& name);
  void SkipUpdateJumpAppStore();
  void ForceUpdateJumpAppStore();

  // --- The server list ------------------------------------------------------------------------------------------

  /// One fetch of the server list into `ServerInfo`, with up to `URL_LENGTH` × 6 tries.
  Engine::Routine UpdateServerInfo(std::string url);
  /// Fetches until the server list is valid.
  Engine::Routine WaitUpdateServerInfo(std::string url);
  /// Hands the two URLs to the network-quality probe on the root object "ConnectTest".
  static void StartConnectTest(const std::string& url1, const std::string& url2);

  // --- Patch archives -------------------------------------------------------------------------------------------

  /// Fetches the patch descriptions from `maxVersion` down to `minVersion` + 1, downloads their archives oldest
  /// first, unpacks them into the persistent folder and asks the Android side to restart.
  Engine::Routine HandlePatchsFromServer(std::string patchUrl, int64_t minVersion, int64_t maxVersion);
  /// Queues one archive for the unpack worker; `callBack` runs on the worker once it is unpacked.
  void UnpackResToPersistentDataPath(const Bytes& data, const Callback<void()>& callBack);
  /// The unpack worker's body: unpacks queued archives under the root folder `param` until the updater is ready
  /// or the component goes. It blocks, so scripts do not call it.
  HOST_ONLY void StartUnpackToPersistent(const Any& param);

  // --- Fields ---------------------------------------------------------------------------------------------------

  /// The game configuration's "CHANNEL_ID" as text.
  std::string ChannelStr = "0";
  /// A downloaded package waits for installation: the sequence stops before completion.
  bool shouldInstallApk = false;
  /// Seconds since application start when the start routine began.
  float startTime = 0.0f;
  /// How often the version-description step has ended.
  float loopTimes = 0.0f;
  /// The packaged version description.
  HOST_ONLY Json assetsUpdateInfo;
  /// The "version" of the newer of the packaged and the persistent description.
  int64_t assetsVersion = 0;
  Ref<Base::hashCheck> hashRemote;
  Ref<Base::hashCheck> hashStreamingAssets;
  Ref<Base::hashCheck> hashPersistent;
  /// Patch archives downloaded so far.
  int32_t totalZip = 0;
  /// Retries of whole-package downloads so far; never reset.
  int32_t downloadTryTimes = 0;
  Ref<Engine::SceneObject> mConfirmUI;
  std::string cachefullfileName;

  /// Patch archives unpacked so far: written by the worker, read by the main thread.
  PROPERTY int32_t GetunpackedZip();

  /// The persistent bundle folder as a plain path ending in "/".
  static std::string PersistentFolder();
  /// The packaged bundle folder, ending in "/".
  static std::string PackagedFolder();
  /// The cache-buster "r" of a UTC time: ticks of 100 ns from year 1, per 3 minutes.
  static int64_t CacheBuster(int64_t utcTicks);
  /// Where the updater reads the UTC time; tests set their own.
  HOST_ONLY static inline DateTime (*utcNow)() = &DateTime::UtcNow;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  HOST_ONLY Engine::Routine StartSequence();
  /// Starts the mirror race for the remote catalogue; false when it cannot be built.
  HOST_ONLY bool RaceForCatalogue(const std::string& fileUrl);
  /// The racer's acceptance of a remote description; static, since the racer may answer after the component is
  /// gone.
  HOST_ONLY static void AcceptRemoteDescription(const Any& racer);
  HOST_ONLY Engine::Routine DownloadPackageParts(Json md5, std::string completeUrl, std::string basePersistentPath);
  /// Starts the unpack worker on the persistent folder when none runs.
  HOST_ONLY void EnsureUnpackWorker();
  /// Stops, wakes and joins the unpack worker.
  HOST_ONLY void StopUnpackWorker();

  HOST_ONLY std::shared_ptr<UnpackQueue> m_QueueToUnpack;
  HOST_ONLY std::thread m_ThreadUnpack;
  HOST_ONLY std::shared_ptr<std::atomic<int32_t>> unpackedZip_ = std::make_shared<std::atomic<int32_t>>(0);
  /// `ms_IsReady` as the unpack worker reads it.
  HOST_ONLY static inline std::atomic<bool> readyFlag_{false};
  HOST_ONLY Ref<Engine::RoutineHandle> saver_;
  /// How the remote catalogue of the current run was obtained: reported as "finish_id".
  HOST_ONLY int32_t iReportFilesFinish = 0;
  HOST_ONLY std::string currentPatchUrl;
};

/// The small file service that writes the persistent catalogue back to "files.txt".
class AssetsSync : public Object {
  ORRIN_CLASS(AssetsSync, Object);

 public:
  AssetsSync() = default;

  PROPERTY static Ref<AssetsSync> GetInstance();

  /// The name prefixes of the enciphered asset sets become "luascript", "configs", "art/characters".
  void SetEncryptSets();
  /// True when the name starts with one of the set prefixes.
  bool IsEncryptType(const std::string& fileName);
  /// `path` + ".zip" for an enciphered file other than the manifest.
  std::string GetEncryPath(const std::string& path, bool isManifest, const std::string& fileName);
  /// Writes a text as text or bytes as bytes to `path`, beside it first and then renamed.
  static void SaveFile(const std::string& path, const Any& bytes, const std::string& assetbundleName);
  /// Creates the folder part of `path` when it is missing.
  static void CheckDir(const std::string& path);
  /// Saves a dirty catalogue as "files.txt" in `m_BaseDownloadingPath`. An update that arrives while it is being
  /// written leaves it dirty, so the next call saves again.
  void UpdateFileTxt(const Ref<Base::hashCheck>& hashLocal);
  static std::string ToJson(const Any& obj);
  static Any ToObj(const std::string& text);
  static void print(const Any& obj);

  /// The folder that `UpdateFileTxt` writes into.
  std::string m_BaseDownloadingPath;
  List<std::string> sAssetEncrptSets{};
  std::string file_url;
  std::string resource_url;

 private:
  static inline Ref<AssetsSync> instance_;
};

}  // namespace Orrin::HotUpdate
