/*
 * Keeps downloaded bundles in a disk cache with one file per bundle name and content hash, and
 * checks those files on a thread of its own. A registry lends each file's stream to one borrower
 * at a time and remembers which paths were asked for, so the check leaves a download's files
 * alone. The check compares files with the remote catalogue, records sound ones in the caching
 * catalogue and deletes the rest. Starting a check first stops the one before it and registers the
 * stop with the bundle manager's teardown.
 */
#include "resources/bg_download_file_mgr.h"

#include "resources/bg_download_mgr.h"

#include <chrono>

#include "base/base_loader.h"
#include "base/log_help.h"
#include "base/scene_object_pool.h"
#include "core/date_time.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/hash128.h"
#include "engine/scene/dispatcher.h"
#include "resources/asset_bundle_manager.h"

namespace Orrin::Base {

namespace {

constexpr char kFileScheme[] = "file://";
// Both the shortest time between two throttled saves and the pause of the check thread's closing
// loop.
constexpr auto kSaveInterval = std::chrono::milliseconds(2000);
// Bytes per read of the check. The CRC is carried from one read to the next, so the result does
// not depend on this size.
constexpr size_t kCheckChunk = 4;

struct CachePaths {
  CachePaths() { cachDataPathDic.reserve(BgDownloadFileMgr::MAX_DOWNLOAD_COUNT); }

  // Guards all the fields below, which the check thread shares with callers on other threads.
  Mutex lock;
  /// The cache path of every bundle that has a remote content hash, by bundle name.
  std::unordered_map<std::string, std::string> cachDataPathDic;
  /// When the cache catalogue was last considered for saving.
  std::chrono::steady_clock::time_point lastT{};
  // Files the last check found unsound, including one whose deletion failed.
  int32_t deleted = 0;
  // Names passed over because there is no remote checksum or the caching catalogue already holds
  // the same one. Files left to a download are not counted.
  int32_t skipped = 0;
};

CachePaths& Paths() {
  static CachePaths paths;
  return paths;
}

/// The running check thread and its stop signal. A process that ends without tearing the bundle manager down still
/// stops the thread, rather than waiting at exit for a loop that nobody ends.
struct Checker {
  // Shared with the thread, which keeps its own copies, so both signals outlive the reset in
  // StopCheckSum.
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<WaitEvent> wake;
  Thread thread;

  // Members are destroyed after this body, so the stop is signalled before the thread's own
  // destructor runs.
  ~Checker() {
    const HookErrorsLogged hookErrors;
    if (stop) stop->store(true);
    if (wake) wake->Set();
  }
};

// No lock guards the checker, so starting and stopping must not overlap.
Checker& Running() {
  static Checker checker;
  return checker;
}

// The root already ends in a slash: "/data/NewCaching/" and "ui" give "/data/NewCaching/ui/", then
// the hash, then "/__data". A new hash means a new folder, so one version does not overwrite
// another.
std::string PathFor(const std::string& name, const std::string& hash) {
  const Engine::Hash128 parsed = Engine::Hash128::Parse(hash);
  return Format("{0}{1}/{2}/__data", BgDownloadFileMgr::rootPath.value_or(""), name, parsed.ToString());
}

void SaveIfDirty(const Ref<hashCheck>& caching) {
  if (caching && caching->GetIsDirty()) AssetBundleManager::UpdateCachingFileTxt();
}

}  // namespace

// --- CacheFileStream --------------------------------------------------------------------------------------------

CacheFileStream::~CacheFileStream() {
  if (file_) std::fclose(file_);
}

Ref<CacheFileStream> CacheFileStream::Open(const std::string& path) {
  const std::string_view folder = ParentPath(path);
  if (!folder.empty()) CreateDirectories(folder);
  // Tried first because it keeps the contents of an existing file; "w+b" would empty it and is
  // meant for a file that is not there yet.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (!file) file = std::fopen(path.c_str(), "w+b");
  if (!file) throw IoError("cannot open " + path);
  Ref<CacheFileStream> stream = New<CacheFileStream>();
  stream->path_ = path;
  stream->file_ = file;
  return stream;
}

// Measures by moving to the end and then restores the position, so the next write goes on where it
// was. A closed stream has length 0.
int64_t CacheFileStream::Length() {
  HOOK(Length);
  if (!file_) return 0;
  const long at = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long length = std::ftell(file_);
  std::fseek(file_, at, SEEK_SET);
  return length;
}

int64_t CacheFileStream::Position() {
  HOOK(Position);
  return file_ ? std::ftell(file_) : 0;
}

void CacheFileStream::Seek(int64_t position) {
  HOOK(Seek, position);
  if (!file_ || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) throw IoError("cannot seek " + path_);
}

void CacheFileStream::Write(const Bytes& bytes, int32_t offset, int32_t count) {
  HOOK(Write, bytes, offset, count);
  if (!file_) throw IoError(path_ + " is closed");
  // Negative values are ruled out before the casts, which would turn them into huge sizes. With 16
  // bytes, offset 8 and count 8 pass, while count 9 throws.
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > bytes.Size()) {
    throw RangeError("the write runs past its buffer");
  }
  // Flushed on each write, so the bytes are with the system and not in this process's buffer when
  // the call returns.
  if (std::fwrite(bytes.Data() + offset, 1, static_cast<size_t>(count), file_) != static_cast<size_t>(count) ||
      std::fflush(file_) != 0) {
    throw IoError("cannot write " + path_);
  }
}

