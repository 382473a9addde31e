/*
 * Buffers log messages from many threads and has one background thread append them to a rotating
 * file. HandleLog passes a message to PushLog, which starts that thread with the first entry; the
 * thread then takes the whole buffer at a time through WriteFile to WriteBatch. File reads follow
 * a second path: ReadFile queues a request, a reader thread fills in the result, and
 * MainThreadReadCallBack delivers it through the dispatcher. The buffer, the open file, the read
 * queue and the finished reads have a mutex apiece, and the destroy flag ties the two threads to
 * Destroy. The compression, upload, tagged line and stopwatch functions are static and work
 * without an instance.
 */
#include "base/log_debug.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

#include "base/base_loader.h"
#include "core/date_time.h"
#include "core/encoding.h"
#include "core/files.h"
#include "core/format.h"
#include "core/text.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/runtime.h"
#include "engine/web/ftp_client.h"
#include "engine/web/web_request.h"

namespace Orrin::Base {

namespace {

constexpr char kLogFileNamePattern[] = "yyyy-MM-dd.HH-mm-ss-ff";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr size_t kWriterBufferSize = 65536;
constexpr size_t kGzipBlock = 2048;
constexpr int kGzipWindow = 15 + 16;  // deflate window with a gzip wrapper
// Adding 32 tells zlib to detect a gzip or a zlib header by itself, so Decompress accepts either,
// while Gzip writes the gzip form.
constexpr int kGunzipWindow = 15 + 32;
// 50 - 20 = 30 files survive a clean-up.
constexpr uint32_t kKeptFileCount = LogDebug::MAX_FILE_COUNT - LogDebug::DELETE_FILE_COUNT;

// Guards `instance` in GetInstance and Destroy. It is not recursive, so the LogDebug constructor,
// which runs under it, must not call GetInstance.
std::mutex instanceLock;
Ref<LogDebug> instance;

std::mutex watchLock;
// Returns a bare reference to the shared map, so the caller must hold watchLock for as long as it
// uses the map.
std::map<std::string, int64_t>& Stopwatches() {
  static std::map<std::string, int64_t> watches;
  return watches;
}

/// One zero byte: the content of a read that failed.
Bytes FailedContent() { return Bytes::Zeroed(1); }

/// The whole file; raises IoError saying why it cannot.
std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw IoError(Format("cannot open \"{0}\"", path));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Reading up to the end of the stream needs no size in advance.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw IoError(Format("cannot read \"{0}\"", path));
  return bytes;
}

/// gzip of `input` in memory; raises IoError when zlib fails.
Bytes Gzip(std::span<const uint8_t> input) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw IoError("cannot start gzip");
  // deflateBound gives the largest size the output can reach with these settings, so a single
  // deflate call with Z_FINISH can complete without a loop. It must come after deflateInit2, since
  // the bound depends on the settings made there.
  Bytes out = Bytes::Zeroed(deflateBound(&stream, static_cast<uLong>(input.size())));
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.Data();
  stream.avail_out = static_cast<uInt>(out.Size());
  const int result = deflate(&stream, Z_FINISH);
  const size_t written = stream.total_out;
  // Runs before the result is tested, so that zlib's state is released on the failing path as
  // well.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw IoError("gzip failed");
  // Cuts the buffer from the worst-case bound down to the bytes deflate produced.
  out.Resize(written);
  return out;
}

/// The bytes of a file, gzip-compressed; any failure raises.
Bytes CompressOrFail(const std::string& path) { return Gzip(ReadWhole(path)); }

