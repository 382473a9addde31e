/*
 * Writes and reads the bundle format: a fixed header with magic, version, CRC and body length,
 * then a body with the bundle's name, an entry count and the entries one after another.
 * WriteBundle and ParseBundle mirror each other field by field, so a change to one needs the same
 * change in the other and a new format version. Parsing copies names and notes but leaves the data
 * in place, described by offset and size. Bad input throws: ArgumentError when writing,
 * FormatError when reading.
 */
#include "engine/assets/bundle_format.h"

#include <zlib.h>

#include <limits>
#include <unordered_set>

#include "core/errors.h"
#include "core/text.h"

namespace Engine {

namespace {

constexpr std::string_view kMagic = "ORBUNDLE";
constexpr uint32_t kFormatVersion = 1;
// Magic, version, CRC and body length: 24 bytes in all.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;
// The least an entry takes: its kind and three lengths, with an empty note and data (a name is never empty).
constexpr size_t kSmallestEntry = 1 + 2 + 1 + 2 + 4;

// Lowest byte first, whatever the machine's own order: 300 in two bytes becomes 44, 1.
// Reader::Integer puts it together again as 44 + 1 * 256.
void PutInteger(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, std::string_view text, const char* what) {
  // The length is stored in two bytes; a longer text would have its length cut and the rest of the
  // body misread.
  if (text.size() > std::numeric_limits<uint16_t>::max())
    throw ArgumentError(std::string("bundle ") + what + " longer than 65535 bytes");
  PutInteger(out, text.size(), 2);
  out.insert(out.end(), text.begin(), text.end());
}

/// Reads the body front to back; every read is checked against what is left.
class Reader {
 public:
  // The position must not lie beyond the bytes, or Left would wrap around to a huge number. Need
  // keeps this true for every later step.
  Reader(std::span<const uint8_t> bytes, size_t position) : bytes_(bytes), position_(position) {}

  size_t Left() const { return bytes_.size() - position_; }
  size_t Position() const { return position_; }

  uint64_t Integer(int size, const char* what) {
    Need(static_cast<size_t>(size), what);
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
      value |= static_cast<uint64_t>(bytes_[position_ + static_cast<size_t>(i)]) << (8 * i);
    position_ += static_cast<size_t>(size);
    return value;
  }
  std::string Text(const char* what) {
    size_t length = static_cast<size_t>(Integer(2, what));
    // The stored length is untrusted input, so it is checked before the copy reads that far.
    Need(length, what);
    std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), length);
    position_ += length;
    if (!IsValidUtf8(text)) throw FormatError(std::string("bundle ") + what + " is not UTF-8");
    return text;
  }
  void Skip(size_t length, const char* what) {
    Need(length, what);
    position_ += length;
  }

 private:
  void Need(size_t length, const char* what) const {
    // Compares with what is left instead of adding the length to the position, a sum that could
    // overflow.
    if (length > Left()) throw FormatError(std::string("bundle cut short in its ") + what);
  }

  std::span<const uint8_t> bytes_;
  size_t position_;
};

}  // namespace

// Passing an earlier result as crc continues it, so checking data in pieces gives the same value
// as checking it at once. Empty input returns crc unchanged and never reaches zlib, which would
// answer a null pointer with its starting value.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // zlib takes lengths as unsigned int; feed it in pieces it can take.
  constexpr size_t kPiece = 1u << 30;
  while (!bytes.empty()) {
    size_t length = std::min(bytes.size(), kPiece);
    crc = static_cast<uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(length)));
    bytes = bytes.subspan(length);
  }
  return crc;
}

