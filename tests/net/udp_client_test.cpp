#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "bridge/lua_machine.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/device/settings.h"
#include "net/kcp.h"
#include "net/message_stops.h"
#include "net/net_data.h"
#include "net/net_fixture.h"
#include "net/setting_keys.h"
#include "net/udp_socket_client.h"

namespace Orrin::Base::Testing {
namespace {

using Orrin::Testing::PythonPeer;

uint32_t Checksum(const ByteList& bytes) {
  uint32_t total = 0;
  for (size_t i = 0; i < bytes.size(); ++i) total += static_cast<uint32_t>(i + 1) * bytes[i];
  return total;
}

/// Two protocol ends joined in memory, with a link that drops what `drop` says.
struct Pair {
  explicit Pair(std::function<bool(int)> drop) : drop(std::move(drop)) {
    a.SetNoDelay(true, 10, 2, true);
    b.SetNoDelay(true, 10, 2, true);
  }
  void Step(uint32_t ms) {
    now += ms;
    a.Update(now);
    b.Update(now);
  }
  std::function<bool(int)> drop;
  int sent = 0;
  uint32_t now = 1000;
  Kcp a{9, [this](const uint8_t* data, int32_t size) {
          if (!drop(sent++)) b.Input(data, size);
        }};
  Kcp b{9, [this](const uint8_t* data, int32_t size) {
          if (!drop(sent++)) a.Input(data, size);
        }};
};

TEST(Kcp, DeliversWholeMessagesInOrderOverALossyLink) {
  Pair link([](int n) { return n % 3 == 1; });
  std::vector<ByteList> sent;
  for (size_t size : {1, 1376, 1377, 16384, 30000}) {
    ByteList message(size);
    for (size_t i = 0; i < size; ++i) message[i] = static_cast<uint8_t>(i * 31 + size);
    ASSERT_TRUE(link.a.Send(message.data(), static_cast<int32_t>(size)));
    sent.push_back(message);
  }
  std::vector<ByteList> got;
  ByteList buffer(65536);
  for (int step = 0; step < 2000 && got.size() < sent.size(); ++step) {
    link.Step(10);
    for (int32_t size; (size = link.b.Receive(buffer.data(), static_cast<int32_t>(buffer.size()))) >= 0;) {
      got.emplace_back(buffer.begin(), buffer.begin() + size);
    }
  }
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(link.a.Send(buffer.data(), 32 * 1376 + 1));  // more fragments than a window holds
}

TEST(Kcp, RefusesSegmentsLongerThanTheirDatagram) {
  Kcp end(9, [](const uint8_t*, int32_t) {});
  uint8_t segment[Kcp::kHeaderSize + 4] = {9, 0, 0, 0, Kcp::kCommandData, 0, 32, 0};
  const uint32_t claimed = 100;
  std::memcpy(segment + 20, &claimed, 4);
  EXPECT_FALSE(end.Input(segment, sizeof segment));
  EXPECT_FALSE(end.Input(segment, 10));
  segment[0] = 8;  // another conversation
  EXPECT_FALSE(end.Input(segment, sizeof segment));
  EXPECT_EQ(end.PeekSize(), -1);
}

/// A UDP client driven on a stepped clock that starts at the real one.
struct Driven {
  explicit Driven(uint16_t port) {
    client->SetSink(sink);
    client->SetSocketID(3);
    // Read first, so that the client's own start is never earlier than the test's.
    now = UDPSocketClient::iclock();
    client->CreateConnection("127.0.0.1", port);
  }
  ~Driven() { client->Close(); }

  /// Steps until `done`, giving the sockets a moment between frames; false after `kPatience`.
  bool StepUntil(const std::function<bool()>& done, uint32_t step = 10) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      now += step;
      client->update(now);
    }
    return true;
  }
  void SendMessage(const ByteList& body) {
    ByteList message = Message(400, body);
    client->Send(Bytes(message), static_cast<int32_t>(message.size()));
  }
  Json Answer(size_t index) {
    EXPECT_TRUE(sink->WaitForCount("receive", index + 1));
    ByteList message = sink->Received()[index];
    return Json::Parse(std::string(message.begin() + 8, message.end()));
  }

  Ref<RecordingSink> sink = New<RecordingSink>();
  Ref<UDPSocketClient> client = New<UDPSocketClient>();
  uint32_t now = 0;
};