/// Gunzips `from` into `to` in blocks; raises on failure.
void GunzipFile(const std::string& from, const std::string& to) {
  std::ifstream input(from, std::ios::binary);
  if (!input) throw IoError(Format("cannot open \"{0}\"", from));
  // Opened after the source, so a source that cannot be opened leaves `to` untouched. From here on
  // the old content of `to` is gone, and a later failure leaves whatever has been written so far.
  std::ofstream output(to, std::ios::binary | std::ios::trunc);
  if (!output) throw IoError(Format("cannot create \"{0}\"", to));
  z_stream stream{};
  if (inflateInit2(&stream, kGunzipWindow) != Z_OK) throw IoError("cannot start gunzip");
  // Releases the inflate state on every way out, including the throws inside the loop.
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, &inflateEnd);
  uint8_t in[kGzipBlock], out[kGzipBlock];
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    input.read(reinterpret_cast<char*>(in), sizeof in);
    const auto got = static_cast<uInt>(input.gcount());
    // Input ran out before Z_STREAM_END, so the stream is cut short. An empty source file ends up
    // here on the first pass.
    if (got == 0) throw FormatError(Format("\"{0}\" ends inside its gzip stream", from));
    stream.next_in = in;
    stream.avail_in = got;
    // One input block can expand to many output blocks, so inflate is called again with a fresh
    // output buffer until the block is used up. Reaching Z_STREAM_END ends both loops, and bytes
    // after that point are ignored.
    while (stream.avail_in > 0 && result != Z_STREAM_END) {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      result = inflate(&stream, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) throw FormatError(Format("\"{0}\" is no gzip stream", from));
      // avail_out is the room left over: with 548 of 2048 bytes still free, 1500 are written.
      output.write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(sizeof out - stream.avail_out));
    }
  }
  if (!output) throw IoError(Format("cannot write \"{0}\"", to));
}

std::string Describe(const std::exception& error) { return Format("{0}\n{1}\n", error.what(), "LogDebug"); }

}  // namespace

/// The open log file and how far it has grown.
struct LogDebug::OpenFile {
  std::string path;
  std::FILE* file = nullptr;
  // Counted here, byte-order mark included, so that the rotation test in WriteBatch need not ask
  // the file system.
  int64_t position = 0;
  // Closing is tied to the object's lifetime: resetting logInFile closes the file, and so does
  // giving up halfway through opening one.
  ~OpenFile() {
    if (file) std::fclose(file);
  }
};

Ref<LogDebug> LogDebug::GetInstance() {
  HOOK_STATIC(GetInstance);
  // Held across the construction too, so that threads racing on the first use all get the same
  // logger.
  std::lock_guard hold(instanceLock);
  if (!instance) instance = New<LogDebug>();
  return instance;
}

LogDebug::LogDebug() {
  isEditor = Engine::Runtime::IsEditor();
  // Sampled once here. PushLog drops everything when this is false, so a logger made while the
  // runtime is not playing records nothing unless the field is set later.
  isPlaying = Engine::Runtime::IsPlaying();
  if (isEditor) {
    logRootPath = Engine::Application::PackagePath() + "/../Log/";
  } else {
    logRootPath = Replace(BaseLoader::GetBasePersistentUrl() + "/Log/", "file://", "");
  }
}

// Defined here rather than in the header because destroying logInFile needs the complete OpenFile
// type.
LogDebug::~LogDebug() = default;

bool LogDebug::GetEnableLogFile() {
  HOOK(GetEnableLogFile);
  return enableLogFile.load();
}

void LogDebug::SetEnableLogFile(bool enable) {
  HOOK(SetEnableLogFile, enable);
  // Switching off stops new entries; those already buffered are still written.
  enableLogFile.store(enable);
}

void LogDebug::SetMAX_CACHED_COUNT(int32_t count) {
  HOOK(SetMAX_CACHED_COUNT, count);
  if (count > 0) maxCachedCount.store(count);
}

int32_t LogDebug::GetCHECK_LOG_INTERVAL_TIME() {
  HOOK(GetCHECK_LOG_INTERVAL_TIME);
  return checkLogIntervalTime.load();
}

void LogDebug::SetCHECK_LOG_INTERVAL_TIME(int32_t milliseconds) {
  HOOK(SetCHECK_LOG_INTERVAL_TIME, milliseconds);
  // The writer reads this value at the start of a wait, so a change does not shorten a wait
  // already in progress.
  checkLogIntervalTime.store(std::max(milliseconds, 0));
}

