#pragma once
// LogDebug: the file logger. It hears every message of the log, from any thread, into a capped buffer, and one
// writer thread appends the buffered entries to a rotating log file under the persistent bundle folder. It also
// deletes old log files, reads a file back (raw or gzip-compressed) on a reader thread for a callback on the main
// thread, uploads files by FTP or an HTTP form post, and offers tagged lines and named stopwatches.
//
// A log file is UTF-8 and a new one starts with the byte-order mark. Each entry is the type's name run straight into
// the message, a newline, the stack trace and a newline, in the order the entries were heard. Files are named by the
// local time they were opened, "yyyy-MM-dd.HH-mm-ss-ff.log"; one is closed once it has grown past `MAX_SIZE` bytes.
//
// Install it on the log with `AddLogListener(LogListener(logger, &LogDebug::HandleLog))`, removing an earlier equal
// listener first, so that it hears each message once. Logging costs the caller two lock acquisitions and an append;
// every file operation happens on the logger's own threads.
//
// Locks: the read results' lock comes before the hook's, which comes before the buffers'; the file's and the
// read requests' locks stand alone. Nothing hookable is called under any of them.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "core/thread.h"
#include "engine/scene/routine.h"

namespace Engine {
class WebRequest;
}

namespace Orrin::Base {

/// How a file is opened: kept for the callers' sake; every open here reads.
enum class FileAccess : int32_t { Read = 1, Write = 2, ReadWrite = 3 };
/// What other openers may do meanwhile; the platform does not lock files, so this only documents intent.
enum class FileShare : int32_t { None = 0, Read = 1, Write = 2, ReadWrite = 3 };

class LogDebug : public Object {
  ORRIN_CLASS(LogDebug, Object);

 public:
  static constexpr int64_t MAX_SIZE = 1048576;
  static constexpr uint32_t MAX_FILE_COUNT = 50;
  static constexpr uint32_t DELETE_FILE_COUNT = 20;
  /// The error code of a read whose file could not be opened or read.
  static constexpr int32_t kReadFailed = 1;
  /// The error code of a read whose file does not exist.
  static constexpr int32_t kFileMissing = 1901;
  /// Seconds an HTTP upload may take.
  static constexpr int32_t kUploadTimeoutSeconds = 10;

  /// One buffered entry.
  class LogInfo : public Object {
    ORRIN_CLASS(LogInfo, Object);

   public:
    std::string logString;
    std::string stackTrace;
    LogType type = LogType::Log;
  };

  /// One read request and its result: `errCode` 0, `kReadFailed` or `kFileMissing`; on failure `content` is one
  /// zero byte and `size` 0.
  class FileInfo : public Object {
    ORRIN_CLASS(FileInfo, Object);

   public:
    int32_t errCode = 0;
    std::string filePath;
    int32_t size = 0;
    Bytes content{nullptr};
    std::string errorDes;
    bool shouldCompressZip = true;
    Callback<void(Ref<FileInfo>)> callback;
  };

  /// The logger, made on first use and again after `Destroy`.
  PROPERTY static Ref<LogDebug> GetInstance();

  LogDebug();
  ~LogDebug() override;

  /// Nothing is buffered while it is off.
  PROPERTY bool GetEnableLogFile();
  PROPERTY void SetEnableLogFile(bool enable);
  /// The buffer's capacity; 0 or less is ignored.
  PROPERTY void SetMAX_CACHED_COUNT(int32_t count);
  /// The writer's idle sleep in milliseconds.
  PROPERTY int32_t GetCHECK_LOG_INTERVAL_TIME();
  PROPERTY void SetCHECK_LOG_INTERVAL_TIME(int32_t milliseconds);

  /// Ends both threads once they have written and read what was asked of them; nothing is accepted afterwards.
  void Destroy();
  void OnApplicationPause(bool pauseStatus);

  /// The log listener: buffers the message while file logging is on.
  void HandleLog(const std::string& logString, const std::string& stackTrace, LogType type);
  /// Appends an entry unless the buffer is full, and starts the writer when there is none.
  void PushLog(const std::string& logString, const std::string& stackTrace, LogType type);

  /// Appends a batch to the current log file, starting a new file when it has passed `MAX_SIZE`. A batch that cannot
  /// be written is dropped.
  void WriteFile(const List<Ref<LogInfo>>& logSet);
  std::string GetLogFileRootPath();
  /// A new log file's path for the current local time.
  std::string GetLogFilePath();
  /// Creates the folder of `filePath` when it is missing.
  void CheckValidPath(const std::string& filePath);
  /// The open log file, or null.
  std::optional<std::string> GetCurrentLogFilePath();

