#pragma once
// The zip archive reader and writer that scripts hand to the utility library, and the text encoding its SHA-1
// takes. Small on purpose: what the library's operations need, no more.
//
//   local input = Host.Orrin.Script.ZipInputStream(Host.Orrin.Script.Utility.ReadAllBytes(path))
//   Host.Orrin.Script.Utility.DecompressFile(input, path, saveFolder)

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/bytes.h"
#include "core/reflect.h"

namespace Orrin::Script {

/// An archive read from memory, entry by entry in stored order. `FormatError` when the bytes are no zip archive.
class ZipInputStream : public Object {
  ORRIN_CLASS(ZipInputStream, Object);

 public:
  explicit ZipInputStream(Bytes archive);
  ~ZipInputStream() override;

  /// Opens the archive file at `path`; `IoError` when it cannot be read.
  static Ref<ZipInputStream> Open(const std::string& path);

  int32_t EntryCount();
  /// The name of entry `index` as stored (UTF-8 names as they are, others through the default code page).
  std::string EntryName(int32_t index);
  /// The decompressed bytes of entry `index`; `FormatError` when they cannot be read.
  Bytes ReadEntry(int32_t index);
  /// The password for encrypted entries.
  void SetPassword(const std::string& password);
  /// Hands the decompressed bytes of entry `index` to `sink` in chunks of up to 2 KiB.
  HOST_ONLY void CopyEntry(int32_t index, const std::function<void(std::span<const uint8_t>)>& sink);

  /// The code page of names not marked as UTF-8 (0: the zip format's own); see `Utility.SetZipDefaultCodePage`.
  HOST_ONLY static inline int32_t defaultCodePage = 0;

 private:
  struct Archive;
  HOST_ONLY std::unique_ptr<Archive> archive_;
};

/// An archive being written to a file. Entries are added whole; `Finish` writes the archive, an empty one too.
class ZipOutputStream : public Object {
  ORRIN_CLASS(ZipOutputStream, Object);

 public:
  /// Writes to `path` (replaced), deflating at `level` 0 to 9; a non-empty `password` enciphers every entry the
  /// zip format's traditional way.
  ZipOutputStream(std::string path, int32_t level, std::string password);
  ~ZipOutputStream() override;

  /// Adds an entry with `data`, last written at `modified` (seconds since 1970) and the general-purpose `flags`
  /// (2048: the name is UTF-8).
  void PutEntry(const std::string& name, const Bytes& data, int64_t modified, int32_t flags);
  /// Writes the archive and closes the file; later calls do nothing.
  void Finish();

 private:
  struct Archive;
  HOST_ONLY std::unique_ptr<Archive> archive_;
};

/// A text encoding by name ("UTF-8", "GBK", "UTF-16LE"); `ArgumentError` for one the system does not know.
class TextEncoding : public Object {
  ORRIN_CLASS(TextEncoding, Object);

 public:
  explicit TextEncoding(std::string name);

  std::string GetName();
  Bytes GetBytes(const std::string& text);
  std::string GetString(const Bytes& bytes);

 private:
  std::string name_;
};

}  // namespace Orrin::Script
