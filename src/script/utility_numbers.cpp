// Utility: numbers, digests, the text cipher and the packed battle record.

#include <lzo/lzo1x.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <cstring>

#include "base/file_ed.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/text.h"
#include "engine/device/settings.h"
#include "script/host_links.h"
#include "script/setting_keys.h"
#include "script/utility.h"
#include "script/zip_streams.h"

namespace Orrin::Script {

namespace {

constexpr uint32_t kHashFactor = 131;
constexpr uint32_t kHashModulus = 32749;
constexpr uint64_t kRandomFactor = 214013;
constexpr uint64_t kRandomIncrement = 2531011;
constexpr int kRandomShift = 16;
constexpr uint64_t kRandomMask = 0x7FFF;
constexpr int32_t kBitCount = 32;
constexpr char kMagic[] = "QELDYN";
// The array also holds the terminating zero, so its size is 7; this length leaves the zero out of
// the record.
constexpr size_t kMagicLength = 6;
constexpr int32_t kLengthBytes = 4;
constexpr size_t kHeadLength = kMagicLength + kLengthBytes;
constexpr size_t kGuidBytes = 16;

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes at a time into 24 bits and writes them as four 6-bit digits. A short last
// group is filled with zero bits and padded: the single byte 0x4D gives the group 0x4D0000, the
// digits 19 and 16, and so "TQ==".
std::string ToBase64(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t left = bytes.size() - at;
    const uint32_t group = (uint32_t{bytes[at]} << 16) | (left > 1 ? uint32_t{bytes[at + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[at + 2]} : 0);
    text += kBase64Digits[(group >> 18) & 63];
    text += kBase64Digits[(group >> 12) & 63];
    text += left > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
    text += left > 2 ? kBase64Digits[group & 63] : '=';
  }
  return text;
}

/// Standard Base64 with padding; `FormatError` for anything else.
Bytes FromBase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) throw FormatError("Base64 text of " + std::to_string(text.size()) + " characters");
  Bytes bytes;
  for (size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    // Padding counts only in the last group of four. An "=" anywhere else reaches `value`, gets -1
    // and is refused, as in "T=Q=", where only the final "=" is taken as padding.
    const int pad = last ? (text[at + 3] == '=') + (text[at + 2] == '=' && text[at + 3] == '=') : 0;
    uint32_t group = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at + i];
      const int digit = (i >= 4 - pad) ? 0 : value(c);
      if (digit < 0) throw FormatError("not a Base64 character at " + std::to_string(at + i));
      group = (group << 6) | static_cast<uint32_t>(digit);
    }
    // Padding digits entered the group as zeros, so the bytes they stand for are dropped here:
    // "TQ==" yields one byte, a group with one "=" yields two.
    bytes.Append(static_cast<uint8_t>(group >> 16));
    if (pad < 2) bytes.Append(static_cast<uint8_t>(group >> 8));
    if (pad < 1) bytes.Append(static_cast<uint8_t>(group));
  }
  return bytes;
}

std::string UpperHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The buffer fits the largest digest OpenSSL has; `length` reports the 20 bytes SHA-1 fills, so
// the text has 40 hexadecimal digits.
std::string Sha1Of(std::span<const uint8_t> bytes) {
  std::array<uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1)
    throw Error("the SHA-1 digest failed");
  return UpperHex(std::span(digest.data(), length));
}

// LZO must be initialised before its other functions are used. The local static does it on the
// first call and keeps the outcome, so a failed start is not tried again.
bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

/// Decompresses `input` into a buffer of `capacity` bytes; the produced length, 0 after a failure (logged).
Bytes Decompress(std::span<const uint8_t> input, size_t capacity, size_t& produced) {
  Bytes work = Bytes::Zeroed(capacity);
  produced = 0;
  lzo_uint written = capacity;  // the safe decompressor reads the capacity here, and writes the length
  const int result =
      LzoReady() ? lzo1x_decompress_safe(input.data(), input.size(), work.Data(), &written, nullptr) : LZO_E_ERROR;
  if (result == LZO_E_OK)
    produced = written;
  else
    Links::PrintError("DecompressBattle: LZO1X decompression failed with code " + std::to_string(result));
  return work;
}

// Copies the first `length` bytes into a buffer of exactly that size. `length` must not exceed the
// size of `work`; for 0 the copy is skipped, since neither pointer need be valid then.
Bytes Head(const Bytes& work, size_t length) {
  Bytes result = Bytes::Zeroed(length);
  if (length > 0) std::memcpy(result.Data(), work.Data(), length);
  return result;
}

}  // namespace

