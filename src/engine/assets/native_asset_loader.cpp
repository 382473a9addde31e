/*
 * Reads files under the streaming folder of one package, whose path is kept in process-wide state
 * behind a mutex. Both reading calls go through `Resolve`, which checks the name and joins it to
 * that path, so they throw until `SetupAssetManager` has run.
 */
#include "engine/assets/native_asset_loader.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <mutex>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace Engine {

namespace {

struct Package {
  std::mutex lock;
  std::string streaming;
};

Package& ThePackage() {
  static Package* package = new Package;  // lives as long as the process
  return *package;
}

/// The file's path inside the streaming folder; `IoError` for a name that would leave it.
std::string Resolve(const std::string& name) {
  // This is a copy, so the lock is not held during file access, and a later `SetupAssetManager`
  // does not move a read that is already resolved.
  std::string streaming = NativeAssetLoader::StreamingAssetsPath();
  if (streaming.empty()) throw IoError("cannot read \"" + name + "\": the package reader is not set up");
  bool inside = !name.empty() && name.front() != '/';
  // One bad part refuses the whole name: "ui/../icons" fails on "..", although it would end inside
  // the folder.
  for (const std::string& part : Split(name, "/"))
    if (part.empty() || part == "." || part == "..") inside = false;
  if (!inside) throw IoError("cannot read \"" + name + "\": the name leads outside the package");
  return JoinPath(streaming, name);
}

}  // namespace

void NativeAssetLoader::SetupAssetManager(const Ref<Object>& assetManager, const std::string& dataPath) {
  Package& package = ThePackage();
  std::lock_guard hold(package.lock);
  package.streaming = JoinPath(dataPath, kStreamingFolder);
}

std::string NativeAssetLoader::StreamingAssetsPath() {
  Package& package = ThePackage();
  std::lock_guard hold(package.lock);
  return package.streaming;
}

int32_t NativeAssetLoader::GetStreamAssetLength(const std::string& name) {
  std::string path = Resolve(name);
  if (!FileExists(path)) throw IoError("cannot read \"" + name + "\": there is no such file in the package");
  int64_t size = FileSize(path);
  // Keeps the cast below from overflowing: 2147483647 bytes pass, 2147483648 do not.
  if (size > std::numeric_limits<int32_t>::max()) throw IoError("cannot read \"" + name + "\": it is 2 GiB or more");
  return static_cast<int32_t>(size);
}

int32_t NativeAssetLoader::GetStreamAssetContent(const std::string& name, Bytes buffer, int32_t count) {
  std::string path = Resolve(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw IoError("cannot read \"" + name + "\": there is no such file in the package");
  // A negative count becomes 0 before the cast, which would turn -1 into a huge size. The buffer
  // then caps it: count 100 with a 64-byte buffer asks for 64.
  size_t wanted = std::min(static_cast<size_t>(std::max(count, 0)), buffer.Size());
  file.read(reinterpret_cast<char*>(buffer.Data()), static_cast<std::streamsize>(wanted));
  return static_cast<int32_t>(file.gcount());
}

}  // namespace Engine
