#pragma once
// The bytes of a bundle file. Little-endian throughout:
//
//   header  "ORBUNDLE"  u32 format version (1)  u32 CRC-32 of the body  u64 body length
//   body    u16 length + the bundle's name
//           u32 entry count, then per entry:
//             u8 kind, u16 length + name, u16 length + note, u32 length + data
//
// Entries keep the order in which they were written. Names are UTF-8, unique within the bundle and never empty.
// The note is a short text for the decoder (a sound's format, a sprite's frame); the data is the asset's source as
// the content folder holds it. The body's CRC-32 is what a caller passes to open the file checked; 0 opens it
// unchecked, and even then every length is checked against the bytes that are left, so a damaged file is refused
// and never read out of bounds.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace Engine {

/// What an entry holds; the numbers are stored in bundle files.
enum class AssetKind : uint8_t {
  Text = 1,      // a text asset: the file's bytes
  Content = 2,   // a template, data asset or other reflected object, in the readable JSON format
  Texture = 3,   // a PNG image
  Sprite = 4,    // a PNG image shown as a sprite; the note holds its frame
  Sound = 5,     // sound bytes; the note holds their format ("wav", "ogg", ...)
  Font = 6,      // font file bytes
  Manifest = 7,  // the bundle manifest, JSON
  Scene = 8,     // a scene in the readable JSON format; listed among the scene paths, not the assets
};

/// One entry to write.
struct BundleEntry {
  std::string name;
  AssetKind kind = AssetKind::Text;
  std::string note;
  std::vector<uint8_t> data;
};

/// One entry of a parsed bundle, pointing into its bytes.
struct BundleEntryView {
  std::string name;
  AssetKind kind = AssetKind::Text;
  std::string note;
  size_t offset = 0;  // of the data, from the start of the bytes that were parsed
  size_t size = 0;
};

/// A parsed bundle.
struct BundleLayout {
  std::string name;
  uint32_t crc = 0;  // the body's CRC-32 as the header states it
  std::vector<BundleEntryView> entries;
};

/// The file's bytes for a bundle called `name`. Throws `ArgumentError` for an empty or repeated entry name, or a
/// name, note or data beyond what the format can hold.
std::vector<uint8_t> WriteBundle(std::string_view name, std::span<const BundleEntry> entries);

/// Parses the bytes of a bundle. With a `crc` other than 0, the header must state that CRC and the body must
/// have it. Throws `FormatError` saying what is wrong; never reads outside `bytes` and never allocates more than
/// the bytes could describe.
BundleLayout ParseBundle(std::span<const uint8_t> bytes, uint32_t crc);

/// The CRC-32 (the zip and PNG one) of `bytes`, continuing from `crc`.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace Engine