// Shuts down in a fixed order: forget the singleton, set the flag, take both threads, join them,
// then close the file. The threads are joined with no lock held, because they need those locks to
// finish.
void LogDebug::Destroy() {
  HOOK(Destroy);
  {
    std::lock_guard hold(instanceLock);
    // Clears the singleton only if it is this object, so that destroying an older logger leaves a
    // newer one in place.
    if (instance.Get() == this) instance = nullptr;
  }
  std::unique_ptr<Thread> writer, reader;
  {
    // Set under the buffer lock, so that no writer starts once the last one has been taken.
    std::lock_guard hold(logSetLock);
    bDestroyLog.store(true);
    writer = std::move(writeThread);
  }
  {
    std::lock_guard hold(readInfoSetLock);
    reader = std::move(readThread);
  }
  // The reader tests the flag between requests, so this waits for the read in progress to finish.
  if (reader) reader->Join();
  // Cuts the writer's idle wait short; otherwise the join could take a full interval, 2000 ms by
  // default. An auto-reset event stays set until a wait consumes it, so the signal also counts if
  // the writer has not begun to wait yet.
  wakeWriter.Set();
  if (writer) writer->Join();
  std::lock_guard hold(logFileWriteLock);
  // Comes after the writer's join, because its last batch still needs the file.
  CloseLogFile();
}

void LogDebug::OnApplicationPause(bool pauseStatus) {
  HOOK(OnApplicationPause, pauseStatus);
  if (isPaused != pauseStatus) isPaused = pauseStatus;
}

void LogDebug::HandleLog(const std::string& logString, const std::string& stackTrace, LogType type) {
  HOOK(HandleLog, logString, stackTrace, type);
  if (enableLogFile.load()) PushLog(logString, stackTrace, type);
}

void LogDebug::PushLog(const std::string& logString, const std::string& stackTrace, LogType type) {
  HOOK(PushLog, logString, stackTrace, type);
  // A cheap early test without locks. The enable flag is tested again after HandleLog because
  // PushLog is public and can be called directly.
  if (bDestroyLog.load() || !isPlaying || !enableLogFile.load()) return;
  // The entry is built before the locks are taken, which keeps the string copies out of the locked
  // section.
  auto entry = New<LogInfo>();
  entry->logString = logString;
  entry->stackTrace = stackTrace;
  entry->type = type;
  std::lock_guard serial(pushLogLock);
  std::lock_guard hold(logSetLock);
  // Repeats the test under the lock that Destroy holds when it sets the flag. Past this point the
  // flag cannot change until the entry is in and the writer has been started.
  if (bDestroyLog.load()) return;
  if (logSet.size() >= static_cast<size_t>(maxCachedCount.load())) return;  // full: the newest entry goes
  logSet.push_back(std::move(entry));
  // The writer starts with the first accepted entry and runs until Destroy, so there is one per
  // logger and none while nothing is logged.
  if (!writeThread) {
    // The thread's own reference keeps the logger alive while it runs. Dropping all outside
    // references is therefore not enough to free a logger that has written; Destroy must end the
    // thread first.
    Ref<LogDebug> self(this);
    writeThread = std::make_unique<Thread>([self] { self->ThreadWriteFile(); });
  }
}

void LogDebug::ThreadWriteFile() {
  std::vector<Ref<LogInfo>> writing;
  for (;;) {
    // Must be read before the swap. If it is true, PushLog can add nothing more, so the swap below
    // takes the last entries and the return loses none. Read after the swap, it could miss an
    // entry pushed in between.
    const bool ending = bDestroyLog.load();
    {
      std::lock_guard hold(logSetLock);
      // Swapping takes the whole buffer in constant time, so logging threads are not held up while
      // the file is written.
      writing.swap(logSet);
    }
    if (!writing.empty()) {
      List<Ref<LogInfo>> batch(std::move(writing));
      // A moved-from vector has unspecified content. It must be empty here, because the next swap
      // makes it the live buffer.
      writing.clear();
      WriteFile(batch);
    } else if (!ending) {
      // Waits only after finding the buffer empty; after a batch the loop looks again at once.
      wakeWriter.Wait(std::chrono::milliseconds(checkLogIntervalTime.load()));
    }
    if (ending) return;
  }
}

// Makes a path for each batch, but WriteBatch uses it only when it has to open a file, so most
// names are never seen on disk.
void LogDebug::WriteFile(const List<Ref<LogInfo>>& batch) {
  HOOK(WriteFile, batch);
  if (batch.Count() == 0) return;
  // The name is taken before the file lock, since a script may replace how it is made.
  const std::string newPath = GetLogFilePath();
  std::lock_guard hold(logFileWriteLock);
  WriteBatch(batch.ToVector(), newPath);
}

