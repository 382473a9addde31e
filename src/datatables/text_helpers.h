#pragma once
// Small text helpers of the library: its error sentences with numbered placeholders, and the decimal numbers of
// resource-script properties.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace basetools {

/// A failure while decoding a table file's bytes; caught at the boundary of the current load stage, which turns its
/// text into the reader's last error. No other error is caught there.
class TableReadError : public Orrin::FormatError {
 public:
  using Orrin::FormatError::FormatError;
};

/// `pattern` with each "{N}" replaced by argument N; other braces stay as they are.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> arguments);

/// Decimal text of a number, for the error sentences.
inline std::string ToText(std::int64_t value) { return std::to_string(value); }

/// A decimal signed 32-bit integer with optional surrounding white space and a leading sign. Anything else,
/// including an empty text or a value out of range, raises a `FormatError`.
std::int32_t ParseInt32(std::string_view text);
/// The same for an unsigned 32-bit integer.
std::uint32_t ParseUInt32(std::string_view text);

}  // namespace basetools
