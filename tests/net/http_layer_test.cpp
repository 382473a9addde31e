// The HTTP layer: the four request kinds through the front door, the buffering handler, the executor and the mirror
// racer, against the fault server and nginx.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/errors.h"
#include "core/log.h"
#include "engine/device/settings.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/web/transfer.h"
#include "net/callback_response.h"
#include "net/download_fixture.h"
#include "net/http_front_door.h"
#include "net/mirror_racer.h"
#include "net/runnable_task_executor.h"
#include "net/www.h"
#include "support/peers.h"

namespace Orrin::Base::Testing {
namespace {

using Orrin::Testing::NginxPeer;
using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;

constexpr EMHTTP_METHOD kKinds[] = {EMHTTP_METHOD::EMHTTP_METHOD_WWW, EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB,
                                    EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB,
                                    EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB_TIMEOUT};

/// What a handler's completion said, and where.
struct Outcome {
  int calls = 0;
  bool success = false;
  bool onMainThread = false;
};

class HttpLayerThreaded : public ::testing::Test {
 protected:
  HttpLayerThreaded() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Engine::Runtime::RunFrame();  // this thread runs the frames from here on
  }
  ~HttpLayerThreaded() override { Engine::Settings::Clear(); }

  PythonPeer& Faults() {
    if (!faults_) faults_ = std::make_unique<PythonPeer>(SourceDir() / "tests/net/download_peer.py");
    return *faults_;
  }
  std::string FaultUrl(const std::string& path) { return "http://127.0.0.1:" + std::to_string(Faults().Port()) + path; }

  /// Runs frames until `done`, or gives up after the wait limit of real time.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Engine::Runtime::RunFrame();
    }
    return true;
  }

  /// One request of `kind` through the front door, run to its completion.
  Ref<CCallbackResponse> Fetch(EMHTTP_METHOD kind, const std::string& url, Outcome& outcome, int32_t timeout = -1) {
    auto handler = New<CCallbackResponse>();
    handler->cMethod = kind;
    handler->url = url;
    handler->callback = [&outcome](const Any&, bool success) {
      ++outcome.calls;
      outcome.success = success;
      outcome.onMainThread = Engine::Runtime::IsMainThread();
    };
    EXPECT_TRUE(CHttp::GetInstance()->Request(kind, url, handler, timeout));
    EXPECT_EQ(outcome.calls, 0) << "the completion ran inside Request";
    EXPECT_TRUE(FramesUntil([&] { return outcome.calls > 0; })) << MethodName(kind) << " " << url;
    for (int i = 0; i < 3; ++i) Engine::Runtime::RunFrame();  // nothing further may arrive
    EXPECT_EQ(outcome.calls, 1);
    return handler;
  }

  std::unique_ptr<PythonPeer> faults_;
};

TEST_F(HttpLayerThreaded, EveryKindDecodesTheCharsetOnceOnTheMainThread) {
  for (const EMHTTP_METHOD kind : kKinds) {
    for (const std::string path : {"/gbk", "/gbkchunked"}) {
      SCOPED_TRACE(MethodName(kind) + " " + path);
      Outcome outcome;
      const auto handler = Fetch(kind, FaultUrl(path), outcome);
      EXPECT_TRUE(outcome.success) << handler->Geterror();
      EXPECT_TRUE(outcome.onMainThread);
      EXPECT_EQ(handler->Gettext(), "中文");
    }
  }
}

TEST_F(HttpLayerThreaded, ErrorStatusesAndBrokenBodiesFail) {
  struct Case {
    EMHTTP_METHOD kind;
    const char* errorStart;
  } statuses[] = {{EMHTTP_METHOD::EMHTTP_METHOD_WWW, "6|404 Not Found"},
                  {EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB, "0|404:Not Found"},
                  {EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB, "404|30:404:"},
                  {EMHTTP_METHOD::EHHTTP_METHOD_ENGINEWEB_TIMEOUT, "404|CEngineWebRequest request error:5000:404:"}};
  for (const Case& c : statuses) {
    SCOPED_TRACE(MethodName(c.kind));
    Outcome outcome;
    const auto handler = Fetch(c.kind, FaultUrl("/notfound"), outcome);
    EXPECT_FALSE(outcome.success);
    EXPECT_TRUE(handler->Geterror().starts_with(c.errorStart)) << handler->Geterror();
  }

  ScratchFolder folder;
  WriteFile(folder.Path() / "f.txt", "hello");
  const TestCertificates certificates = MakeCertificates(folder.Path());
  Engine::Settings::Override(Engine::SettingKeys::kTrustedCertificates, certificates.caFile.string());
  NginxPeer stranger(
      {.root = folder.Path(), .tlsCertificate = certificates.strangerCertificate, .tlsKey = certificates.strangerKey});
  for (const EMHTTP_METHOD kind : kKinds) {
    for (const std::string& url : {FaultUrl("/cut/100/10"), stranger.Url("/f.txt")}) {
      SCOPED_TRACE(MethodName(kind) + " " + url);
      Outcome outcome;
      const auto handler = Fetch(kind, url, outcome);
      EXPECT_FALSE(outcome.success);
      EXPECT_FALSE(handler->Geterror().empty());
    }
  }
}

