/*
 * Follows log entries from the call that pushes them, through a buffer and a background writer,
 * into dated files, and then back out through reads, compression and uploads. Destroy is the point
 * where earlier entries must be on disk, so tests call it before they look at the files. Read
 * results and web responses arrive while frames run, which is why those tests pump frames;
 * background work is awaited by polling. The logger is a shared instance, so the fixture destroys
 * it after each test and fetches a new one for the next.
 */
#include "base/log_debug.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/base_loader.h"
#include "base/fixture/embbed_panel.h"
#include "base/scratch.h"
#include "core/date_time.h"
#include "core/files.h"
#include "core/hook.h"
#include "core/regex.h"
#include "core/registry.h"
#include "core/sync.h"
#include "engine/device/application.h"
#include "engine/scene/runtime.h"
#include "engine/web/web_request.h"
#include "support/hook_target.h"
#include "support/peers.h"

namespace Orrin::Base {
namespace {

namespace fs = std::filesystem;

/// Hears the log while it lives.
class LogCapture {
 public:
  LogCapture()
      : listener_([this](const std::string& message, const std::string&, LogType) {
          // Messages can come from other threads, so the list is guarded.
          std::lock_guard hold(lock);
          lines.push_back(message);
        }) {
    AddLogListener(listener_);
  }
  // The listener holds `this`, so it has to be gone before the members are.
  ~LogCapture() { RemoveLogListener(listener_); }
  bool Has(std::string_view part) {
    std::lock_guard hold(lock);
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::mutex lock;
  std::vector<std::string> lines;

 private:
  LogListener listener_;
};

class LogDebugTest : public testing::Test {
 protected:
  void SetUp() override {
    data = scratch.Path();
    // The folders are redirected before the logger is fetched, so its log folder lies under the
    // scratch folder.
    Engine::Application::SetFolders((data / "package").string(), data.string());
    logger = LogDebug::GetInstance();
  }
  void TearDown() override {
    // Some tests have already destroyed this logger, so a second call has to be harmless. It comes
    // before the delete because the writer may still be using a file in there.
    logger->Destroy();
    fs::remove_all(data);
  }
  /// The log folder, as the logger names it (the bundle folder ends in "/" and "/Log/" follows).
  std::string LogFolder() const { return data.string() + "/AssetBundles/Android//Log/"; }
  std::vector<std::string> LogFiles() const {
    // A logger that has written nothing may have made no folder, which counts as no files.
    if (!DirectoryExists(LogFolder())) return {};
    return ListFiles(LogFolder(), "*", SearchDepth::AllFolders);
  }
  /// Runs frames until `done`, failing after many.
  template <class F>
  void FramesUntil(F done) {
    // Running frames is what delivers the callbacks, and yielding gives worker threads time to get
    // on. The cap turns a callback that does not come into a failure instead of a hang.
    for (int frame = 0; frame < 100000 && !done(); ++frame) {
      Engine::Runtime::RunFrame();
      std::this_thread::yield();
    }
    ASSERT_TRUE(done());
  }

