#pragma once
// Hash128: the 128-bit content hash that names one build of a bundle, in catalogues and in the bundle cache.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// A 128-bit value, written as 32 lower-case hexadecimal digits, first byte first.
struct Hash128 {
  ORRIN_VALUE(Hash128);

  uint64_t high = 0;  // the first eight bytes, the first of them in the top bits
  uint64_t low = 0;

  Hash128() = default;
  Hash128(uint64_t high, uint64_t low) : high(high), low(low) {}

  /// The hash written as 32 hexadecimal digits (either case). Anything else gives the zero hash, which
  /// `IsValid` refuses, as a catalogue with a damaged row must not name a real build.
  static Hash128 Parse(std::string_view text);
  /// The hash of 16 bytes, first byte first.
  HOST_ONLY static Hash128 FromBytes(const uint8_t (&bytes)[16]);

  /// False for the zero hash.
  bool IsValid() const { return high != 0 || low != 0; }
  std::string ToString() const;
  bool operator==(const Hash128&) const = default;
};

}  // namespace Engine
