// Waiting for the server list of review mode, and the network probe it starts, against a host whose list fails
// a whole fetch before it is served.

#include "core/files.h"
#include "net/network_probes.h"
#include "net/server_info.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

/// The probe entries: the first has no "domain", so only the second names the two probe targets.
constexpr const char* kList = R"({"server_list": [
  {"server_id": 3, "tcp_ip_port": ["127.0.0.1:7000"], "server_name": "One", "is_new": true, "region_id": 2,
   "udp_ip_port": ["127.0.0.1:7001"]}],
  "connect_test": [{"ip": ["%ROOT%/probe-a"]}, {"ip": ["%ROOT%/probe-b"], "domain": ["%ROOT%/probe-d"]}]})";

class ServerListThreaded : public UpdaterTest {
 protected:
  /// The host fails the list's first `failures` requests.
  void Serve(int failures) {
    host = std::make_unique<PythonPeer>(
        Orrin::Testing::SourceDir() / "tests/updater/server_list_peer.py",
        std::vector<std::string>{Path("servers.json"), std::to_string(failures), Path("requests.log")});
    WriteAllText(Path("servers.json"), Replace(kList, "%ROOT%", Root()));
    Pack(Description({Root()}));
  }
  std::string Root() const { return "http://127.0.0.1:" + std::to_string(host->Port()); }
  std::vector<std::string> Requests() const {
    const std::optional<std::string> text = TryReadAllText(Path("requests.log"));
    return text ? Split(TrimEnd(*text), "\n", SplitOptions::SkipEmpty) : std::vector<std::string>{};
  }
  size_t Asked(const std::string& path) const {
    const std::vector<std::string> requests = Requests();
    return static_cast<size_t>(std::count(requests.begin(), requests.end(), path));
  }

  std::unique_ptr<PythonPeer> host;
};

TEST_F(ServerListThreaded, WaitsThroughAFailedFetchAndHandsTheProbeTheFirstCompleteEntry) {
  Serve(12);
  auto probe = New<Engine::SceneObject>("ConnectTest");
  const Ref<Script::ConnectTest> test = probe->AddComponent<Script::ConnectTest>();
  auto object = New<Engine::SceneObject>("updater");
  auto updater = object->AddComponent<AssetsUpdator>();
  updater->SetEnabled(false);

  ASSERT_TRUE(Run(updater, updater->WaitUpdateServerInfo(Root() + "/servers.json")));
  // One fetch of twelve tries failed, a second one got the list at its first try.
  EXPECT_EQ(Asked("/servers.json"), 13u);
  EXPECT_TRUE(Script::ServerInfo::GetInstance()->IsValid());
  EXPECT_EQ(Script::ServerInfo::GetInstance()->GetTcpServerInfo()[0].serverid, 3);
  EXPECT_EQ(LogLines("ServerInfo, wait end, load serverinfo end").size(), 1u);

  // The probe times the address and the name of the entry that has both.
  ASSERT_TRUE(FramesUntil([&] { return test->GetDirectlyConnectComplete() && test->GetIndirectlyConnectComplete(); }));
  EXPECT_GT(Asked("/probe-b"), 0u);
  EXPECT_GT(Asked("/probe-d"), 0u);
  EXPECT_EQ(Asked("/probe-a"), 0u);

  // With the registry already valid, waiting fetches nothing.
  const size_t seen = Requests().size();
  ASSERT_TRUE(Run(updater, updater->WaitUpdateServerInfo(Root() + "/servers.json")));
  EXPECT_EQ(Requests().size(), seen);
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
