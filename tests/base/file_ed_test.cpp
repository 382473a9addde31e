/*
 * Checks file reads through a shared buffer, two ciphers, MD5 hashing and a binary serializer.
 * Known byte strings pin the formats, and the AES result is also compared with the system's
 * openssl tool. Failure takes two forms: missing files and damaged serialized data come back as
 * false, nullopt or null, while bad arguments and undecryptable AES data throw.
 */
#include "base/file_ed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/scratch.h"
#include "core/files.h"
#include "core/list.h"
#include "core/map.h"

namespace Orrin::Common {
namespace {

// Writes two digits per byte, high half first, so 0x0a becomes "0a" and the text lines up with
// what od prints.
std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : bytes.Span()) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::string HexOf(std::string_view text) { return Hex(Bytes::FromString(text)); }

/// What the system's openssl tool makes of "abc" under a key and vector.
std::string OpensslEncrypt(const std::string& key, const std::string& iv) {
  // Key and vector go in as hex, which needs no shell quoting. od and tr turn the binary result
  // into one unbroken hex string that can be compared with Hex directly.
  const std::string command =
      "printf abc | openssl enc -aes-128-cbc -K " + HexOf(key) + " -iv " + HexOf(iv) + " | od -An -tx1 | tr -d ' \\n'";
  std::string out;
  // If the pipe cannot be opened the result stays empty and the caller's comparison fails.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

class FileEdTest : public testing::Test {
 protected:
  std::string PathOf(std::string_view name) const { return (folder / name).string(); }

  Testing::ScratchFolder scratch{"file-ed"};
  // Refers into `scratch`, which therefore has to be declared first.
  const std::filesystem::path& folder = scratch.Path();
};

TEST_F(FileEdTest, TheSharedBufferGrowsInWholeMebibytes) {
  // Sizes round up to whole multiples of 1048576: 10 gives one and 1048577 gives two. The buffer
  // is shared and does not shrink for a later small request, so this first size holds only if
  // nothing earlier in the process has grown it.
  EXPECT_EQ(FileEd::GetBytes(10).Size(), 1048576u);
  const Bytes grown = FileEd::GetBytes(1048577);
  EXPECT_EQ(grown.Size(), 2097152u);
  EXPECT_EQ(FileEd::GetBytes(5), grown);
  EXPECT_EQ(FileEd::GetBytes(5).Data(), grown.Data());  // the same buffer, not a copy

  WriteAllText(PathOf("empty"), "");
  WriteAllText(PathOf("text"), "\xEF\xBB\xBFhi");
  // Starts at -1 so that a written 0 can be told from a variable left untouched.
  int32_t size = -1;
  EXPECT_TRUE(FileEd::ReadAllBytes(PathOf("empty"), size));
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(FileEd::ReadAllBytes(PathOf("missing"), size));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(FileEd::ReadAllText(PathOf("text")), "\xEF\xBB\xBFhi");  // the mark stays a character
  EXPECT_EQ(FileEd::ReadAllText(PathOf("missing")), std::nullopt);
  EXPECT_EQ(FileEd::ReadAllText(folder.string()), std::nullopt);  // a folder cannot be read
}

TEST(FileEd, XorChainRoundTrips) {
  // Worked through: 0x61 ^ 0x6b is 0x0a, then 0x62 ^ 0x0a is 0x68 and 0x63 ^ 0x68 is 0x0b, so a
  // byte depends on the output before it. An empty vector is accepted as long as there is a key.
  EXPECT_EQ(Hex(FileEd::Encryptor(Bytes::FromString("abc"), "k", "")), "0a680b");
  const Bytes plain = Bytes::FromString("some bundle bytes");
  // A clone is passed so that `plain` is intact for the comparison, whatever the call does with
  // its input.
  EXPECT_EQ(FileEd::Decryptor(FileEd::Encryptor(plain.Clone(), "key", "iv"), "key", "iv"), plain);
  EXPECT_THROW(FileEd::Encryptor(plain.Clone(), "", ""), ArgumentError);
}

TEST(Aes, MatchesTheOpensslTool) {
  const std::string key = "0123456789abcdef", iv = "fedcba9876543210";
  const Bytes secret = Aes::Encryptor(Bytes::FromString("abc"), key, iv);
  EXPECT_EQ(Hex(secret), "88ac33b13ff0e4c739bd50f019696572");
  EXPECT_EQ(Hex(secret), OpensslEncrypt(key, iv));
  EXPECT_EQ(Aes::Decryptor(secret, key, iv).ToString(), "abc");
  EXPECT_EQ(Aes::Encryptor(Bytes::Zeroed(16), key, iv).Size(), 32u);  // a whole block of padding
  // A key of 24 characters is accepted too, and 5 bytes are padded to one block of 16.
  EXPECT_EQ(Aes::Encryptor(Bytes::Zeroed(5), "0123456789abcdef01234567", iv).Size(), 16u);

  // These lengths miss by one: a key of 17 characters, then a vector of 15 and a ciphertext one
  // byte short of a block.
  EXPECT_THROW(Aes::Encryptor(secret, "0123456789abcdefg", iv), ArgumentError);
  EXPECT_THROW(Aes::Encryptor(secret, key, "fedcba987654321"), ArgumentError);
  EXPECT_THROW(Aes::Decryptor(Bytes::Zeroed(15), key, iv), FormatError);
  // CBC carries no checksum, so a wrong key comes to light through padding that does not fit.
  EXPECT_THROW(Aes::Decryptor(secret, "0123456789abcdeX", iv), FormatError);
}

// Two threads use different keys at the same time. If the key lived in shared state, one thread
// would pick up the other's and miss its expected result.
TEST(AesThreaded, EachCallKeepsItsOwnKey) {
  const std::string key = "0123456789abcdef", iv = "fedcba9876543210";
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i)
      EXPECT_EQ(
          Aes::Decryptor(Aes::Encryptor(Bytes::FromString("other"), "ffffffffffffffff", iv), "ffffffffffffffff", iv)
              .ToString(),
          "other");
  });
  for (int i = 0; i < 2000; ++i)
    EXPECT_EQ(Hex(Aes::Encryptor(Bytes::FromString("abc"), key, iv)), "88ac33b13ff0e4c739bd50f019696572");
  other.join();
}