TEST_F(HttpLayerThreaded, TheFrontDoorRefusesWithoutTouchingTheHandler) {
  int events = 0;
  CCallbackResponse::trackEvent = [&events](const std::string&, const Map<std::string, Any>&, int32_t) { ++events; };
  auto handler = New<CCallbackResponse>();
  EXPECT_FALSE(CHttp::GetInstance()->Request(static_cast<EMHTTP_METHOD>(4), "http://a.test/", handler, -1));
  EXPECT_FALSE(CHttp::GetInstance()->Request(static_cast<EMHTTP_METHOD>(-1), "http://a.test/", handler, -1));
  EXPECT_FALSE(CHttp::GetInstance()->Request(EMHTTP_METHOD::EMHTTP_METHOD_WWW, "", handler, -1));
  EXPECT_FALSE(CHttp::GetInstance()->Request(EMHTTP_METHOD::EMHTTP_METHOD_WWW, "http://a.test/", nullptr, -1));
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(handler->pRequest);

  // A kind that cannot start completes its handler as a failure.
  Outcome outcome;
  handler->callback = [&outcome](const Any&, bool success) {
    ++outcome.calls;
    outcome.success = success;
  };
  EXPECT_FALSE(CHttp::GetInstance()->Request(EMHTTP_METHOD::EMHTTP_METHOD_HTTPWEB, "http://[bad/", handler, -1));
  EXPECT_TRUE(FramesUntil([&] { return outcome.calls > 0; }));
  EXPECT_FALSE(outcome.success);
  EXPECT_TRUE(handler->Geterror().starts_with("0|"));
  CCallbackResponse::trackEvent = nullptr;
}

TEST_F(HttpLayerThreaded, TheRacerPacesItsSendsAndAsksAgainUntilAccepted) {
  // Three stalled mirrors: 9 attempts, 8 in the first batch, the ninth once a second of real time has passed.
  auto racer = New<BraskHttp>();
  racer->SetUrls("update.json",
                 List<std::string>{FaultUrl("/stall?m=a"), FaultUrl("/stall?m=b"), FaultUrl("/stall?m=c")});
  EXPECT_EQ(racer->sendlist.Count(), 9);
  racer->Start();
  Engine::Runtime::RunFrame();
  EXPECT_EQ(racer->sendlist.Count(), 1);
  ASSERT_TRUE(FramesUntil([&] {
    if (Engine::Time::Real() < 1.0f - 1e-4f) {
      EXPECT_EQ(racer->sendlist.Count(), 1) << Engine::Time::Real();
    }
    return racer->sendlist.Count() == 0;
  }));
  EXPECT_GE(Engine::Time::Real(), 1.0f - 1e-4f);
  racer->finish = true;  // the owner gives up
  PlainGet(Faults().Port(), "/release");

  // An owner that rejects five answers in a row still gets a sixth.
  auto picky = New<BraskHttp>();
  int answers = 0;
  picky->callback = [&answers, &picky](const Any&) {
    if (++answers < 6) picky->finish = false;
  };
  picky->SetUrls("files", List<std::string>{FaultUrl("/gbk")});
  picky->Start();
  ASSERT_TRUE(FramesUntil([&] { return answers >= 6; }));
  EXPECT_TRUE(picky->finish);
  EXPECT_EQ(picky->GetCache().Get("files")->Gettext(), "中文");
  picky->callback = nullptr;
  // Both races' other attempts end too, each letting go of what it holds, before the program may exit.
  EXPECT_TRUE(FramesUntil(
      [] { return RunableTaskExecutor::Getinstance()->GetCount() == 0 && Engine::Web::ActiveTransfers() == 0; }));
}

TEST_F(HttpLayerThreaded, TheFacadeIsEmptyUntilDoneAndThenTellsStatusesApart) {
  auto www = New<WWW>(FaultUrl("/notfound"), WWW::TIME_OUT);
  EXPECT_FALSE(www->Geterror());
  EXPECT_EQ(www->GetresponseHeaders().Count(), 0);
  EXPECT_GE(www->Getprogress(), 0.0f);
  ASSERT_TRUE(FramesUntil([&] { return www->GetisDone(); }));
  EXPECT_EQ(www->Geterror(), "404 Not Found");
  EXPECT_EQ(www->Gettext(), "gone");  // the body of an error stays readable
  EXPECT_EQ(www->GetresponseHeaders().Get("STATUS"), "HTTP/1.1 404 Not Found");
  www->Dispose();
  EXPECT_TRUE(www->GetisDone());
  EXPECT_EQ(www->Geturl(), FaultUrl("/notfound"));
  EXPECT_EQ(www->Getbytes().Size(), 0u);

  // A local file is read while the caller waits, without a frame.
  ScratchFolder folder;
  WriteFile(folder.Path() / "local.txt", "on disk");
  auto local = New<WWW>("file://" + (folder.Path() / "local.txt").string(), WWW::TIME_OUT);
  EXPECT_EQ(local->Gettext(), "on disk");
  EXPECT_FALSE(local->Geterror());
}

