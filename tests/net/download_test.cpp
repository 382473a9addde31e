// The download engine against real servers: nginx over http and https, and a Python server for the faults. Every
// test runs in both modes, blocking and asynchronous.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "core/errors.h"
#include "engine/device/settings.h"
#include "net/download_fixture.h"
#include "net/download_task_manager.h"
#include "net/download_transport.h"
#include "net/http_range_request.h"
#include "support/peers.h"

namespace Orrin::Base::Testing {
namespace {

using Orrin::Testing::NginxPeer;
using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;

// Resuming at byte 100 leaves 250000 bytes to fetch.
constexpr int64_t kFileSize = 250100;
constexpr int64_t kResumeFrom = 100;

// Runs each test once per mode: the parameter false means blocking, true asynchronous. The manager
// and the fault server are made on first use and then shared by the fetches of that test. Members
// are destroyed in reverse order, so the fixture lets go of its task and manager before the fault
// server goes.
class DownloadThreaded : public ::testing::TestWithParam<bool> {
 protected:
  bool Async() const { return GetParam(); }

  const Ref<HttpDownload>& Manager() {
    if (!manager_) manager_ = New<HttpDownload>(Async());
    return manager_;
  }

  PythonPeer& Faults() {
    if (!faults_) faults_ = std::make_unique<PythonPeer>(SourceDir() / "tests/net/download_peer.py");
    return *faults_;
  }
  std::string FaultUrl(const std::string& path) { return "http://127.0.0.1:" + std::to_string(Faults().Port()) + path; }

  /// Files one task with a fresh handler and waits for its end.
  Ref<RecordingHandler> Fetch(const std::string& url, int64_t start = 0, int64_t end = -1,
                              std::function<void(const Ref<Task>&)> onData = {}) {
    // The callback is set before the task is filed, because from then on a worker may already be
    // delivering data. The task stays in task_ so that a test can read its sizes after the end.
    auto handler = New<RecordingHandler>();
    handler->onData = std::move(onData);
    task_ = Manager()->ReqTask(url, "", handler, start, end);
    Manager()->Request(task_);
    EXPECT_TRUE(handler->WaitForEnds()) << url;
    return handler;
  }

  /// A refusal's text as the handler hears it: the code's text, then the status (or step) the way each mode adds it.
  std::string Refusal(WEB_REQ_CODE code, int64_t detail, bool blockingAddsDetail) const {
    // For status 416 the blocking text ends in ":416" and the asynchronous one in "@416". Where
    // the blocking mode adds nothing, its text is the code's text alone.
    const std::string text = WEB_REQ_CODE_DESC::GetCodeDesc(code);
    if (Async()) return text + "@" + std::to_string(detail);
    return blockingAddsDetail ? text + ":" + std::to_string(detail) : text;
  }

  // Exactly one error and no finish: a task must not report its end twice or in both ways. The
  // ASSERT guards the index below, since it leaves this helper when the list is empty.
  void ExpectOneError(const RecordingHandler& handler, WEB_REQ_CODE code, TASK_STATE state = TASK_STATE::Error) {
    const auto errors = handler.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, static_cast<int32_t>(code)) << errors[0].text;
    EXPECT_EQ(errors[0].state, state);
    EXPECT_EQ(handler.Finished(), 0);
  }

  // The two modes read through buffers of their own sizes, and no single data call may carry more
  // than one of them holds.
  int32_t LargestRead() const { return Async() ? HttpRequestA::kCacheSize : HttpThread::kBufferSize; }