TEST(UdpClientThreaded, HandshakesAndCarriesMessagesOverALossyLink) {
  PythonPeer peer(PeerScript("kcp_peer.py"), {"--lossy"});
  Driven link(peer.Port());
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 1; }));

  ByteList body(16384 - 8);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 5 + 3);
  link.SendMessage(body);
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "receive") == 1; }));
  Json report = link.Answer(0);
  EXPECT_EQ(report["size"].AsInteger(), 16384);
  EXPECT_EQ(report["check"].AsInteger(), Checksum(Message(400, body)));
  const auto& segments = report["segments"].Items();
  ASSERT_EQ(segments.size(), 12u);
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i][1].AsInteger(), i < 11 ? 1376 : 1248) << i;
    EXPECT_EQ(segments[i][2].AsString(), "0500000051") << i;
  }

  // A message longer than the receive buffer arrives whole.
  link.SendMessage({'b', 'i', 'g', ' ', '2', '0', '0', '0', '0'});
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "receive") == 2; }));
  ByteList big = link.sink->Received()[1];
  ASSERT_EQ(big.size(), 20000u);
  for (size_t i = 0; i < big.size(); ++i) ASSERT_EQ(big[i], i % 251) << i;

  // Heartbeats go out once the link has been quiet for a second of the client's clock.
  const uint32_t quietUntil = link.now + 1500;
  ASSERT_TRUE(link.StepUntil([&] { return static_cast<int32_t>(link.now - quietUntil) >= 0; }, 50));
  link.SendMessage({'s', 't', 'a', 't', 's'});
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "receive") == 3; }));
  Json stats = link.Answer(2);
  EXPECT_EQ(stats["first"].AsString(), "00000000");
  EXPECT_GE(stats["handshakes"].AsInteger(), 2);  // the first answer was refused
  EXPECT_GE(stats["heartbeats"].AsInteger(), 1);

  link.SendMessage({'d', 'i', 's', 'c', 'o', 'n', 'n', 'e', 'c', 't'});
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "error") == 1; }));
  EXPECT_EQ(link.sink->Events().back().reason, SOCKET_ERROR::SOCKET_ERROR_SERVER_HANDSHAKE_DISCONNECT);
}

TEST(UdpClientThreaded, AnUnansweredHandshakeFailsOnce) {
  Driven link(static_cast<uint16_t>(ClosedPort()));
  const uint32_t start = link.now;
  // Not a moment before five seconds have passed, and then once only.
  while (link.now - start < 5000) {
    link.now += 100;
    link.client->update(link.now);
    if (link.now - start <= 5000) {
      ASSERT_TRUE(link.sink->Events().empty()) << link.now - start;
    }
  }
  for (int i = 0; i < 100; ++i) link.client->update(link.now += 100);
  auto events = link.sink->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "error");
  EXPECT_EQ(events[0].reason, SOCKET_ERROR::SOCKET_ERROR_CONNECT_FAIL);
  ASSERT_TRUE(link.sink->WaitFor([&](auto&) { return link.client->CanClose(); }));
}

TEST(UdpClientThreaded, AQuietServerTimesOutAfterTenSecondsAndThreeHundredFrames) {
  PythonPeer peer(PeerScript("kcp_peer.py"));
  Driven link(peer.Port());
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 1; }));
  const uint32_t quietSince = link.now;
  // A slow frame rate: ten seconds pass in a hundred frames, and the link stays up.
  for (int frame = 0; frame < 200; ++frame) link.client->update(link.now += 100);
  EXPECT_EQ(RecordingSink::Count(link.sink->Events(), "error"), 0u);
  EXPECT_GT(link.now - quietSince, 10000u);
  // Any other 4-byte datagram is ignored, but it was heard: the quiet starts again.
  link.client->OnData(Bytes{1, 1, 1, 1});
  for (int frame = 0; frame < 150; ++frame) link.client->update(link.now += 10);
  EXPECT_EQ(RecordingSink::Count(link.sink->Events(), "error"), 0u);
  for (int frame = 0; frame < 200; ++frame) link.client->update(link.now += 100);
  auto events = link.sink->Events();
  ASSERT_EQ(RecordingSink::Count(events, "error"), 1u);
  EXPECT_EQ(events.back().reason, SOCKET_ERROR::SOCKET_ERROR_CLIENT_HANDSHAKE_TIMEOUT);
}