void LogDebug::WriteBatch(const std::vector<Ref<LogInfo>>& batch, const std::string& newPath) {
  // The size is tested before the batch and not during it, so a file may pass the limit by as much
  // as one batch. At exactly 1048576 bytes it stays in use; at 1048577 it is closed and the batch
  // goes to a new file.
  if (logInFile && logInFile->position > MAX_SIZE) CloseLogFile();
  if (!logInFile) {
    try {
      CreateDirectories(ParentPath(newPath));
    } catch (const IoError&) {
      return;  // the batch is dropped: there is nowhere to write it
    }
    auto opened = std::make_unique<OpenFile>();
    opened->path = newPath;
    opened->file = std::fopen(newPath.c_str(), "ab");
    // logInFile stays null, so this batch is dropped and the next one tries again with a new path.
    if (!opened->file) return;
    // Must come before any other operation on the stream.
    std::setvbuf(opened->file, nullptr, _IOFBF, kWriterBufferSize);
    opened->position = std::ftell(opened->file);
    // The mark belongs at the very start, so a file that already has content gets none. The array
    // holds 4 bytes with its terminator, hence a position of 3.
    if (opened->position == 0) {
      std::fputs(kUtf8Mark, opened->file);
      opened->position = sizeof kUtf8Mark - 1;
    }
    logInFile = std::move(opened);
  }
  // The batch is joined into one string so that it goes out in a single fwrite.
  std::string text;
  for (const Ref<LogInfo>& entry : batch) {
    text += LogTypeName(entry->type);
    text += entry->logString;
    text += '\n';
    text += entry->stackTrace;
    text += '\n';
  }
  const size_t written = std::fwrite(text.data(), 1, text.size(), logInFile->file);
  // Pushes the batch out of the 64 KB buffer, so that a ReadFile of the current log finds it and a
  // crash later does not lose it.
  std::fflush(logInFile->file);
  logInFile->position += static_cast<int64_t>(written);
}

// Call with logFileWriteLock held. The OpenFile destructor does the closing, and the next batch
// opens a new file.
void LogDebug::CloseLogFile() { logInFile.reset(); }

std::string LogDebug::GetLogFileRootPath() {
  HOOK(GetLogFileRootPath);
  return logRootPath;
}

// Makes a new name on every call and opens nothing; GetCurrentLogFilePath tells which file is in
// use.
std::string LogDebug::GetLogFilePath() {
  HOOK(GetLogFilePath);
  return logRootPath + DateTime::Now().ToString(kLogFileNamePattern) + ".log";
}

void LogDebug::CheckValidPath(const std::string& filePath) {
  HOOK(CheckValidPath, filePath);
  const std::string_view folder = ParentPath(filePath);
  // A bare file name has an empty folder part and needs nothing created.
  if (!folder.empty() && !DirectoryExists(folder)) CreateDirectories(folder);
}

std::optional<std::string> LogDebug::GetCurrentLogFilePath() {
  HOOK(GetCurrentLogFilePath);
  std::lock_guard hold(logFileWriteLock);
  if (!logInFile) return std::nullopt;
  // Copied under the lock, since the writer may replace the open file at any moment. There is no
  // path before the first batch is written or after Destroy has closed the file.
  return logInFile->path;
}

void LogDebug::DeleteOldLogFiles() {
  HOOK(DeleteOldLogFiles);
  // The task captures a copy of the path and not the logger, so it can outlive the logger.
  const std::string folder = logRootPath;
  Engine::WorkPool::Run([folder] {
    try {
      const std::vector<std::string> files = ListFiles(folder, "*", SearchDepth::AllFolders);
      if (files.size() < MAX_FILE_COUNT) return;
      std::vector<std::pair<int64_t, std::string>> byAccess;
      for (const std::string& file : files) byAccess.emplace_back(LastAccessTime(file).Ticks(), file);
      // Orders by access time, oldest first, with equal times ordered by path.
      std::sort(byAccess.begin(), byAccess.end());
      // With 50 files, i runs from 0 to 19 and 20 are deleted; with 73, 43 are. Adding on the left
      // avoids an unsigned subtraction that could wrap.
      for (size_t i = 0; i + kKeptFileCount < byAccess.size(); ++i) DeleteFile(byAccess[i].second);
    } catch (const Error&) {
      // A pass that fails (the folder went away) ends quietly; what it deleted stays deleted.
    }
  });
}