std::vector<uint8_t> WriteBundle(std::string_view name, std::span<const BundleEntry> entries) {
  if (entries.size() > std::numeric_limits<uint32_t>::max()) throw ArgumentError("too many bundle entries");
  // Built in full before the header, which needs its CRC and its length.
  std::vector<uint8_t> body;
  PutText(body, name, "name");
  PutInteger(body, entries.size(), 4);
  // Views into the caller's entries, which stay put for the whole call.
  std::unordered_set<std::string_view> names;
  for (const BundleEntry& entry : entries) {
    if (entry.name.empty()) throw ArgumentError("a bundle entry needs a name");
    if (!names.insert(entry.name).second) throw ArgumentError("bundle entry \"" + entry.name + "\" appears twice");
    if (entry.data.size() > std::numeric_limits<uint32_t>::max())
      throw ArgumentError("bundle entry \"" + entry.name + "\" is larger than 4 GiB");
    PutInteger(body, static_cast<uint8_t>(entry.kind), 1);
    PutText(body, entry.name, "entry name");
    PutText(body, entry.note, "entry note");
    PutInteger(body, entry.data.size(), 4);
    body.insert(body.end(), entry.data.begin(), entry.data.end());
  }

  std::vector<uint8_t> file(kMagic.begin(), kMagic.end());
  PutInteger(file, kFormatVersion, 4);
  // Covers the body alone; the header's own fields are outside the CRC.
  PutInteger(file, Crc32(body), 4);
  PutInteger(file, body.size(), 8);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

BundleLayout ParseBundle(std::span<const uint8_t> bytes, uint32_t crc) {
  // The size test comes first, so the comparison with the magic and the header reads below stay
  // within the bytes.
  if (bytes.size() < kHeaderSize ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic)
    throw FormatError("not a bundle");
  Reader header(bytes, kMagic.size());
  uint64_t version = header.Integer(4, "header");
  if (version != kFormatVersion) throw FormatError("bundle format " + std::to_string(version) + " is not known");
  BundleLayout layout;
  layout.crc = static_cast<uint32_t>(header.Integer(4, "header"));
  uint64_t bodyLength = header.Integer(8, "header");
  // Refuses both a file cut short and one with something after the body.
  if (bodyLength != header.Left()) throw FormatError("bundle length does not match its header");
  // The stored CRC is compared first, which spares a pass over the content when it is simply
  // another build. With crc 0 neither test runs, and layout.crc is just what the header says.
  if (crc != 0) {
    if (layout.crc != crc) throw FormatError("bundle CRC differs from the one expected");
    if (Crc32(bytes.subspan(kHeaderSize)) != crc) throw FormatError("bundle content does not match its CRC");
  }

  // Reads over the whole file rather than the body's part, so that Position gives offsets from the
  // file's first byte, as Bundle uses them on its bytes.
  Reader body(bytes, kHeaderSize);
  layout.name = body.Text("name");
  uint64_t count = body.Integer(4, "entry count");
  // Guards the reserve below against a made-up count: at 10 bytes for the smallest entry, 25 bytes
  // left allow at most 2.
  if (count > body.Left() / kSmallestEntry) throw FormatError("bundle entry count exceeds its length");
  layout.entries.reserve(static_cast<size_t>(count));
  // Holds copies, unlike the set in WriteBundle, because each entry is moved into the layout after
  // its name is recorded.
  std::unordered_set<std::string> names;
  for (uint64_t i = 0; i < count; ++i) {
    BundleEntryView entry;
    uint64_t kind = body.Integer(1, "entry kind");
    // Relies on Text and Scene being the first and last kinds; a kind added outside that range
    // would be refused here.
    if (kind < static_cast<uint64_t>(AssetKind::Text) || kind > static_cast<uint64_t>(AssetKind::Scene))
      throw FormatError("bundle entry of unknown kind " + std::to_string(kind));
    entry.kind = static_cast<AssetKind>(kind);
    entry.name = body.Text("entry name");
    if (entry.name.empty()) throw FormatError("bundle entry without a name");
    if (!names.insert(entry.name).second) throw FormatError("bundle entry \"" + entry.name + "\" appears twice");
    entry.note = body.Text("entry note");
    entry.size = static_cast<size_t>(body.Integer(4, "entry length"));
    // Taken after the length has been read, when the position stands at the data's first byte.
    // Skip then makes sure all of the data is there.
    entry.offset = body.Position();
    body.Skip(entry.size, "entry data");
    layout.entries.push_back(std::move(entry));
  }
  if (body.Left() != 0) throw FormatError("bundle has bytes after its last entry");
  return layout;
}

}  // namespace Engine
