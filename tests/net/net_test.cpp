/*
 * Drives `Net` over loopback TCP against scripted Python peers and checks the bytes sent, the
 * messages delivered, the connection events and the count of dropped messages. A test acts on
 * `net`, runs frames until the recorded `messages` or `events` meet a condition, then asserts on
 * them. The drop counter and the log listeners belong to the whole process, so tests measure the
 * count from a starting value and remove their listeners again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/message_stops.h"
#include "net/net.h"
#include "net/net_fixture.h"
#include "net/tcp_socket_client.h"

namespace Orrin::Script {
namespace {

using Base::Testing::ByteList;
using Base::Testing::Hex;
using Base::Testing::kPatience;
using Base::Testing::Message;
using Base::Testing::OpenDescriptors;
using Base::Testing::PeerScript;
using Orrin::Testing::PythonPeer;

// Third argument of `Connect`; the first step of the connection-event test passes 0 instead, which
// is refused.
constexpr int32_t kTcp = 1;

struct Delivered {
  uint8_t src, dst;
  uint16_t module;
  uint32_t action, sid;
  ByteList body;
};

// Linux lists one entry per thread of this process there, so equal counts before and after mean
// that no thread was left behind.
size_t Threads() {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

/// A `Net` on a scene object, driven frame by frame on a stepped clock, with recording callbacks.
class NetThreaded : public testing::Test {
 protected:
  NetThreaded() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
    object = New<Engine::SceneObject>("net");
    net = object->AddComponent<Net>();
    onMessage = Net::MessageFunction(
        [this](uint8_t src, uint8_t dst, uint16_t module, uint32_t action, uint32_t sid, Bytes body) {
          messages.push_back({src, dst, module, action, sid, ByteList(body.Data(), body.Data() + body.Size())});
        });
    onConnect = Net::ConnectCallback([this](int32_t code, int32_t reason) { events.emplace_back(code, reason); });
  }
  // The reconnect test destroys the object itself and clears `object`, so there may be nothing
  // left to destroy.
  ~NetThreaded() override {
    if (object) Engine::EngineObject::DestroyNow(object);
  }

  void Frame() { Engine::Runtime::RunFrame(); }
  /// Runs frames until `done`, waiting a little between them for the sockets; false after `kPatience`.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Frame();
    }
    return true;
  }
  // Counts from the moment of the call, so events recorded earlier don't satisfy it.
  bool FramesUntilEvent() {
    const size_t before = events.size();
    return FramesUntil([&] { return events.size() > before; });
  }
  // Registers the message function before connecting, so messages that follow the connection at
  // once already have a receiver. The drop-count test calls `Connect` directly to make them queue
  // up instead.
  void ConnectTo(const std::string& host, int32_t port) {
    net->RegistMessageFunction(onMessage);
    net->Connect(host, port, kTcp, onConnect);
  }

  Ref<Engine::SceneObject> object;
  Ref<Net> net;
  Net::MessageFunction onMessage;
  Net::ConnectCallback onConnect;
  std::vector<Delivered> messages;
  // Pairs of code and reason in the order heard. The tests pin (0, 0) for connected, (1, 0) for a
  // host name that does not resolve, (1, 1) for a port nobody listens on, (1, 3) for unusable data
  // and (2, 2) for a close by the server.
  std::vector<std::pair<int32_t, int32_t>> events;
};

using Event = std::pair<int32_t, int32_t>;

TEST_F(NetThreaded, MessagesLeaveInTheWireFormat) {
  PythonPeer peer(PeerScript("game_peer.py"), {"report"});
  ConnectTo("127.0.0.1", peer.Port());
  ASSERT_TRUE(FramesUntilEvent());
  EXPECT_EQ(events.back(), Event(0, 0));
  EXPECT_TRUE(net->GetisConnected());
  // Connecting again while connected changes nothing: no event, and the link below still carries the messages.
  net->Connect("127.0.0.1", Base::Testing::ClosedPort(), kTcp, onConnect);
  Frame();
  EXPECT_EQ(events.size(), 1u);

  net->SendMessage(1, 2, 0x0304, 399, Bytes{'A', 'B'});
  // With the 8-byte header these make 16383, 16384, 32766 and 40000 bytes, sizes around multiples
  // of the largest frame, 16383.
  for (size_t size : {16375, 16376, 32758, 39992}) net->SendMessage(1, 2, 3, 400, Bytes::Zeroed(size));
  ASSERT_TRUE(FramesUntil([&] { return messages.size() == 5; }));
  std::vector<std::string> frames;
  for (const Delivered& report : messages) {
    Json parsed = Json::Parse(std::string(report.body.begin(), report.body.end()));
    frames.push_back(parsed["frames"].Write());
    EXPECT_EQ(report.action, 400u);
    EXPECT_EQ(report.sid, 0u);
  }
  // Byte by byte: 01 and 02 are src and dst, 0403 is module 0x0304 with its low byte first,
  // 8f010000 is action 399 (0x18f) in four bytes, and 4142 is the body "AB". Eight bytes of header
  // and two of body make the frame of 10 expected below.
  EXPECT_EQ(Json::Parse(std::string(messages[0].body.begin(), messages[0].body.end()))["head"].AsString(),
            "010204038f0100004142");
  // A total that exactly fills its last frame is followed by a frame of 4 bytes: 16375 + 8 = 16383
  // gives [16383,4]. One byte more spills over as [16383,1], and 40000 - 2 * 16383 leaves 7234.
  EXPECT_EQ(frames,
            (std::vector<std::string>{"[10]", "[16383,4]", "[16383,1]", "[16383,16383,4]", "[16383,16383,7234]"}));
}

TEST_F(NetThreaded, MessagesArriveWithTheirSid) {
  // The first four bytes are 10 in little-endian order. Action 399 has them taken off and
  // delivered as `sid`; action 400 delivers all six bytes and sid 0. The "0e00" in front of each
  // message is its length, 8 + 6 = 14.
  const ByteList body{10, 0, 0, 0, 'A', 'B'};
  const std::string action = "0e00" + Hex(Message(399, body, 0x0201, 7, 8));
  const std::string plain = "0e00" + Hex(Message(400, body, 0x0201, 7, 8));
  PythonPeer peer(PeerScript("game_peer.py"), {"send", action, plain, "--bytewise"});
  ConnectTo("127.0.0.1", peer.Port());
  ASSERT_TRUE(FramesUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[0].src, 7);
  EXPECT_EQ(messages[0].dst, 8);
  EXPECT_EQ(messages[0].module, 0x0201);
  EXPECT_EQ(messages[0].action, 399u);
  EXPECT_EQ(messages[0].sid, 10u);
  EXPECT_EQ(messages[0].body, (ByteList{'A', 'B'}));
  EXPECT_EQ(messages[1].action, 400u);
  EXPECT_EQ(messages[1].sid, 0u);
  EXPECT_EQ(messages[1].body, body);
}

TEST_F(NetThreaded, TheCallbackHearsHowEachConnectionWent) {
  EXPECT_FALSE(net->GetisConnected());
  net->Connect("127.0.0.1", 9, 0, onConnect);  // UDP is refused
  Frame();
  EXPECT_EQ(events, (std::vector<Event>{{2, 0}}));

  struct Case {
    std::vector<std::string> peer;  // empty: no server
    std::string host;
    Event expected;
  };
  // The rows share one `Net` and their order matters: the last must end with reason 3, because the
  // port 0 check after the loop expects that reason again.
  const Case cases[] = {
      {{}, "127.0.0.1", {1, 1}},
      {{}, "no-such-host.invalid", {1, 0}},
      {{"close"}, "127.0.0.1", {2, 2}},
      {{"corrupt"}, "127.0.0.1", {1, 3}},
      {{"send", "0300010203"}, "127.0.0.1", {1, 3}},  // a message shorter than its header
  };
  for (const Case& c : cases) {
    std::optional<PythonPeer> peer;
    int32_t port = Base::Testing::ClosedPort();
    if (!c.peer.empty()) {
      peer.emplace(PeerScript("game_peer.py"), c.peer);
      port = peer->Port();
    }
    events.clear();
    net->Connect(c.host, port, kTcp, onConnect);
    // A peer that accepts the connection lets (0, 0) through first, so the wait passes over it to
    // the event that ends the attempt.
    ASSERT_TRUE(FramesUntil([&] { return !events.empty() && events.back() != Event(0, 0); })) << c.host;
    EXPECT_EQ(events.back(), c.expected) << c.host << " " << (c.peer.empty() ? "" : c.peer[0]);
    EXPECT_FALSE(net->GetisConnected());
    net->Disconnect();
  }
  // Port 0 is refused too, and the report keeps the reason of the event before it.
  events.clear();
  net->Connect("127.0.0.1", 0, kTcp, onConnect);
  Frame();
  EXPECT_EQ(events, (std::vector<Event>{{2, 3}}));
}

TEST_F(NetThreaded, AFailingCallbackIsToldOnceAndTheMessagesWait) {
  PythonPeer peer(PeerScript("game_peer.py"), {"report"});
  int calls = 0;
  net->RegistMessageFunction(onMessage);
  // The exception must not leave the frame, or it would escape `FramesUntil` and fail the test. It
  // is reported on stderr, and later frames don't repeat the call.
  net->Connect("127.0.0.1", peer.Port(), kTcp, Net::ConnectCallback([&](int32_t, int32_t) {
                 ++calls;
                 throw StateError("the callback fails");
               }));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(FramesUntil([&] { return calls == 1; }));
  net->SendMessage(1, 2, 3, 400, Bytes{'x'});
  ASSERT_TRUE(FramesUntil([&] { return messages.size() == 1; }));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the callback fails"), std::string::npos);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(net->GetisConnected());
}

TEST_F(NetThreaded, AServerThatClosesAtOnceNeverLeavesItConnected) {
  PythonPeer peer(PeerScript("game_peer.py"), {"close"});
  for (int round = 0; round < 20; ++round) {
    events.clear();
    net->Connect("127.0.0.1", peer.Port(), kTcp, onConnect);
    ASSERT_TRUE(FramesUntil([&] { return !events.empty() && events.back() == Event(2, 2); }));
    // Further frames would bring out a late connected state that overrides the close already
    // reported.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(net->GetisConnected()) << round;
    net->Disconnect();
  }
}

TEST_F(NetThreaded, ReconnectingUnderTrafficDeliversNothingStale) {
  PythonPeer peer(PeerScript("game_peer.py"), {"stream"});
  const size_t descriptors = OpenDescriptors();
  const size_t threads = Threads();
  for (uint32_t round = 0; round < 10; ++round) {
    messages.clear();
    ConnectTo("127.0.0.1", peer.Port());
    ASSERT_TRUE(FramesUntil([&] { return messages.size() >= 20; }));
    // The peer's bodies carry the connection's number from 0 up, as four little-endian bytes. A
    // message left over from round 2 would show up in round 3 as {2, 0, 0, 0}.
    for (const Delivered& m : messages) {
      ASSERT_EQ(m.body, (ByteList{static_cast<uint8_t>(round), 0, 0, 0})) << "round " << round;
    }
    net->Disconnect();
  }
  Engine::EngineObject::DestroyNow(object);
  object = nullptr;
  net = nullptr;
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Threads(), threads);
}

TEST_F(NetThreaded, EveryStoppedMessageIsCountedAndToldOncePerKindAndConnection) {
  std::vector<std::string> lines;
  const LogListener listener([&lines](const std::string& message, const std::string&, LogType) {
    if (message.rfind("Net Debug", 0) == 0 && message.find("only counted") != std::string::npos) {
      lines.push_back(message);
    }
  });
  AddLogListener(listener);
  const int64_t start = Net::GetdroppedMessageCount();
  PythonPeer flood(PeerScript("game_peer.py"), {"flood", "--count", "120"});

  // Without a message function the messages wait; the scripts' Disconnect lets them go.
  net->Connect("127.0.0.1", flood.Port(), kTcp, onConnect);
  // The wait lasts until the server has closed, so all 120 messages are in before `Disconnect`
  // drops them; leaving earlier would make the count depend on timing.
  ASSERT_TRUE(FramesUntil([&] { return !events.empty() && events.back() == Event(2, 2); }));
  net->Disconnect();
  EXPECT_EQ(Net::GetdroppedMessageCount(), start + 120);

  // Messages of the first connection reach the second at either end of its queue.
  net->Connect("127.0.0.1", Base::Testing::ClosedPort(), kTcp, onConnect);
  const Bytes old(Message(400, {1}));
  // `OnReceive` is the entry to the queue, `executePacket` below its exit. They stop 50 + 1
  // messages, so 120 becomes 171, yet both share one log line.
  for (int i = 0; i < 50; ++i) net->OnReceive(1, old, 0, static_cast<int32_t>(old.Size()));
  auto record = New<Base::NetData>();
  record->ParseData(old, static_cast<int32_t>(old.Size()), 0, New<Base::MemPool>());
  record->SetClassID(1);
  net->executePacket(record);
  EXPECT_EQ(Net::GetdroppedMessageCount(), start + 171);

  // A client that nobody hears.
  auto unheard = New<Base::TCPSocketClient>();
  unheard->SetSocketID(77);
  unheard->CreateConnection("127.0.0.1", flood.Port());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Net::GetdroppedMessageCount() < start + 291 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  unheard->Close();
  RemoveLogListener(listener);
  EXPECT_EQ(Net::GetdroppedMessageCount(), start + 291);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("still queued when its connection was let go was dropped, socket id:1;"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("executePacket: Ignore the old connection data, socket id:1;"), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("has nobody to hear it, or is closing, socket id:77;"), std::string::npos) << lines[2];
}

TEST(MessageStops, ConnectionsThatDropByTurnsAreEachToldOnce) {
  std::vector<std::string> lines;
  const LogListener listener([&lines](const std::string& message, const std::string&, LogType) {
    if (message.rfind("Net Debug", 0) == 0) lines.push_back(message);
  });
  AddLogListener(listener);
  const int64_t start = Net::GetdroppedMessageCount();
  // Two retired connections of one component flood by turns; a second component numbers its own from 1 too.
  const int first = 0, second = 0;
  // Taking turns is the hard case: remembering just the last connection told would log 200 lines
  // here instead of 2.
  for (int i = 0; i < 100; ++i) {
    for (uint32_t socketId : {1u, 2u}) Base::CountDroppedMessages(Base::MessageStop::OldConnection, &first, socketId);
  }
  Base::CountDroppedMessages(Base::MessageStop::OldConnection, &second, 1, 5);
  Base::CountDroppedMessages(Base::MessageStop::Unheard, &second, 1, 0);  // nothing stopped, nothing told
  RemoveLogListener(listener);
  EXPECT_EQ(Net::GetdroppedMessageCount(), start + 205);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& [line, socketId] : {std::pair{0, 1}, {1, 2}, {2, 1}}) {
    EXPECT_NE(lines[line].find(Format("Ignore the old connection data, socket id:{0};", socketId)), std::string::npos)
        << lines[line];
  }
}

TEST_F(NetThreaded, SendingWithoutAClientDoesNothing) {
  net->SendMessage(1, 2, 3, 4, Bytes{1});
  Net::STATIC_MAX_LOOP = 50;
  Frame();
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace Orrin::Script