  /// Deletes, on a pool thread, the least recently read files of the log folder (subfolders and every extension
  /// counted) down to the newest 30 once there are 50 or more; returns at once.
  void DeleteOldLogFiles();

  /// Queues a read of `filePath`, gzip-compressed when asked; `callback` gets the result on the main thread. The same
  /// path and callback queued twice are read once.
  void ReadFile(const std::string& filePath, Callback<void(Ref<FileInfo>)> callback, bool shouldCompressZip);
  /// Hands finished reads to their callbacks; posted to the main thread by the reader.
  void MainThreadReadCallBack();

  /// The file gzip-compressed; one zero byte, with a log line, when reading or compressing fails after the open. A
  /// failure to open raises.
  static Bytes Compress(const std::string& filePath);
  /// Gunzips the first file into the second; false, with a log line, on failure.
  static bool Decompress(const std::string& zipFilePath, const std::string& unzipFilePath);
  static bool CompressFile(const std::string& srcFilePath, const std::string& zipFilePath);
  static void DecompressFile(const std::string& zipFilePath, const std::string& saveFilePath);
  /// The file's text (encoding from its byte-order mark, else UTF-8) as UTF-8 bytes; failures raise.
  Bytes ReadAllBytes2(const std::string& filePath, FileAccess access, FileShare share);
  std::string ReadAllText2(const std::string& filePath, FileAccess access, FileShare share);
  static Bytes GetBytes(const std::string& contents);
  /// The file's bytes; null, with a log line, when it cannot be opened.
  static Bytes GetBinaryBytes(const std::string& filePath, FileAccess access, FileShare share);

  /// Uploads the file to `url` with STOR under the credentials; failures raise.
  void SendFileToFtp(const std::string& filePath, const std::string& url, const std::string& ftpUserName,
                     const std::string& ftpPassworld);
  /// `EngineWebReqPostBytesWithFiled` with the field "file".
  static void EngineWebReqPostBytes(const std::string& uri, const std::string& fileName, const Bytes& data,
                                    int32_t size, Callback<void(Ref<Engine::WebRequest>)> callback);
  /// POSTs `data` whole as the file `fileName` of the form field `filedName` through the engine's web request, with
  /// a time-out of 10 s and the standard certificate checks; the request is looked at once per frame, and the
  /// callback, if any, gets it on the main thread once it has finished.
  static void EngineWebReqPostBytesWithFiled(const std::string& uri, const std::string& fileName, const Bytes& data,
                                             int32_t size, Callback<void(Ref<Engine::WebRequest>)> callback,
                                             const std::string& filedName);
  /// The same upload as a routine for a component to run, which ends once the request has finished; the callback,
  /// if any, gets the finished request.
  static Engine::Routine EngineWebReqAsy(std::string uri, std::string fileName, Bytes data, int32_t size,
                                         Callback<void(Ref<Engine::WebRequest>)> callback, std::string filedName);

  /// "tag local-time :message" at the error level; without a tag the line begins "LogDebug".
  static void LogError(const std::string& message, const std::optional<std::string>& tag);
  static void LogWarning(const std::string& message, const std::optional<std::string>& tag);
  /// Starts the stopwatch `key`, or stops it and logs "key: milliseconds".
  static void StopwatchTime(const std::string& key, bool start);

  bool isEditor = false;
  bool isPlaying = false;
  bool isPaused = false;

 private:
  NO_HOOK void ThreadWriteFile();
  NO_HOOK void ThreadReadingFile();
  /// Writes one batch; the file lock is held.
  NO_HOOK void WriteBatch(const std::vector<Ref<LogInfo>>& batch, const std::string& newPath);
  NO_HOOK void CloseLogFile();

  std::atomic<int32_t> maxCachedCount{3000};
  std::atomic<int32_t> checkLogIntervalTime{2000};
  std::atomic<bool> enableLogFile{false};
  std::atomic<bool> bDestroyLog{false};
  std::string logRootPath;

  std::mutex pushLogLock;

  std::mutex logSetLock;
  std::vector<Ref<LogInfo>> logSet;
  std::unique_ptr<Thread> writeThread;
  WaitEvent wakeWriter{ResetMode::Auto};

  std::mutex logFileWriteLock;
  struct OpenFile;
  std::unique_ptr<OpenFile> logInFile;

  std::mutex readInfoSetLock;
  std::deque<Ref<FileInfo>> readingFileSet;
  std::unique_ptr<Thread> readThread;
  bool readerRunning = false;

  std::mutex mainThreadLock;
  std::deque<Ref<FileInfo>> mainThreadFileSet;
};

}  // namespace Orrin::Base
