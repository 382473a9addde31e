#pragma once
// Small text helpers shared by the bundle system, the file catalogue, the HTTP layer and the scripts: formatting
// into a reused builder, concatenation, a quick ends-with, checks and encoding detection, and print lines stamped
// with a time.

#include <cstdint>
#include <optional>
#include <string>

#include "core/any.h"
#include "core/bytes.h"
#include "core/date_time.h"
#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Base {

class StringEx : public Object {
  ORRIN_CLASS(StringEx, Object);

 public:
  /// `format` filled with `args`; `format` itself when `args` is null. The builder is reused per thread, so
  /// repeated formatting allocates only the result.
  static std::string Format(const std::string& format, VARIADIC List<Any> args);
  static bool IsNullOrWhiteSpace(const std::optional<std::string>& str);
  /// 0 for an empty text or one that is no 32-bit integer; white space may surround the number.
  static int32_t ToInt(const std::string& str);
  /// `str` unchanged when `v1` is empty.
  static std::string Append(const std::string& str, const std::string& v1);
  static std::string Append(const std::string& str, const std::string& v1, const std::string& v2);
  /// Ordinal and case-sensitive; false when either text is empty.
  static bool CEndsWith(const std::string& str, const std::string& value);
  /// True when the bytes have the structure of UTF-8 (leads up to six bytes; overlong forms pass). Raises
  /// `FormatError` when the data ends inside a character.
  static bool IsUTF8Bytes(const Bytes& data);
  /// "UTF-8", "UTF-16BE", "UTF-16LE" or null, from the structure and the first three bytes.
  static std::optional<std::string> GetEncode(const Bytes& ss);

  // The print lines take the object they are called for as `ob`, which they do not use.

  /// Logs the game time and the arguments joined by tabs. Main thread only.
  static void print(const Any& ob, VARIADIC List<Any> args);
  /// `print` from any thread: posted to the main thread.
  static void printA(const Any& ob, VARIADIC List<Any> args);
  /// An error line stamped with the seconds since the first stamped line; safe on any thread.
  static void PrintError(const Any& ob, VARIADIC List<Any> args);
  /// The same at the normal level; safe on any thread.
  static void PrintThread(const Any& ob, VARIADIC List<Any> args);

  /// The frame number and the real time since start-up in seconds, stored once per frame by the HTTP layer's
  /// routine runner for the scripts to read; 0 until then. Main thread only.
  static inline int32_t frameCount = 0;
  static inline float realtimeSinceStartup = 0.0f;
};

/// How a JSON text is read into typed records.
struct JsonReaderSettings {
  ORRIN_VALUE(JsonReaderSettings);
  bool ignoreMetadata = true;
  bool parseDates = false;
  bool assumeUniversal = true;
};

/// How the version description's JSON is read: no metadata properties, date-like strings stay text, and a date read
/// on purpose is ISO 8601, taken as UTC when it has no zone.
class Converter : public Object {
  ORRIN_CLASS(Converter, Object);

 public:
  static inline const JsonReaderSettings Settings{};

  /// A date under these settings; null when the text is no ISO 8601 date-time.
  HOST_ONLY static std::optional<DateTime> ReadDateTime(const std::string& text);
};

}  // namespace Orrin::Base

namespace Orrin::Common {

/// Equality of integer arrays, for dictionary and set keys.
class IntArrayComparer : public Object {
  ORRIN_CLASS(IntArrayComparer, Object);

 public:
  bool Equals(const List<int32_t>& x, const List<int32_t>& y);
  /// h = 17, then h * 23 + each element, wrapping at 32 bits.
  int32_t GetHashCode(const List<int32_t>& obj);
};

}  // namespace Orrin::Common
