/*
 * Turns a bundle name into a borrowed cache file and an engine task, then follows that task by its
 * id until it finishes, fails or is cancelled. `Setup` lists the download before
 * `DownloadData::Start` hands the task over, and the engine's callbacks look the id up with `Find`
 * and drop what is no longer listed. Finish, error and cancel return the file and forget the entry
 * before they raise their event. `lock_` guards the lists and read buffers, and a download's
 * `streamLock` guards its file. `lock_` may be taken inside `streamLock`, so never the other way
 * round.
 */
#include "resources/bg_download_mgr.h"

#include <atomic>
#include <filesystem>

#include "base/scene_object_pool.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/assets/bundle_format.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager.h"

namespace Orrin::Base {

namespace {

// Threads numbered 0 to 9 each have a 64-byte buffer of their own. A thread numbered 10 or above
// gets a fresh 8-byte one for each check, which only makes more reads.
constexpr int32_t kCrcBufferCount = 10;
constexpr int32_t kCrcBufferSize = 64;
constexpr int32_t kSpareCrcBufferSize = 8;
// Says that the check timed out and the task was cancelled. `CancleTask` sends it with
// `kCancelled` whatever the caller's reason was.
constexpr char kCancelText[] = "检测超时，主动取消任务";
// The HTTP status for a range that cannot be served, matched against the end of the engine's error
// text.
constexpr char kRangeRefused[] = "416";

// Read and changed only under `InstanceLock`.
Ref<BgDownloadMgr>& TheInstance() {
  static Ref<BgDownloadMgr> instance;
  return instance;
}

Mutex& InstanceLock() {
  static Mutex lock;
  return lock;
}

/// A small number per thread, for the per-thread checksum buffers.
int32_t ThreadNumber() {
  // Numbers are given in the order of first use and not handed out again when a thread ends, so
  // two threads never share a buffer.
  static std::atomic<int32_t> next{0};
  thread_local const int32_t number = next.fetch_add(1, std::memory_order_relaxed);
  return number;
}

/// Only the scheme changes: "https" inside a bundle's name stays.
std::string WithHttpScheme(const std::string& url) {
  constexpr std::string_view kSecure = "https://";
  return url.starts_with(kSecure) ? "http://" + url.substr(kSecure.size()) : url;
}

// A returned stream counts as length 0. The caller holds the download's `streamLock`, or the file
// could be closed during the call.
int64_t FileLength(const Ref<CacheFileStream>& fs) { return fs ? fs->Length() : 0; }

Ref<HttpDownload>& TheEngine() {
  static Ref<HttpDownload> engine;
  return engine;
}

/// Apart from the instance's lock, which is held while the instance is made and takes the engine.
Mutex& EngineLock() {
  static Mutex lock;
  return lock;
}

}  // namespace

Ref<HttpDownload> DownloadMgr::GetInstance() {
  HOOK_STATIC(GetInstance);
  Mutex::Guard hold(EngineLock());
  if (!TheEngine()) TheEngine() = New<HttpDownload>(false);
  return TheEngine();
}

void DownloadMgr::Dispose() {
  Ref<HttpDownload> engine;
  {
    // Only the hand-over is locked. The stop and the joining of threads happen after the lock is
    // released, so `GetInstance` is not blocked meanwhile.
    Mutex::Guard hold(EngineLock());
    engine = std::move(TheEngine());
    TheEngine() = nullptr;
  }
  // A running download stops at its next chunk; the engine's last reference going joins its threads.
  if (engine) engine->Dispose();
}

void DownloadData::Start() {
  HOOK(Start);
  const Ref<Task> task = mTask;
  // Cleared before the request, so a second `Start` does nothing. The engine is held weakly: once
  // it is gone the task is simply dropped, and a `DownloadData` that someone keeps does not hold
  // up the engine's end.
  mTask = nullptr;
  if (const Ref<HttpDownload> downloads = engine.Lock(); downloads && task) downloads->Request(task);
}

BgDownloadMgr::BgDownloadMgr() : engine_(DownloadMgr::GetInstance()) {}

BgDownloadMgr::~BgDownloadMgr() = default;

Ref<BgDownloadMgr> BgDownloadMgr::GetInstance() {
  HOOK_STATIC(GetInstance);
  Mutex::Guard hold(InstanceLock());
  if (!TheInstance()) TheInstance() = New<BgDownloadMgr>();
  return TheInstance();
}

Ref<BgDownloadMgr> BgDownloadMgr::Existing() {
  Mutex::Guard hold(InstanceLock());
  return TheInstance();
}

void BgDownloadMgr::Start() {
  HOOK(Start);
  {
    Mutex::Guard hold(lock_);
    // A second `Start` keeps the buffers, which a running check may be reading into.
    if (bsCaches.empty()) {
      for (int32_t i = 0; i < kCrcBufferCount; ++i) bsCaches.push_back(Bytes::Zeroed(kCrcBufferSize));
    }
  }
  CreateDirectories(AssetBundleManager::GetHttpDownloadingPath());
}

// Does not look for a running download as `Request` does. A repeat is stopped by the stream
// registry, which refuses a path already lent out, and so ends in the cancel event and null. Until
// the caller starts the result, its file stays lent and its name counts as running.
Ref<DownloadData> BgDownloadMgr::RequestObj(const std::string& assetbundleName) {
  HOOK(RequestObj, assetbundleName);
  return Setup(assetbundleName, false);
}

void BgDownloadMgr::Request(const std::string& assetbundleName) {
  HOOK(Request, assetbundleName);
  // Without the remote catalogue the request ends silently: no cancel event is raised.
  if (!AssetBundleManager::hashRemote) return;
  if (const uint32_t running = GetTask(assetbundleName); running != 0) {
    SceneObjectPool::PrintLog(Format("Double Request Download ttid:{0}, {1}", running, assetbundleName));
    return;
  }
  Setup(assetbundleName, true);
}

Ref<DownloadData> BgDownloadMgr::Setup(const std::string& name, bool startNow) {
  const Ref<hashCheck> remote = AssetBundleManager::hashRemote;
  if (!remote || !engine_) return nullptr;
  if (name.empty()) {
    LogInfo("Request assetbundleName is Null");
    Cancel(name);
    return nullptr;
  }
  if (AssetBundleManager::IsLocalFile(name)) {
    LogInfo("Request file is Exit:" + name);
    Cancel(name);
    return nullptr;
  }
  // The remote row, cache path and URL go by this key, while the lists and the events go by the
  // plain name.
  const std::string key = AssetBundleManager::GetEncryAssetBundleName(name);
  if (remote->GetRow(key).IsNull()) {
    LogWarning("Request BackgroundDownload IsNotInHashRemote" + name);
    Cancel(name);
    return nullptr;
  }
  const std::string path = BgDownloadFileMgr::GetNewCachingDataPath(key);
  std::string url = AssetBundleManager::GetResUrlOffset(key).value_or("");
  if (useHttp) url = WithHttpScheme(url);
  // Creates the file if there is none, so a new download has length 0. From here on the path is
  // lent out until `CloseFileStream` returns it.
  const Ref<CacheFileStream> fs = FSMgr::GetInstance()->Get(path);
  if (!fs) {
    LogWarning("Request BackgroundDownload fs == null" + name);
    Cancel(name);
    return nullptr;
  }
  {
    Mutex::Guard hold(lock_);
    // A new name starts as false. The flag only decides the warning and refuses nothing.
    bool& requested = downloadList[name];
    if (requested) LogWarning("downloadList ContainsKey:" + name);
    requested = true;
  }
  // The last stored byte is fetched again, so that a complete file still gets an answer to check.
  const int64_t stored = fs->Length();
  // With 100 bytes stored the request starts at byte 99; with none it starts at 0.
  const int64_t startPos = stored > 0 ? stored - 1 : 0;
  const Ref<Task> task = engine_->ReqTask(url, "", Ref<DownloadHandler>(this), startPos, -1);
  Ref<DownloadData> data = New<DownloadData>();
  data->Taskid = task->GetID();
  data->Url = url;
  data->FullPath = path;
  data->DataFs = fs;
  data->AbName = name;
  data->Crc = remote->GetCheckSum(key);
  data->recLength = remote->GetSize(key);
  // Counts from the stored length although one byte before it is fetched again. A 1000-byte file
  // resumed at 100 receives 901 bytes and ends at 1001, one more than its length; a fresh one ends
  // at 1000.
  data->Offset = stored;
  data->mTask = task;
  data->engine = engine_;
  {
    // Listed before the start, because a chunk whose id is not found is thrown away.
    Mutex::Guard hold(lock_);
    taskList[data->Taskid] = data;
    taskIDList[name] = data->Taskid;
  }
  if (startNow) data->Start();
  return data;
}

uint32_t BgDownloadMgr::GetTask(const std::string& assetbundleName) {
  HOOK(GetTask, assetbundleName);
  Mutex::Guard hold(lock_);
  const auto found = taskIDList.find(assetbundleName);
  return found == taskIDList.end() ? 0 : found->second;
}

// The reference returned keeps the record usable even if another thread forgets the download
// meanwhile.
Ref<DownloadData> BgDownloadMgr::Find(uint32_t taskId) {
  Mutex::Guard hold(lock_);
  const auto found = taskList.find(taskId);
  return found == taskList.end() ? nullptr : found->second;
}

void BgDownloadMgr::Forget(const Ref<DownloadData>& data) {
  Mutex::Guard hold(lock_);
  taskList.erase(data->Taskid);
  // A later download of the same name keeps its own entry.
  if (const auto found = taskIDList.find(data->AbName); found != taskIDList.end() && found->second == data->Taskid) {
    taskIDList.erase(found);
  }
}

// Handlers run at once on the requesting thread, before `Request` or `RequestObj` returns.
void BgDownloadMgr::Cancel(const std::string& name) { OnDownloadTaskCancle.Raise(name); }

void BgDownloadMgr::CancleTask(const std::string& assetbundleName) {
  HOOK(CancleTask, assetbundleName);
  const uint32_t id = GetTask(assetbundleName);
  const Ref<DownloadData> data = id != 0 ? Find(id) : nullptr;
  if (!data || !engine_) return;
  // The engine is told first, then the file is closed. A chunk still on its way finds no stream or
  // no entry and is dropped. The part already written stays on disk, so a later request resumes
  // it.
  engine_->CancelRequest(id);
  engine_->RemoveTask(id);
  CloseFileStream(data);
  Forget(data);
  {
    Mutex::Guard hold(lock_);
    if (const auto found = downloadList.find(assetbundleName); found != downloadList.end()) found->second = false;
  }
  OnDownloadTaskError.Raise(assetbundleName, data->Url, kCancelled, kCancelText);
}

void BgDownloadMgr::Dispose() {
  HOOK(Dispose);
  std::unordered_map<uint32_t, Ref<DownloadData>> tasks;
  {
    Mutex::Guard hold(lock_);
    // Emptied under the lock but cancelled outside it, since the engine's callbacks take the same
    // lock. Callbacks that come later find no entry and return.
    tasks.swap(taskList);
    taskIDList.clear();
    downloadList.clear();
  }
  if (engine_) {
    for (const auto& [id, data] : tasks) {
      engine_->CancelRequest(id);
      engine_->RemoveTask(id);
    }
  }
  engine_ = nullptr;
  Mutex::Guard hold(InstanceLock());
  // A newer instance made in the meantime is left in place.
  if (TheInstance().Get() == this) TheInstance() = nullptr;
}

void BgDownloadMgr::CloseFileStream(const Ref<DownloadData>& data) {
  HOOK(CloseFileStream, data);
  Ref<CacheFileStream> fs;
  {
    Mutex::Guard hold(data->streamLock);
    // Taking the stream out under the lock lets only one of several callers return it, and waits
    // for a write or check in progress.
    fs = std::move(data->DataFs);
    data->DataFs = nullptr;
  }
  if (fs) FSMgr::GetInstance()->Return(data->FullPath, fs);
}

Bytes BgDownloadMgr::GetCrcBytes(int32_t threadId) {
  HOOK(GetCrcBytes, threadId);
  Mutex::Guard hold(lock_);
  if (threadId >= 0 && threadId < static_cast<int32_t>(bsCaches.size())) return bsCaches[threadId];
  return Bytes::Zeroed(kSpareCrcBufferSize);
}

void BgDownloadMgr::OnDataStream(const Ref<Task>& task, const Bytes& data, int32_t length) {
  HOOK(OnDataStream, task, data, length);
  const Ref<DownloadData> download = Find(task->GetID());
  if (!download) return;
  // The engine's size covers only the requested part: 901 bytes from position 99 give 1000.
  if (download->Length == 0) download->Length = task->GetSize() + task->GetStartPos();
  if (length <= 0) return;
  Mutex::Guard hold(download->streamLock);
  const Ref<CacheFileStream> fs = download->DataFs;
  if (!fs) return;
  try {
    // The task's length already includes this chunk. Starting at 99, with 300 bytes received of
    // which 200 are in this chunk, it belongs at 99 + 300 - 200 = 199.
    const int64_t at = task->GetStartPos() + task->GetLength() - length;
    if (fs->Position() != at) fs->Seek(at);
    fs->Write(data, 0, length);
    download->Offset += length;
  } catch (const std::exception& failure) {
    // The text is built here while the stream is still held, so the posted line does not touch the
    // file. A failed write does not stop the download; `OnFinished` judges the result.
    const std::string line = Format("BackgroundHttpError OnDataStream:taskid:{0},url:{1},mOffset:{2},length:{3},e:{4}",
                                    download->Taskid, download->Url, fs->Length(), length, failure.what());
    Engine::Dispatcher::Post([line] { LogError(line); });
  }
}

void BgDownloadMgr::OnFinished(const Ref<Task>& task) {
  HOOK(OnFinished, task);
  const Ref<DownloadData> download = Find(task->GetID());
  if (!download) return;
  int64_t fileLength = 0;
  uint32_t crc = 0;
  bool valid = false;
  std::string failure;
  {
    // Held for the whole check, so that a cancel cannot close the file between two reads.
    Mutex::Guard hold(download->streamLock);
    const Ref<CacheFileStream> fs = download->DataFs;
    fileLength = FileLength(fs);
    // A wrong size fails without reading, and the error text then shows a computed CRC of 0.
    if (fs && fileLength == download->recLength) {
      try {
        const Bytes buffer = GetCrcBytes(ThreadNumber());
        fs->Seek(0);
        // The CRC is carried from read to read, over just the bytes read. A 1000-byte file takes
        // 15 reads of 64 bytes and one of 40, so the last one must leave out the buffer's old
        // tail.
        for (int32_t read; (read = fs->Read(buffer, 0, static_cast<int32_t>(buffer.Size()))) > 0;) {
          crc = Engine::Crc32(buffer.Span().first(static_cast<size_t>(read)), crc);
        }
        // The cast keeps the low 32 bits, so an expected value stored as -1 matches 4294967295.
        valid = download->Crc == 0 || static_cast<uint32_t>(download->Crc) == crc;
      } catch (const std::exception& error) {
        failure = error.what();
      }
    }
  }
  const Ref<BgDownloadMgr> self(this);
  if (valid) {
    // Recorded before the finish event is posted, so its handlers come after the catalogue update.
    AssetBundleManager::SaveCachingHash(download->AbName);
    Engine::Dispatcher::Post([self, download, fileLength] {
      // One more than the length is normal for a resumed file, whose last stored byte was counted
      // twice. Any other difference is only logged, as the content has already passed.
      if (download->Offset != fileLength && download->Offset != fileLength + 1) {
        LogError(Format("BackgroundHttpFinish:id:{0},url:{1},Length:{2},Offset:{3},fsLength:{4}", download->Taskid,
                        download->Url, download->Length, download->Offset, fileLength));
      }
      self->CloseFileStream(download);
      self->Forget(download);
      OnDownloadTaskFinish.Raise(download->AbName);
    });
    return;
  }
  // Returned before the deletion, because `DeleteUnlessLent` keeps a file that is still lent. With
  // the file gone, a retry starts from nothing instead of resuming bad content.
  CloseFileStream(download);
  Forget(download);
  FSMgr::GetInstance()->DeleteUnlessLent(download->FullPath);
  const std::string text = Format("crc校验不通过{0}|{1}|{2} recLength:{3} flen:{4} {5}", download->FullPath,
                                  download->Crc, crc, download->recLength, fileLength, failure);
  Engine::Dispatcher::Post(
      [download, text] { OnDownloadTaskError.Raise(download->AbName, download->Url, kVerifyFailed, text); });
}

void BgDownloadMgr::OnError(const Ref<Task>& task, int32_t errorcode, const std::string& errordesc) {
  HOOK(OnError, task, errorcode, errordesc);
  const Ref<DownloadData> download = Find(task->GetID());
  if (!download) return;
  {
    // Cleared at once rather than in the posted step, so a new request for the name does not log
    // the repeat warning.
    Mutex::Guard hold(lock_);
    if (const auto found = downloadList.find(download->AbName); found != downloadList.end()) found->second = false;
  }
  const Ref<BgDownloadMgr> self(this);
  Engine::Dispatcher::Post([self, download, errorcode, errordesc] {
    LogWarning(ToText(Engine::Time::Real()) + Format("-BackgroundHttpError:id:{0},url:{1},errorcode:{2},errordesc:{3}",
                                                     download->Taskid, download->Url, errorcode, errordesc));
    // Must come before the deletion below, which spares a lent file. After other errors the part
    // stays on disk for the retry to resume.
    self->CloseFileStream(download);
    self->Forget(download);
    // A refused range means the stored part is no prefix of the file: start again from nothing.
    if (errordesc.ends_with(kRangeRefused)) FSMgr::GetInstance()->DeleteUnlessLent(download->FullPath);
    // Raised last: a handler may start the retry, whose entry and file must survive this clean-up.
    OnDownloadTaskError.Raise(download->AbName, download->Url, errorcode, errordesc);
  });
}

// The events are static, so handlers can be added before an instance exists and stay registered
// after `Dispose`.
void BgDownloadMgr::RegisterLoadingProgressChangedHandler(const DownloadProgressEventHandler& handler) {
  HOOK_STATIC(RegisterLoadingProgressChangedHandler, handler);
  OnDownloadProgressChanged.Add(handler);
}
void BgDownloadMgr::UnRegisterLoadingProgressChangedHandler(const DownloadProgressEventHandler& handler) {
  HOOK_STATIC(UnRegisterLoadingProgressChangedHandler, handler);
  OnDownloadProgressChanged.Remove(handler);
}
// Handlers get the bundle name, URL, code and text. The code is `kVerifyFailed`, `kCancelled` or
// the engine's own. For a cancel they run on the thread that called `CancleTask`.
void BgDownloadMgr::RegisterDownloadErrorHandler(const DownloadErrorEventHandler& handler) {
  HOOK_STATIC(RegisterDownloadErrorHandler, handler);
  OnDownloadTaskError.Add(handler);
}
void BgDownloadMgr::UnRegisterDownloadErrorHandler(const DownloadErrorEventHandler& handler) {
  HOOK_STATIC(UnRegisterDownloadErrorHandler, handler);
  OnDownloadTaskError.Remove(handler);
}
void BgDownloadMgr::RegisterDownloadFinishHandler(const DownloadFinishEventHandler& handler) {
  HOOK_STATIC(RegisterDownloadFinishHandler, handler);
  OnDownloadTaskFinish.Add(handler);
}
void BgDownloadMgr::UnRegisterDownloadFinishHandler(const DownloadFinishEventHandler& handler) {
  HOOK_STATIC(UnRegisterDownloadFinishHandler, handler);
  OnDownloadTaskFinish.Remove(handler);
}
// Raised for requests that `Setup` turns down. Cancelling a running download raises the error
// event instead.
void BgDownloadMgr::RegisterDownloadCancleHandler(const DownloadCancleEventHandler& handler) {
  HOOK_STATIC(RegisterDownloadCancleHandler, handler);
  OnDownloadTaskCancle.Add(handler);
}
void BgDownloadMgr::UnRegisterDownloadCancleHandler(const DownloadCancleEventHandler& handler) {
  HOOK_STATIC(UnRegisterDownloadCancleHandler, handler);
  OnDownloadTaskCancle.Remove(handler);
}

}  // namespace Orrin::Base