TEST(UdpClientThreaded, AMessageLongerThanTheSettingEndsTheLinkAndEveryStopIsCounted) {
  Engine::Settings::Override(SettingKeys::kMaxMessageBytes, "10000");
  PythonPeer peer(PeerScript("kcp_peer.py"));
  Driven link(peer.Port());
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 1; }));
  const int64_t dropped = DroppedMessageCount();
  // A message that arrives while the client has no sink is dropped, and counted.
  link.client->SetSink(nullptr);
  link.SendMessage({'b', 'i', 'g', ' ', '1', '0'});
  ASSERT_TRUE(link.StepUntil([&] { return DroppedMessageCount() == dropped + 1; }));
  link.client->SetSink(link.sink);
  link.SendMessage({'b', 'i', 'g', ' ', '1', '0', '0', '0', '0'});  // the most, and then one byte more
  link.SendMessage({'b', 'i', 'g', ' ', '1', '0', '0', '0', '1'});
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "error") == 1; }));
  const auto events = link.sink->Events();
  EXPECT_EQ(events.back().reason, SOCKET_ERROR::SOCKET_ERROR_CONNECT_ERROR);
  ASSERT_EQ(RecordingSink::Count(events, "receive"), 1u);
  EXPECT_EQ(link.sink->Received()[0].size(), 10000u);
  EXPECT_EQ(DroppedMessageCount(), dropped + 2);
  Engine::Settings::Override(SettingKeys::kMaxMessageBytes, "");
}

/// A loopback UDP socket that a peer tells when it is done.
class DoneSocket {
 public:
  ~DoneSocket() { ::close(socket_.first); }
  uint16_t Port() const { return socket_.second; }
  /// True once a datagram came, false after `kPatience`.
  bool Wait() const {
    pollfd watched{socket_.first, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1;
  }

 private:
  std::pair<int, uint16_t> socket_ = BoundLoopbackSocket(SOCK_DGRAM);
};

/// Has the peer send `count` datagrams of 60000 bytes while no frame takes them: the frames that carry the request
/// out are the last until the peer is done. False when the peer does not say it is done.
bool FloodWhileTheFramesStall(Driven& link, int64_t count) {
  DoneSocket done;
  const std::string request = Format("flood {0} 60000 {1}", count, done.Port());
  link.SendMessage(ByteList(request.begin(), request.end()));
  for (int frame = 0; frame < 3; ++frame) link.client->update(link.now += 10);
  return done.Wait();
}

// What the sanitizers' shadow memory makes of a byte that the client keeps: up to five under the thread sanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kShadowFactor = 5;
#else
constexpr int64_t kShadowFactor = 1;
#endif

TEST(UdpClientThreaded, AFloodWhileTheFramesStallIsDroppedBeyondTheBoundAndTheLinkGoesOn) {
  PythonPeer peer(PeerScript("kcp_peer.py"));
  Driven link(peer.Port());
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 1; }));
  std::vector<std::string> lines;
  const LogListener listener([&lines](const std::string& message, const std::string&, LogType) {
    if (message.find("a datagram was dropped") != std::string::npos) lines.push_back(message);
  });
  AddLogListener(listener);
  const int64_t dropped = DroppedMessageCount();
  const int64_t peakBefore = ResidentKiB();

  // Four times what may wait (64 MiB).
  const int count = static_cast<int>(4 * MaxWaitingLength() / 60000);
  ASSERT_TRUE(FloodWhileTheFramesStall(link, count));
  const int64_t grown = ResidentKiB() - peakBefore;
  std::printf("peak resident memory grew by %lld KiB over a flood of %d datagrams\n", static_cast<long long>(grown),
              count);
  EXPECT_LT(grown, kShadowFactor * 2 * MaxWaitingLength() / 1024);
  EXPECT_GT(DroppedMessageCount(), dropped);
  RemoveLogListener(listener);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Net Debug"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("socket id:3"), std::string::npos) << lines[0];

  // The frames go on: what waited is read, and the link still carries messages both ways.
  link.SendMessage({'b', 'i', 'g', ' ', '5'});
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "receive") == 1; }));
  EXPECT_EQ(link.sink->Received()[0], (ByteList{0, 1, 2, 3, 4}));
  EXPECT_EQ(RecordingSink::Count(link.sink->Events(), "error"), 0u);
}