TEST(AlgorithmUtils, Md5InLowercaseHex) {
  EXPECT_EQ(AlgorithmUtils::HashUtf8MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(AlgorithmUtils::HashMD5(Bytes::FromString("abc")), "900150983cd24fb0d6963f7d28e17f72");
  // The text is encoded before hashing: in UTF-16LE "abc" is six bytes, with no byte order mark in
  // front.
  EXPECT_EQ(AlgorithmUtils::HashTextMD5("abc", "UTF-16LE"), AlgorithmUtils::HashMD5(Bytes{'a', 0, 'b', 0, 'c', 0}));
}

TEST(BinaryFormat, PlainDataRoundTripsAndDamageIsNull) {
  Map<std::string, Any> row;
  row.Set("version", "7");
  row.Set("size", 1024);
  row.Set("ok", true);
  // Covers a nested map, a fraction, a null and raw bytes in one list, so nesting and type are
  // both checked on the way back.
  List<Any> rows{Any(row), Any(2.5), Any(), Any(Bytes{1, 2, 3})};
  const Bytes bytes = BinaryFormat::Serialize(Any(rows));
  const Any back = BinaryFormat::Deserialize(bytes, 0, static_cast<int32_t>(bytes.Size()));
  const List<Any> list = back.As<List<Any>>();
  ASSERT_EQ(list.Count(), 4);
  const auto map = list[0].As<Map<std::string, Any>>();
  EXPECT_EQ(map.Get("version").AsText(), "7");
  EXPECT_EQ(map.Get("size").AsInteger(), 1024);
  EXPECT_EQ(list[1].AsFloat(), 2.5);
  EXPECT_TRUE(list[2].IsNull());
  EXPECT_EQ(list[3].AsBytes(), (Bytes{1, 2, 3}));

  EXPECT_TRUE(BinaryFormat::Deserialize(bytes, 0, static_cast<int32_t>(bytes.Size()) - 1).IsNull());  // cut short
  // Only the clone is damaged, because the check after it reads `bytes` again.
  Bytes damaged = bytes.Clone();
  damaged[5] = 0xEE;
  EXPECT_TRUE(BinaryFormat::Deserialize(damaged, 0, static_cast<int32_t>(damaged.Size())).IsNull());
  EXPECT_TRUE(BinaryFormat::Deserialize(bytes, 99, 10).IsNull());
  // An object that is not plain data is refused on writing with an exception, unlike damage on
  // reading, which gives null.
  EXPECT_THROW(BinaryFormat::Serialize(Any(New<Object>())), ArgumentError);
}

}  // namespace
}  // namespace Orrin::Common