void LogDebug::ReadFile(const std::string& filePath, Callback<void(Ref<FileInfo>)> callback, bool shouldCompressZip) {
  HOOK(ReadFile, filePath, callback, shouldCompressZip);
  // These requests are refused silently: the callback does not run.
  if (!callback || bDestroyLog.load() || filePath.empty()) return;
  // Declared outside the locked block, so that it is destroyed after the lock has been released.
  std::unique_ptr<Thread> finished;
  {
    std::lock_guard hold(readInfoSetLock);
    for (const Ref<FileInfo>& queued : readingFileSet) {
      // Compares with waiting requests only. One the reader has already taken is no longer in the
      // queue, so the same pair can then be queued again.
      if (queued->filePath == filePath && queued->callback == callback) return;
    }
    auto request = New<FileInfo>();
    request->filePath = filePath;
    request->callback = std::move(callback);
    request->shouldCompressZip = shouldCompressZip;
    readingFileSet.push_back(std::move(request));
    // The reader clears this flag under the same lock and only when it finds the queue empty. A
    // request added here therefore either meets a reader that will still look at the queue or
    // starts a new one.
    if (!readerRunning) {
      readerRunning = true;
      finished = std::move(readThread);  // a reader that has ended; joined outside the lock
      Ref<LogDebug> self(this);
      readThread = std::make_unique<Thread>([self] { self->ThreadReadingFile(); });
    }
  }
}

void LogDebug::ThreadReadingFile() {
  while (!bDestroyLog.load()) {
    Ref<FileInfo> request;
    {
      std::lock_guard hold(readInfoSetLock);
      if (readingFileSet.empty()) {
        readerRunning = false;
        return;
      }
      request = std::move(readingFileSet.front());
      readingFileSet.pop_front();
    }
    const std::string& path = request->filePath;
    // Tested apart from the read so that a missing file gets its own error code. Both kinds of
    // failure still reach the callback.
    if (FileExists(path)) {
      try {
        Bytes content = request->shouldCompressZip ? CompressOrFail(path) : Bytes(ReadWhole(path));
        request->errCode = 0;
        request->size = static_cast<int32_t>(content.Size());
        request->content = std::move(content);
      } catch (const std::exception& error) {
        request->content = FailedContent();
        request->errCode = kReadFailed;
        request->size = 0;
        request->errorDes = error.what();
        Orrin::LogError(Describe(error));
      }
    } else {
      std::string relative = path;
      // With the root "/data/app/Log/", a missing "/data/app/Log/old/a.log" is reported as "can
      // not find file:old/a.log". A path outside the root is reported whole.
      if (relative.starts_with(logRootPath)) relative.erase(0, logRootPath.size());
      request->content = FailedContent();
      request->errCode = kFileMissing;
      request->size = 0;
      request->errorDes = "can not find file:" + Replace(relative, "\\", "/");
    }
    {
      std::lock_guard hold(mainThreadLock);
      // Gives the request away; `path` refers into it and must not be used after this.
      mainThreadFileSet.push_back(std::move(request));
    }
    Ref<LogDebug> self(this);
    // Posted once per finished read, yet one run empties the whole list, so a later run may find
    // nothing to do.
    Engine::Dispatcher::Post([self] { self->MainThreadReadCallBack(); });
  }
  std::lock_guard hold(readInfoSetLock);
  readerRunning = false;
}

void LogDebug::MainThreadReadCallBack() {
  HOOK(MainThreadReadCallBack);
  // Each request leaves the list before its callback runs, outside the lock, so that a callback that raises or logs
  // neither runs the earlier ones again nor waits on the lock.
  for (;;) {
    Ref<FileInfo> request;
    {
      std::lock_guard hold(mainThreadLock);
      if (mainThreadFileSet.empty()) return;
      request = std::move(mainThreadFileSet.front());
      mainThreadFileSet.pop_front();
    }
    // Not empty, because ReadFile refuses a request without a callback.
    request->callback(request);
  }
}

