#pragma once
// The two text decoders of the library, GBK (through iconv) and UTF-8, both to UTF-8. Malformed input never fails:
// each malformed sequence becomes U+FFFD and decoding goes on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "datatables/interfaces.h"

namespace basetools {

class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  /// Replaces `out` with the decoded text. False only when the converter itself fails.
  virtual bool Decode(const std::uint8_t* data, std::size_t size, std::string& out) = 0;
};

/// The decoder of `encoding`, or null when the encoding is unknown or the platform has no converter for it.
std::unique_ptr<TextDecoder> MakeTextDecoder(EN_STRING_ENCODING encoding);

}  // namespace basetools