// Returns the number of bytes read, which is smaller than `count` near the end of the file and 0
// at the end or on a closed stream.
int32_t CacheFileStream::Read(Bytes buffer, int32_t offset, int32_t count) {
  HOOK(Read, buffer, offset, count);
  if (!file_) return 0;
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > buffer.Size()) {
    throw RangeError("the read runs past its buffer");
  }
  return static_cast<int32_t>(std::fread(buffer.Data() + offset, 1, static_cast<size_t>(count), file_));
}

// Asks for the file on disk as well, because an open handle can outlive the deletion of its file.
bool CacheFileStream::CanWrite() {
  HOOK(CanWrite);
  return file_ && FileExists(path_);
}

void CacheFileStream::Close() {
  HOOK(Close);
  if (file_) std::fclose(file_);
  // Cleared so that a second Close and the destructor find nothing left to close.
  file_ = nullptr;
}

// --- FSMgr ------------------------------------------------------------------------------------------------------

Ref<FSMgr> FSMgr::GetInstance() {
  HOOK_STATIC(GetInstance);
  static const Ref<FSMgr> instance = New<FSMgr>();
  return instance;
}

// Lends the path's stream to one borrower, who must hand it back with Return. Null for an empty
// path, a path already lent, or a file that cannot be opened.
Ref<CacheFileStream> FSMgr::Get(const std::string& path) {
  HOOK(Get, path);
  if (path.empty()) return nullptr;
  Mutex::Guard hold(lock_);
  // The lookup creates the key, and it stays even when nothing is lent. From then on WasAskedFor
  // is true for the path until Dispose.
  Ref<FileStreamVO>& entry = cacheDic[path];
  if (!entry) entry = New<FileStreamVO>();
  if (entry->mReference > 0) {
    // The lock is not held while the error is printed. It is taken again because the guard
    // releases it on leaving, and `entry` is not used after this, as the table may have changed.
    lock_.Unlock();
    SceneObjectPool::PrintError("FilsStream Get mReference >= 1：" + path);
    lock_.Lock();
    return nullptr;
  }
  if (entry->mFs && !entry->mFs->CanWrite()) {
    entry->mFs->Close();
    entry->mFs = nullptr;
  }
  if (!entry->mFs) {
    try {
      entry->mFs = CacheFileStream::Open(path);
    } catch (const std::exception& failure) {
      LogError(failure.what());
      return nullptr;
    }
  }
  entry->mReference += 1;
  return entry->mFs;
}