Bytes LogDebug::Compress(const std::string& filePath) {
  HOOK_STATIC(Compress, filePath);
  {
    // Opens the file just to tell the failures apart. Without it, the open failure raised in
    // ReadWhole would be caught below and come back as one zero byte.
    std::ifstream probe(filePath, std::ios::binary);
    if (!probe) throw IoError(Format("cannot open \"{0}\"", filePath));
  }
  try {
    return CompressOrFail(filePath);
  } catch (const std::exception& error) {
    Orrin::LogError(Describe(error));
    return FailedContent();
  }
}

bool LogDebug::Decompress(const std::string& zipFilePath, const std::string& unzipFilePath) {
  HOOK_STATIC(Decompress, zipFilePath, unzipFilePath);
  try {
    GunzipFile(zipFilePath, unzipFilePath);
    return true;
  } catch (const std::exception& error) {
    Orrin::LogError(Describe(error));
    return false;
  }
}

bool LogDebug::CompressFile(const std::string& srcFilePath, const std::string& zipFilePath) {
  HOOK_STATIC(CompressFile, srcFilePath, zipFilePath);
  try {
    // The compressed bytes are complete in memory before the target is touched, so a source that
    // cannot be read leaves an existing target as it was.
    WriteAllBytes(zipFilePath, CompressOrFail(srcFilePath));
    return true;
  } catch (const std::exception& error) {
    Orrin::LogError(Describe(error));
    return false;
  }
}

void LogDebug::DecompressFile(const std::string& zipFilePath, const std::string& saveFilePath) {
  HOOK_STATIC(DecompressFile, zipFilePath, saveFilePath);
  // The result is dropped, so a failure shows only in the log. Call Decompress when the outcome
  // matters.
  Decompress(zipFilePath, saveFilePath);
}

Bytes LogDebug::ReadAllBytes2(const std::string& filePath, FileAccess access, FileShare share) {
  HOOK(ReadAllBytes2, filePath, access, share);
  // Goes through text decoding, so the result can differ from the bytes on disk. GetBinaryBytes
  // returns them unchanged.
  return Bytes::FromString(ReadAllText2(filePath, access, share));
}

std::string LogDebug::ReadAllText2(const std::string& filePath, FileAccess access, FileShare share) {
  HOOK(ReadAllText2, filePath, access, share);
  const std::vector<uint8_t> bytes = ReadWhole(filePath);
  return DecodeWithByteOrderMark(bytes);
}

Bytes LogDebug::GetBytes(const std::string& contents) {
  HOOK_STATIC(GetBytes, contents);
  return Bytes::FromString(contents);
}

Bytes LogDebug::GetBinaryBytes(const std::string& filePath, FileAccess access, FileShare share) {
  HOOK_STATIC(GetBinaryBytes, filePath, access, share);
  // Read, not sized up front: a directory opens as a stream whose length is the largest offset.
  try {
    return ReadAllBytes(filePath);
  } catch (const IoError& error) {
    Orrin::LogError(Format("{0}\nLogDebug\n", error.what()));
    // A failure is null here, unlike the single zero byte of Compress. Errors other than IoError
    // pass through to the caller.
    return nullptr;
  }
}

void LogDebug::SendFileToFtp(const std::string& filePath, const std::string& url, const std::string& ftpUserName,
                             const std::string& ftpPassworld) {
  HOOK(SendFileToFtp, filePath, url, ftpUserName, ftpPassworld);
  // Read whole before the client is made, so an unreadable file raises before any transfer starts.
  const std::vector<uint8_t> bytes = ReadWhole(filePath);
  Engine::FtpClient(ftpUserName, ftpPassworld).Upload(url, bytes);
}

void LogDebug::EngineWebReqPostBytes(const std::string& uri, const std::string& fileName, const Bytes& data,
                                     int32_t size, Callback<void(Ref<Engine::WebRequest>)> callback) {
  HOOK_STATIC(EngineWebReqPostBytes, uri, fileName, data, size, callback);
  EngineWebReqPostBytesWithFiled(uri, fileName, data, size, std::move(callback), "file");
}

