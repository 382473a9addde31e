#pragma once
// BaseLoader: the scene component that knows the platform's bundle folders and starts the bundle manager. Its path
// operations name where bundles are kept and found; they need only the platform and the application's folders, so
// everything that builds a file name under these folders uses them directly. Every result uses "/" between its
// parts and is worked out on each call.

#include <string>

#include "core/reflect.h"
#include "engine/device/application.h"
#include "engine/scene/component.h"

namespace Orrin::Base {

class BaseLoader : public Engine::Component {
  ORRIN_CLASS(BaseLoader, Component);

 public:
  static constexpr const char* kAssetBundlesPath = "/AssetBundles/";

  /// The bundle folder name of the running platform.
  static std::string GetPlatformFolderForAssetBundles();
  /// "iOS" for the iPhone player, "OSX" and "Windows" for the desktop players, "Android" for every other platform,
  /// editors and this desktop build included.
  static std::string GetPlatformFolderForAssetBundles(Engine::RuntimePlatform platform);
  /// "file://" and the folder the persistent bundle folder lies in: the working folder in the editor, otherwise the
  /// persistent data folder.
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
