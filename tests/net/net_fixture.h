#pragma once
// Shared pieces of the connection tests: the game peer, a recording sink and a few byte helpers.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/socket_client.h"
#include "support/peers.h"

namespace Orrin::Base::Testing {

using ByteList = std::vector<uint8_t>;

/// How long a test waits for a real socket before it fails; never reached when things work.
inline constexpr std::chrono::seconds kPatience{20};

inline std::filesystem::path PeerScript(const char* name) { return Orrin::Testing::SourceDir() / "tests/net" / name; }

/// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to a free loopback port, and that port.
inline std::pair<int, uint16_t> BoundLoopbackSocket(int type) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return {fd, ntohs(address.sin_port)};
}

/// A loopback port that nobody listens on.
inline int ClosedPort() {
  const auto [fd, port] = BoundLoopbackSocket(SOCK_STREAM);
  ::close(fd);
  return port;
}

/// Open file descriptors of this process.
inline size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

/// This process's resident memory in KiB: "VmHWM" is its peak so far, "VmRSS" what it holds now.
inline int64_t ResidentKiB(const std::string& field = "VmHWM") {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

/// Hears a client's events on any thread and lets the test wait for them.
class RecordingSink : public Object, public ISocketSink {
  ORRIN_OBJECT_CLASS;
  struct Event {
    std::string kind;  // "receive", "connect", "close", "error", "finish"
    uint32_t id;
    SOCKET_ERROR reason = SOCKET_ERROR::SOCKET_ERROR_NON;
    ByteList bytes = {};
  };

  void OnReceive(uint32_t id, const Bytes& buffer, int32_t offset, int32_t size) override {
    Add({"receive", id, {}, ByteList(buffer.Data() + offset, buffer.Data() + offset + size)});
  }
  void OnConnect(uint32_t id) override { Add({"connect", id}); }
  void OnClose(uint32_t id) override { Add({"close", id}); }
  void OnConnectError(uint32_t id, SOCKET_ERROR reason) override { Add({"error", id, reason}); }
  void OnReconnect(uint32_t id) override { Add({"reconnect", id}); }
  void OnFinishSendData(const Ref<QueueNode<NetData>>&) override { Add({"finish", 0}); }

  /// Waits until `done` holds for the events so far; false after `kPatience`. It looks again at least every few
  /// milliseconds, for conditions that change without an event (threads ending).
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::unique_lock lock(mutex_);
    while (!done(events_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
  }
  bool WaitForCount(const std::string& kind, size_t count) {
    return WaitFor([&](const std::vector<Event>& events) { return Count(events, kind) >= count; });
  }
  std::vector<Event> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  static size_t Count(const std::vector<Event>& events, const std::string& kind) {
    size_t n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }
  std::vector<ByteList> Received() {
    std::vector<ByteList> out;
    for (const Event& e : Events()) {
      if (e.kind == "receive") out.push_back(e.bytes);
    }
    return out;
  }

 private:
  void Add(Event event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

/// A message of the game format with an 8-byte header and `body`.
inline ByteList Message(uint32_t action, const ByteList& body, uint16_t module = 0, uint8_t src = 0, uint8_t dst = 0) {
  ByteList bytes{src,
                 dst,
                 static_cast<uint8_t>(module),
                 static_cast<uint8_t>(module >> 8),
                 static_cast<uint8_t>(action),
                 static_cast<uint8_t>(action >> 8),
                 static_cast<uint8_t>(action >> 16),
                 static_cast<uint8_t>(action >> 24)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

inline std::string Hex(const ByteList& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace Orrin::Base::Testing
