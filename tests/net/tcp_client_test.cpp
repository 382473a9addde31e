#include <gtest/gtest.h>

#include <poll.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/json.h"
#include "core/log.h"
#include "net/net_fixture.h"
#include "net/tcp_socket_client.h"

namespace Orrin::Base::Testing {
namespace {

using Orrin::Testing::PythonPeer;

Ref<QueueNode<NetData>> Outgoing(uint32_t action, const ByteList& body) {
  auto node = New<QueueNode<NetData>>();
  node->item = New<NetData>();
  node->item->BuildMessage(1, 2, 0x0304, action, Bytes(body));
  return node;
}

struct Connection {
  explicit Connection(uint16_t port, uint32_t id = 1) {
    client->SetSink(sink);
    client->SetSocketID(id);
    client->CreateConnection("127.0.0.1", port);
  }
  ~Connection() { client->Close(); }

  Ref<RecordingSink> sink = New<RecordingSink>();
  Ref<TCPSocketClient> client = New<TCPSocketClient>();
};

/// The body of the peer's report on one message it received.
Json Report(const ByteList& message) {
  EXPECT_GE(message.size(), 8u);
  return Json::Parse(std::string(message.begin() + 8, message.end()));
}

std::vector<int64_t> Frames(const Json& report) {
  std::vector<int64_t> lengths;
  for (const Json& length : report["frames"].Items()) lengths.push_back(length.AsInteger());
  return lengths;
}

TEST(TcpClientThreaded, CutsMessagesIntoFramesTheServerJoins) {
  PythonPeer peer(PeerScript("game_peer.py"), {"report"});
  Connection link(peer.Port(), 5);
  ASSERT_TRUE(link.sink->WaitForCount("connect", 1));
  EXPECT_EQ(link.sink->Events()[0].id, 5u);

  struct Case {
    size_t body;
    std::vector<int64_t> frames;
  };
  const Case cases[] = {
      {2, {10}},           {16375, {16383, 4}},  // a message that ends on a full frame gets the terminator
      {16376, {16383, 1}}, {32758, {16383, 16383, 4}}, {39992, {16383, 16383, 7234}},
  };
  for (const Case& c : cases) {
    ByteList body(c.body);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 13 + 1);
    if (c.body == 2) body = {'A', 'B'};
    link.client->Send(Outgoing(399, body));
  }
  ASSERT_TRUE(link.sink->WaitForCount("receive", std::size(cases)));
  std::vector<ByteList> reports = link.sink->Received();
  for (size_t i = 0; i < std::size(cases); ++i) {
    Json report = Report(reports[i]);
    EXPECT_EQ(Frames(report), cases[i].frames) << cases[i].body;
    EXPECT_EQ(report["size"].AsInteger(), static_cast<int64_t>(cases[i].body + 8));
  }
  EXPECT_EQ(Report(reports[0])["head"].AsString(), "010204038f0100004142");
  EXPECT_TRUE(link.sink->WaitForCount("finish", std::size(cases)));
  EXPECT_FALSE(link.client->CanClose());
}

TEST(TcpClientThreaded, ReadsCompressedAndBytewiseFrames) {
  PythonPeer lzo(PeerScript("game_peer.py"), {"lzo"});
  Connection compressed(lzo.Port());
  ASSERT_TRUE(compressed.sink->WaitForCount("receive", 1));
  ByteList message = compressed.sink->Received()[0];
  ASSERT_EQ(message.size(), 16388u);
  EXPECT_EQ(message[4], 0x90);  // action 400
  for (size_t i = 8; i < message.size(); ++i) ASSERT_EQ(message[i], static_cast<uint8_t>((i - 8) * 7 % 256)) << i;

  const std::string frames = "0e00" + Hex(Message(399, {10, 0, 0, 0, 'A', 'B'})) + "0400ddbaddba";
  PythonPeer bytewise(PeerScript("game_peer.py"), {"send", frames, "--bytewise"});
  Connection slow(bytewise.Port());
  ASSERT_TRUE(slow.sink->WaitForCount("receive", 2));
  EXPECT_EQ(slow.sink->Received()[0], Message(399, {10, 0, 0, 0, 'A', 'B'}));
  EXPECT_EQ(slow.sink->Received()[1], (ByteList{0xDD, 0xBA, 0xDD, 0xBA}));
}

TEST(TcpClientThreaded, ReportsEachWayAConnectionEnds) {
  // The server closes: one close, no error, and the receive thread is done.
  PythonPeer closing(PeerScript("game_peer.py"), {"close"});
  {
    Connection link(closing.Port());
    ASSERT_TRUE(link.sink->WaitForCount("close", 1));
    link.client->Disconnect();
    ASSERT_TRUE(link.sink->WaitFor([&](auto&) { return link.client->CanClose(); }));
    auto events = link.sink->Events();
    EXPECT_EQ(RecordingSink::Count(events, "connect"), 1u);
    EXPECT_EQ(RecordingSink::Count(events, "close"), 1u);
    EXPECT_EQ(RecordingSink::Count(events, "error"), 0u);
  }
  // Nobody listens: the connect fails.
  {
    Connection link(static_cast<uint16_t>(ClosedPort()));
    ASSERT_TRUE(link.sink->WaitForCount("error", 1));
    EXPECT_EQ(link.sink->Events()[0].reason, SOCKET_ERROR::SOCKET_ERROR_CONNECT_FAIL);
    EXPECT_TRUE(link.client->CanClose());
  }
  // A frame that does not decode ends the receive thread with an error.
  PythonPeer corrupt(PeerScript("game_peer.py"), {"corrupt"});
  {
    Connection link(corrupt.Port());
    ASSERT_TRUE(link.sink->WaitForCount("error", 1));
    auto events = link.sink->Events();
    EXPECT_EQ(events.back().reason, SOCKET_ERROR::SOCKET_ERROR_CONNECT_ERROR);
    EXPECT_EQ(RecordingSink::Count(events, "receive"), 0u);
  }
}

TEST(TcpClientThreaded, AMessageBeyondTheCapEndsTheLinkWithinBoundedMemory) {
  // 70,000 frames of 94 bytes, each decoding to 16383 bytes and so continuing one message: 1.1 GB once joined.
  PythonPeer peer(PeerScript("game_peer.py"), {"swell", "--count", "70000"});
  std::vector<std::string> lines;
  const LogListener listener([&lines](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error && message.find("ThreadReceive error:") != std::string::npos) lines.push_back(message);
  });
  AddLogListener(listener);
  const int64_t peakBefore = ResidentKiB();
  {
    Connection link(peer.Port());
    ASSERT_TRUE(link.sink->WaitForCount("error", 1));
    const int64_t grown = ResidentKiB() - peakBefore;
    std::printf("peak resident memory grew by %lld KiB\n", static_cast<long long>(grown));
    // The cap is 16 MiB: the joined bytes and their copy while growing take twice that, which the sanitizers'
    // shadow memory and quarantine multiply by up to five; the flood, joined, would take over a gigabyte.
    EXPECT_LT(grown, 256 * 1024);
    const auto events = link.sink->Events();
    EXPECT_EQ(events.back().reason, SOCKET_ERROR::SOCKET_ERROR_CONNECT_ERROR);
    EXPECT_EQ(RecordingSink::Count(events, "receive"), 0u);
  }
  RemoveLogListener(listener);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Net Debug"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("longer than 16777216 bytes"), std::string::npos) << lines[0];
}

