/*
 * Reads and writes zip archives through libzip and converts text to and from named encodings. A
 * reader keeps the whole archive in memory and finds entries by index; their data flows in chunks
 * from `CopyEntry` to a sink, which `ReadEntry` uses to collect an entry. A writer gathers entries
 * in an open libzip handle, and the file is produced only by `Finish`; destroying the writer
 * earlier drops what was added. Each stream owns its handle through an `Archive` whose destructor
 * discards it.
 */
#include "script/zip_streams.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/files.h"

namespace Orrin::Script {

namespace {

constexpr int32_t kMaxLevel = 9;
/// What an archive without entries is: the end-of-central-directory record alone.
constexpr uint8_t kEmptyArchive[22] = {'P', 'K', 5, 6};

// The message may belong to the error object, so it is copied before the object is finished. The
// error must not be used afterwards.
std::string ZipFailure(zip_error_t& error) {
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

// ---- reading -----------------------------------------------------------------------------------------------------

struct ZipInputStream::Archive {
  Bytes bytes;  // libzip reads from them in place
  zip_t* zip = nullptr;
  // The body runs before the members are destroyed, so libzip lets go of the archive while `bytes`
  // still exists.
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

ZipInputStream::ZipInputStream(Bytes archive) : archive_(std::make_unique<Archive>()) {
  if (!archive) throw ArgumentError("a zip archive needs its bytes");
  archive_->bytes = std::move(archive);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays owned by `archive_->bytes`; those bytes
  // must not be changed or replaced while the archive is open.
  zip_source_t* source = zip_source_buffer_create(archive_->bytes.Data(), archive_->bytes.Size(), 0, &error);
  if (!source) throw FormatError("zip archive: " + ZipFailure(error));
  archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_->zip) {
    // A successful open takes over the source; after a failed one it is still ours to free.
    zip_source_free(source);
    throw FormatError("zip archive: " + ZipFailure(error));
  }
  zip_error_fini(&error);
}

ZipInputStream::~ZipInputStream() = default;

Ref<ZipInputStream> ZipInputStream::Open(const std::string& path) {
  HOOK_STATIC(Open, path);
  return New<ZipInputStream>(ReadAllBytes(path));
}

int32_t ZipInputStream::EntryCount() {
  HOOK(EntryCount);
  return static_cast<int32_t>(zip_get_num_entries(archive_->zip, 0));
}

std::string ZipInputStream::EntryName(int32_t index) {
  HOOK(EntryName, index);
  // A negative index becomes a huge unsigned one, for which libzip has no name, so it ends in the
  // same `RangeError` as one past the end.
  const auto at = static_cast<zip_uint64_t>(index);
  const char* name = zip_get_name(archive_->zip, at, ZIP_FL_ENC_GUESS);
  if (!name) throw RangeError("no zip entry " + std::to_string(index));
  // Code page 0 means none was chosen, and libzip's own guess stands.
  if (defaultCodePage == 0) return name;
  // A name that the guess left as it was is UTF-8 (or plain ASCII); others are read in the chosen code page.
  const std::string raw = zip_get_name(archive_->zip, at, ZIP_FL_ENC_RAW);
  if (raw == name) return name;
  return DecodeText(raw, "CP" + std::to_string(defaultCodePage));
}

Bytes ZipInputStream::ReadEntry(int32_t index) {
  HOOK(ReadEntry, index);
  Bytes data;
  CopyEntry(index, [&](std::span<const uint8_t> chunk) { data.Append(chunk); });
  return data;
}

// The sink gets at most 2048 bytes a time, in order, and is not called for an empty entry. Each
// span points into a buffer that the next read overwrites, so a sink must copy what it wants to
// keep.
void ZipInputStream::CopyEntry(int32_t index, const std::function<void(std::span<const uint8_t>)>& sink) {
  constexpr size_t kChunk = 2048;
  zip_file_t* file = zip_fopen_index(archive_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) throw FormatError(std::string("zip entry: ") + zip_strerror(archive_->zip));
  uint8_t buffer[kChunk];
  try {
    for (;;) {
      const zip_int64_t read = zip_fread(file, buffer, kChunk);
      if (read < 0) throw FormatError(std::string("zip entry: ") + zip_file_strerror(file));
      if (read == 0) break;
      sink(std::span<const uint8_t>(buffer, static_cast<size_t>(read)));
    }
  } catch (...) {
    // The sink may throw as well as the read; the entry is closed in both cases before the
    // exception goes on.
    zip_fclose(file);
    throw;
  }
  zip_fclose(file);
}

void ZipInputStream::SetPassword(const std::string& password) {
  HOOK(SetPassword, password);
  // An empty password clears the default. libzip takes the default when an entry is opened, so set
  // it before reading.
  zip_set_default_password(archive_->zip, password.empty() ? nullptr : password.c_str());
}

// ---- writing -----------------------------------------------------------------------------------------------------

struct ZipOutputStream::Archive {
  std::string path;
  zip_t* zip = nullptr;
  int32_t level = 0;
  std::string password;
  int32_t entries = 0;
  ~Archive() {
    // A handle still here means `Finish` was not called; discarding it leaves the file on disk as
    // it was.
    if (zip) zip_discard(zip);
  }
};

ZipOutputStream::ZipOutputStream(std::string path, int32_t level, std::string password)
    : archive_(std::make_unique<Archive>()) {
  if (level < 0 || level > kMaxLevel) throw ArgumentError("compression level " + std::to_string(level));
  archive_->path = std::move(path);
  archive_->level = level;
  archive_->password = std::move(password);
  int code = 0;
  // Truncating makes libzip ignore the contents of an existing file, so the archive starts without
  // entries.
  archive_->zip = zip_open(archive_->path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive_->zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    throw IoError(archive_->path + ": " + ZipFailure(error));
  }
}

ZipOutputStream::~ZipOutputStream() = default;

void ZipOutputStream::PutEntry(const std::string& name, const Bytes& data, int64_t modified, int32_t flags) {
  HOOK(PutEntry, name, data, modified, flags);
  zip_t* zip = archive_->zip;
  if (!zip) throw StateError("the zip archive is finished");
  const size_t size = data ? data.Size() : 0;
  // libzip reads the data only when the archive is closed, so it gets its own copy and the caller
  // may reuse `data` at once. One byte is asked for when there are none, because `malloc(0)` may
  // return null and look like a failure.
  void* copy = std::malloc(size > 0 ? size : 1);  // libzip frees it once written
  if (!copy) throw std::bad_alloc();
  if (size > 0) std::memcpy(copy, data.Data(), size);
  zip_source_t* source = zip_source_buffer(zip, copy, size, 1);
  if (!source) {
    std::free(copy);
    throw IoError(std::string("zip entry ") + name + ": " + zip_strerror(zip));
  }
  const zip_flags_t nameFlags = (flags & ZIP_FL_ENC_UTF_8) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
  // An entry of the same name is replaced, not doubled. On success the archive owns the source; on
  // failure freeing the source also frees the copy, so `copy` must not be freed again.
  const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | nameFlags);
  if (index < 0) {
    zip_source_free(source);
    throw IoError(std::string("zip entry ") + name + ": " + zip_strerror(zip));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // Level 0 stores the data as it is; 1 to 9 deflate it.
  const zip_int32_t method = archive_->level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  if (zip_set_file_compression(zip, at, method, static_cast<zip_uint32_t>(archive_->level)) != 0 ||
      zip_file_set_mtime(zip, at, static_cast<time_t>(modified), 0) != 0 ||
      (!archive_->password.empty() &&
       zip_file_set_encryption(zip, at, ZIP_EM_TRAD_PKWARE, archive_->password.c_str()) != 0)) {
    throw IoError(std::string("zip entry ") + name + ": " + zip_strerror(zip));
  }
  ++archive_->entries;
}

void ZipOutputStream::Finish() {
  HOOK(Finish);
  // Taking the handle out first makes a second `Finish` do nothing, makes a later `PutEntry`
  // throw, and keeps the destructor from discarding the handle again.
  zip_t* zip = std::exchange(archive_->zip, nullptr);
  if (!zip) return;
  if (zip_close(zip) != 0) {
    const std::string failure = zip_strerror(zip);
    // A failed close leaves the handle open, so it is discarded here, after its message has been
    // copied.
    zip_discard(zip);
    throw IoError(archive_->path + ": " + failure);
  }
  // libzip writes no file for an archive without entries; an empty archive is still an archive.
  if (archive_->entries == 0) WriteFileAtomically(archive_->path, std::span<const uint8_t>(kEmptyArchive));
}

// ---- encodings ---------------------------------------------------------------------------------------------------

TextEncoding::TextEncoding(std::string name) : name_(std::move(name)) {
  // An unknown name is refused at construction, so the conversions below do not check it again.
  // The test reads `name_` because the parameter has been moved from.
  if (!IsKnownEncoding(name_)) throw ArgumentError("unknown text encoding \"" + name_ + "\"");
}

std::string TextEncoding::GetName() {
  HOOK(GetName);
  return name_;
}

Bytes TextEncoding::GetBytes(const std::string& text) {
  HOOK(GetBytes, text);
  return EncodeText(text, name_);
}

std::string TextEncoding::GetString(const Bytes& bytes) {
  HOOK(GetString, bytes);
  // Missing bytes are decoded as an empty span.
  return DecodeText(bytes ? bytes.Span() : std::span<const uint8_t>(), name_);
}

}  // namespace Orrin::Script
