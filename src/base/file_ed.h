#pragma once
// File, cipher and hash helpers: whole-file reads into one reused buffer and a byte-chain XOR, AES-CBC keyed by
// texts, MD5 as hex text, and serialisation of plain data to bytes.

#include <cstdint>
#include <optional>
#include <string>

#include "core/any.h"
#include "core/bytes.h"
#include "core/reflect.h"

namespace Orrin::Common {

/// Reads whole files into one shared buffer that grows in steps of 1 MiB and is never shrunk, so that reading many
/// bundle-sized files allocates nothing per file. Main thread only: the bytes stay valid until the next read.
class FileEd : public Object {
  ORRIN_CLASS(FileEd, Object);

 public:
  static constexpr uint32_t MIN_BUFF_SIZE = 1048576;

  /// The shared buffer when it holds `size` bytes, else a new one of `size` rounded up to whole steps.
  static Bytes GetBytes(int32_t size);
  /// The shared buffer with the file at its start and `size` its length; null (size 0) for a missing or unreadable
  /// file.
  static Bytes ReadAllBytes(const std::string& path, OUT int32_t& size);
  /// The file as UTF-8 (a byte-order mark stays a character); null on any failure.
  static std::optional<std::string> ReadAllText(const std::string& path);
  /// XOR chain in place: each byte with the previous output byte, the first with the key's first byte.
  static Bytes Encryptor(Bytes bs, const std::string& key, const std::string& iv);
  /// The inverse of `Encryptor`, in place.
  static Bytes Decryptor(Bytes bs, const std::string& key, const std::string& iv);
  static void Print(const std::string& s);

  static inline Bytes fileBuff{nullptr};
};

/// AES in CBC mode with PKCS#7 padding. The key's UTF-8 bytes (16, 24 or 32) choose AES-128, -192 or -256; the
/// vector must be 16 bytes. Safe from any thread: each call has its own cipher state.
class Aes : public Object {
  ORRIN_CLASS(Aes, Object);

 public:
  /// `ArgumentError` for a key or vector of the wrong length.
  static Bytes Encryptor(const Bytes& bs, const std::string& key, const std::string& iv);
  /// Also `FormatError` for a length that is not whole blocks or for bad padding.
  static Bytes Decryptor(const Bytes& bs, const std::string& key, const std::string& iv);
};

/// MD5 digests as 32 lowercase hex digits.
class AlgorithmUtils : public Object {
  ORRIN_CLASS(AlgorithmUtils, Object);

 public:
  static std::string HashMD5(const Bytes& bs);
  /// The digest of the text in `encoder` ("UTF-8", "UTF-16LE", "GBK", ...).
  static std::string HashTextMD5(const std::string& text, const std::string& encoder);
  static std::string HashUtf8MD5(const std::string& text);
};

}  // namespace Orrin::Common

/// Plain data (null, booleans, numbers, texts, bytes, and lists and text-keyed maps of them) to bytes and back.
/// Reading builds only such data, never a class that the bytes name.
class BinaryFormat : public Orrin::Object {
  ORRIN_CLASS(BinaryFormat, Orrin::Object);

 public:
  /// `ArgumentError` for anything that is not plain data.
  static Orrin::Bytes Serialize(const Orrin::Any& Urobject);
  /// One value from `bytes` at `index`, over at most `size` bytes; null, with a log line, when they are damaged.
  static Orrin::Any Deserialize(const Orrin::Bytes& bytes, int32_t index, int32_t size);
};
