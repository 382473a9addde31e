#pragma once
// hashCheck: the file catalogue of one bundle source (the mirrors, the package, the persistent folder, the download
// cache). It maps a bundle file name to its row: file version, 128-bit content hash in hex, size, CRC-32 of the
// file and the engine's bundle CRC, all as texts. The same JSON text is published beside the bundles on the
// mirrors, so its form is fixed:
//
//   {"isDirty":false,"list":{"ui/a":["3","<32 hex digits>","1024","305419896","2596069104"]},"acc":null}
//
// Each catalogue is its own lock: the main thread, the download threads and the catalogue check thread share it.
// Rows are never changed in place; an update replaces the whole row, so a row taken from a lookup stays whole.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "core/sync.h"

namespace Orrin::Base {

class hashCheck;
class LoadedAssetBundle;

/// Opens a bundle from a catalogue's source: the catalogue, the bundle name, the record to fill, whether it is the
/// manifest bundle and whether it is stored enciphered.
using HashCheckLoadFunc = Callback<void(Ref<hashCheck>, std::string, Ref<LoadedAssetBundle>, bool, bool)>;

class hashCheck : public Object {
  ORRIN_CLASS(hashCheck, Object);

 public:
  /// Positions in a row.
  static constexpr int kVersion = 0;
  static constexpr int kHash = 1;
  static constexpr int kSize = 2;
  static constexpr int kCrc = 3;
  static constexpr int kEngineCrc = 4;

  /// Not dirty and without a map; the creator sets `list` to a new empty map.
  hashCheck();

  /// Set by every update or removal; whoever saves the catalogue clears it.
  PROPERTY SCRIPT_NAME(isDirty) bool GetIsDirty();
  PROPERTY SCRIPT_NAME(isDirty) void SetIsDirty(bool value);
  /// Carried through both stored forms unchanged; null is written as JSON null.
  List<std::string> acc = nullptr;
  /// Bundle name to where that bundle lives in this catalogue's source; set by the bundle manager.
  Callback<std::string(std::string)> pathFunc;
  /// Opens a bundle from this catalogue's source; set by the bundle manager.
  HashCheckLoadFunc loadFunc;
  /// "hashCaching", "hashStreamingAssets", "hashPersistent" or "hashRemote"; a label only.
  std::string name;

  /// The rows, as a copy taken under the catalogue's lock, since workers change them; setting replaces them all.
  PROPERTY SCRIPT_NAME(list) Map<std::string, List<std::string>> GetList();
  PROPERTY SCRIPT_NAME(list) void SetList(Map<std::string, List<std::string>> value);

  /// The content hash of `key`; empty for a missing or short row.
  std::string operator[](const std::string& key);
  /// The file version, "current" when there is none.
  std::string GetVer(const std::string& key);
  /// The CRC-32 of the file, 0 when it is missing or does not parse.
  int64_t GetCheckSum(const std::string& key);
  /// The engine's bundle CRC, 0 when it is missing or does not parse.
  int64_t GetEngineCrc(const std::string& key);
  /// The file size, 0 when it is missing or does not parse.
  int32_t GetSize(const std::string& key);
  /// Whether `key`'s row is `row` itself or equal to it, text by text; false without either.
  bool CheckSame(const std::string& key, const List<std::string>& row);
  /// Stores `row` under `key` and makes the catalogue dirty; false for an empty key or a null row.
  bool Update(const std::string& key, const List<std::string>& row);
  /// Removes the row, if any, and makes the catalogue dirty; false only for an empty name.
  bool Remove(const std::string& assetbundleName);
  /// The row of `key`, or null.
  HOST_ONLY List<std::string> GetRow(const std::string& key);
  /// The bundle names, in the catalogue's order.
  HOST_ONLY std::vector<std::string> Names();

  /// The JSON form, compact.
  std::string ToJson();
  /// The JSON form with `indent` spaces per level; 0 is compact. With `markClean` the flag is cleared in the same
  /// hold of the lock, so that an update made while the text is being saved leaves the catalogue dirty again.
  HOST_ONLY std::string ToJsonText(int indent, bool markClean = false);
  /// The catalogue of a JSON text; null, with a warning, when it does not parse.
  static Ref<hashCheck> Parse(const std::string& text);
  /// The binary form of the stored fields.
  Bytes ToBytes();
  /// The catalogue of at most `size` bytes of the binary form at `index`; null, with a warning, when damaged.
  static Ref<hashCheck> Parse(const Bytes& bytes, int32_t index, int32_t size);

 private:
  /// Element `index` of `key`'s row, when the row is that long.
  HOST_ONLY std::optional<std::string> Field(const std::string& key, int index);

  HOST_ONLY Mutex lock_;
  HOST_ONLY std::atomic<bool> dirty_{false};
  HOST_ONLY Map<std::string, List<std::string>> list_ = nullptr;
};

}  // namespace Orrin::Base
