/*
 * Turns messages into numbered, acknowledged segments and back again. An outgoing message is cut
 * up in Send and waits in sendQueue_; Flush numbers its segments, moves them to sendBuffer_ as the
 * window allows, and packs them into datagrams for output_, repeating them until Input sees them
 * acknowledged. Incoming data is sorted by number in receiveBuffer_, passes to receiveQueue_ once
 * there is no gap before it, and is joined again by Receive. Nothing is sent until Update has run,
 * since only Update calls Flush. Both directions share the sequence counters without a lock, so
 * calls must not overlap.
 */
#include "net/kcp.h"

#include <algorithm>
#include <cstring>

namespace Orrin::Base {

namespace {

constexpr int32_t kDefaultMtu = 1400;
constexpr uint32_t kDefaultWindow = 32;
constexpr int32_t kDefaultRto = 200;
constexpr int32_t kMinRto = 100;
constexpr int32_t kNoDelayMinRto = 30;
constexpr int32_t kMaxRto = 60000;
constexpr uint32_t kDefaultInterval = 100;
constexpr uint32_t kDeadLink = 10;
/// A message may take at most this many segments: the receiver's window must hold them all.
constexpr uint32_t kMaxFragments = kDefaultWindow;
constexpr uint32_t kProbeInitial = 7000;
constexpr uint32_t kProbeLimit = 120000;
/// A clock jump beyond this resets the flush schedule.
constexpr int32_t kClockJump = 10000;

/// `a - b` for wrapping clocks and sequence numbers.
int32_t Diff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

Kcp::Kcp(uint32_t conv, Output output)
    : conv_(conv),
      output_(std::move(output)),
      mtu_(kDefaultMtu),
      mss_(kDefaultMtu - kHeaderSize),
      sendWindow_(kDefaultWindow),
      receiveWindow_(kDefaultWindow),
      remoteWindow_(kDefaultWindow),
      rto_(kDefaultRto),
      minRto_(kMinRto),
      interval_(kDefaultInterval),
      deadLink_(kDeadLink) {
  datagram_.reserve(static_cast<size_t>(mtu_));
}

void Kcp::SetNoDelay(bool noDelay, int32_t interval, int32_t resend, bool noCongestion) {
  noDelay_ = noDelay;
  minRto_ = noDelay ? kNoDelayMinRto : kMinRto;
  // An interval of 0 becomes 10. rto_ keeps its old value until the next measured round trip
  // applies the new minimum.
  interval_ = static_cast<uint32_t>(std::clamp(interval, 10, 5000));
  fastResend_ = resend > 0 ? static_cast<uint32_t>(resend) : 0;
  noCongestion_ = noCongestion;
}

bool Kcp::Send(const uint8_t* data, int32_t size) {
  if (size < 0) return false;
  // An empty message still takes one segment. With mss_ at 1376, 3000 bytes need 3 segments of
  // 1376, 1376 and 248 bytes, whose frg values are 2, 1 and 0.
  const uint32_t count = size <= mss_ ? 1 : static_cast<uint32_t>((size + mss_ - 1) / mss_);
  if (count > kMaxFragments) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t length = std::min(mss_, size - static_cast<int32_t>(i) * mss_);
    Segment segment;
    segment.frg = static_cast<uint8_t>(count - i - 1);
    segment.data.assign(data + i * static_cast<uint32_t>(mss_), data + i * static_cast<uint32_t>(mss_) + length);
    sendQueue_.push_back(std::move(segment));
  }
  return true;
}

// Walks the segments one by one and applies each at once, so when a later one is malformed and the
// result is false, the earlier ones have already taken effect.
bool Kcp::Input(const uint8_t* data, int32_t size) {
  if (!data || size < kHeaderSize) return false;
  const uint32_t previousUna = sendUna_;
  bool sawAck = false;
  uint32_t latestAck = 0;
  while (size >= kHeaderSize) {
    const uint32_t conv = Get32(data);
    const uint8_t command = data[4];
    const uint8_t frg = data[5];
    const uint16_t window = static_cast<uint16_t>(data[6] | data[7] << 8);
    const uint32_t ts = Get32(data + 8);
    const uint32_t sn = Get32(data + 12);
    const uint32_t una = Get32(data + 16);
    const uint32_t length = Get32(data + 20);
    data += kHeaderSize;
    size -= kHeaderSize;
    // The length is checked against what the datagram still holds, never trusted.
    if (conv != conv_ || length > static_cast<uint32_t>(size)) return false;
    if (command < kCommandData || command > kCommandWindowTell) return false;
    remoteWindow_ = window;
    AcknowledgedUpTo(una);
    ShrinkSendBuffer();
    if (command == kCommandAck) {
      // An acknowledgement echoes the time stamped on the data it answers, so the difference is
      // the round trip on this side's own clock, as of the last Update. A time ahead of that clock
      // gives no sample.
      if (Diff(current_, ts) >= 0) MeasureRoundTrip(Diff(current_, ts));
      Acknowledged(sn);
      ShrinkSendBuffer();
      if (!sawAck || Diff(sn, latestAck) > 0) latestAck = sn;
      sawAck = true;
    } else if (command == kCommandData) {
      // With receiveNext_ at 40 and a window of 32, number 71 is stored and 72 is ignored without
      // an acknowledgement, so the sender will repeat it. Number 39 is not stored but is
      // acknowledged again: the first acknowledgement may have been lost, and the sender would
      // otherwise go on repeating.
      if (Diff(sn, receiveNext_ + receiveWindow_) < 0) {
        acks_.emplace_back(sn, ts);
        if (Diff(sn, receiveNext_) >= 0) {
          Segment segment;
          segment.sn = sn;
          segment.frg = frg;
          segment.ts = ts;
          segment.data.assign(data, data + length);
          TakeData(std::move(segment));
        }
      }
    } else if (command == kCommandWindowAsk) {
      tellWindow_ = true;
    }
    data += length;
    size -= static_cast<int32_t>(length);
  }
  // Counted once per datagram, with the highest number acknowledged in it, so several
  // acknowledgements arriving together count as one skip.
  if (sawAck) CountFastAck(latestAck);
  (void)previousUna;
  return true;
}

void Kcp::AcknowledgedUpTo(uint32_t una) {
  while (!sendBuffer_.empty() && Diff(una, sendBuffer_.front().sn) > 0) sendBuffer_.pop_front();
}

// Removes a single segment, possibly from the middle. The buffer is ordered by number, so the
// search ends at the first higher one; the caller then refreshes sendUna_ through
// ShrinkSendBuffer.
void Kcp::Acknowledged(uint32_t sn) {
  if (Diff(sn, sendUna_) < 0 || Diff(sn, sendNext_) >= 0) return;
  for (auto it = sendBuffer_.begin(); it != sendBuffer_.end(); ++it) {
    if (it->sn == sn) {
      sendBuffer_.erase(it);
      return;
    }
    if (Diff(sn, it->sn) < 0) return;
  }
}

// Segments older than an acknowledged one have been overtaken. With 5, 6 and 8 waiting, an
// acknowledgement of 7 raises the count of 5 and 6 and leaves 8 alone.
void Kcp::CountFastAck(uint32_t sn) {
  if (Diff(sn, sendUna_) < 0 || Diff(sn, sendNext_) >= 0) return;
  for (Segment& segment : sendBuffer_) {
    if (Diff(sn, segment.sn) < 0) break;
    if (sn != segment.sn) ++segment.fastAck;
  }
}

void Kcp::ShrinkSendBuffer() { sendUna_ = sendBuffer_.empty() ? sendNext_ : sendBuffer_.front().sn; }

// Keeps a running mean and deviation. At an interval of 100, a first sample of 80 gives 80 and 40,
// so rto_ is 80 + 160 = 240; a second of 120 gives 85 and 40, so 245. A mean of 0 stands for no
// sample yet, hence the floor of 1.
void Kcp::MeasureRoundTrip(int32_t rtt) {
  if (smoothedRtt_ == 0) {
    smoothedRtt_ = rtt;
    rttVariance_ = rtt / 2;
  } else {
    const int32_t delta = std::abs(rtt - smoothedRtt_);
    rttVariance_ = (3 * rttVariance_ + delta) / 4;
    smoothedRtt_ = std::max(1, (7 * smoothedRtt_ + rtt) / 8);
  }
  const int32_t rto = smoothedRtt_ + std::max(static_cast<int32_t>(interval_), 4 * rttVariance_);
  rto_ = std::clamp(rto, minRto_, kMaxRto);
}

// Searches from the back, where a segment arriving in order belongs, and keeps the buffer sorted
// without repeats, which MoveReady relies on.
void Kcp::TakeData(Segment segment) {
  if (Diff(segment.sn, receiveNext_ + receiveWindow_) >= 0 || Diff(segment.sn, receiveNext_) < 0) return;
  auto at = receiveBuffer_.end();
  while (at != receiveBuffer_.begin()) {
    auto before = std::prev(at);
    if (before->sn == segment.sn) return;  // a repeat
    if (Diff(segment.sn, before->sn) > 0) break;
    at = before;
  }
  receiveBuffer_.insert(at, std::move(segment));
  MoveReady();
}

// The only place where receiveNext_ advances. It stops at a gap or a full queue, so the una sent
// to the other end also stands still while the owner leaves messages unread.
void Kcp::MoveReady() {
  while (!receiveBuffer_.empty() && receiveBuffer_.front().sn == receiveNext_ &&
         receiveQueue_.size() < receiveWindow_) {
    receiveQueue_.push_back(std::move(receiveBuffer_.front()));
    receiveBuffer_.pop_front();
    ++receiveNext_;
  }
}

int32_t Kcp::PeekSize() const {
  if (receiveQueue_.empty()) return -1;
  const Segment& first = receiveQueue_.front();
  // frg tells how many segments follow, so a first frg of 2 needs three in the queue.
  if (receiveQueue_.size() < static_cast<size_t>(first.frg) + 1) return -1;
  int32_t total = 0;
  for (const Segment& segment : receiveQueue_) {
    total += static_cast<int32_t>(segment.data.size());
    if (segment.frg == 0) return total;
  }
  return -1;
}

int32_t Kcp::Receive(uint8_t* buffer, int32_t capacity) {
  const int32_t size = PeekSize();
  // A message too large for the buffer stays queued, so the caller can retry with PeekSize bytes.
  if (size < 0 || size > capacity) return -1;
  const bool wasFull = receiveQueue_.size() >= receiveWindow_;
  int32_t written = 0;
  while (!receiveQueue_.empty()) {
    Segment segment = std::move(receiveQueue_.front());
    receiveQueue_.pop_front();
    if (!segment.data.empty()) std::memcpy(buffer + written, segment.data.data(), segment.data.size());
    written += static_cast<int32_t>(segment.data.size());
    if (segment.frg == 0) break;
  }
  MoveReady();
  // A window that was full and has room again is announced at once, or the sender would wait for a probe.
  if (wasFull && receiveQueue_.size() < receiveWindow_) tellWindow_ = true;
  return written;
}

uint16_t Kcp::FreeWindow() const {
  return receiveQueue_.size() < receiveWindow_ ? static_cast<uint16_t>(receiveWindow_ - receiveQueue_.size()) : 0;
}

void Kcp::Update(uint32_t current) {
  current_ = current;
  if (!updated_) {
    updated_ = true;
    flushAt_ = current;
  }
  int32_t slap = Diff(current, flushAt_);
  if (slap >= kClockJump || slap < -kClockJump) {
    flushAt_ = current;
    slap = 0;
  }
  if (slap >= 0) {
    flushAt_ += interval_;
    // A late call flushes once instead of catching up. With flushAt_ at 1000 and an interval of
    // 100, a call at 1030 sets 1100, while one at 1250 sets 1350.
    if (Diff(current, flushAt_) >= 0) flushAt_ = current + interval_;
    Flush();
  }
}

// Takes the nearest of the next flush and the resend times, at most one interval ahead; anything
// already due gives current itself.
uint32_t Kcp::Check(uint32_t current) const {
  if (!updated_) return current;
  uint32_t flushAt = flushAt_;
  if (Diff(current, flushAt) >= kClockJump || Diff(current, flushAt) < -kClockJump) flushAt = current;
  if (Diff(current, flushAt) >= 0) return current;
  int32_t soonest = Diff(flushAt, current);
  for (const Segment& segment : sendBuffer_) {
    const int32_t wait = Diff(segment.resendAt, current);
    if (wait <= 0) return current;
    soonest = std::min(soonest, wait);
  }
  return current + static_cast<uint32_t>(std::min(soonest, static_cast<int32_t>(interval_)));
}

void Kcp::Write(uint8_t command, uint8_t frg, uint32_t ts, uint32_t sn, const std::vector<uint8_t>* payload) {
  const size_t length = payload ? payload->size() : 0;
  // A full segment of 24 + 1376 bytes fills a 1400-byte datagram alone, while small ones share.
  // Each header also carries the free window and receiveNext_, so even a segment without data
  // acknowledges what has arrived.
  if (datagram_.size() + kHeaderSize + length > static_cast<size_t>(mtu_)) FlushDatagram();
  Put32(datagram_, conv_);
  Put8(datagram_, command);
  Put8(datagram_, frg);
  Put16(datagram_, FreeWindow());
  Put32(datagram_, ts);
  Put32(datagram_, sn);
  Put32(datagram_, receiveNext_);
  Put32(datagram_, static_cast<uint32_t>(length));
  if (length) datagram_.insert(datagram_.end(), payload->begin(), payload->end());
}

void Kcp::FlushDatagram() {
  if (datagram_.empty()) return;
  output_(datagram_.data(), static_cast<int32_t>(datagram_.size()));
  datagram_.clear();
}

void Kcp::Flush() {
  if (!updated_) return;
  for (const auto& [sn, ts] : acks_) Write(kCommandAck, 0, ts, sn, nullptr);
  acks_.clear();

  // A closed remote window is probed, less and less often, until it opens.
  if (remoteWindow_ == 0) {
    // The first flush that finds the window closed only starts the timer. Closed since 1000, it is
    // questioned at about 8000, then after a further 10500, and so on up to the limit.
    if (probeWait_ == 0) {
      probeWait_ = kProbeInitial;
      probeAt_ = current_ + probeWait_;
    } else if (Diff(current_, probeAt_) >= 0) {
      probeWait_ = std::min(probeWait_ + probeWait_ / 2, kProbeLimit);
      probeAt_ = current_ + probeWait_;
      askWindow_ = true;
    }
  } else {
    probeAt_ = 0;
    probeWait_ = 0;
  }
  if (askWindow_) Write(kCommandWindowAsk, 0, 0, 0, nullptr);
  if (tellWindow_) Write(kCommandWindowTell, 0, 0, 0, nullptr);
  askWindow_ = tellWindow_ = false;

  // Congestion control is off in this client: the window is what both ends allow.
  const uint32_t window = std::min(sendWindow_, remoteWindow_);
  // Numbers are given only here, so queue order becomes sequence order. With sendUna_ at 10 and a
  // window of 32, numbers up to 41 may be in flight; a window of 0 admits nothing new, though
  // segments already in sendBuffer_ are still repeated.
  while (!sendQueue_.empty() && Diff(sendNext_, sendUna_ + window) < 0) {
    Segment segment = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    segment.sn = sendNext_++;
    segment.ts = current_;
    segment.resendAt = current_;
    segment.rto = static_cast<uint32_t>(rto_);
    sendBuffer_.push_back(std::move(segment));
  }

  const uint32_t fastLimit = fastResend_ > 0 ? fastResend_ : UINT32_MAX;
  // Outside no-delay mode the first wait is an eighth longer: 225 for an rto_ of 200.
  const uint32_t rtoSlack = noDelay_ ? 0 : static_cast<uint32_t>(rto_ >> 3);
  for (Segment& segment : sendBuffer_) {
    bool send = false;
    if (segment.transmits == 0) {
      send = true;
      segment.rto = static_cast<uint32_t>(rto_);
      segment.resendAt = current_ + segment.rto + rtoSlack;
    } else if (Diff(current_, segment.resendAt) >= 0) {
      send = true;
      // From 200, no-delay mode waits 300, then 450; otherwise the wait at least doubles, to 400,
      // then 800.
      segment.rto += noDelay_ ? segment.rto / 2 : std::max(segment.rto, static_cast<uint32_t>(rto_));
      segment.resendAt = current_ + segment.rto;
    } else if (segment.fastAck >= fastLimit) {
      send = true;
      segment.fastAck = 0;
      segment.resendAt = current_ + segment.rto;
    }
    if (!send) continue;
    ++segment.transmits;
    // Stamped anew on each transmission, so the echoed time measures from that sending and not
    // from the first.
    segment.ts = current_;
    Write(kCommandData, segment.frg, segment.ts, segment.sn, &segment.data);
    // The flag is never cleared, and the segment stays in the buffer and goes on being repeated;
    // the owner has to ask IsDead and act.
    if (segment.transmits >= deadLink_) dead_ = true;
  }
  FlushDatagram();
  (void)noCongestion_;
}

}  // namespace Orrin::Base
