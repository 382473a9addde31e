/*
 * Checks how a byte stream becomes messages in TcpPacker and how NetData writes and reads the
 * header inside a message. Small helpers build frames by hand, each a two-byte little-endian
 * length and a payload, and join them into streams. Reader feeds such a stream to Unpack in pieces
 * and empties the receive queue after each one, so that the tests can compare whole messages. A
 * payload of 16383 decoded bytes means that more follows; a shorter one ends the message, and a
 * terminator frame does so after a full one. Settings, log listeners and the count of dropped
 * messages outlive a test, so the count is compared with a value read beforehand.
 */
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "engine/device/settings.h"
#include "net/message_stops.h"
#include "net/net_data.h"
#include "net/setting_keys.h"
#include "net/tcp_packer.h"

namespace Orrin::Base {
namespace {

using ByteList = std::vector<uint8_t>;

// The compression flag shares the 16-bit length word, so a payload's size must stay clear of the
// flag. A size of 16383 is 0x3FFF and goes out as FF 3F.
ByteList Frame(const ByteList& payload, bool compressed = false) {
  const size_t length = payload.size() | (compressed ? TcpPacker::CompressFlag : 0);
  ByteList frame{static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// The values repeat only after 256 bytes, because 7 is odd, so most lost, doubled or shifted
// pieces show up in a comparison. The seed keeps messages of one stream apart.
ByteList Pattern(size_t size, uint8_t seed = 0) {
  ByteList bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

ByteList Compress(const ByteList& plain) {
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  // LZO1X can make data longer, and the compressor does not check the room it is given. This is
  // its worst case: 200 bytes get 200 + 12 + 64 + 3 = 279.
  ByteList out(plain.size() + plain.size() / 16 + 64 + 3);
  lzo_uint length = out.size();
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  EXPECT_EQ(lzo1x_1_compress(plain.data(), plain.size(), out.data(), &length, work.data()), LZO_E_OK);
  out.resize(length);
  return out;
}

// Sent as a frame of its own after a message whose last piece is full, since a full piece alone
// would promise more.
const ByteList kTerminator = {0xDD, 0xBA, 0xDD, 0xBA};

ByteList Concat(std::initializer_list<ByteList> parts) {
  ByteList all;
  for (const ByteList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

/// A packer reading a byte stream in pieces, collecting the messages it completes.
class Reader {
 public:
  // The pool is created here because Unpack takes its nodes from it.
  Reader() { pool->Create(); }
  // Whatever is still half joined is released while pool and packer both exist; the members go
  // only after this body.
  ~Reader() { packer->Release(pool); }

  void Feed(const ByteList& bytes, size_t piece = SIZE_MAX) {
    // With the default piece the first step sets the position to SIZE_MAX, which ends the loop
    // after one pass without wrapping round.
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const size_t size = std::min(piece, bytes.size() - at);
      Bytes read(std::span(bytes.data() + at, size));
      packer->Unpack(read, static_cast<int32_t>(size), pool);
      while (Ref<QueueNode<ByteData>> node = packer->GetRecvQueue()->Pop()) {
        const ByteData& message = *node->item;
        // The node's buffer can be larger than its message, so nLen sets the end. The bytes are
        // copied out before the node returns to the pool, where it may be used again.
        messages.emplace_back(message.data.Data(), message.data.Data() + message.nLen);
        pool->Recycle(node);
      }
    }
  }

  Ref<MemPool> pool = New<MemPool>();
  Ref<TcpPacker> packer = New<TcpPacker>();
  std::vector<ByteList> messages;
};

TEST(TcpPacker, PackWritesOnePlainFrame) {
  TcpPacker packer;
  Bytes in{1, 2, 3, 4, 5};
  Bytes out = Bytes::Zeroed(16);
  // Three bytes from index 1 make a frame of 2 + 3 = 5 bytes, written from index 2; the two bytes
  // before it stay 0.
  EXPECT_EQ(packer.Pack(in, 1, 3, out, 2), 5);
  EXPECT_EQ(ByteList(out.Data(), out.Data() + 7), (ByteList{0, 0, 3, 0, 2, 3, 4}));
  // The output must hold the input and a header's worth more.
  Bytes small = Bytes::Zeroed(10);
  // The frame itself would need only 5 of the 10 bytes. It is refused all the same, with 0
  // returned and nothing written.
  EXPECT_EQ(packer.Pack(in, 0, 3, small, 0), 0);
  EXPECT_EQ(small[0], 0);
}

TEST(TcpPacker, JoinsFramesHoweverTheyArrive) {
  const ByteList shortMessage = Pattern(10);
  const ByteList full = Pattern(16383, 1);
  const ByteList longer = Pattern(16384 + 100, 2);
  // Six frames hold four messages. The longer one has 16484 bytes and is cut into 16383 and 101,
  // and since 101 is short, the terminator behind it starts afresh.
  const ByteList stream = Concat({Frame(shortMessage), Frame(full), Frame(kTerminator),
                                  Frame(ByteList(longer.begin(), longer.begin() + 16383)),
                                  Frame(ByteList(longer.begin() + 16383, longer.end())), Frame(kTerminator)});
  // Single bytes split even the length words, steps of three cut frames at shifting places, and
  // SIZE_MAX hands over everything at once.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{17408}, SIZE_MAX}) {
    Reader reader;
    reader.Feed(stream, piece);
    ASSERT_EQ(reader.messages.size(), 4u) << piece;
    EXPECT_EQ(reader.messages[0], shortMessage);
    EXPECT_EQ(reader.messages[1], full);  // the terminator is dropped
    EXPECT_EQ(reader.messages[2], longer);
    EXPECT_EQ(reader.messages[3], kTerminator);  // after a short message it is a message of its own
  }
}

TEST(TcpPacker, WaitsForTheRestOfAFrame) {
  Reader reader;
  // The lone 12 is the low half of a length word. The packer must keep it until the next read
  // brings the high half, 0, and then expect 12 bytes.
  ByteList bytes = Concat({Frame(Pattern(8)), Frame(Pattern(9)), ByteList{12}});
  reader.Feed(bytes);
  EXPECT_EQ(reader.messages.size(), 2u);
  reader.Feed(Concat({ByteList{0}, Pattern(12)}));
  ASSERT_EQ(reader.messages.size(), 3u);
  EXPECT_EQ(reader.messages[2], Pattern(12));
}

TEST(TcpPacker, AMessageEndingLikeTheTerminatorLosesIt) {
  // Kept as it is: the reader cannot tell these four bytes from a terminator.
  Reader reader;
  // The result has 16383 bytes and not 16387: the four bytes are taken as the end and not as
  // content.
  reader.Feed(Concat({Frame(Pattern(16383)), Frame(kTerminator)}));
  ASSERT_EQ(reader.messages.size(), 1u);
  EXPECT_EQ(reader.messages[0].size(), 16383u);
}

TEST(TcpPacker, CompressedFramesCountTheirDecodedLength) {
  const ByteList first = Pattern(16383, 3);
  const ByteList rest = Pattern(5, 4);
  Reader reader;
  // The compressed frame is shorter than 16383 bytes on the wire. Its decoded size is what marks
  // it as full, so the plain frame of 5 bytes is joined to it.
  reader.Feed(Concat({Frame(Compress(first), true), Frame(rest)}));
  ASSERT_EQ(reader.messages.size(), 1u);
  EXPECT_EQ(reader.messages[0], Concat({first, rest}));
}

TEST(TcpPacker, AFrameThatDecodesShorterIsUsedAllTheSame) {
  // Incompressible bytes grow under LZO; the client logs and keeps them.
  ByteList noise(200);
  // A fixed seed gives the same noise on every run, and the shift keeps the top byte, the least
  // regular one of this generator.
  uint32_t state = 12345;
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  const ByteList packed = Compress(noise);
  // The case exists only if compression made the bytes longer, so the test stops here when it did
  // not.
  ASSERT_GT(packed.size(), noise.size());
  Reader reader;
  testing::internal::CaptureStderr();
  reader.Feed(Frame(packed, true));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("error: packet decode size> org size:200>" + std::to_string(packed.size())), std::string::npos);
  EXPECT_NE(log.find("error: Unpack failure"), std::string::npos);
  ASSERT_EQ(reader.messages.size(), 1u);
  EXPECT_EQ(reader.messages[0], noise);
}

TEST(TcpPacker, RefusesStreamsTheDecompressorRejects) {
  ByteList tooLong = Compress(ByteList(20000, 'x'));  // decodes past the 17408-byte buffer
  ByteList truncated = Compress(Pattern(300));
  truncated.resize(truncated.size() - 3);  // no end marker
  ByteList garbage{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const ByteList& payload : {tooLong, truncated, garbage}) {
    // Each payload gets a reader of its own, so one failed frame leaves no state behind for the
    // next.
    Reader reader;
    EXPECT_THROW(reader.Feed(Frame(payload, true)), FormatError);
  }
}

TEST(TcpPacker, AMessageLongerThanTheSettingEndsTheLink) {
  // Two full pieces are the most: the terminator after them is no part of the message, one byte more is too many.
  Engine::Settings::Override(SettingKeys::kMaxMessageBytes, "32766");
  // 32766 is 2 x 16383, so both pieces are full and a terminator has to follow.
  const ByteList most = Pattern(32766);
  const ByteList first(most.begin(), most.begin() + 16383), second(most.begin() + 16383, most.end());
  {
    Reader reader;
    reader.Feed(Concat({Frame(first), Frame(second), Frame(kTerminator)}));
    ASSERT_EQ(reader.messages.size(), 1u);
    EXPECT_EQ(reader.messages[0], most);
    // A buffer grows to twice its need, but not beyond the longest message.
    Ref<QueueNode<ByteData>> grown = reader.packer->Resize(nullptr, Bytes::Zeroed(20000), 20000, 0, reader.pool);
    EXPECT_EQ(grown->item->data.Size(), 32766u);
    // Now 20000 bytes held and 20000 new ones need 40000, so the buffer gets exactly that and is
    // not doubled.
    grown = reader.packer->Resize(grown, Bytes::Zeroed(20000), 20000, 0, reader.pool);
    EXPECT_EQ(grown->item->data.Size(), 40000u);  // unless the need itself is longer
  }
  {
    Reader reader;
    const int64_t dropped = DroppedMessageCount();
    try {
      // The third frame brings the message to 32767 bytes. Unpack throws there, so the frame of 9
      // bytes behind it never becomes a message.
      reader.Feed(Concat({Frame(first), Frame(second), Frame({1}), Frame(Pattern(9))}));
      ADD_FAILURE() << "a message one byte too long was taken";
    } catch (const FormatError& error) {
      EXPECT_STREQ(error.what(), "message longer than 32766 bytes, the most that \"net.maxMessageBytes\" allows");
    }
    EXPECT_TRUE(reader.messages.empty());
    // The message given up counts once, however many pieces it had.
    EXPECT_EQ(DroppedMessageCount(), dropped + 1);
  }
  // What is no number leaves the default; the rest is kept between a header and 1 GiB.
  for (const auto& [set, longest] :
       {std::pair{"", 16 << 20}, {"many", 16 << 20}, {"1", 8}, {"-5", 8}, {"4294967296", 1 << 30}, {"1000", 1000}}) {
    Engine::Settings::Override(SettingKeys::kMaxMessageBytes, set);
    // 1 and -5 are raised to 8, the size of a header. 4294967296 is 2 to the 32nd and would become
    // 0 if cut to 32 bits; it has to end at the upper limit instead.
    EXPECT_EQ(MaxMessageLength(), longest) << set;
  }
  Engine::Settings::Override(SettingKeys::kMaxMessageBytes, "");
}

TEST(TcpPacker, WhatALinkEndsBeforeHandingOnIsCountedAndToldOncePerConnection) {
  std::vector<std::string> lines;
  // The listener holds a reference to the list above, so it must be removed before the list goes.
  // Searching at position 0 only makes this a test of the line's beginning.
  const LogListener listener([&lines](const std::string& message, const std::string&, LogType) {
    if (message.rfind("Net Debug", 0) == 0) lines.push_back(message);
  });
  AddLogListener(listener);
  const int64_t dropped = DroppedMessageCount();
  const ByteList halfJoined = Concat({Frame(Pattern(16383)), ByteList{5}});  // a full piece and a byte of the next
  const ByteList twoWhole = Concat({Frame(Pattern(20)), Frame(Pattern(30))});
  {
    // Both readers release once more when this scope ends. By then nothing is left over, so the
    // count does not move again.
    Reader seven, eight;
    seven.packer->SetClassID(7);
    eight.packer->SetClassID(8);
    for (int link = 0; link < 2; ++link) {
      // Feed empties the queue, but this message never completes; it stays in the packer, and
      // Release counts it as dropped.
      seven.Feed(halfJoined);
      seven.packer->Release(seven.pool);
    }
    // Whole messages that an error in their read kept from the sink are still queued when the link ends.
    const ByteList read = Concat({twoWhole, halfJoined});
    // Unpack is called directly because Feed would take the whole messages out. Two finished ones
    // and a half-joined one are left for Release.
    eight.packer->Unpack(Bytes(std::span(read)), static_cast<int32_t>(read.size()), eight.pool);
    eight.packer->Release(eight.pool);
  }
  RemoveLogListener(listener);
  // Two links of socket 7 lose one message each and the link of socket 8 loses three: 2 + 3 = 5.
  EXPECT_EQ(DroppedMessageCount(), dropped + 5);
  // Five messages are lost but only two lines are written, one for each socket id, even though
  // socket 7 ended twice.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("its link ended before it was whole or handed on, socket id:7;"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("socket id:8;"), std::string::npos) << lines[1];
}

TEST(NetData, BuildsTheHeaderWithoutASid) {
  NetData record;
  // Numbers are little-endian: 0x0304 becomes 04 03, and 399, which is 0x18F, becomes 8F 01 00 00.
  // The 399 would carry a sid when parsed, yet none is written here.
  record.BuildMessage(1, 2, 0x0304, 399, Bytes{'A', 'B'});
  const ByteData& message = *record.Data->item;
  EXPECT_EQ(ByteList(message.data.Data(), message.data.Data() + message.nLen),
            (ByteList{1, 2, 4, 3, 0x8f, 1, 0, 0, 'A', 'B'}));
  // A shorter message keeps the larger buffer; an empty body is the header alone.
  record.BuildMessage(9, 9, 9, 9, Bytes());
  EXPECT_EQ(record.Data->item->nLen, 8);
  EXPECT_EQ(&record.Data->item->data.Data()[0], &message.data.Data()[0]);
}

TEST(NetData, ParsesTheSidOfActionMessagesOnly) {
  auto pool = New<MemPool>();
  pool->Create();
  struct Case {
    uint32_t action;
    ByteList body;
    uint32_t sid;
    ByteList delivered;
  };
  // The first two bodies are the same and differ only in the action: 399 takes the first four
  // bytes as sid 10, 400 delivers them as content.
  const Case cases[] = {
      {399, {10, 0, 0, 0, 'A', 'B'}, 10, {'A', 'B'}},
      {400, {10, 0, 0, 0, 'A', 'B'}, 0, {10, 0, 0, 0, 'A', 'B'}},
      {5, {1, 2, 3}, 0, {1, 2, 3}},  // too short for a sid: an ordinary message
      {7, {}, 0, {}},
  };
  for (const Case& c : cases) {
    // Two bytes are enough for the action, as the largest here is 400; the module 0x1234 is sent
    // low byte first.
    ByteList bytes{3, 4, 0x34, 0x12, static_cast<uint8_t>(c.action), static_cast<uint8_t>(c.action >> 8), 0, 0};
    bytes.insert(bytes.end(), c.body.begin(), c.body.end());
    NetData record;
    record.ParseData(Bytes(bytes), static_cast<int32_t>(bytes.size()), 0, pool);
    EXPECT_EQ(record.m_srcEndPoint, 3);
    EXPECT_EQ(record.m_dstEndPoint, 4);
    EXPECT_EQ(record.m_keyModule, 0x1234);
    EXPECT_EQ(record.m_keyAction, c.action);
    EXPECT_EQ(record.m_sid, c.sid);
    const ByteData& body = *record.Data->item;
    EXPECT_EQ(ByteList(body.data.Data(), body.data.Data() + body.nLen), c.delivered) << c.action;
  }
  // The header is checked against the message, not against the buffer that holds it.
  NetData record;
  Bytes buffer = Bytes::Zeroed(64);
  // Three bytes cannot hold the header of eight, although the buffer has 64. A length of 65
  // reaches past the buffer itself and raises the other error.
  EXPECT_THROW(record.ParseData(buffer, 3, 0, pool), FormatError);
  EXPECT_THROW(record.ParseData(buffer, 65, 0, pool), ArgumentError);
}

}  // namespace
}  // namespace Orrin::Base
