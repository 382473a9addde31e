#pragma once
// NativeAssetLoader: reads files inside the application package, which is read-only, by their names relative to
// its streaming-assets folder.
//
//   NativeAssetLoader::SetupAssetManager(nullptr, packageFolder);
//   int32_t length = NativeAssetLoader::GetStreamAssetLength("AssetBundles/Android/ui");
//   Bytes buffer = Bytes::Zeroed(length);
//   NativeAssetLoader::GetStreamAssetContent("AssetBundles/Android/ui", buffer, length);
//
// A name must stay inside the streaming-assets folder: an absolute name, or one with an empty, "." or ".." part,
// reads nothing. Safe from any thread once set up.

#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class NativeAssetLoader {
 public:
  /// The streaming-assets folder inside a package.
  static constexpr const char* kStreamingFolder = "streaming";

  /// Points the reader at the package in `dataPath`. The platform's asset manager handle is accepted for the
  /// platforms that have one; on the desktop it may be null. Calling it again moves the reader.
  static void SetupAssetManager(const Ref<Object>& assetManager, const std::string& dataPath);
  /// The file's length in bytes; `IoError` when it is missing, outside the folder, not set up, or 2 GiB or more.
  static int32_t GetStreamAssetLength(const std::string& name);
  /// Fills `buffer` with the file's first `count` bytes (fewer when the file or the buffer is shorter) and returns
  /// how many it wrote; `IoError` as above.
  static int32_t GetStreamAssetContent(const std::string& name, Bytes buffer, int32_t count);

  /// The streaming-assets folder of the package set up, or empty before.
  static std::string StreamingAssetsPath();
};

}  // namespace Engine
