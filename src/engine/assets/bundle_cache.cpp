/*
 * Keeps bundle files under a folder and removes the least recently used when a size limit would be
 * passed. There is no index: the folder tree is the record, walked afresh for each sum or trim,
 * and a file's modification time stands for its last use. Store trims first and then writes; Open
 * loads through Bundle and renews the time. The process-wide list of caches and the choice of the
 * writable one share a lock.
 */
#include "engine/assets/bundle_cache.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text.h"

namespace Engine {

namespace {

// Entries recognises an entry by this file name, so other files in the folder are neither counted
// nor removed by a trim.
constexpr std::string_view kDataFile = "__data";

struct Caches {
  std::mutex lock;
  std::vector<Ref<BundleCache>> all;
  Ref<BundleCache> writable;
};

Caches& AllCaches() {
  static Caches* caches = new Caches;  // lives as long as the process
  return *caches;
}

/// The folder an entry's name gives: the name up to its first ".", checked to stay inside the cache.
std::string EntryFolder(const std::string& name) {
  // "ui/main.bundle" gives "ui/main", while "../x" is cut to nothing and refused below. Names that
  // differ only after the first "." share a folder, where their hashes keep them apart.
  std::string base = name.substr(0, name.find('.'));
  if (base.empty() || base.front() == '/')
    throw ArgumentError("bundle name \"" + name + "\" cannot name a cache entry");
  for (const std::string& part : Split(base, "/"))
    if (part.empty() || part == "." || part == "..")
      throw ArgumentError("bundle name \"" + name + "\" cannot name a cache entry");
  return base;
}

struct EntryFile {
  std::string path;
  int64_t size;
  std::filesystem::file_time_type used;
};

// Uses the forms that report errors through a code, so a folder that is missing or cannot be read
// ends the walk with what was found so far instead of throwing.
std::vector<EntryFile> Entries(const std::string& folder) {
  std::vector<EntryFile> entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().filename() != kDataFile) continue;
    std::error_code sizeError;
    auto size = it->file_size(sizeError);
    auto used = it->last_write_time(sizeError);
    if (!sizeError) entries.push_back({it->path().string(), static_cast<int64_t>(size), used});
  }
  return entries;
}

/// Removes an entry's file and the folders it leaves empty, up to the cache folder.
void RemoveEntryFile(const std::string& folder, const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  std::filesystem::path up = std::filesystem::path(path).parent_path();
  // Climbs until a folder still holds something or is no longer than the cache folder's own path.
  // From "cache/ui/ab12/__data" it removes "cache/ui/ab12", then "cache/ui" if no other hash is
  // left there, and stops at "cache".
  while (up.string().size() > folder.size() && std::filesystem::is_empty(up, error) && !error) {
    std::filesystem::remove(up, error);
    up = up.parent_path();
  }
}

}  // namespace

Ref<BundleCache> BundleCache::Add(const std::string& folder) {
  Caches& caches = AllCaches();
  // Held from the search to the push, so two threads adding the same folder get one cache. Folders
  // are compared as text, exactly as they were given.
  std::lock_guard hold(caches.lock);
  for (const Ref<BundleCache>& cache : caches.all)
    if (cache->folder_ == folder) return cache;
  try {
    CreateDirectories(folder);
  } catch (const IoError& error) {
    LogError(std::string("cannot keep a bundle cache: ") + error.what());
    return nullptr;
  }
  Ref<BundleCache> cache(new BundleCache);
  cache->folder_ = folder;
  caches.all.push_back(cache);
  if (!caches.writable) caches.writable = cache;
  return cache;
}

Ref<BundleCache> BundleCache::Find(std::string_view folder) {
  Caches& caches = AllCaches();
  std::lock_guard hold(caches.lock);
  for (const Ref<BundleCache>& cache : caches.all)
    if (cache->folder_ == folder) return cache;
  return nullptr;
}

Ref<BundleCache> BundleCache::Writable() {
  Caches& caches = AllCaches();
  std::lock_guard hold(caches.lock);
  return caches.writable;
}

// Null is accepted: Writable then gives null until another is set or Add makes a new cache, which
// takes the empty place.
void BundleCache::SetWritable(const Ref<BundleCache>& cache) {
  Caches& caches = AllCaches();
  std::lock_guard hold(caches.lock);
  caches.writable = cache;
}

