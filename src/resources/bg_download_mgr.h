#pragma once
// BgDownloadMgr: downloads single bundle files from the mirrors into the download cache while the game runs. A
// partial file is resumed from its last stored byte; a finished file is checked against the remote row (size and
// CRC-32) before its row is copied into the cache catalogue. The download engine calls back on its threads; the
// finish and error events reach their handlers on the main thread.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/callback.h"
#include "core/event.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "net/download_task.h"
#include "net/download_task_manager.h"
#include "resources/bg_download_file_mgr.h"

namespace Orrin::Base {

/// The one download engine of the background downloads, made on first use in its blocking mode.
class DownloadMgr : public Object {
  ORRIN_CLASS(DownloadMgr, Object);
  DownloadMgr() = delete;

 public:
  PROPERTY static Ref<HttpDownload> GetInstance();
  /// Stops the engine and forgets it, so that the next start-up makes a new one. The bundle manager's teardown
  /// calls it.
  HOST_ONLY static void Dispose();
};

/// One running download.
class DownloadData : public Object {
  ORRIN_CLASS(DownloadData, Object);

 public:
  DownloadData() = default;

  /// Hands the prepared task to the download engine.
  void Start();

  uint32_t Taskid = 0;
  /// The expected CRC-32; 0 accepts any content of the right size.
  int64_t Crc = 0;
  std::string Url;
  std::string FullPath;
  std::string InfoPath;
  /// The whole file's length, known from the first chunk on.
  int64_t Length = 0;
  /// The expected size.
  int64_t recLength = 0;
  /// Where the next chunk is written, counted from the file's start.
  int64_t Offset = 0;
  std::string AbName;
  /// The task to start; null once handed over.
  Ref<Task> mTask;

  /// The borrowed target file, null once returned. A worker writes it while the main thread may cancel, so every
  /// use holds `streamLock`.
  HOST_ONLY Ref<CacheFileStream> DataFs;
  HOST_ONLY Mutex streamLock;
  HOST_ONLY Weak<HttpDownload> engine;
};

class BgDownloadMgr : public Object, public DownloadHandler {
  ORRIN_CLASS(BgDownloadMgr, Object);

 public:
  /// The error code of a file that failed its check.
  static constexpr int32_t kVerifyFailed = -11;
  /// The error code of a download cancelled here.
  static constexpr int32_t kCancelled = -121;

  using DownloadProgressEventHandler = Callback<void(int32_t, int32_t)>;
  using DownloadErrorEventHandler = Callback<void(std::string, std::string, int32_t, std::string)>;
  using DownloadFinishEventHandler = Callback<void(std::string)>;
  using DownloadCancleEventHandler = Callback<void(std::string)>;

  BgDownloadMgr();
  ~BgDownloadMgr() override;

  /// The one instance, made on first use.
  PROPERTY static Ref<BgDownloadMgr> GetInstance();
  /// The instance when one was made; null otherwise.
  HOST_ONLY static Ref<BgDownloadMgr> Existing();
  /// Makes the read buffers and the download cache folder.
  void Start();
  /// Sets a download up without starting it; null, with the cancel event, when the bundle needs none or cannot be
  /// had.
  Ref<DownloadData> RequestObj(const std::string& assetbundleName);
  /// Sets a download up and starts it.
  void Request(const std::string& assetbundleName);
  /// The running task of the name, 0 for none. Any thread.
  uint32_t GetTask(const std::string& assetbundleName);
  /// Cancels a running download and raises the error event with code -121.
  void CancleTask(const std::string& assetbundleName);
  /// Cancels every download at the engine, raising nothing, and forgets the instance; the engine itself is
  /// `DownloadMgr`'s.
  void Dispose();
  /// Returns the target file to the stream registry, once. Any thread.
  void CloseFileStream(const Ref<DownloadData>& data);
  /// The checksum read buffer of a thread.
  Bytes GetCrcBytes(int32_t threadId);

  void OnDataStream(const Ref<Task>& task, const Bytes& data, int32_t length) override;
  void OnFinished(const Ref<Task>& task) override;
  void OnError(const Ref<Task>& task, int32_t errorcode, const std::string& errordesc) override;

  static void RegisterLoadingProgressChangedHandler(const DownloadProgressEventHandler& handler);
  static void UnRegisterLoadingProgressChangedHandler(const DownloadProgressEventHandler& handler);
  static void RegisterDownloadErrorHandler(const DownloadErrorEventHandler& handler);
  static void UnRegisterDownloadErrorHandler(const DownloadErrorEventHandler& handler);
  static void RegisterDownloadFinishHandler(const DownloadFinishEventHandler& handler);
  static void UnRegisterDownloadFinishHandler(const DownloadFinishEventHandler& handler);
  static void RegisterDownloadCancleHandler(const DownloadCancleEventHandler& handler);
  static void UnRegisterDownloadCancleHandler(const DownloadCancleEventHandler& handler);

  /// Download URLs use "http" in place of "https".
  static inline bool useHttp = true;
  /// Kept for the scripts; the host neither changes nor reads it.
  int32_t totalNum = 0;
  /// Registration only; never raised.
  static inline Event<void(int32_t, int32_t)> OnDownloadProgressChanged;
  static inline Event<void(std::string, std::string, int32_t, std::string)> OnDownloadTaskError;
  static inline Event<void(std::string)> OnDownloadTaskFinish;
  static inline Event<void(std::string)> OnDownloadTaskCancle;

 private:
  HOST_ONLY Ref<DownloadData> Setup(const std::string& name, bool startNow);
  HOST_ONLY Ref<DownloadData> Find(uint32_t taskId);
  /// Forgets the download, and the name's entry only while it still names this download.
  HOST_ONLY void Forget(const Ref<DownloadData>& data);
  HOST_ONLY static void Cancel(const std::string& name);

  HOST_ONLY Ref<HttpDownload> engine_;
  HOST_ONLY Mutex lock_;
  HOST_ONLY std::unordered_map<uint32_t, Ref<DownloadData>> taskList;
  HOST_ONLY std::unordered_map<std::string, bool> downloadList;
  HOST_ONLY std::unordered_map<std::string, uint32_t> taskIDList;
  HOST_ONLY std::vector<Bytes> bsCaches;
};

}  // namespace Orrin::Base
