#include "engine/web/ping.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "engine/scene/dispatcher.h"

namespace Engine {
namespace {

constexpr uint16_t kSequence = 1;
constexpr size_t kPayload = 32;

std::mutex probeLock;
Ping::Probe installedProbe;

Ping::Probe CurrentProbe() {
  std::lock_guard guard(probeLock);
  return installedProbe ? installedProbe : Ping::Probe(&Ping::SystemProbe);
}

}  // namespace

Ping::Ping(std::string address) : address_(std::move(address)), answer_(std::make_shared<Answer>()) {
  WorkPool::Run([answer = answer_, address = address_, probe = CurrentProbe()] {
    int32_t time = -1;
    try {
      time = probe(address);
    } catch (const std::exception&) {
      time = -1;
    }
    answer->time.store(time < 0 ? -1 : time, std::memory_order_relaxed);
    answer->done.store(true, std::memory_order_release);
  });
}

bool Ping::IsDone() const { return answer_->done.load(std::memory_order_acquire); }

int32_t Ping::Time() const { return IsDone() ? answer_->time.load(std::memory_order_relaxed) : -1; }

void Ping::SetProbe(Probe probe) {
  std::lock_guard guard(probeLock);
  installedProbe = std::move(probe);
}

int32_t Ping::SystemProbe(const std::string& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found) return -1;
  sockaddr_in target{};
  std::memcpy(&target, found->ai_addr, sizeof target);
  freeaddrinfo(found);

  // Unprivileged echo sockets: the kernel fills in the identifier and the checksum. Where the system allows no
  // such socket (its ping group range leaves us out), there is no answer to be had.
  const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (handle < 0) return -1;
  uint8_t packet[sizeof(icmphdr) + kPayload] = {};
  auto* header = reinterpret_cast<icmphdr*>(packet);
  header->type = ICMP_ECHO;
  header->un.echo.sequence = htons(kSequence);
  const auto start = std::chrono::steady_clock::now();
  int32_t result = -1;
  if (sendto(handle, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) >= 0) {
    for (;;) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      const int left = kTimeoutMs - static_cast<int>(waited.count());
      pollfd wait{handle, POLLIN, 0};
      if (left <= 0 || poll(&wait, 1, left) <= 0) break;
      uint8_t reply[512];
      const ssize_t got = recv(handle, reply, sizeof reply, 0);
      if (got < static_cast<ssize_t>(sizeof(icmphdr))) continue;
      const auto* answer = reinterpret_cast<const icmphdr*>(reply);
      if (answer->type != ICMP_ECHOREPLY || ntohs(answer->un.echo.sequence) != kSequence) continue;
      result = static_cast<int32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      break;
    }
  }
  close(handle);
  return result;
}

}  // namespace Engine
