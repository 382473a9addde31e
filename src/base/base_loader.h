#pragma once
// BaseLoader: the scene component that knows the platform's bundle folders and starts the bundle manager. Its path
// operations name where bundles are kept and found; they need only the platform and folder facts, so everything that
// builds a file name under these folders uses them directly. Every result uses "/" between its parts and is worked
// out on each call.

#include <optional>
#include <string>

#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Base {

/// The platforms whose players have bundle folders of their own; every other one (editors included) reads the
/// mobile folder.
enum class RuntimePlatform : int32_t {
  Android = 0,
  IPhonePlayer = 1,
  OSXPlayer = 2,
  WindowsPlayer = 3,
  LinuxPlayer = 4
};

class BaseLoader : public Engine::Component {
  ORRIN_CLASS(BaseLoader, Component);

 public:
  static constexpr const char* kAssetBundlesPath = "/AssetBundles/";

  /// The folder facts the paths are built from: the application's read-only package folder, its persistent folder
  /// and its data folder, plain paths without a closing "/". The application sets them at start-up.
  struct Folders {
    ORRIN_VALUE(Folders);
    std::string streamingAssets;
    std::string persistentData;
    std::string data;
  };
  HOST_ONLY static void SetFolders(Folders folders);
  HOST_ONLY static Folders GetFolders();
  HOST_ONLY static void SetPlatform(RuntimePlatform platform);

  /// "iOS", "OSX", "Windows", or "Android" for every other platform.
  static std::string GetPlatformFolderForAssetBundles();
  static std::string GetPlatformFolderForAssetBundles(RuntimePlatform platform);
  /// "file://" and the folder the persistent bundle folder lies in.
  static std::string GetPersistentRelativeUrl();
  static std::string GetStreamAssetRelativePath();
  /// The persistent bundle folder as a URL, ending in "/".
  static std::string GetBasePersistentUrl();
  /// The packaged bundle folder, ending in "/".
  static std::string GetStreamingAssetsPath();

  float loadTimeThreshold = 0.01f;
  bool bPrintAB = false;
};

}  // namespace Orrin::Base
