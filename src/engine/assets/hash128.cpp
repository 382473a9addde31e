/*
 * Converts 128-bit hashes between 32 hexadecimal digits, 16 raw bytes and two 64-bit halves, most
 * significant first, so that `Parse` reads back what `ToString` writes.
 */
#include "engine/assets/hash128.h"

namespace Engine {

namespace {

constexpr size_t kHexDigits = 32;

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

Hash128 Hash128::Parse(std::string_view text) {
  if (text.size() != kHexDigits) return {};
  uint64_t halves[2] = {0, 0};
  for (size_t i = 0; i < kHexDigits; ++i) {
    int value = HexValue(text[i]);
    if (value < 0) return {};
    uint64_t& half = halves[i / 16];
    // Earlier digits move up four bits for each new one: "1f" gives 0x1, then 0x1F. Sixteen digits
    // fill a half exactly.
    half = (half << 4) | static_cast<uint64_t>(value);
  }
  return {halves[0], halves[1]};
}

Hash128 Hash128::FromBytes(const uint8_t (&bytes)[16]) {
  uint64_t halves[2] = {0, 0};
  for (size_t i = 0; i < 16; ++i) halves[i / 8] = (halves[i / 8] << 8) | bytes[i];
  return {halves[0], halves[1]};
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kHexDigits, '0');
  for (size_t i = 0; i < kHexDigits; ++i) {
    uint64_t half = i < 16 ? high : low;
    // Digit 0 takes shift 60, the top four bits; digit 15 takes 0, and digit 16 starts again at 60
    // in `low`.
    unsigned shift = static_cast<unsigned>(60 - 4 * (i % 16));
    text[i] = kDigits[(half >> shift) & 0xF];
  }
  return text;
}

}  // namespace Engine