  std::unique_ptr<PythonPeer> faults_;
  Ref<HttpDownload> manager_;
  Ref<Task> task_;
};

INSTANTIATE_TEST_SUITE_P(Modes, DownloadThreaded, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Asynchronous" : "Blocking"; });

TEST_P(DownloadThreaded, ResumesFromEveryKindOfMirror) {
  ScratchFolder folder;
  const std::filesystem::path site = folder.Path() / "site";
  std::filesystem::create_directory(site);
  WriteFile(site / "bundle.bin", Pattern(0, kFileSize));
  const TestCertificates certificates = MakeCertificates(folder.Path());
  // The setting is shared by the whole process. It has to name the test authority before the https
  // fetch and is cleared at the end, so that later tests do not inherit it.
  Engine::Settings::Override(Engine::SettingKeys::kTrustedCertificates, certificates.caFile.string());
  NginxPeer plain({.root = site});
  NginxPeer secure({.root = site, .tlsCertificate = certificates.serverCertificate, .tlsKey = certificates.serverKey});

  // nginx honours the range; the fault server answers 200 with the whole file, whose head must be dropped.
  for (const std::string& url :
       {plain.Url("/bundle.bin"), secure.Url("/bundle.bin"), FaultUrl("/norange/" + std::to_string(kFileSize))}) {
    SCOPED_TRACE(url);
    const auto handler = Fetch(url, kResumeFrom);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(handler->Errors().empty()) << handler->Errors().front().text;
    EXPECT_EQ(handler->Finished(), 1);
    // Both figures count from the resume point: 250100 - 100 = 250000, even where the server
    // answers with the whole file.
    EXPECT_EQ(task_->GetSize(), kFileSize - kResumeFrom);
    EXPECT_EQ(task_->GetLength(), kFileSize - kResumeFrom);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two bodies of 250000 bytes.
    EXPECT_TRUE(handler->Body() == Pattern(kResumeFrom, kFileSize));
    EXPECT_TRUE(handler->Contiguous());
    EXPECT_LE(handler->LargestChunk(), LargestRead());
  }
  Engine::Settings::Clear();
}

// The bytes that came before the break are delivered and kept, so a later request could resume
// behind them. The failure follows as one error, with no finish.
TEST_P(DownloadThreaded, ACutBodyKeepsItsBytesAndFailsOnce) {
  const auto handler = Fetch(FaultUrl("/cut/250000/1000"));
  EXPECT_TRUE(handler->Body() == Pattern(0, 1000));
  ExpectOneError(*handler, WEB_REQ_CODE::Exception);
  // The caller deletes its partial file when the text ends in a status, so it must not end in a count.
  EXPECT_FALSE(handler->Errors()[0].text.ends_with("1000"));
}

TEST_P(DownloadThreaded, RefusedAnswers) {
  struct Case {
    const char* path;
    WEB_REQ_CODE code;
    int64_t detail;  // the status that the asynchronous text carries
    // True only for the plain HTTP errors; for the other refusals the blocking text carries no
    // number.
    bool blockingAddsDetail;
  } cases[] = {
      {"/status/416", WEB_REQ_CODE::HttpError, 416, true},
      {"/redirect", WEB_REQ_CODE::HttpError, 302, true},
      {"/chunked", WEB_REQ_CODE::NotSupportChunk, 206, false},
      {"/gzip", WEB_REQ_CODE::NotSupportGzip, 206, false},
      {"/deflate", WEB_REQ_CODE::NotSupportGzip, 206, false},
      {"/location", WEB_REQ_CODE::NotSupportRedirection, 200, false},
      {"/nolength", WEB_REQ_CODE::HeadError, 200, false},
      {"/negative", WEB_REQ_CODE::HeadError, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto handler = Fetch(FaultUrl(c.path));
    ExpectOneError(*handler, c.code);
    EXPECT_EQ(handler->Errors()[0].text, Refusal(c.code, c.detail, c.blockingAddsDetail));
    // The refusal is decided from the head, before any byte of the body reaches the handler.
    EXPECT_EQ(handler->DataCalls(), 0);
  }
  // A head that outgrows the cache, and one whose length is no number.
  const auto big = Fetch(FaultUrl("/bighead"));
  ExpectOneError(*big, WEB_REQ_CODE::HeadError);
  const auto bad = Fetch(FaultUrl("/badlength"));
  ExpectOneError(*bad, WEB_REQ_CODE::Exception);
  // The text names the exception's type, which tells a length that cannot be parsed from other
  // failures under the same code.
  EXPECT_NE(bad->Errors()[0].text.find("FormatError"), std::string::npos) << bad->Errors()[0].text;
}

TEST_P(DownloadThreaded, HeadsInPiecesAndEmptyBodies) {
  for (const std::string path : {"/split/5000", "/barelf/5000"}) {
    SCOPED_TRACE(path);
    const auto handler = Fetch(FaultUrl(path));
    EXPECT_EQ(handler->Finished(), 1);
    EXPECT_TRUE(handler->Body() == Pattern(0, 5000));
  }
  // An answer without a body is a success: the finish arrives although no data call came before
  // it.
  const auto empty = Fetch(FaultUrl("/status/200"));
  EXPECT_EQ(empty->Finished(), 1);
  EXPECT_EQ(empty->DataCalls(), 0);
}

TEST_P(DownloadThreaded, CancellingARunningTask) {
  // The state changes inside the first data call, and the request must notice it before it
  // delivers again. That is why exactly one data call is expected below, although the file needs
  // more than that.
  const auto handler =
      Fetch(FaultUrl("/file/250000"), 0, -1, [](const Ref<Task>& task) { task->SetState(TASK_STATE::Canceling); });
  ExpectOneError(*handler, WEB_REQ_CODE::TaskCanceled, TASK_STATE::Canceled);
  // The 3 shows up only in the asynchronous text, as "@3"; the blocking text is the code's text
  // alone.
  EXPECT_EQ(handler->Errors()[0].text, Refusal(WEB_REQ_CODE::TaskCanceled, 3, false));
  EXPECT_EQ(handler->DataCalls(), 1);
}

TEST_P(DownloadThreaded, DisposeStopsARunningTask) {
  // A plain pointer is enough, because the fixture holds the manager until the test is over.
  HttpDownload* manager = Manager().Get();
  // Dispose is called from within a data call, so it must return without waiting for the very
  // request that is making that call; otherwise neither would end.
  const auto handler = Fetch(FaultUrl("/file/250000"), 0, -1, [manager](const Ref<Task>&) { manager->Dispose(); });
  ExpectOneError(*handler, WEB_REQ_CODE::ThreadStop);
  EXPECT_EQ(handler->Errors()[0].text, Refusal(WEB_REQ_CODE::ThreadStop, 3, false));
}

TEST_P(DownloadThreaded, AFailingHandlerIsTold) {
  const auto handler =
      Fetch(FaultUrl("/file/250000"), 0, -1, [](const Ref<Task>&) { throw StateError("the disk is full"); });
  // The modes report a throwing handler under different codes, but both carry the exception's
  // message in the text.
  ExpectOneError(*handler, Async() ? WEB_REQ_CODE::SystemError : WEB_REQ_CODE::Exception);
  EXPECT_NE(handler->Errors()[0].text.find("the disk is full"), std::string::npos);
}

TEST_P(DownloadThreaded, StalledServersHoldFiveTasksAtOnce) {
  // One handler serves all eight tasks, so the wait further down has to count eight ends.
  auto handler = New<RecordingHandler>();
  std::vector<Ref<Task>> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(Manager()->ReqTask(FaultUrl("/stall"), "", handler, 0, -1));
    Manager()->Request(tasks.back());
  }
  // Polled, not timed: five connections appear as the five threads or slots take their tasks.
  while (PlainGet(Faults().Port(), "/count") != "5") std::this_thread::yield();
  // Each comparison adds 0 or 1. With eight tasks filed and five taken, three must still be Ready.
  int waiting = 0;
  for (const Ref<Task>& task : tasks) waiting += task->GetState() == TASK_STATE::Ready;
  EXPECT_EQ(waiting, 3);
  // Releasing the stalled connections frees the workers for the three waiting tasks. Those run
  // into the same path, so all eight are expected to end in the same error.
  PlainGet(Faults().Port(), "/release");
  EXPECT_TRUE(handler->WaitForEnds(8));
  for (const auto& error : handler->Errors()) EXPECT_EQ(error.code, static_cast<int32_t>(WEB_REQ_CODE::HeadError));
}

TEST_P(DownloadThreaded, UnreachableServers) {
  // A port nobody listens on: the blocking connect raises (-9); the asynchronous one records the socket's errno.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the address leaves the port at 0, which makes the kernel choose a free one;
  // getsockname then reads back which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  // The socket stays open until the fetch has ended. It is bound but never listens, so the
  // connection is refused, and no other program can be given the port meanwhile.
  const auto handler = Fetch(url);
  ::close(fd);
  ASSERT_EQ(handler->Errors().size(), 1u);
  // ECONNREFUSED is a system error number and no WEB_REQ_CODE, so ExpectOneError does not fit
  // here.
  EXPECT_EQ(handler->Errors()[0].code, Async() ? ECONNREFUSED : static_cast<int32_t>(WEB_REQ_CODE::Exception));
}

TEST_P(DownloadThreaded, UntrustedCertificatesAreRefused) {
  ScratchFolder folder;
  WriteFile(folder.Path() / "f.bin", "abc");
  const TestCertificates certificates = MakeCertificates(folder.Path());
  Engine::Settings::Override(Engine::SettingKeys::kTrustedCertificates, certificates.caFile.string());
  NginxPeer stranger(
      {.root = folder.Path(), .tlsCertificate = certificates.strangerCertificate, .tlsKey = certificates.strangerKey});
  NginxPeer trusted(
      {.root = folder.Path(), .tlsCertificate = certificates.serverCertificate, .tlsKey = certificates.serverKey});
  // A certificate of no trusted authority, and a trusted one that does not name the host asked for.
  for (const std::string& url :
       {stranger.Url("/f.bin"), "https://localhost:" + std::to_string(trusted.Port()) + "/f.bin"}) {
    SCOPED_TRACE(url);
    const auto handler = Fetch(url);
    ExpectOneError(*handler, WEB_REQ_CODE::Exception);
    // The handshake fails before a request is answered, so nothing of the file may reach the
    // handler.
    EXPECT_EQ(handler->DataCalls(), 0);
  }
  Engine::Settings::Clear();
}

// Filing and taking, with a pool that runs nothing so that the queue holds still.
class IdlePool : public Object, public IHttpThread {
  // Stands in for the worker threads. It only counts the wake-up calls, which lets the test take
  // tasks from the queue itself, one by one.
  ORRIN_OBJECT_CLASS;
  void Start(const Weak<HttpDownload>&) override {}
  void Stop() override {}
  bool IsRunning() override { return false; }
  void SetEvent() override { ++signals; }
  void Run(const Weak<HttpDownload>&) override {}
  int signals = 0;
};

TEST(DownloadQueueThreaded, FilingTakingAndCancelling) {
  auto manager = New<HttpDownload>(false);
  auto pool = New<IdlePool>();
  // The pool is swapped before anything is filed; a working pool could take the tasks before the
  // checks below see them.
  manager->m_ThreadMgr = pool;
  auto handler = New<RecordingHandler>();

  // The number belongs to the task from ReqTask on and does not depend on the order of filing:
  // second is filed first and still returns 2.
  const Ref<Task> first = manager->ReqTask("http://a.test/1", "", handler, 0, -1);
  const Ref<Task> second = manager->ReqTask("http://a.test/2", "", handler, 0, -1);
  EXPECT_EQ(manager->Request(second), 2u);
  EXPECT_EQ(manager->Request("http://a.test/3", "", handler, 0, -1), 3u);
  EXPECT_EQ(manager->Request(first), 1u);
  // One signal for each of the three filings.
  EXPECT_EQ(pool->signals, 3);

  // Cancelled and removed: skipped for good. Cancelled alone: still handed out, marked.
  manager->CancelRequest(3);
  manager->RemoveTask(3);
  manager->CancelRequest(1);
  // Tasks come out in the order they were filed: 2, 3, 1. Task 3 was removed, so first follows
  // directly after second.
  EXPECT_EQ(manager->GetTask(), second);
  const Ref<Task> cancelled = manager->GetTask();
  EXPECT_EQ(cancelled, first);
  EXPECT_EQ(cancelled->GetState(), TASK_STATE::Canceling);
  EXPECT_EQ(manager->GetTask(), nullptr);
  // The removed task must not linger in the list either.
  EXPECT_EQ(manager->m_lst.Count(), 0);

  // Starting the request makes it Downloading again, so it runs to its end.
  PythonPeer faults(SourceDir() / "tests/net/download_peer.py");
  // The task was filed with a made-up host, so it is pointed at the fault server before it runs.
  cancelled->SetUrl("http://127.0.0.1:" + std::to_string(faults.Port()) + "/file/3000");
  // Do runs on this thread and returns when the request is over, so the results can be checked
  // without waiting. The caller supplies both buffers.
  New<HttpThread>()->Do(cancelled, Bytes::Zeroed(HttpThread::kBufferSize), Bytes::Zeroed(HttpThread::kBufferSize));
  EXPECT_EQ(cancelled->GetState(), TASK_STATE::Finished);
  EXPECT_TRUE(handler->Body() == Pattern(0, 3000));
  EXPECT_TRUE(handler->Errors().empty());
}

}  // namespace
}  // namespace Orrin::Base::Testing