TEST(UdpClientThreaded, AScriptThatTakesTheWaitingDatagramsItselfLeavesTheBoundFree) {
  PythonPeer peer(PeerScript("kcp_peer.py"));
  Driven link(peer.Port());
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 1; }));
  const int64_t dropped = DroppedMessageCount();
  // Twice what may wait.
  ASSERT_TRUE(FloodWhileTheFramesStall(link, 2 * MaxWaitingLength() / 60000));
  ASSERT_GT(DroppedMessageCount(), dropped);

  // Scripts reach every member of the client, its receive queue too, and may empty it without a frame.
  Bridge::LuaMachine machine;
  machine.SetGlobal("client", link.client);
  machine.Run(R"(
    local queue, taken = client.mRecvQueue, 0
    queue:Switch()
    while not queue:Empty() do
      queue:Pop()
      taken = taken + 1
      if queue:Empty() then queue:Switch() end
    end
    assert(taken > 1000, "the script took " .. taken .. " datagrams")
  )",
              "take");

  // What arrives now has room to wait again: half as much as may wait, still without a frame, is all kept.
  const int64_t droppedBefore = DroppedMessageCount();
  ASSERT_TRUE(FloodWhileTheFramesStall(link, MaxWaitingLength() / 60000 / 2));
  EXPECT_EQ(DroppedMessageCount(), droppedBefore);
  link.SendMessage({'b', 'i', 'g', ' ', '5'});
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "receive") == 1; }));
  EXPECT_EQ(link.sink->Received()[0], (ByteList{0, 1, 2, 3, 4}));
}

/// Closes its client from inside the first message it hears, as an owner may.
class ClosingSink : public RecordingSink {
 public:
  void OnReceive(uint32_t id, const Bytes& buffer, int32_t offset, int32_t size) override {
    RecordingSink::OnReceive(id, buffer, offset, size);
    if (client) client->Close();
  }
  UDPSocketClient* client = nullptr;
};

TEST(UdpClientThreaded, ASinkMayCloseTheClientInTheMiddleOfAFrame) {
  PythonPeer peer(PeerScript("kcp_peer.py"));
  auto sink = New<ClosingSink>();
  auto client = New<UDPSocketClient>();
  client->SetSink(sink);
  uint32_t now = UDPSocketClient::iclock();
  client->CreateConnection("127.0.0.1", peer.Port());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  auto stepUntil = [&](const std::function<bool()>& done) {
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      client->update(now += 10);
    }
  };
  stepUntil([&] { return RecordingSink::Count(sink->Events(), "connect") == 1; });
  // Two answers that may well arrive in one frame: the first one's close ends the frame's work.
  sink->client = client.Get();
  for (char name : {'a', 'b'}) {
    ByteList message = Message(400, {static_cast<uint8_t>(name)});
    client->Send(Bytes(message), static_cast<int32_t>(message.size()));
  }
  stepUntil([&] { return RecordingSink::Count(sink->Events(), "receive") == 1; });
  for (int i = 0; i < 50; ++i) client->update(now += 10);
  auto events = sink->Events();
  EXPECT_EQ(events.size(), 2u);
  EXPECT_TRUE(client->CanClose());
}

TEST(UdpClientThreaded, ReconnectsAfterADisconnect) {
  PythonPeer peer(PeerScript("kcp_peer.py"));
  Driven link(peer.Port());
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 1; }));
  link.client->Disconnect();
  ASSERT_TRUE(link.sink->WaitFor([&](auto&) { return link.client->CanClose(); }));
  link.client->CreateConnection("127.0.0.1", peer.Port());
  link.now = UDPSocketClient::iclock();
  // The handshake goes out again, so the send thread runs anew.
  ASSERT_TRUE(link.StepUntil([&] { return RecordingSink::Count(link.sink->Events(), "connect") == 2; }));
  EXPECT_FALSE(link.client->CanClose());
  EXPECT_THROW(link.client->Send(New<QueueNode<NetData>>()), StateError);
}

}  // namespace
}  // namespace Orrin::Base::Testing