namespace {

/// Looks at the request once per frame and hands it to the callback once it has finished.
void AwaitUpload(Ref<Engine::WebRequest> request, Callback<void(Ref<Engine::WebRequest>)> callback) {
  Engine::Dispatcher::Post([request = std::move(request), callback = std::move(callback)]() mutable {
    if (!request->IsDone()) {
      // Posts itself again with the same request and callback. The posted function holds the
      // references, which keeps the request alive between looks, even when there is no callback.
      AwaitUpload(std::move(request), std::move(callback));
    } else if (callback) {
      // Finished does not mean successful: no status is tested here, so the callback must check
      // the outcome itself.
      callback(request);
    }
  });
}

/// The form of one file field, not yet sent. The whole array goes out, whatever the caller's size says; the copy
/// keeps it as it was when the upload was asked for.
Ref<Engine::WebRequest> MakeUpload(const std::string& uri, const std::string& fileName, const Bytes& data,
                                   const std::string& filedName) {
  List<Ref<Engine::FormSection>> form{
      New<Engine::FormSection>(filedName, data.Clone(), "application/octet-stream", fileName)};
  Ref<Engine::WebRequest> request = Engine::WebRequest::PostMultipart(uri, form);
  request->SetTimeout(LogDebug::kUploadTimeoutSeconds);
  return request;
}

}  // namespace

void LogDebug::EngineWebReqPostBytesWithFiled(const std::string& uri, const std::string& fileName, const Bytes& data,
                                              int32_t size, Callback<void(Ref<Engine::WebRequest>)> callback,
                                              const std::string& filedName) {
  HOOK_STATIC(EngineWebReqPostBytesWithFiled, uri, fileName, data, size, callback, filedName);
  Ref<Engine::WebRequest> request = MakeUpload(uri, fileName, data, filedName);
  request->Send();
  // Returns to the caller right after sending; the polling then runs from the dispatcher.
  // EngineWebReqAsy waits on the object returned by Send instead.
  AwaitUpload(std::move(request), std::move(callback));
}

// The strings, data and callback are taken by value because the routine outlives the call:
// references to the caller's arguments could dangle once it suspends.
Engine::Routine LogDebug::EngineWebReqAsy(std::string uri, std::string fileName, Bytes data, int32_t size,
                                          Callback<void(Ref<Engine::WebRequest>)> callback, std::string filedName) {
  HOOK_ROUTINE_STATIC(EngineWebReqAsy, uri, fileName, data, size, callback, filedName);
  const Ref<Engine::WebRequest> request = MakeUpload(uri, fileName, data, filedName);
  co_await Ref<Engine::WaitObject>(request->Send());
  if (callback) callback(request);
}

namespace {

std::string TaggedLine(const std::string& message, const std::optional<std::string>& tag) {
  // A null tag and an empty one both fall back to "LogDebug".
  const std::string prefix = tag && !tag->empty() ? *tag : "LogDebug";
  return prefix + " " + DateTime::Now().ToString() + " :" + message;
}

}  // namespace

void LogDebug::LogError(const std::string& message, const std::optional<std::string>& tag) {
  HOOK_STATIC(LogError, message, tag);
  // The qualifier is needed: inside the class a plain LogError would name this member and not the
  // log's function.
  Orrin::LogError(TaggedLine(message, tag));
}

void LogDebug::LogWarning(const std::string& message, const std::optional<std::string>& tag) {
  HOOK_STATIC(LogWarning, message, tag);
  Orrin::LogWarning(TaggedLine(message, tag));
}

void LogDebug::StopwatchTime(const std::string& key, bool start) {
  HOOK_STATIC(StopwatchTime, key, start);
  constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;
  // A unique_lock, so that it can be released before logging. Logging runs listeners, and one that
  // used a stopwatch would otherwise block on this lock.
  std::unique_lock hold(watchLock);
  auto& watches = Stopwatches();
  if (start) {
    // Starting a key that is already running restarts it from now.
    watches[key] = MonotonicNanoseconds();
    return;
  }
  const auto found = watches.find(key);
  if (found == watches.end()) {
    hold.unlock();
    Orrin::LogError("No key exists; key: " + key);
    return;
  }
  // Whole milliseconds, rounded down: 2,999,999 ns logs as 2. The entry stays in the map, so a
  // second stop logs the time since the same start.
  const int64_t elapsed = (MonotonicNanoseconds() - found->second) / kNanosecondsPerMillisecond;
  hold.unlock();
  Orrin::LogInfo(key + ": " + ToText(elapsed));
}

}  // namespace Orrin::Base