void FSMgr::Return(const std::string& path, const Ref<CacheFileStream>& fs) {
  HOOK(Return, path, fs);
  Mutex::Guard hold(lock_);
  const auto found = cacheDic.find(path);
  // A path that is not lent out has nothing to give back; counting it would let the next two borrowers share one
  // stream that a download is writing.
  if (found == cacheDic.end() || !found->second || found->second->mReference <= 0) {
    LogInfo(Format("Return false:{0}", path));
    return;
  }
  const Ref<FileStreamVO> entry = found->second;
  entry->mReference -= 1;
  if (entry->mReference == 0) {
    if (entry->mFs) entry->mFs->Close();
    // Only the entry goes. The key remains, so the check still sees the path as asked for, and the
    // next Get starts with a fresh entry.
    found->second = nullptr;
  }
}

// True for an entry that exists with a count of zero, as after a failed open. A lent path, a
// returned one and an unknown one all give false.
bool FSMgr::isOccupate(const std::string& path) {
  HOOK(isOccupate, path);
  Mutex::Guard hold(lock_);
  const auto found = cacheDic.find(path);
  return found != cacheDic.end() && found->second && found->second->mReference == 0;
}

bool FSMgr::WasAskedFor(const std::string& path) {
  Mutex::Guard hold(lock_);
  return cacheDic.contains(path);
}

// `decide` runs with the lock held, so no Get can come between the test and the decision. It must
// therefore stay out of this registry.
bool FSMgr::DecideUnlessAskedFor(const std::string& path, const std::function<void()>& decide) {
  Mutex::Guard hold(lock_);
  if (cacheDic.contains(path)) return false;
  decide();
  return true;
}

// False both when the path is lent and when the deletion fails. Unlike the check's test, a path
// that has been returned may be deleted.
bool FSMgr::DeleteUnlessLent(const std::string& path) {
  Mutex::Guard hold(lock_);
  const auto found = cacheDic.find(path);
  if (found != cacheDic.end() && found->second && found->second->mReference > 0) return false;
  return DeleteFile(path);
}

void FSMgr::Print() {
  HOOK(Print);
  Mutex::Guard hold(lock_);
  for (const auto& [path, entry] : cacheDic) {
    if (entry && entry->mFs) LogError(Format("Fsmgr error:{0}:{1}", entry->mFs->Name(), entry->mReference));
  }
}

// Closes streams that are still lent, so a borrower's next Write throws. Clearing the table also
// forgets which paths were asked for.
void FSMgr::Dispose() {
  HOOK(Dispose);
  Mutex::Guard hold(lock_);
  for (const auto& [path, entry] : cacheDic) {
    if (entry && entry->mFs) entry->mFs->Close();
  }
  cacheDic.clear();
}

// --- BgDownloadFileMgr ------------------------------------------------------------------------------------------

void BgDownloadFileMgr::InitCachingFileMgr() {
  HOOK_STATIC(InitCachingFileMgr);
  if (rootPath) return;
  std::string root = BaseLoader::GetPersistentRelativeUrl();
  if (root.starts_with(kFileScheme)) root = root.substr(sizeof kFileScheme - 1);
  root += "/NewCaching/";
  if (!DirectoryExists(root)) CreateDirectories(root);
  // Set last, so if creating the folder throws, the next call tries again.
  rootPath = root;
}

// The path for the content hash in the remote catalogue. Once remembered it is returned without
// asking the catalogue again.
std::string BgDownloadFileMgr::GetNewCachingDataPath(const std::string& assetBundleName) {
  HOOK_STATIC(GetNewCachingDataPath, assetBundleName);
  InitCachingFileMgr();
  CachePaths& paths = Paths();
  {
    Mutex::Guard hold(paths.lock);
    if (const auto found = paths.cachDataPathDic.find(assetBundleName); found != paths.cachDataPathDic.end()) {
      return found->second;
    }
  }
  const Ref<hashCheck> remote = AssetBundleManager::hashRemote;
  const std::string hash = remote ? (*remote)[assetBundleName] : "";
  std::string path = PathFor(assetBundleName, hash);
  // Remembered only with a valid hash. Before the remote catalogue is loaded the hash is empty,
  // and a path built from that would otherwise stay.
  if (Engine::Hash128::Parse(hash).IsValid()) {
    Mutex::Guard hold(paths.lock);
    paths.cachDataPathDic.emplace(assetBundleName, path);
  }
  return path;
}

