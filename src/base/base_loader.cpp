/*
 * Builds the paths and URLs of the asset-bundle folders from the running platform and the
 * application's folders. The persistent and the packaged folder share one layout: a base,
 * kAssetBundlesPath, the platform's folder and a closing slash. The base must not end in a slash,
 * because kAssetBundlesPath brings its own.
 */
#include "base/base_loader.h"

#include <filesystem>

#include "core/text.h"
#include "engine/scene/runtime.h"

namespace Orrin::Base {

namespace {

constexpr char kFileScheme[] = "file://";
// The desktop players' numbers, which content may pass; this build never runs as either.
constexpr auto kOSXPlayer = static_cast<Engine::RuntimePlatform>(1);
constexpr auto kWindowsPlayer = static_cast<Engine::RuntimePlatform>(2);

std::string ForwardSlashes(std::string_view path) { return Replace(path, "\\", "/"); }

}  // namespace

std::string BaseLoader::GetPlatformFolderForAssetBundles() {
  HOOK_STATIC(GetPlatformFolderForAssetBundles);
  return GetPlatformFolderForAssetBundles(Engine::Application::Platform());
}

std::string BaseLoader::GetPlatformFolderForAssetBundles(Engine::RuntimePlatform platform) {
  HOOK_STATIC(GetPlatformFolderForAssetBundles, platform);
  if (platform == Engine::RuntimePlatform::IPhone) return "iOS";
  if (platform == kOSXPlayer) return "OSX";
  if (platform == kWindowsPlayer) return "Windows";
  return "Android";
}

std::string BaseLoader::GetPersistentRelativeUrl() {
  HOOK_STATIC(GetPersistentRelativeUrl);
  // The working folder may come with backslashes on Windows, which do not belong in a URL.
  if (Engine::Runtime::IsEditor()) return kFileScheme + ForwardSlashes(std::filesystem::current_path().string());
  return kFileScheme + Engine::Application::PersistentDataPath();
}

std::string BaseLoader::GetStreamAssetRelativePath() {
  HOOK_STATIC(GetStreamAssetRelativePath);
  const std::string folder = Engine::Application::StreamingAssetsPath();
  return Engine::Runtime::IsEditor() ? ForwardSlashes(folder) : folder;
}

std::string BaseLoader::GetBasePersistentUrl() {
  HOOK_STATIC(GetBasePersistentUrl);
  return GetPersistentRelativeUrl() + kAssetBundlesPath + GetPlatformFolderForAssetBundles() + "/";
}

std::string BaseLoader::GetStreamingAssetsPath() {
  HOOK_STATIC(GetStreamingAssetsPath);
  return GetStreamAssetRelativePath() + kAssetBundlesPath + GetPlatformFolderForAssetBundles() + "/";
}

}  // namespace Orrin::Base
