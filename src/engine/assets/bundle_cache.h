#pragma once
// BundleCache: bundles kept on disk by name and content hash, within a size limit.
//
// Each entry is the file `<cache folder>/<name up to its first ".">/<hash>/__data`, so that a new build of a bundle
// sits beside the old one until the limit pushes the old one out. When storing would pass the limit, the entries
// used least recently go first.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/bundle.h"
#include "engine/assets/hash128.h"

namespace Engine {

/// A bundle's identity in the cache.
struct CachedBundle {
  ORRIN_VALUE(CachedBundle);

  std::string name;
  Hash128 hash;

  CachedBundle() = default;
  CachedBundle(std::string name, Hash128 hash) : name(std::move(name)), hash(hash) {}
  bool operator==(const CachedBundle&) const = default;
};

class BundleCache : public Object {
  ORRIN_CLASS(BundleCache, Object);

 public:
  /// The largest size a cache starts with.
  static constexpr int64_t kDefaultSizeLimit = int64_t{1} << 30;

  /// The cache kept in `folder`, made and remembered on first use; null when the folder cannot be made.
  static Ref<BundleCache> Add(const std::string& folder);
  /// The cache already added for `folder`, or null.
  static Ref<BundleCache> Find(std::string_view folder);
  /// The cache that downloads are stored in; the first one added unless another was chosen.
  static Ref<BundleCache> Writable();
  static void SetWritable(const Ref<BundleCache>& cache);

  const std::string& Folder() const { return folder_; }
  /// False when the folder has gone.
  bool IsValid() const;
  int64_t SizeLimit() const { return sizeLimit_; }
  /// Lowers or raises the limit; lowering it removes entries until they fit.
  void SetSizeLimit(int64_t bytes);
  /// Bytes taken by the entries now.
  int64_t SpaceUsed() const;

  /// Where the entry lives, whether or not it is there. Throws `ArgumentError` for a name that would lead out of
  /// the folder (absolute, or with an empty, "." or ".." part); the other operations refuse such names too.
  std::string PathOf(const CachedBundle& bundle) const;
  bool Contains(const CachedBundle& bundle) const;
  /// Stores the bundle's bytes, replacing an entry of the same name and hash, then trims to the limit; false
  /// when the bytes alone are larger than the limit or cannot be written.
  bool Store(const CachedBundle& bundle, const Bytes& bytes);
  /// Opens the cached bundle, checked against `crc` unless that is 0; null when it is not cached or is damaged,
  /// and a damaged entry is removed.
  Ref<Bundle> Open(const CachedBundle& bundle, uint32_t crc = 0);
  /// Removes one entry; false when it was not there.
  bool Remove(const CachedBundle& bundle);
  /// Removes every entry.
  void Clear();

 private:
  BundleCache() = default;
  /// Removes the least recently used entries until `incoming` more bytes fit, sparing `keep`.
  HOST_ONLY void Trim(int64_t incoming, const std::string& keep);

  std::string folder_;
  int64_t sizeLimit_ = kDefaultSizeLimit;
};

}  // namespace Engine