  Testing::ScratchFolder scratch{"log-debug"};
  fs::path data;
  Ref<LogDebug> logger;
};

/// `path` gunzipped by Python's gzip module.
std::string PythonGunzip(const std::string& path) {
  // Unpacks with a separate gzip implementation, so an error shared by the logger's own two
  // directions cannot hide.
  const std::string command =
      "/usr/bin/python3 -c \"import gzip,sys; sys.stdout.buffer.write(gzip.decompress("
      "open(sys.argv[1],'rb').read()))\" " +
      path;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // The byte count from fread is passed on, so zero bytes in the data survive.
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

TEST_F(LogDebugTest, AnEntryBeforeDestroyIsInItsFileAndReadsBackCompressed) {
  logger->SetEnableLogFile(true);
  logger->HandleLog("a", "t", LogType::Warning);
  // No wait follows: once Destroy returns, the entry has to be in the file.
  logger->Destroy();
  const std::vector<std::string> files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  const Regex name("^\\d{4}-\\d\\d-\\d\\d\\.\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.log$");
  EXPECT_TRUE(name.IsMatch(FileName(files[0]))) << files[0];
  // The file opens with the UTF-8 mark. The type name runs straight into the message, then come a
  // newline, the stack text and another newline.
  EXPECT_EQ(ReadAllBytes(files[0]).ToString(), "\xEF\xBB\xBFWarninga\nt\n");

  logger = LogDebug::GetInstance();  // a new logger after Destroy
  const std::thread::id mainThread = std::this_thread::get_id();
  Ref<LogDebug::FileInfo> compressed, missing;
  // The read is asynchronous; its callback must arrive on the thread that runs the frames. The
  // last argument asks for gzip.
  logger->ReadFile(
      files[0],
      [&](Ref<LogDebug::FileInfo> info) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        compressed = info;
      },
      true);
  logger->ReadFile(
      logger->GetLogFileRootPath() + "x.log", [&](Ref<LogDebug::FileInfo> info) { missing = info; }, false);
  FramesUntil([&] { return compressed && missing; });
  EXPECT_EQ(compressed->errCode, 0);
  // The size is that of the compressed content, not of the file on disk.
  EXPECT_EQ(compressed->size, static_cast<int32_t>(compressed->content.Size()));
  const std::string zipped = (data / "read.gz").string();
  WriteAllBytes(zipped, compressed->content.Span());
  EXPECT_EQ(PythonGunzip(zipped), "\xEF\xBB\xBFWarninga\nt\n");
  // A missing file still gets its callback, with an error code and a text naming the file without
  // its folder.
  EXPECT_EQ(missing->errCode, LogDebug::kFileMissing);
  EXPECT_EQ(missing->errorDes, "can not find file:x.log");
  EXPECT_EQ(missing->size, 0);
  // The content holds one byte although the size is 0, so readers must go by `size` and not by the
  // length of the content.
  EXPECT_EQ(missing->content.Size(), 1u);
}

TEST_F(LogDebugTest, NothingIsWrittenWhileOff) {
  // File logging is off until it is enabled, so this entry leaves neither a file nor a current
  // path.
  logger->HandleLog("quiet", "", LogType::Log);
  logger->Destroy();
  EXPECT_TRUE(LogFiles().empty());
  EXPECT_EQ(logger->GetCurrentLogFilePath(), std::nullopt);
}

using ::Orrin::Testing::LambdaTarget;

TEST_F(LogDebugTest, AFullBufferDropsTheNewestEntries) {
  // The writer asks for a file name before it writes; holding it there keeps it from taking the buffer.
  WaitEvent writerHeld(ResetMode::Manual), release(ResetMode::Manual);
  const std::string path = LogFolder() + "held.log";
  // The replacement runs on the writer's thread: it reports that it has arrived, blocks until
  // released, and then returns a fixed path so that the test knows which file to read.
  Hooks::Set(LogDebug::StaticClass(), "GetLogFilePath", New<LambdaTarget>([&](CallFrame& frame) {
               writerHeld.Set();
               release.Wait();
               frame.Push(*frame.signature->result, Arg::Text(path));
             }));
  logger->SetEnableLogFile(true);
  logger->PushLog("first", "", LogType::Log);
  // The loop must not start earlier, or the writer could empty the buffer while it is being
  // filled.
  writerHeld.Wait();
  // Pushes 3001 entries, m0 to m3000; all but the last find room.
  for (int i = 0; i <= 3000; ++i) logger->PushLog("m" + std::to_string(i), "", LogType::Log);
  release.Set();
  logger->Destroy();
  // Cleared only after Destroy, when the writer no longer needs it. Left in place, it would reach
  // later tests with references to locals that are gone.
  Hooks::Clear(LogDebug::StaticClass(), "GetLogFilePath");
  const std::string text = ReadAllText(path);
  EXPECT_NE(text.find("Logfirst\n\nLogm0\n\n"), std::string::npos);
  EXPECT_NE(text.find("Logm2999\n"), std::string::npos);
  EXPECT_EQ(text.find("Logm3000\n"), std::string::npos);  // the 3001st found the buffer full
}

TEST_F(LogDebugTest, AFileRotatesOnlyOncePastItsSize) {
  logger->SetEnableLogFile(true);
  // The mark (3), "Log" (3) and two newlines (2) make the file exactly MAX_SIZE bytes long.
  logger->PushLog(std::string(LogDebug::MAX_SIZE - 8, 'x'), "", LogType::Log);
  // The path is empty until the writer has opened a file, and the file may not exist yet, so both
  // are checked before the size.
  const auto sizeIs = [&](int64_t size) {
    const auto path = logger->GetCurrentLogFilePath();
    return path && FileExists(*path) && FileSize(*path) == size;
  };
  while (!sizeIs(LogDebug::MAX_SIZE)) std::this_thread::yield();
  const std::string first = *logger->GetCurrentLogFilePath();
  // Adds 6 bytes: "Log", "b" and two newlines. The limit is compared before writing and must be
  // exceeded, so a file of exactly MAX_SIZE still takes this entry.
  logger->PushLog("b", "", LogType::Log);  // at exactly MAX_SIZE: the same file
  while (!sizeIs(LogDebug::MAX_SIZE + 6)) std::this_thread::yield();
  EXPECT_EQ(*logger->GetCurrentLogFilePath(), first);
  // Files opened within one hundredth of a second share a name, so let the name move on first.
  const std::string name = DateTime::Now().ToString("yyyy-MM-dd.HH-mm-ss-ff");
  while (DateTime::Now().ToString("yyyy-MM-dd.HH-mm-ss-ff") == name) std::this_thread::yield();
  // The current file is now 6 bytes past the limit, so this entry opens a second one.
  logger->PushLog("c", "", LogType::Log);
  logger->Destroy();
  EXPECT_EQ(LogFiles().size(), 2u);
  // The first file has not grown, so "c" went into the other.
  EXPECT_EQ(FileSize(first), LogDebug::MAX_SIZE + 6);
}

void SetAccessTime(const std::string& path, int64_t unixSeconds) {
  // Sets access and modification time to the same second.
  const struct utimbuf times { unixSeconds, unixSeconds };
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// File i was last read at 1,700,000,000 + i. Of the 57 files the 30 latest stay, numbers 27 to 56,
// so the oldest time left is 1,700,000,027.
TEST_F(LogDebugTest, RetentionKeepsTheThirtyMostRecentlyRead) {
  CreateDirectories(LogFolder() + "old");
  for (int i = 0; i < 57; ++i) {
    // Every third file lies in a subfolder or has another extension; all of them count.
    const std::string path =
        LogFolder() + (i % 3 == 0 ? "old/" : "") + std::to_string(i) + (i % 3 == 1 ? ".txt" : ".log");
    WriteAllText(path, "x");
    // Stamped after writing, because the write itself would change the times.
    SetAccessTime(path, 1'700'000'000 + i);
  }
  // The deletion may still be going on when this returns, hence the wait for the count to drop.
  logger->DeleteOldLogFiles();
  while (LogFiles().size() > 30) std::this_thread::yield();
  for (const std::string& file : LogFiles()) EXPECT_GE(LastAccessTime(file).ToUnixSeconds(), 1'700'000'027) << file;
}

TEST_F(LogDebugTest, ARaisingReadCallbackRunsOnce) {
  WriteAllText((data / "a.txt").string(), "a");
  int first = 0, second = 0;
  logger->ReadFile((data / "a.txt").string(),
                   [&](Ref<LogDebug::FileInfo>) {
                     ++first;
                     // The exception must neither stop the second read's callback nor cause this
                     // one to be delivered again.
                     throw StateError("the callback fails");
                   },
                   false);
  logger->ReadFile((data / "a.txt").string(), [&](Ref<LogDebug::FileInfo> info) { second += info->size; }, false);
  FramesUntil([&] { return second > 0; });
  // One more frame gives a callback left in the queue the chance to run again and be noticed.
  Engine::Runtime::RunFrame();
  EXPECT_EQ(first, 1);
  // The file is one byte long, so a second delivery would make this 2.
  EXPECT_EQ(second, 1);
}

TEST_F(LogDebugTest, GzipHelpersAndRawReads) {
  const std::string plain = (data / "plain.txt").string(), zipped = (data / "plain.gz").string();
  WriteAllText(plain, "hello hello hello");
  EXPECT_TRUE(LogDebug::CompressFile(plain, zipped));
  EXPECT_EQ(PythonGunzip(zipped), "hello hello hello");
  EXPECT_TRUE(LogDebug::Decompress(zipped, (data / "back.txt").string()));
  EXPECT_EQ(ReadAllText((data / "back.txt").string()), "hello hello hello");
  EXPECT_FALSE(LogDebug::Decompress(plain, (data / "bad.txt").string()));  // not gzip
  // The failures differ by helper: Compress throws for a missing file, Decompress returns false
  // for bad input, and GetBinaryBytes gives an empty result.
  EXPECT_THROW(LogDebug::Compress((data / "missing").string()), IoError);
  EXPECT_FALSE(LogDebug::GetBinaryBytes((data / "missing").string(), FileAccess::Read, FileShare::ReadWrite));
  // A folder opens as a stream whose length is the largest offset; nothing that size is made for it.
  EXPECT_FALSE(LogDebug::GetBinaryBytes(data.string(), FileAccess::Read, FileShare::ReadWrite));
  EXPECT_EQ(LogDebug::GetBinaryBytes(plain, FileAccess::Read, FileShare::ReadWrite).ToString(), "hello hello hello");
  // The first two bytes mark UTF-16LE. They choose the decoding and do not appear in the text.
  WriteAllBytes((data / "utf16.txt").string(), std::vector<uint8_t>{0xFF, 0xFE, 'h', 0, 'i', 0});
  EXPECT_EQ(logger->ReadAllText2((data / "utf16.txt").string(), FileAccess::Read, FileShare::Read), "hi");
  EXPECT_THROW(logger->ReadAllBytes2((data / "missing").string(), FileAccess::Read, FileShare::Read), IoError);
}

TEST_F(LogDebugTest, TaggedLinesAndStopwatches) {
  LogCapture log;
  LogDebug::LogError("down", "Net Debug");
  // Without a tag the line starts with "LogDebug".
  LogDebug::LogWarning("plain", std::nullopt);
  LogDebug::StopwatchTime("missing", false);
  // Starting a stopwatch logs nothing; stopping it does. Together with the unknown key and the two
  // tagged lines that makes four.
  LogDebug::StopwatchTime("load", true);
  LogDebug::StopwatchTime("load", false);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_TRUE(log.lines[0].starts_with("Net Debug ") && log.lines[0].ends_with(" :down")) << log.lines[0];
  EXPECT_TRUE(log.lines[1].starts_with("LogDebug ") && log.lines[1].ends_with(" :plain")) << log.lines[1];
  EXPECT_EQ(log.lines[2], "No key exists; key: missing");
  EXPECT_TRUE(log.lines[3].starts_with("load: ")) << log.lines[3];
}

TEST_F(LogDebugTest, UploadsReachTheirServersUnchanged) {
  const fs::path ftpRoot = data / "ftp", httpRoot = data / "http";
  fs::create_directories(ftpRoot);
  fs::create_directories(httpRoot);
  Testing::PythonPeer ftp(Testing::SourceDir() / "tests/base/ftp_peer.py", {"--root", ftpRoot.string()});
  Testing::PythonPeer http(Testing::SourceDir() / "tests/base/upload_peer.py", {"--root", httpRoot.string()});
  std::string content = "line one\n";
  // Adds all 256 byte values, including zero, CR and LF, so any text conversion on the way would
  // show.
  for (int i = 0; i < 256; ++i) content += static_cast<char>(i);
  const std::string file = (data / "up.log").string();
  WriteAllText(file, content);

  logger->SendFileToFtp(file, "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/up.log", "tester", "secret");
  // The FTP upload is complete when the call returns, so the file is compared at once.
  EXPECT_EQ(ReadAllBytes((ftpRoot / "up.log").string()).ToString(), content);
  // A refused login reaches the caller as an exception.
  EXPECT_THROW(
      logger->SendFileToFtp(file, "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/x.log", "tester", "wrong"),
      IoError);

  Ref<Engine::WebRequest> finished;
  // The size passed is 1, far below the real length, to show that it does not cut the body.
  LogDebug::EngineWebReqPostBytes("http://127.0.0.1:" + std::to_string(http.Port()) + "/upload", "up.log",
                                  Bytes::FromString(content), 1,
                                  [&](Ref<Engine::WebRequest> request) { finished = request; });
  FramesUntil([&] { return static_cast<bool>(finished); });
  EXPECT_EQ(finished->ResponseCode(), 200) << finished->Error();
  // The stored name joins the form field and the file name: "file" is the field used when none is
  // given, and the routine below passes "log" instead.
  EXPECT_EQ(ReadAllBytes((httpRoot / "file-up.log").string()).ToString(), content);  // the whole array, not `size`

  // The routine form, run by a component, sends the same form under the field it is given.
  finished = nullptr;
  // A routine needs a component to run it, so one is put on a new scene object.
  const auto host = New<Engine::SceneObject>("Uploader")->AddComponent<BaseFixture::EmbbedPanel>();
  host->StartRoutine(LogDebug::EngineWebReqAsy(
      "http://127.0.0.1:" + std::to_string(http.Port()) + "/upload", "again.log", Bytes::FromString(content), 1,
      [&](Ref<Engine::WebRequest> request) { finished = request; }, "log"));
  FramesUntil([&] { return static_cast<bool>(finished); });
  EXPECT_EQ(finished->ResponseCode(), 200) << finished->Error();
  EXPECT_EQ(ReadAllBytes((httpRoot / "log-again.log").string()).ToString(), content);
}

using LogDebugThreaded = LogDebugTest;

TEST_F(LogDebugThreaded, ManyThreadsLogWhileItIsDestroyed) {
  logger->SetEnableLogFile(true);
  const LogListener hook(logger, &LogDebug::HandleLog);
  // Removed before it is added, so that an equal listener already in place does not log the lines
  // twice.
  RemoveLogListener(hook);
  AddLogListener(hook);
  std::vector<std::thread> loggers;
  // Holds the four threads back until just before Destroy, so that their logging overlaps it.
  std::atomic<bool> go{false};
  for (int t = 0; t < 4; ++t) {
    loggers.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) LogInfo("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // Logged before the threads start and before Destroy, so it is the one line sure to be in the
  // file. How many of the threads' lines get there depends on timing.
  LogInfo("before destroy");
  go.store(true);
  logger->Destroy();
  // The hook stays in place until the threads are done, so lines that come after Destroy still
  // reach the old logger and must do no harm.
  for (std::thread& thread : loggers) thread.join();
  RemoveLogListener(hook);
  const std::vector<std::string> files = LogFiles();
  // Entries that arrive late must not open a second file.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(ReadAllText(files[0]).find("Logbefore destroy\n"), std::string::npos);
}

}  // namespace
}  // namespace Orrin::Base
