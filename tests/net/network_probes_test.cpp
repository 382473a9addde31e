// The connection-time probe and the echo probe.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bridge/lua_machine.h"
#include "core/date_time.h"
#include "engine/device/preferences.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/web/web_request.h"
#include "net/download_fixture.h"
#include "net/network_probes.h"
#include "support/peers.h"

namespace Orrin::Script {
namespace {

using Base::Testing::kWaitLimit;
using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;
using Type = ConnectTest::CONNECT_TYPE;

// Gives each test empty preferences and a clock that moves 0.1 s per frame, however long the frame
// really takes.
class NetworkProbesThreaded : public ::testing::Test {
 protected:
  NetworkProbesThreaded() {
    Engine::Preferences::DeleteAll();
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Engine::Runtime::RunFrame();
  }
  // The ping test's probe refers to a local of that test, so it must not stay installed for later
  // ones. Stored stamps and counts go too, as they would change how a later `ConnectTest` behaves.
  ~NetworkProbesThreaded() override {
    Engine::Ping::SetProbe(nullptr);
    Engine::Preferences::DeleteAll();
  }
  Ref<ConnectTest> MakeProbe() { return New<Engine::SceneObject>("ConnectTest")->AddComponent<ConnectTest>(); }
  // Frames advance the game's clock, but the limit is real time, since what is awaited comes over
  // a socket.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Engine::Runtime::RunFrame();
    }
    return true;
  }
  void Seconds(int seconds) {
    for (int i = 0; i < seconds * 10; ++i) Engine::Runtime::RunFrame();
  }
};

TEST_F(NetworkProbesThreaded, AveragesTakeTheMiddleAndStayPut) {
  Engine::Preferences::SetInt("ConnectTest_validNum", 4);  // capped at total - 2
  const Ref<ConnectTest> probe = MakeProbe();
  struct Case {
    std::vector<double> times;
    double average;
  } cases[] = {{{30, 0, 50, 40, 20}, 30}, {{0, 0, 20, 30, 40}, 3350}};
  // The smallest and the largest of five times are left out. {30, 0, 50, 40, 20} keeps 20, 30 and
  // 40, which average 30. In {0, 0, 20, 30, 40} one 0 survives the cut and counts as 10000: (10000
  // + 20 + 30) / 3 = 3350.
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) probe->HttpRequestCallBack(Type::DIRECTLY, i, c.times[static_cast<size_t>(i)]);
    EXPECT_EQ(probe->GetValidDirectlyConnectTime().Count(), 3);
    // Reading must not cut or convert the stored times again, or the average would drift from one
    // read to the next.
    for (int read = 0; read < 3; ++read) EXPECT_DOUBLE_EQ(probe->GetDirectlyAverageConnectTime(), c.average);
  }
}

TEST_F(NetworkProbesThreaded, ScriptsReadAndStoreTheStampsAsDates) {
  const Ref<ConnectTest> probe = MakeProbe();
  Bridge::LuaMachine machine;
  machine.SetGlobal("probe", probe);
  // A key never stored reads as the start of 1970. The stamp is kept as plain text, which lets the
  // C++ check and the second script read what this one saved.
  machine.Run(R"(
    local never = probe:GetDateTimeInPreferences("ConnectTest_lastTime")
    assert(never:ToString("yyyy-MM-dd HH:mm:ss") == "1970-01-01 00:00:00", never:ToString())
    probe:SaveDateTimeInPreferences("ConnectTest_lastTime", Host.Orrin.DateTime(2024, 3, 5, 14, 3, 7)))",
              "save");
  EXPECT_EQ(Engine::Preferences::GetString("ConnectTest_lastTime"), "2024-03-05 14:03:07");
  machine.Run(R"(
    local back = probe:GetDateTimeInPreferences("ConnectTest_lastTime")
    assert(back:Year() == 2024 and back:Day() == 5 and back:Second() == 7, back:ToString())
    assert(back:AddDays(3):ToString("yyyy-MM-dd") == "2024-03-08"))",
              "read");
}

