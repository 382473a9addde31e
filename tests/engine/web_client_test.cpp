/*
 * Runs the HTTP client, the timer and the ping for real, with local Python and nginx peers
 * answering the requests. Callbacks arrive on worker threads, so each test records what they
 * report and blocks on an event or polls before it looks at the result. The waits have generous
 * limits that only a hang reaches. Settings, the certificate validator and the ping probe are
 * shared by the whole process and are put back after use.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/json.h"
#include "core/sync.h"
#include "core/thread.h"
#include "engine/device/settings.h"
#include "engine/scene/dispatcher.h"
#include "engine/web/http_client.h"
#include "engine/web/ping.h"
#include "engine/web/timer.h"
#include "web_fixture.h"

namespace Engine::Testing {
namespace {

using Orrin::Testing::NginxPeer;
using Orrin::Testing::PythonPeer;

/// What the handlers of one request heard, in order, with the thread check.
struct Heard {
  // Guards `events` and `onMainThread`. `body` and `response` are written outside it, so the test
  // reads them only after waiting for `ended`.
  std::mutex lock;
  std::vector<std::string> events;
  std::string body;
  HttpClientResponse response;
  WaitEvent ended{ResetMode::Manual};
  bool onMainThread = false;

  void Note(const std::string& event) {
    std::lock_guard guard(lock);
    events.push_back(event);
    // Sticky: one call on the main thread is enough to keep it true.
    onMainThread = onMainThread || Runtime::IsMainThread();
  }

  // The handlers hold `this`, so a Heard has to live until its request has ended; each test waits
  // for `ended` before leaving. onEnd and onError both set it, so a failure wakes the test as
  // well.
  HttpClientRequest::Handlers Handlers() {
    return {.onResponse =
                [this](const HttpClientResponse& head) {
                  response = head;
                  Note("response " + std::to_string(head.status));
                },
            .onData =
                [this](std::span<const uint8_t> data) {
                  // Data may come in several pieces, so it is appended. That is also why the test
                  // asks for at least three events and not exactly three.
                  body.append(reinterpret_cast<const char*>(data.data()), data.size());
                  Note("data");
                  return true;
                },
            .onEnd =
                [this] {
                  // Noted before the event is set; the other way round the waiting test could look
                  // at the list before "end" is in it.
                  Note("end");
                  ended.Set();
                },
            .onError =
                [this](const std::string& message) {
                  Note("error " + message);
                  ended.Set();
                }};
  }
};

class ClientThreaded : public EngineTest {
 protected:
  ClientThreaded() { Frames(1); }  // makes this thread the main one
  ~ClientThreaded() override {
    // Undoes the certificate setting and the validator, which would otherwise apply to the
    // requests of later tests.
    Settings::Clear();
    HttpClientRequest::SetCertificateValidator({});
  }
};

TEST_F(ClientThreaded, AnswersArriveOnWorkersInOrderForEveryStatus) {
  PythonPeer echo(WebPeerScript());
  const std::string url = "http://127.0.0.1:" + std::to_string(echo.Port()) + "/x";
  Heard ok;
  Ref<HttpClientRequest> request = HttpClientRequest::Create(url);
  request->SetMethod("POST");
  request->SetHeader("Content-Type", "text/plain");
  request->SetBody(Bytes::FromString("abc"));
  request->SetHttp10(true);
  request->Begin(ok.Handlers());
  EXPECT_TRUE(request->WaitUntilSent(5000));
  ASSERT_TRUE(ok.ended.Wait(std::chrono::milliseconds(10'000)));
  EXPECT_FALSE(ok.onMainThread);
  ASSERT_GE(ok.events.size(), 3u);
  EXPECT_EQ(ok.events.front(), "response 200");
  EXPECT_EQ(ok.events.back(), "end");
  EXPECT_EQ(ok.response.contentType, "application/json");
  // Equal only if every byte that the head announced was passed to onData.
  EXPECT_EQ(ok.response.contentLength, static_cast<int64_t>(ok.body.size()));
  EXPECT_EQ(Json::Parse(ok.body)["body"].AsString(), "abc");

  Heard teapot;
  // The returned Ref is gone after this statement, and the answer must still reach the handlers. A
  // 418 is an ordinary response: the status arrives through onResponse and not as an error.
  HttpClientRequest::Create(url + "?status=418")->Begin(teapot.Handlers());
  ASSERT_TRUE(teapot.ended.Wait(std::chrono::milliseconds(10'000)));
  EXPECT_EQ(teapot.events.front(), "response 418");
  EXPECT_EQ(teapot.response.statusDescription, "I'm a Teapot");

  // Two kinds of bad address: a scheme this client does not handle gives a null Ref, while an http
  // address without a host throws.
  EXPECT_FALSE(HttpClientRequest::Create("ftp://127.0.0.1/"));
  EXPECT_THROW(HttpClientRequest::Create("http://"), FormatError);
}

TEST_F(ClientThreaded, FailuresEndWithAnErrorAndTheValidatorDecidesForEveryLaterRequest) {
  PythonPeer stalled(WebPeerScript(), {"--stall"});
  Heard late;
  Ref<HttpClientRequest> request =
      HttpClientRequest::Create("http://127.0.0.1:" + std::to_string(stalled.Port()) + "/");
  // 300 ms against a peer started to stall, far below the ten seconds the test waits, so the
  // request's own limit is what ends it.
  request->SetTimeout(300);
  request->Begin(late.Handlers());
  ASSERT_TRUE(late.ended.Wait(std::chrono::milliseconds(10'000)));
  // A failed request reports its error and nothing else, neither a response before it nor an end
  // after it.
  ASSERT_EQ(late.events.size(), 1u);
  EXPECT_TRUE(late.events[0].starts_with("error Request timeout")) << late.events[0];

  ScratchFolder tls, files;
  const Certificates certificates = MakeCertificates(tls);
  // With the test authority in the settings the chain is accepted, so the refusal below comes from
  // the host name alone: the certificate is made out to another host.
  Settings::Override(SettingKeys::kTrustedCertificates, certificates.authority);
  NginxPeer server({.root = files.Path(), .tlsCertificate = certificates.elsewhere, .tlsKey = certificates.key});
  Heard refused;
  HttpClientRequest::Create(server.Url("/"))->Begin(refused.Handlers());
  ASSERT_TRUE(refused.ended.Wait(std::chrono::milliseconds(10'000)));
  EXPECT_TRUE(refused.events[0].starts_with("error Unable to complete SSL connection")) << refused.events[0];

  // Looks only at the chain and ignores the name. It stays in force for later requests until the
  // fixture resets it.
  HttpClientRequest::SetCertificateValidator([](const Web::CertificateCheck& check) { return check.chainTrusted; });
  Heard allowed;
  HttpClientRequest::Create(server.Url("/missing"))->Begin(allowed.Handlers());
  ASSERT_TRUE(allowed.ended.Wait(std::chrono::milliseconds(10'000)));
  // The served folder is empty, so a 404 is the proof that the handshake succeeded and the request
  // reached the server.
  EXPECT_EQ(allowed.events.front(), "response 404") << "the host did not match, but the validator let it pass";
}

TEST(TimerThreaded, TicksAtItsPeriodUntilDisposed) {
  // Atomic because ticks run on pool threads and may overlap. Counter and event are declared
  // before the timer, so they are still there when it is destroyed.
  std::atomic<int> ticks{0};
  WaitEvent third(ResetMode::Manual);
  Timer timer(
      [&] {
        if (++ticks == 3) third.Set();
      },
      0, 5);
  ASSERT_TRUE(third.Wait(std::chrono::milliseconds(5000)));
  timer.Dispose();
  const int atDispose = ticks;
  EXPECT_TRUE(timer.IsDisposed());
  Thread::Sleep(std::chrono::milliseconds(30));
  // Dispose() does not take back ticks that have started. Each pool thread can be in at most one,
  // which gives the bound.
  EXPECT_LE(ticks, atDispose + WorkPool::ThreadCount()) << "at most the ticks already under way";

  std::atomic<int> once{0};
  WaitEvent fired(ResetMode::Manual);
  Timer single(
      [&] {
        ++once;
        fired.Set();
      },
      1, 0);
  ASSERT_TRUE(fired.Wait(std::chrono::milliseconds(5000)));
  Thread::Sleep(std::chrono::milliseconds(20));
  EXPECT_EQ(once, 1);
}

TEST(PingThreaded, TheProbeIsReplaceableAndTheSystemOneAnswersOrSaysMinusOne) {
  // Set before the pings are made, since nothing but their construction starts them. The -5 stands
  // for a probe's own failure value, which Time() has to turn into -1.
  Ping::SetProbe([](const std::string& address) { return address == "10.1.2.3" ? 17 : -5; });
  Ref<Ping> answered = New<Ping>("10.1.2.3");
  Ref<Ping> unanswered = New<Ping>("10.9.9.9");
  while (!answered->IsDone() || !unanswered->IsDone()) Thread::Sleep(std::chrono::milliseconds(1));
  EXPECT_EQ(answered->Time(), 17);
  EXPECT_EQ(unanswered->Time(), -1) << "every failure reads -1";
  // Ends the replacement for the rest of the process; the calls below name the system probe
  // directly.
  Ping::SetProbe({});
  // Loopback answers where echo sockets are allowed; elsewhere the probe must say -1, not hang or throw.
  const int32_t loopback = Ping::SystemProbe("127.0.0.1");
  EXPECT_GE(loopback, -1);
  EXPECT_LT(loopback, Ping::kTimeoutMs);
  EXPECT_EQ(Ping::SystemProbe("not a host"), -1);
}

}  // namespace
}  // namespace Engine::Testing