// Called for its side effect: the path is remembered ahead of its first use.
void BgDownloadFileMgr::SetNewCachingPath(const std::string& assetBundleName) {
  HOOK_STATIC(SetNewCachingPath, assetBundleName);
  GetNewCachingDataPath(assetBundleName);
}

// The path for the hash that the caching catalogue holds, which differs from the remote one while
// an update is due. It is worked out anew each time, because the catalogue's rows change.
std::string BgDownloadFileMgr::GetCurNewCachingDataPath(const std::string& assetBundleName) {
  HOOK_STATIC(GetCurNewCachingDataPath, assetBundleName);
  InitCachingFileMgr();
  const Ref<hashCheck> caching = AssetBundleManager::hashCaching;
  return PathFor(assetBundleName, caching ? (*caching)[assetBundleName] : "");
}

void BgDownloadFileMgr::CheckSaveCacheFileTxt(const Ref<hashCheck>& hc) {
  HOOK_STATIC(CheckSaveCacheFileTxt, hc);
  CachePaths& paths = Paths();
  const auto now = std::chrono::steady_clock::now();
  {
    Mutex::Guard hold(paths.lock);
    if (now - paths.lastT <= kSaveInterval) return;
    // Counts the attempt even when nothing turns out to be dirty. The save itself runs after the
    // lock is released.
    paths.lastT = now;
  }
  SaveIfDirty(hc);
}

void BgDownloadFileMgr::SaveInfo(const std::string& path, const std::string& text) {
  HOOK_STATIC(SaveInfo, path, text);
  if (FileExists(path)) DeleteFile(path);
  WriteAllText(path, text + "\n");
}

void BgDownloadFileMgr::CheckSum() {
  HOOK_STATIC(CheckSum);
  // Ends an earlier thread first, so that one check runs at a time.
  StopCheckSum();
  Checker& checker = Running();
  checker.stop = std::make_shared<std::atomic<bool>>(false);
  // Manual reset keeps the signal standing, so a stop given before the thread begins to wait is
  // not lost.
  checker.wake = std::make_shared<WaitEvent>(ResetMode::Manual);
  auto stop = checker.stop;
  auto wake = checker.wake;
  checker.thread = Thread([stop, wake] {
    ThreadCheckSum(stop);
    // After the single check the thread stays on to save catalogue changes that others make, until
    // it is stopped.
    while (!stop->load()) {
      SaveIfDirty(AssetBundleManager::hashCaching);
      wake->Wait(kSaveInterval);
    }
  });
  // Each start adds one more action. That does no harm, because StopCheckSum returns at once when
  // nothing runs.
  AssetBundleManager::AddOnDestroyAction([] { StopCheckSum(); });
}

// Blocks until the thread has ended, which can take as long as the file it is reading. Must not be
// called from the check thread, which would wait for itself.
void BgDownloadFileMgr::StopCheckSum() {
  Checker& checker = Running();
  if (!checker.stop) return;
  // The flag comes before the wake; the other way round the thread could wake, find no stop and
  // wait again.
  checker.stop->store(true);
  checker.wake->Set();
  checker.thread.Join();
  checker.thread = Thread();
  checker.stop = nullptr;
  checker.wake = nullptr;
}

void BgDownloadFileMgr::DisposeDownloads() {
  if (const Ref<BgDownloadMgr> downloads = BgDownloadMgr::Existing()) downloads->Dispose();
  DownloadMgr::Dispose();
}

