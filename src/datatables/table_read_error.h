#pragma once

#include "core/errors.h"

namespace basetools {

/// A failure while decoding a table file's bytes; caught at the boundary of the current load stage, which turns its
/// text into the reader's last error. No other error is caught there.
class TableReadError : public Orrin::FormatError {
 public:
  using Orrin::FormatError::FormatError;
};

}  // namespace basetools