TEST_F(HttpLayerThreaded, TheFacadeLoadsAnImageIntoATextureItIsGiven) {
  // A PNG of 2 by 2 pixels.
  constexpr std::string_view kPngHex =
      "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d240000001349"
      "44415478da63f8cfc0f01f0c813408340000494909789c5117920000000049454e44ae426082";
  std::string png;
  for (size_t i = 0; i < kPngHex.size(); i += 2)
    png += static_cast<char>(std::stoi(std::string(kPngHex.substr(i, 2)), nullptr, 16));
  ScratchFolder folder;
  WriteFile(folder.Path() / "dot.png", png);
  WriteFile(folder.Path() / "text.png", "no image");
  std::vector<std::string> errors;
  const LogListener listener([&errors](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(message);
  });
  AddLogListener(listener);

  auto texture = New<Engine::Texture>(1, 1, Bytes::Zeroed(4));
  New<WWW>("file://" + (folder.Path() / "dot.png").string(), WWW::TIME_OUT)->LoadImageIntoTexture(texture);
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_EQ(texture->Height(), 2);
  EXPECT_EQ(texture->Pixels().Size(), 16u);
  EXPECT_EQ(texture->Version(), 1u);

  New<WWW>("file://" + (folder.Path() / "text.png").string(), WWW::TIME_OUT)->LoadImageIntoTexture(texture);
  New<WWW>("file://" + (folder.Path() / "absent.png").string(), WWW::TIME_OUT)->LoadImageIntoTexture(texture);
  EXPECT_EQ(texture->Version(), 1u);  // neither a body that is no image nor a failure touches the texture
  EXPECT_EQ(errors, std::vector<std::string>{"Cannot load image: download failed"});
  RemoveLogListener(listener);
}

/// Throws at its first step.
class FailingTask : public Object, public IRunnableTask {
  ORRIN_OBJECT_CLASS;
  HttpRoutine OnExcute() override { return Steps(); }
  static HttpRoutine Steps() {
    throw StateError("broken routine");
    co_return;
  }
};

/// Counts its steps; ends after `life` of them.
class CountingTask : public Object, public IRunnableTask {
  ORRIN_OBJECT_CLASS;
  explicit CountingTask(int life) : life_(life) {}
  HttpRoutine OnExcute() override { return Steps(Ref<CountingTask>(this)); }
  static HttpRoutine Steps(Ref<CountingTask> self) {
    while (++self->steps < self->life_) co_await NextStep{};
  }
  int steps = 0;

 private:
  int life_;
};

TEST_F(HttpLayerThreaded, TheExecutorTakesTurnsAndDropsAFailingRoutine) {
  const Ref<RunableTaskExecutor> executor = RunableTaskExecutor::Getinstance();
  CHttp::GetInstance();  // attaches the executor: 99 routines a frame
  std::vector<Ref<CountingTask>> tasks;
  for (int i = 0; i < 120; ++i) {
    tasks.push_back(New<CountingTask>(1000));
    executor->AddTask(tasks.back());
  }
  Engine::Runtime::RunFrame();
  EXPECT_EQ(tasks[98]->steps, 1);
  EXPECT_EQ(tasks[99]->steps, 0);
  Engine::Runtime::RunFrame();
  EXPECT_EQ(tasks[99]->steps, 1);
  EXPECT_EQ(tasks[0]->steps, 2);  // the turn wraps round to the first

  const int32_t before = executor->GetCount();
  executor->AddTask(New<FailingTask>());
  for (int i = 0; i < 3; ++i) Engine::Runtime::RunFrame();
  EXPECT_EQ(executor->GetCount(), before);
  EXPECT_GE(tasks[119]->steps, 2);  // the others went on
}

/// Waits for ever, holding the executor that runs it, as a request waiting on its answer does.
class WaitingTask : public Object, public IRunnableTask {
  ORRIN_OBJECT_CLASS;
  explicit WaitingTask(Ref<RunableTaskExecutor> executor) : executor_(std::move(executor)) {}
  HttpRoutine OnExcute() override { return Steps(Ref<WaitingTask>(this)); }
  static HttpRoutine Steps(Ref<WaitingTask> self) {
    for (;;) co_await NextStep{};
  }

 private:
  Ref<RunableTaskExecutor> executor_;
};

TEST_F(HttpLayerThreaded, ADestroyedExecutorLetsGoOfTheTasksThatHoldIt) {
  Weak<RunableTaskExecutor> executor;
  Weak<WaitingTask> task;
  {
    const Ref<Engine::SceneObject> holder = New<Engine::SceneObject>("executor");
    const Ref<RunableTaskExecutor> made = holder->AddComponent<RunableTaskExecutor>();
    const Ref<WaitingTask> waiting = New<WaitingTask>(made);
    made->AddTask(waiting);
    Engine::Runtime::RunFrame();
    executor = made;
    task = waiting;
    Engine::EngineObject::DestroyNow(holder);
  }
  EXPECT_FALSE(task.Lock()) << "the waiting task and its routine outlived their executor";
  EXPECT_FALSE(executor.Lock());
}

}  // namespace
}  // namespace Orrin::Base::Testing
