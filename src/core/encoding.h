#pragma once
// Text encodings: bytes in a named encoding to UTF-8 texts and back.
//
// "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE" and "UTF-32BE" are built in ("UTF-16", "Unicode" and "UTF-32" are the
// little-endian forms, as on the devices); any other name goes to the system's converter: "GBK", "GB18030", "BIG5",
// "SHIFT_JIS", "ISO-8859-1", "WINDOWS-1252", ... Names ignore case, "-" and "_". An unknown name raises
// `ArgumentError` naming it.
//
// Decoding never fails: each malformed or cut-short sequence becomes U+FFFD and decoding goes on after it. Encoding
// writes "?" for a character the encoding cannot hold. Neither adds or strips a byte-order mark; see below.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace Orrin {

/// `bytes` in `encoding`, as UTF-8.
std::string DecodeText(std::span<const uint8_t> bytes, std::string_view encoding);
std::string DecodeText(std::string_view bytes, std::string_view encoding);
/// `text` (UTF-8; malformed sequences count as U+FFFD) in `encoding`.
Bytes EncodeText(std::string_view text, std::string_view encoding);
/// True when `encoding` names an encoding this system can convert.
bool IsKnownEncoding(std::string_view encoding);

/// A byte-order mark: the encoding it announces (one of the built-in names) and its length in bytes.
struct ByteOrderMark {
  std::string_view encoding;
  size_t length = 0;
};
/// The mark at the start of `bytes`, if any (UTF-8, UTF-32 and UTF-16 marks, longest first).
std::optional<ByteOrderMark> FindByteOrderMark(std::span<const uint8_t> bytes);
/// The mark of a built-in Unicode encoding, empty for others.
std::string_view ByteOrderMarkOf(std::string_view encoding);
/// Decodes in the encoding a byte-order mark announces, without the mark, or else in `fallback`.
std::string DecodeWithByteOrderMark(std::span<const uint8_t> bytes, std::string_view fallback = "UTF-8");

}  // namespace Orrin