TEST_F(NetworkProbesThreaded, RunsOncePerCoolDown) {
  PythonPeer faults(SourceDir() / "tests/net/download_peer.py");
  const std::string url = "http://127.0.0.1:" + std::to_string(faults.Port()) + "/gbk";
  // The game's first transfer starts on the main thread, which sets the transfer engine up; so does this test's.
  const Ref<Engine::WebRequest> first = Engine::WebRequest::Get(url);
  first->Send();
  first->WaitUntilDone();
  // Writes a date in the stored format, so the test can age the last run: after 2 days the probe
  // still rests, after 4 it is due. The limit lies between the two and is not pinned here.
  const auto stamp = [](double daysAgo) { return DateTime::Now().AddDays(-daysAgo).ToString("yyyy-MM-dd HH:mm:ss"); };

  // Each stamp is taken once: read again a moment later, the clock may have passed into the next second.
  const std::string rested = stamp(2);
  Engine::Preferences::SetString("ConnectTest_lastTime", rested);
  const Ref<ConnectTest> resting = MakeProbe();
  resting->SendRequest(url, url);
  Engine::Runtime::RunFrame();
  EXPECT_FALSE(resting);  // destroyed, nothing sent
  EXPECT_EQ(Engine::Preferences::GetString("ConnectTest_lastTime"), rested);

  const std::string due = stamp(4);
  Engine::Preferences::SetString("ConnectTest_lastTime", due);
  const Ref<ConnectTest> probe = MakeProbe();
  probe->SendRequest(url, url);
  ASSERT_TRUE(
      FramesUntil([&] { return probe->GetDirectlyConnectComplete() && probe->GetIndirectlyConnectComplete(); }));
  EXPECT_GT(probe->GetDirectlyAverageConnectTime(), 0.0);
  // A run replaces the stamp, which begins the next rest.
  EXPECT_NE(Engine::Preferences::GetString("ConnectTest_lastTime"), due);
  EXPECT_NE(probe->AppendTime("http://a.test/x?v=1").find("?v=1?t="), std::string::npos);
}

TEST_F(NetworkProbesThreaded, PingSamplesTheLastRoundTripEverySecond) {
  // A frame is a second here, and each frame waits for the echo, so every resume sees the echo it started.
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0));
  // Atomic because the probe is called away from this thread: `waitForEcho` does nothing but
  // yield, and the echo still completes.
  std::atomic<int32_t> answer{-1};
  Engine::Ping::SetProbe([&answer](const std::string&) { return answer.load(); });
  const Ref<PingCheck> check = New<Engine::SceneObject>("ping")->AddComponent<PingCheck>();
  const auto waitForEcho = [&] {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (check->ping && !check->ping->IsDone() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  };
  const auto nextSecond = [&] {
    waitForEcho();
    Engine::Runtime::RunFrame();
  };
  check->Active("10.0.0.1");
  // Unanswered echoes leave the first sample, the initial 0, alone.
  for (int second = 0; second < 3; ++second) nextSecond();
  PingCheck::pingData data = check->GetPingData();
  EXPECT_EQ(data.ip, "10.0.0.1");
  EXPECT_EQ(data.count, 1);
  EXPECT_EQ(data.maxPing, 0.0f);
  EXPECT_EQ(data.avgPing, 0.0f);

  // The echo in flight must end with -1 before the answer changes. Otherwise it might already read
  // 7, and the two frames below could record two samples instead of one.
  waitForEcho();
  answer = 7;
  nextSecond();  // takes the last failed echo, starts one that is answered
  nextSecond();
  data = check->GetPingData();
  // The samples are the initial 0 and the 7, so the average is (0 + 7) / 2 = 3.5, while the
  // minimum passes over the 0.
  EXPECT_EQ(data.count, 2);
  EXPECT_EQ(data.maxPing, 7.0f);
  EXPECT_EQ(data.minPing, 7.0f);
  EXPECT_FLOAT_EQ(data.avgPing, 3.5f);

  // Disposing ends the sampling: the next frame starts no echo, and the samples are gone, the
  // initial 0 included.
  check->Dispose();
  nextSecond();
  EXPECT_EQ(check->GetPingData().count, 0);
  EXPECT_FALSE(check->ping);
}

}  // namespace
}  // namespace Orrin::Script