// The key is derived from the setting on the first successful call and kept for the life of the
// process, so a later change of the passphrase has no effect. `Encryptor` and `Decryptor` both
// take it from here and so agree on it.
std::string Utility::Getpwd_key() {
  HOOK_STATIC(Getpwd_key);
  static const std::string key =
      Common::AlgorithmUtils::HashUtf8MD5(Engine::Settings::GetString(SettingKeys::kCipherPassphrase));
  return key;
}

// Runs over UTF-16 units, not bytes, so a character outside the basic plane counts as two. "ab"
// gives 97, then 97 * 131 + 98 = 12805; the empty text gives 0.
uint32_t Utility::BKDRHash(const std::string& text) {
  HOOK_STATIC(BKDRHash, text);
  uint32_t hash = 0;
  // Reducing at each step keeps the sum within 32 bits: at most 32748 * 131 + 65535 = 4355523.
  for (char16_t unit : ToUtf16(text)) hash = (hash * kHashFactor + unit) % kHashModulus;
  return hash;
}

std::string Utility::Md5(const std::string& text) {
  HOOK_STATIC(Md5, text);
  return Common::AlgorithmUtils::HashUtf8MD5(text);
}

// Hashes the bytes of the string as they are stored. An empty text has a digest like any other;
// only a missing one is refused.
std::string Utility::SHA1(const std::optional<std::string>& text) {
  HOOK_STATIC(SHA1, text);
  if (!text) throw Error("SHA1加密出错：no text");
  return Sha1Of(std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
}

std::string Utility::SHA1(const std::optional<std::string>& text, const Ref<TextEncoding>& encoding) {
  HOOK_STATIC(SHA1, text, encoding);
  // A missing text and a failure while encoding or hashing leave as the same `Error` with the same
  // prefix, so callers handle one type.
  try {
    if (!text) throw ArgumentError("no text");
    return Sha1Of(encoding->GetBytes(*text));
  } catch (const std::exception& failure) {
    throw Error(std::string("SHA1加密出错：") + failure.what());
  }
}

std::string Utility::Encryptor(const std::string& plain, const std::string& iv) {
  HOOK_STATIC(Encryptor, plain, iv);
  return ToBase64(Common::Aes::Encryptor(Bytes::FromString(plain), Getpwd_key(), iv));
}

// Undoes `Encryptor` when given the same `iv`. Text that is not Base64 fails with a `FormatError`
// before the cipher is called.
std::string Utility::Decryptor(const std::string& encrypted, const std::string& iv) {
  HOOK_STATIC(Decryptor, encrypted, iv);
  return Common::Aes::Decryptor(FromBase64(encrypted), Getpwd_key(), iv).ToString();
}

// Sets the state that `GenerateNum` advances; the same seed gives the same sequence. The state is
// shared, so a draw anywhere moves the sequence on for all callers.
void Utility::SetSeed(uint64_t seed) {
  HOOK_STATIC(SetSeed, seed);
  nNext = seed;
}

// Advances the state, then returns 15 of its bits as a whole number from 0 to 32767. After seed 1
// the state is 214013 + 2531011 = 2745024, and shifting by 16 gives 41.
double Utility::GenerateNum() {
  HOOK_STATIC(GenerateNum);
  nNext = nNext * kRandomFactor + kRandomIncrement;
  return static_cast<double>((nNext >> kRandomShift) & kRandomMask);
}

std::string Utility::NewGUID() {
  HOOK_STATIC(NewGUID);
  std::array<uint8_t, kGuidBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw Error("no random bytes for a GUID");
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  std::string hex = ToLower(UpperHex(bytes));
  // Cuts the 32 digits into 8-4-4-4-12. The version digit opens the third group, and the fourth
  // opens with 8, 9, a or b.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

Map<int32_t, int32_t> Utility::IntToBiteArray(int64_t num) {
  HOOK_STATIC(IntToBiteArray, num);
  Map<int32_t, int32_t> bits;
  for (int32_t k = 0; k < kBitCount; ++k) {
    // Key 31 tests the 32-bit 1 << 31 widened with its sign: every bit from 31 up.
    const int64_t mask = k < kBitCount - 1 ? (int64_t{1} << k) : static_cast<int64_t>(INT32_MIN);
    // The comparison is signed. For 5, keys 0 and 2 become 1; for 2147483648 only key 31 does. A
    // negative number keeps its sign under the mask of key 31, so that key becomes 0.
    bits.Set(k, (num & mask) > 0 ? 1 : 0);
  }
  return bits;
}

double Utility::GetNowMiliseconds() {
  HOOK_STATIC(GetNowMiliseconds);
  // Whole milliseconds are taken by integer division before the conversion, so the result has no
  // fraction.
  const int64_t ticks = DateTime::UtcNow().Ticks() - baseTime.Ticks();
  return static_cast<double>(ticks / DateTime::kTicksPerMillisecond);
}

// Builds one record: six bytes of magic, four bytes with the uncompressed length, then the LZO
// data from offset 10. Missing data and a failed compression are both logged and thrown.
Bytes Utility::CompressBattle(const Bytes& src) {
  HOOK_STATIC(CompressBattle, src);
  if (!src) {
    Links::PrintError("CompressBattle: no data");
    throw ArgumentError("CompressBattle: no data");
  }
  // The worst case of LZO1X-1 for incompressible input.
  const size_t bound = src.Size() + src.Size() / 16 + 64 + 3;
  // Room for the head is reserved up front, so the compressor writes straight behind it and no
  // second copy is needed; `Resize` later cuts off the unused part of the bound.
  Bytes record = Bytes::Zeroed(kHeadLength + bound);
  std::vector<uint8_t> workMemory(LZO1X_1_MEM_COMPRESS);
  lzo_uint compressed = bound;
  const int result =
      LzoReady() ? lzo1x_1_compress(src.Data(), src.Size(), record.Data() + kHeadLength, &compressed, workMemory.data())
                 : LZO_E_ERROR;
  if (result != LZO_E_OK) {
    const std::string failure = "CompressBattle: LZO1X-1 compression failed with code " + std::to_string(result);
    Links::PrintError(failure);
    throw Error(failure);
  }
  record.Resize(kHeadLength + compressed);
  std::memcpy(record.Data(), kMagic, kMagicLength);
  const auto length = static_cast<uint32_t>(src.Size());
  // The lowest byte goes first: a length of 258 is stored as 2, 1, 0, 0.
  for (size_t i = 0; i < 4; ++i) record[kMagicLength + i] = static_cast<uint8_t>(length >> (8 * i));
  return record;
}

// Reads the highest byte first: 0, 0, 1, 2 gives 258. The bytes pass through the shared `uintVal`,
// which keeps them after the call.
uint32_t Utility::ReadUint(const Bytes& data, int32_t start) {
  HOOK_STATIC(ReadUint, data, start);
  // The sum is made in `size_t`, so a large `start` cannot overflow it; the last position accepted
  // is the size minus 4.
  if (!data || start < 0 || static_cast<size_t>(start) + 4 > data.Size())
    throw RangeError("ReadUint: no four bytes at " + std::to_string(start) + " of " +
                     std::to_string(data ? data.Size() : 0));
  std::memcpy(uintVal.Data(), data.Data() + start, 4);
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | uintVal[i];
  return value;
}

// `src_peek` is the offset of the first compressed byte, not of the record's start.
Bytes Utility::DecompressBattle(const Bytes& src, int32_t src_peek) {
  HOOK_STATIC(DecompressBattle, src, src_peek);
  // The length is the four bytes before `src_peek`; a peek that leaves no room for them is refused by the read.
  const int32_t lengthAt = src_peek < kLengthBytes ? -1 : src_peek - kLengthBytes;
  const uint32_t length = ReadUint(src, lengthAt);
  // The length sizes the output buffer, so it is checked before anything is allocated. One that is
  // too large is logged, and the caller gets `src` back still compressed.
  if (length > MAX_BUFF_SIZE) {
    Links::PrintError(Format("DecompressBattle:ulength={0} too long check", length));
    return src;
  }
  size_t produced = 0;
  // `ReadUint` has already shown that `src_peek` lies within the data, so the subspan is valid, if
  // perhaps empty.
  const Bytes work = Decompress(src.Span().subspan(static_cast<size_t>(src_peek)), length, produced);
  Bytes result = Head(work, produced);
  // A differing length is only logged; the bytes produced are still returned, none of them after a
  // failed decompression.
  if (produced != length) Links::PrintError(Format("DecompressBattle:ulength={0},mate_k={1}", length, produced));
  return result;
}

// Takes data with no head: all of `src` is compressed and no length is known. The output must fit
// `kSecondBufferSize`, or the decompression fails and the result is empty.
Bytes Utility::DecompressBattle2(const Bytes& src) {
  HOOK_STATIC(DecompressBattle2, src);
  size_t produced = 0;
  const Bytes work = Decompress(src ? src.Span() : std::span<const uint8_t>(), kSecondBufferSize, produced);
  return Head(work, produced);
}

}  // namespace Orrin::Script
