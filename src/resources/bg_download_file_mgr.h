#pragma once
// The download cache: one file per bundle and content hash under the persistent folder's "NewCaching/", recorded in
// the cache catalogue "ncfiles.txt". `BgDownloadFileMgr` builds the cache paths and runs the catalogue check thread,
// which verifies the cached files that the catalogue does not vouch for yet and then saves the catalogue every 2 s
// until the bundle manager is torn down. `FSMgr` lends out the cache files' streams by path, one borrower at a time,
// so that a partly downloaded file is open for writing only once. It also remembers every path it was asked for
// until it is emptied: such a file belongs to the download that asked (which checks what it finishes and resumes
// what was cut short), not to the check pass, which judges only what earlier runs left.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/bytes.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "core/thread.h"

namespace Orrin::Base {

class hashCheck;

/// A cache file open for reading and writing.
class CacheFileStream : public Object {
  ORRIN_CLASS(CacheFileStream, Object);

 public:
  ~CacheFileStream() override;

  /// Opens or creates the file, its folder too; `IoError` when it cannot.
  HOST_ONLY static Ref<CacheFileStream> Open(const std::string& path);

  HOST_ONLY const std::string& Name() const { return path_; }
  int64_t Length();
  int64_t Position();
  void Seek(int64_t position);
  void Write(const Bytes& bytes, int32_t offset, int32_t count);
  /// Up to `count` bytes into `buffer` from `offset`; how many were read, 0 at the end.
  int32_t Read(Bytes buffer, int32_t offset, int32_t count);
  bool CanWrite();
  void Close();

 private:
  HOST_ONLY std::string path_;
  HOST_ONLY std::FILE* file_ = nullptr;
};

class FileStreamVO : public Object {
  ORRIN_CLASS(FileStreamVO, Object);

 public:
  FileStreamVO() = default;

  /// Current borrowers: 0 or 1.
  int32_t mReference = 0;
  Ref<CacheFileStream> mFs;
};

class FSMgr : public Object {
  ORRIN_CLASS(FSMgr, Object);

 public:
  FSMgr() = default;

  PROPERTY static Ref<FSMgr> GetInstance();
  /// The path's stream, opened when needed; null for an empty path, a path already lent out (with an error line)
  /// and a file that cannot be opened.
  Ref<CacheFileStream> Get(const std::string& path);
  /// Gives the stream back; the last borrower's return closes it. A path that is not lent out is only logged.
  void Return(const std::string& path, const Ref<CacheFileStream>& fs);
  /// True when the path has an entry that is not lent out.
  bool isOccupate(const std::string& path);
  /// Logs every open stream.
  void Print();
  /// Closes every stream and forgets them.
  void Dispose();

  HOST_ONLY static Ref<FSMgr> Instance() { return GetInstance(); }
  /// Whether `Get` was asked for the path since the registry was last emptied, whatever came of it: lent out now,
  /// or given back, as a download that was cut short gives its part back until its retry borrows it again.
  HOST_ONLY bool WasAskedFor(const std::string& path);
  /// Runs `decide` under the lock unless `Get` was asked for the path since the registry was last emptied, so that
  /// no borrower takes the file meanwhile; false, without running it, when it was asked for.
  HOST_ONLY bool DecideUnlessAskedFor(const std::string& path, const std::function<void()>& decide);
  /// Deletes the file unless it is lent out, deciding under the lock; false when it stays.
  HOST_ONLY bool DeleteUnlessLent(const std::string& path);

 private:
  HOST_ONLY Mutex lock_;
  HOST_ONLY std::unordered_map<std::string, Ref<FileStreamVO>> cacheDic;
};

class BgDownloadFileMgr : public Object {
  ORRIN_CLASS(BgDownloadFileMgr, Object);

 public:
  /// The cache catalogue is also saved after every this many verified files of the check pass.
  static constexpr int32_t CHECK_SUM_NUM = 300;
  static constexpr int32_t CHECK_SUM_BREAK_NUM = 50;
  /// The number of bundles whose cache paths are given room at start.
  static constexpr int32_t MAX_DOWNLOAD_COUNT = 5000;

  /// Makes the cache root on first use.
  static void InitCachingFileMgr();
  /// The cache path by the remote content hash; remembered when the hash is known.
  static std::string GetNewCachingDataPath(const std::string& assetBundleName);
  static void SetNewCachingPath(const std::string& assetBundleName);
  /// The cache path by the cache catalogue's content hash, never remembered.
  static std::string GetCurNewCachingDataPath(const std::string& assetBundleName);
  /// Saves the cache catalogue when it is dirty and 2 s have passed since the last look.
  static void CheckSaveCacheFileTxt(const Ref<hashCheck>& hc);
  /// Starts the check thread, which the bundle manager's teardown stops.
  static void CheckSum();
  /// Writes `text` and a line break as a new file.
  static void SaveInfo(const std::string& path, const std::string& text);

  /// Stops and joins the check thread; nothing when none runs.
  HOST_ONLY static void StopCheckSum();
  /// Ends the background downloads; the downloader is made anew by the next start-up.
  HOST_ONLY static void DisposeDownloads();
  /// The last check pass: deleted and skipped files.
  HOST_ONLY static std::pair<int32_t, int32_t> LastCheckCounts();

  static inline std::optional<std::string> rootPath;

 private:
  HOST_ONLY static void ThreadCheckSum(std::shared_ptr<std::atomic<bool>> stop);
};

}  // namespace Orrin::Base