bool BundleCache::IsValid() const { return DirectoryExists(folder_); }

void BundleCache::SetSizeLimit(int64_t bytes) {
  // A negative limit counts as 0. The trim that follows has no incoming bytes and only makes the
  // present entries fit.
  sizeLimit_ = std::max<int64_t>(bytes, 0);
  Trim(0, {});
}

int64_t BundleCache::SpaceUsed() const {
  int64_t used = 0;
  for (const EntryFile& entry : Entries(folder_)) used += entry.size;
  return used;
}

// With the name "ui/main.v2" the path is the cache folder, then "ui/main", the hash and "__data".
std::string BundleCache::PathOf(const CachedBundle& bundle) const {
  return JoinPath(folder_, EntryFolder(bundle.name), bundle.hash.ToString(), kDataFile);
}

// A name that PathOf refuses counts as not cached. Open and Remove ask here first, which is why
// they can call PathOf afterwards without catching.
bool BundleCache::Contains(const CachedBundle& bundle) const {
  try {
    return FileExists(PathOf(bundle));
  } catch (const ArgumentError&) {
    return false;
  }
}

bool BundleCache::Store(const CachedBundle& bundle, const Bytes& bytes) {
  std::string path;
  try {
    path = PathOf(bundle);
  } catch (const ArgumentError& error) {
    LogError(error.what());
    return false;
  }
  int64_t size = static_cast<int64_t>(bytes.Size());
  // Checked before trimming; otherwise a bundle that can never fit would push out the other
  // entries for nothing.
  if (size > sizeLimit_) {
    LogWarning("bundle " + bundle.name + " is larger than the cache may hold");
    return false;
  }
  // Room is made before the write. The entry's own path is spared and not counted, because the new
  // bytes replace the old ones there. Entries trimmed here stay gone even if the write then fails.
  Trim(size, path);
  try {
    CreateDirectories(ParentPath(path));
    WriteFileAtomically(path, bytes.Span());
    return true;
  } catch (const IoError& error) {
    LogError(std::string("cannot cache bundle ") + bundle.name + ": " + error.what());
    return false;
  }
}

Ref<Bundle> BundleCache::Open(const CachedBundle& bundle, uint32_t crc) {
  if (!Contains(bundle)) return nullptr;
  std::string path = PathOf(bundle);
  Ref<Bundle> opened = Bundle::LoadFromFile(path, crc);
  // Any failure to open counts, a CRC other than the one asked for included. With the entry
  // removed, Contains no longer reports it.
  if (!opened) {
    Remove(bundle);
    return nullptr;
  }
  // Opening counts as use: the entry moves to the back of the line for removal.
  std::error_code ignored;
  // A failure to set the time is ignored: the bundle is open already, and the entry merely keeps
  // its old place in line.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ignored);
  return opened;
}

bool BundleCache::Remove(const CachedBundle& bundle) {
  if (!Contains(bundle)) return false;
  RemoveEntryFile(folder_, PathOf(bundle));
  return true;
}

void BundleCache::Clear() {
  for (const EntryFile& entry : Entries(folder_)) RemoveEntryFile(folder_, entry.path);
}

// With a limit of 100, entries of 40, 30 and 20 from oldest to newest and 30 incoming, the sum is
// 120; removing the 40 brings it to 80 and the other two stay.
void BundleCache::Trim(int64_t incoming, const std::string& keep) {
  std::vector<EntryFile> entries = Entries(folder_);
  int64_t used = incoming;
  for (const EntryFile& entry : entries)
    if (entry.path != keep) used += entry.size;
  if (used <= sizeLimit_) return;
  std::sort(entries.begin(), entries.end(), [](const EntryFile& a, const EntryFile& b) {
    // Equal times are settled by path, so the order does not depend on how the folder was walked.
    return a.used != b.used ? a.used < b.used : a.path < b.path;
  });
  for (const EntryFile& entry : entries) {
    if (used <= sizeLimit_) break;
    if (entry.path == keep) continue;
    RemoveEntryFile(folder_, entry.path);
    used -= entry.size;
  }
}

}  // namespace Engine
