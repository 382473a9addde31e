#pragma once
// Application: the program's folders and its own facts.
//
// The folders are fixed at start-up by the program (`--package` and `--data`) and are plain absolute paths without
// a closing "/":
//   - the package: the read-only application package, with `settings.json` and the built-in resources;
//   - streaming assets: the package's `streaming/` folder, read as it ships;
//   - persistent data: the writable folder that survives between runs (`--data`);
//   - caching: the bundle cache inside the persistent folder (`Caching/`);
//   - temporary: a folder for files that may go at any time, outside the persistent one.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// The platform the program runs as, by the numbers content and scripts compare with.
enum class RuntimePlatform : int32_t {
  IPhone = 8,
  Android = 11,
  Linux = 13,
};

class Application {
 public:
  /// Fixes the package and persistent folders; both are made absolute and lose a closing "/", and an empty one
  /// stays unset (a run without a package still has a data folder). Throws
  /// `ArgumentError` when the data folder lies inside the streaming-assets folder, since packaged files are told
  /// apart by that prefix.
  HOST_ONLY static void SetFolders(std::string_view package, std::string_view data);

  static std::string PackagePath();
  static std::string StreamingAssetsPath();
  static std::string PersistentDataPath();
  static std::string CachingPath();
  static std::string TemporaryPath();

  /// The version text from the settings; empty when they have none.
  static std::string Version();
  /// The application's identifier from the settings.
  static std::string Identifier();
  static std::string ProductName();
  /// The platform the content was made for. The desktop build runs the Android content and Java side, so it
  /// reports `Android`.
  static RuntimePlatform Platform();
  /// "Android", "IPhone" or "Linux".
  static std::string PlatformName(RuntimePlatform platform);
  /// Hands `url` to the system, which opens it in the program it chooses; true when it did. Only what `MayOpen`
  /// lets through is handed over.
  static bool OpenUrl(const std::string& url);
  /// True for a text that a system's URL opener may be given: an http or https URL with a host, written so from its
  /// first character. Anything else is refused with a warning that names it (as `Url::Shown` does), since the
  /// opener would start whatever program another scheme names. Every way to a system's opener asks this first.
  HOST_ONLY static bool MayOpen(const std::string& url);
};

}  // namespace Engine
