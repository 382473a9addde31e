#pragma once
// Packing a content folder into the application package and the mirror tree (the layout is in docs/content.md).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orrin::Pack {

/// What a pack wrote.
struct Report {
  std::vector<std::string> bundles;  // the bundle files, in order
  std::vector<std::string> changed;  // those that got a new file version
};

/// Packs `source` into `out`/package and `out`/mirror. A catalogue already in `out` keeps the rows of bundles
/// whose bytes did not change. Throws `Orrin::Error` naming the file and what is wrong.
Report PackContent(const std::string& source, const std::string& out);

/// The key and initialisation vector of an enciphered bundle, as texts: the lower-case hexadecimal MD5 of the
/// key setting, and characters 8 to 23 of that of the bundle's name without ".zip".
std::string CipherKey(std::string_view keySetting);
std::string CipherIv(std::string_view bundleName);
/// AES-256-CBC with PKCS#7 padding, with the key and vector texts used as bytes.
std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const std::string& key, const std::string& iv);
/// The bytes at 0, stride, 2 × stride, ... inverted; nothing for a stride of 0 or less.
void Invert(std::vector<uint8_t>& bytes, int stride);

}  // namespace Orrin::Pack
