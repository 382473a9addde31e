#pragma once
// Kcp: the published ARQ protocol that makes a reliable, ordered message channel out of datagrams.
//
// A datagram holds one or more segments, each a 24-byte little-endian header and its data:
//
//   conv (4)  command (1)  fragments still to come (1)  window (2)  time (4)  number (4)  una (4)  length (4)
//
// Commands: 81 data, 82 acknowledgement, 83 window question, 84 window answer. `una` is the first number the
// sender has not yet received. A message is cut into segments of at most MTU - 24 bytes; the fragment count
// counts down to 0 on its last segment.
//
// The owner feeds received datagrams to `Input`, queues messages with `Send`, calls `Update` with its clock
// (milliseconds, wrapping) and takes whole messages with `Receive`; datagrams to send come out through `Output`.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/reflect.h"

namespace Orrin::Base {

class HOST_ONLY Kcp {
 public:
  /// Where a datagram to send goes; it is valid only during the call.
  using Output = std::function<void(const uint8_t* data, int32_t size)>;

  static constexpr int32_t kHeaderSize = 24;
  static constexpr uint8_t kCommandData = 81;
  static constexpr uint8_t kCommandAck = 82;
  static constexpr uint8_t kCommandWindowAsk = 83;
  static constexpr uint8_t kCommandWindowTell = 84;

  Kcp(uint32_t conv, Output output);

  /// No-delay mode (a shorter minimum retransmission time-out and gentler back-off), the update interval, the
  /// duplicate acknowledgements that trigger a fast resend (0: none), and congestion control off.
  void SetNoDelay(bool noDelay, int32_t interval, int32_t resend, bool noCongestion);

  /// Queues one message; false when it would need more fragments than a receiver can hold.
  bool Send(const uint8_t* data, int32_t size);
  /// Takes one received datagram; false (ignoring the rest) when it is malformed or of another conversation.
  bool Input(const uint8_t* data, int32_t size);
  /// The size of the next whole message, or -1 when none is complete.
  int32_t PeekSize() const;
  /// Copies the next whole message into `buffer`; its size, or -1 when none is complete or it does not fit.
  int32_t Receive(uint8_t* buffer, int32_t capacity);

  /// Advances the protocol's clock; sends acknowledgements, new and repeated data when their time has come.
  void Update(uint32_t current);
  /// When `Update` must run next, as a clock value.
  uint32_t Check(uint32_t current) const;
  /// True once a segment was repeated as often as the dead-link limit allows.
  bool IsDead() const { return dead_; }
  uint32_t Conv() const { return conv_; }

 private:
  struct Segment {
    uint32_t sn = 0;
    uint8_t frg = 0;
    uint32_t ts = 0;
    uint32_t resendAt = 0;
    uint32_t rto = 0;
    uint32_t fastAck = 0;
    uint32_t transmits = 0;
    std::vector<uint8_t> data;
  };

  void Flush();
  /// Appends one segment header (and `payload`) to the datagram being built, sending it first when full.
  void Write(uint8_t command, uint8_t frg, uint32_t ts, uint32_t sn, const std::vector<uint8_t>* payload);
  void FlushDatagram();
  void AcknowledgedUpTo(uint32_t una);
  void Acknowledged(uint32_t sn);
  void CountFastAck(uint32_t sn);
  void MeasureRoundTrip(int32_t rtt);
  void TakeData(Segment segment);
  void MoveReady();
  void ShrinkSendBuffer();
  uint16_t FreeWindow() const;

  uint32_t conv_;
  Output output_;
  int32_t mtu_;
  int32_t mss_;
  uint32_t sendUna_ = 0, sendNext_ = 0, receiveNext_ = 0;
  uint32_t sendWindow_, receiveWindow_, remoteWindow_;
  int32_t rttVariance_ = 0, smoothedRtt_ = 0;
  int32_t rto_, minRto_;
  uint32_t interval_;
  uint32_t flushAt_ = 0;
  uint32_t current_ = 0;
  uint32_t probeAt_ = 0, probeWait_ = 0;
  bool askWindow_ = false, tellWindow_ = false;
  bool updated_ = false;
  bool noDelay_ = false;
  bool noCongestion_ = false;
  uint32_t fastResend_ = 0;
  uint32_t deadLink_;
  bool dead_ = false;

  std::deque<Segment> sendQueue_, sendBuffer_, receiveQueue_, receiveBuffer_;
  std::vector<std::pair<uint32_t, uint32_t>> acks_;  // number and time of segments to acknowledge
  std::vector<uint8_t> datagram_;
};

}  // namespace Orrin::Base
