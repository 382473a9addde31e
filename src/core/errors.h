#pragma once
// The exceptions of the whole system. Errors are exceptions; the engine catches and logs them where it calls a
// component, resumes a routine or runs a job, and the bridge turns them into script errors.

#include <stdexcept>
#include <string>

namespace Orrin {

/// Base of every error that Orrin raises on purpose.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A null reference, or one to a destroyed engine object, was used.
class NullReferenceError : public Error {
 public:
  using Error::Error;
};

/// An index or key outside a container, a text or a buffer.
class RangeError : public Error {
 public:
  using Error::Error;
};

/// An argument that the callee cannot accept.
class ArgumentError : public Error {
 public:
  using Error::Error;
};

/// A call that is not valid in the object's present state.
class StateError : public Error {
 public:
  using Error::Error;
};

/// Malformed input from a file, a server or a script: JSON, a number, a frame, a table.
class FormatError : public Error {
 public:
  using Error::Error;
};

/// A failed operation of the system: a file, a socket, a library call.
class IoError : public Error {
 public:
  using Error::Error;
};

}  // namespace Orrin
