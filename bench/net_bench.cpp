// Delivering 100-byte game messages from a loopback server to a Lua function: through `Net` (its receive thread,
// queues and per-frame hand-over), and through a bare loop on the benchmark's thread that reads the same frames and
// makes the same Lua call through an idle `Net`. Each iteration delivers kBatch messages; "per_message" is the time of
// one. The "allocs_per_message" counter counts every operator new of the process, on every thread, while the
// iterations ran; "frames_per_message" says how often the main thread found too little to do. The last line is a
// quiet frame of a `Net`.
//
// `BM_NetToLua` floods `Net` as it floods the bare loop: the cost per message when the server never makes either
// wait. A flood that outruns the scripts grows the receive queue past what the recycle queues keep spare, so its
// allocations say nothing of a steady state. `BM_NetToLuaPaced` feeds `Net` as a game server feeds a client, never
// more than kInFlight messages ahead of the scripts: that is the steady state. Its warm-up lets the server fill that
// window once while no frame runs, so the records reach the deepest queue the pacing allows before the count begins;
// after that the recycle queues, which keep up to `Net::MAX_CACHE_SIZE` records spare, hold every record the window
// needs. Its time also holds the server's waits for the client, which the bare loop never has.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "allocation_counter.h"
#include "bridge/lua_machine.h"
#include "core/bytes.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/net.h"

namespace {

using namespace Orrin;
using Bench::allocations;

constexpr int kBatch = 1000;
constexpr int kBodyLength = 100 - Base::NetData::MESSAGE_HEAD_LEN;
constexpr uint32_t kPlainAction = Base::NetData::MAX_ACTION_MODULE_MSG;
constexpr int kFrameLength = Base::NetData::MESSAGE_LENFIELD_LEN + 100;
constexpr int kReadBufferSize = Base::NetData::MAX_NET_PACKAGE_SIZE + 1024;

constexpr std::string_view kScript = R"(
  delivered = 0
  function onMessage(src, dst, module, action, sid, body) delivered = delivered + #body end
)";

/// The most messages the server writes ahead of those delivered: half of what one recycle queue keeps spare, so
/// that the records of a full window and those the frame is handing over fit below its cap.
constexpr int64_t kInFlight = Script::Net::MAX_CACHE_SIZE / 2;
/// The fewest it writes at once, as a server answers a frame's requests together: one message per write would
/// measure system calls and wake-ups, not delivery.
constexpr int64_t kLeastWrite = kInFlight / 2;

/// A loopback server that writes 100-byte messages (action 400) to its one client for as long as it lives: as fast
/// as it can, or, given the client's count of delivered messages, never more than kInFlight ahead of it.
class FloodServer {
 public:
  explicit FloodServer(const std::atomic<int64_t>* delivered = nullptr) : delivered_(delivered) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < kBatch; ++i) {
      const uint8_t frame[10] = {100,
                                 0,
                                 1,
                                 2,
                                 static_cast<uint8_t>(i),
                                 static_cast<uint8_t>(i >> 8),
                                 static_cast<uint8_t>(kPlainAction),
                                 static_cast<uint8_t>(kPlainAction >> 8),
                                 0,
                                 0};
      batch_.insert(batch_.end(), frame, frame + sizeof frame);
      batch_.insert(batch_.end(), kBodyLength, static_cast<uint8_t>(i));
    }
    writer_ = std::thread([this] { Write(); });
  }
  ~FloodServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (int client = client_.exchange(-1); client >= 0) ::shutdown(client, SHUT_RDWR);
    writer_.join();
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  void Write() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    client_ = client;
    // A write held back for an acknowledgement would stall a client that waits for it before granting more.
    int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int64_t written = 0;
    while (!stop_) {
      // Messages are written from where the last write stopped in the batch, at most to its end.
      const int64_t next = written % kBatch;
      int64_t count = kBatch - next;
      if (delivered_) {
        const int64_t allowed = kInFlight - (written - delivered_->load(std::memory_order_acquire));
        count = std::min(count, allowed);
        // It spins, as the flood keeps writing: giving the processor away would make the client wait for the
        // scheduler, which the bare loop never does.
        if (allowed < kLeastWrite) continue;
      }
      if (!SendAll(client, batch_.data() + next * kFrameLength, static_cast<size_t>(count * kFrameLength))) break;
      written += count;
    }
    ::close(client);
  }

  bool SendAll(int client, const uint8_t* at, size_t length) {
    while (length > 0 && !stop_) {
      const ssize_t sent = ::send(client, at, length, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      at += sent;
      length -= static_cast<size_t>(sent);
    }
    return true;
  }

  const std::atomic<int64_t>* delivered_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> client_{-1};
  std::atomic<bool> stop_{false};
  std::vector<uint8_t> batch_;
  std::thread writer_;
};