std::pair<int32_t, int32_t> BgDownloadFileMgr::LastCheckCounts() {
  CachePaths& paths = Paths();
  Mutex::Guard hold(paths.lock);
  return {paths.deleted, paths.skipped};
}

// One pass over the remote catalogue's names. A sound file gets its remote row in the caching
// catalogue, so the next pass skips it; without both catalogues nothing is checked and the counts
// stay as they were.
void BgDownloadFileMgr::ThreadCheckSum(std::shared_ptr<std::atomic<bool>> stop) {
  const Ref<hashCheck> remote = AssetBundleManager::hashRemote;
  const Ref<hashCheck> caching = AssetBundleManager::hashCaching;
  if (!remote || !caching) return;
  int32_t deleted = 0;
  int32_t skipped = 0;
  int32_t verified = 0;
  const auto start = std::chrono::steady_clock::now();
  const Ref<FSMgr> streams = FSMgr::Instance();
  for (const std::string& name : remote->Names()) {
    if (stop->load()) break;
    CheckSaveCacheFileTxt(caching);
    const std::string path = GetNewCachingDataPath(name);
    const int64_t remoteCrc = remote->GetCheckSum(name);
    // Zero is taken as no checksum to compare with. An equal checksum in the caching catalogue
    // means the file needs no reading.
    if (remoteCrc == 0 || remoteCrc == caching->GetCheckSum(name)) {
      ++skipped;
      continue;
    }
    try {
      // A file that this run asked the registry for is in other hands, a download's (running, or between two tries)
      // or a check's: it is neither verified nor deleted.
      if (!FileExists(path) || streams->WasAskedFor(path)) continue;
      std::FILE* file = std::fopen(path.c_str(), "rb");
      if (!file) {
        LogWarning("ThreadCheckSum FS: cannot open " + path);
        continue;
      }
      const int64_t length = FileSize(path);
      // A file of the wrong size is unsound already, so its contents are not read.
      const bool sized = length == remote->GetSize(name);
      uint32_t crc = 0;
      if (sized) {
        uint8_t chunk[kCheckChunk];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0) crc = Engine::Crc32(std::span(chunk, read), crc);
      }
      std::fclose(file);
      // The CRC is widened without a sign, so a value such as 4000000000 stays positive and can
      // equal the catalogue's number.
      const bool sound = sized && static_cast<int64_t>(crc) == remoteCrc;
      bool removed = false;
      // Decided under the registry's lock: a download that took the file while it was read keeps it, whole or not.
      const bool decided = streams->DecideUnlessAskedFor(path, [&] {
        if (sound) {
          caching->Update(name, remote->GetRow(name));
          return;
        }
        ++deleted;
        removed = DeleteFile(path);
      });
      if (!decided) {
        LogInfo("ThreadCheckSum left to its download:" + path);
      } else if (!sound) {
        if (!removed) LogError("ThreadCheckSum bDiff:" + path);
      } else if (++verified % CHECK_SUM_NUM == 0) {
        // Saves after each CHECK_SUM_NUM sound files, without regard to the save interval.
        SaveIfDirty(caching);
      }
    } catch (const std::exception& failure) {
      // A failure concerns only this name; the pass goes on with the next.
      LogWarning(failure.what());
    }
  }
  // Also reached after a stop, so files verified up to then are not lost to the next run.
  SaveIfDirty(caching);
  const auto duration =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  {
    CachePaths& paths = Paths();
    Mutex::Guard hold(paths.lock);
    paths.deleted = deleted;
    paths.skipped = skipped;
  }
  // The report is posted to the dispatcher and not logged on this thread. The counts are captured
  // by value, because these locals may be gone when it runs.
  Engine::Dispatcher::Post([deleted, duration, skipped] {
    LogHelpBase::GetInstance()->Log("ThreadCheckSum End");
    LogHelpBase::GetInstance()->PrintAll();
    LogInfo(Format("ThreadCheckSum Del:{0} duration:{1} breakCount:{2}", deleted, duration, skipped));
  });
}

}  // namespace Orrin::Base