TEST(TcpClientThreaded, RefusesBadAddressesWhenConnecting) {
  auto client = New<TCPSocketClient>();
  EXPECT_THROW(client->CreateConnection("127.0.0.1", 70000), SocketException);
  EXPECT_THROW(client->CreateConnection("127.0.0.1", -1), SocketException);
  EXPECT_THROW(client->CreateConnection("no-such-host.invalid", 80), SocketException);
  EXPECT_TRUE(client->CanClose());
  client->Close();
}

/// A loopback listener that never accepts on its own, its backlog filled: a connect to it stays pending, its
/// handshake dropped, until `Admit` makes room and the connect's next try gets through.
class FullListener {
 public:
  FullListener() {
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
    socklen_t length = sizeof address_;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length);
    ::listen(fd_, 0);
    // The one connection that a backlog of 0 holds, waiting to be accepted before the constructor returns.
    ::connect(filler_, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
    WaitForConnection();
  }
  ~FullListener() {
    ::close(filler_);
    ::close(fd_);
  }
  uint16_t Port() const { return ntohs(address_.sin_port); }
  /// Accepts and drops the connection that fills the backlog, then waits for the next one and returns it; -1
  /// when none comes.
  int Admit() {
    ::close(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    return WaitForConnection() ? ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  }

 private:
  bool WaitForConnection() {
    pollfd listening{fd_, POLLIN, 0};
    return ::poll(&listening, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1;
  }

  int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address_{};
};

TEST(TcpClientThreaded, ClosingAbandonsAPendingConnectWithoutAWord) {
  FullListener listener;
  const size_t descriptors = OpenDescriptors();
  {
    Connection link(listener.Port());
    link.client->Send(Outgoing(400, {1}));
    // A moment for the connect to be under way, its handshake dropped, rather than not yet begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(link.client->CanClose());
    const auto start = std::chrono::steady_clock::now();
    link.client->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(link.sink->Events().empty());
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(TcpClientThreaded, MessagesQueuedWhileConnectingAreDropped) {
  // The connect cannot complete before the listener admits it, so the first message is queued while connecting.
  FullListener listener;
  Connection link(listener.Port());
  link.client->Send(Outgoing(400, {'e', 'a', 'r', 'l', 'y'}));
  const int server = listener.Admit();
  ASSERT_GE(server, 0);
  ASSERT_TRUE(link.sink->WaitForCount("connect", 1));
  link.client->Send(Outgoing(400, {'l', 'a', 't', 'e'}));
  ByteList frame(2 + 8 + 4);
  timeval patience{static_cast<time_t>(kPatience.count()), 0};
  ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ASSERT_EQ(::recv(server, frame.data(), frame.size(), MSG_WAITALL), static_cast<ssize_t>(frame.size()));
  ByteList expected{12, 0};
  const ByteList late = Message(400, {'l', 'a', 't', 'e'}, 0x0304, 1, 2);
  expected.insert(expected.end(), late.begin(), late.end());
  EXPECT_EQ(frame, expected);
  ::close(server);
}

TEST(TcpClient, AFailedFrameEndsItsMessageWithTheError) {
  // Without a socket every write fails: each message stops at its first frame and says why.
  auto client = New<TCPSocketClient>();
  Bytes message = Bytes::Zeroed(40000);
  testing::internal::CaptureStderr();
  for (int32_t size : {100, 16383, 40000}) EXPECT_EQ(client->_ThreadSend(message, 0, size, 0), EBADF) << size;
  const std::string log = testing::internal::GetCapturedStderr();
  size_t failures = 0;
  for (size_t at = log.find("_ThreadSend error>>"); at != std::string::npos;
       at = log.find("_ThreadSend error>>", at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 3u);
}

TEST(TcpClientThreaded, ReconnectingEndsTheEarlierLinkSilently) {
  PythonPeer peer(PeerScript("game_peer.py"), {"report"});
  const size_t descriptors = OpenDescriptors();
  {
    Connection link(peer.Port());
    for (int round = 0; round < 20; ++round) {
      ASSERT_TRUE(link.sink->WaitForCount("connect", static_cast<size_t>(round + 1)));
      link.client->Send(Outgoing(400, {static_cast<uint8_t>(round)}));
      link.client->CreateConnection("127.0.0.1", peer.Port());
    }
    ASSERT_TRUE(link.sink->WaitForCount("connect", 21));
    link.client->Send(Outgoing(400, {99}));
    ASSERT_TRUE(link.sink->WaitFor([](auto& events) {
      return !events.empty() && events.back().kind == "receive" && Report(events.back().bytes)["size"] == Json(9);
    }));
    // Ending a link on purpose is no event: only connects, reports and finished sends were heard.
    for (const auto& event : link.sink->Events()) {
      EXPECT_TRUE(event.kind == "connect" || event.kind == "receive" || event.kind == "finish") << event.kind;
    }
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(IP, NameFunctions) {
  EXPECT_TRUE(IP::IsIPAdress("10.0.0.1"));
  EXPECT_TRUE(IP::IsIPAdress("server at 999.1.22.333 today"));
  EXPECT_FALSE(IP::IsIPAdress("10.0.1"));
  EXPECT_FALSE(IP::IsIPAdress("game.example"));
  EXPECT_FALSE(IP::IsIPAdress("1234.1.1.1"));
  EXPECT_TRUE(IP::IsIPAdress("at:1.2.3.4:80"));
  EXPECT_FALSE(IP::IsIPAdress("\u00e91.2.3.4"));  // a letter of any script is part of the word
  EXPECT_EQ(IP::GetIpV6("game.example"), "game.example");
  EXPECT_EQ(IP::Url2IPv6("http://a/b"), "http://a/b");
  EXPECT_EQ(IP::GetIPV6Adress(""), "");
}

}  // namespace
}  // namespace Orrin::Base::Testing