void CountAllocations(benchmark::State& state, int64_t before) {
  state.counters["allocs_per_message"] = benchmark::Counter(static_cast<double>(allocations.load() - before) /
                                                            (static_cast<double>(state.iterations()) * kBatch));
  state.counters["per_message"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// Through `Net`: frames run until kBatch messages have reached the Lua function. The argument is the most
/// messages a frame hands over; `paced` keeps the server within kInFlight messages of the scripts.
void DeliverThroughNet(benchmark::State& state, bool paced) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  Bridge::LuaMachine machine;
  machine.Run(kScript, "bench");
  std::atomic<int64_t> delivered{0};
  FloodServer server(paced ? &delivered : nullptr);
  Script::Net::STATIC_MAX_LOOP = static_cast<int32_t>(state.range(0));
  Ref<Engine::SceneObject> object = New<Engine::SceneObject>("net");
  Ref<Script::Net> net = object->AddComponent<Script::Net>();
  machine.SetGlobal("net", net);
  machine.Run("net:RegistMessageFunction(onMessage)", "bench");
  net->Connect("127.0.0.1", server.Port(), static_cast<int32_t>(Script::Net::CONNECT_TYPE::Connect_Type_TCP),
               Script::Net::ConnectCallback([](int32_t, int32_t) {}));
  int64_t surplus = 0;  // delivered beyond the last count, credited to the next
  int64_t frames = 0;
  auto deliver = [&](int64_t count) {
    int64_t done = surplus;
    while (done < count) {
      Engine::Runtime::RunFrame();
      ++frames;
      const int32_t handed = net->GetrecvMessageCount();
      done += handed;
      delivered.fetch_add(handed, std::memory_order_release);
    }
    surplus = done - count;
  };
  if (paced) {
    deliver(1);  // connects
    // The server fills its window while no frame runs: the deepest queue the pacing allows.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  deliver(10 * kBatch);  // warms the pools, the recycle queues and the records
  const int64_t before = allocations.load();
  frames = 0;
  for (auto _ : state) deliver(kBatch);
  CountAllocations(state, before);
  state.counters["frames_per_message"] =
      benchmark::Counter(static_cast<double>(frames) / (static_cast<double>(state.iterations()) * kBatch));
  Engine::EngineObject::DestroyNow(object);
}
void BM_NetToLua(benchmark::State& state) { DeliverThroughNet(state, false); }
BENCHMARK(BM_NetToLua)->Arg(50)->Arg(kBatch)->UseRealTime();
void BM_NetToLuaPaced(benchmark::State& state) { DeliverThroughNet(state, true); }
BENCHMARK(BM_NetToLuaPaced)->Arg(50)->Arg(kBatch)->UseRealTime();

/// The bare loop: blocking reads on this thread, frames cut in place, one call of the same function per message.
void BM_BareLoopToLua(benchmark::State& state) {
  Bridge::LuaMachine machine;
  machine.Run(kScript, "bench");
  FloodServer server;
  // An idle `Net` makes the call: its message function is the same Lua function, reached the same way.
  Ref<Engine::SceneObject> object = New<Engine::SceneObject>("idle");
  Ref<Script::Net> idle = object->AddComponent<Script::Net>();
  machine.SetGlobal("net", idle);
  machine.Run("net:RegistMessageFunction(onMessage)", "bench");
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(server.Port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  std::vector<uint8_t> buffer(kReadBufferSize);
  size_t held = 0;
  Bytes body = Bytes::Zeroed(kBodyLength);  // the bytes are read into it, as the receive side does
  int64_t surplus = 0;                      // delivered beyond the last count, credited to the next
  auto deliver = [&](int64_t count) {
    int64_t done = surplus;
    while (done < count) {
      const ssize_t got = ::recv(fd, buffer.data() + held, buffer.size() - held, 0);
      if (got <= 0) throw std::runtime_error("the server went away");
      held += static_cast<size_t>(got);
      size_t at = 0;
      for (; held - at >= static_cast<size_t>(kFrameLength); at += kFrameLength) {
        const uint8_t* message = buffer.data() + at + Base::NetData::MESSAGE_LENFIELD_LEN;
        const uint16_t module = static_cast<uint16_t>(message[2] | message[3] << 8);
        uint32_t action = 0;
        std::memcpy(&action, message + 4, sizeof action);  // little-endian, as is this machine
        std::memcpy(body.Data(), message + Base::NetData::MESSAGE_HEAD_LEN, kBodyLength);
        idle->HandleMessage(message[0], message[1], module, action, 0, body, kBodyLength);
        ++done;
      }
      std::memmove(buffer.data(), buffer.data() + at, held - at);
      held -= at;
    }
    surplus = done - count;
  };
  deliver(10 * kBatch);
  const int64_t before = allocations.load();
  for (auto _ : state) deliver(kBatch);
  CountAllocations(state, before);
  ::close(fd);
  Engine::EngineObject::DestroyNow(object);
}
BENCHMARK(BM_BareLoopToLua)->UseRealTime();

/// A frame of a connected `Net` with nothing to deliver: what every quiet frame costs.
void BM_NetIdleFrame(benchmark::State& state) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  Ref<Engine::SceneObject> object = New<Engine::SceneObject>("idle");
  Ref<Script::Net> net = object->AddComponent<Script::Net>();
  for (int i = 0; i < 100; ++i) Engine::Runtime::RunFrame();
  const int64_t before = allocations.load();
  for (auto _ : state) Engine::Runtime::RunFrame();
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  Engine::EngineObject::DestroyNow(object);
}
BENCHMARK(BM_NetIdleFrame);

}  // namespace
