#pragma once
// Ping: one ICMP echo to an address, in the background.
//
//   Ref<Ping> ping = New<Ping>("10.0.0.1");
//   ... once ping->IsDone(): ping->Time() is the round trip in milliseconds, or -1
//
// Where the system forbids ICMP sockets to the program, every ping ends with -1. The probe is replaceable, so that
// tests (and platforms with another way to ping) can answer in its place.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class Ping : public Object {
  ORRIN_CLASS(Ping, Object);

 public:
  /// Starts the echo at once; `address` is an IPv4 address or a host name.
  explicit Ping(std::string address);

  bool IsDone() const;
  /// The round trip in milliseconds once done; -1 while running, and when there was no answer.
  int32_t Time() const;
  const std::string& Ip() const { return address_; }

  /// How long the system probe waits for an answer.
  static constexpr int32_t kTimeoutMs = 2000;
  /// Answers with the round trip in milliseconds, or -1; runs on a worker.
  using Probe = std::function<int32_t(const std::string& address)>;
  /// Replaces the probe for pings started from now on; an empty one restores the system's.
  HOST_ONLY static void SetProbe(Probe probe);
  /// The system's probe: an unprivileged ICMP echo socket.
  HOST_ONLY static int32_t SystemProbe(const std::string& address);

 private:
  struct Answer {
    std::atomic<int32_t> time{-1};
    std::atomic<bool> done{false};
  };
  std::string address_;
  HOST_ONLY std::shared_ptr<Answer> answer_;
};

}  // namespace Engine
