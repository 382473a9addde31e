#include "base/base_loader.h"

#include <filesystem>
#include <mutex>

#include "core/text.h"
#include "engine/scene/runtime.h"

namespace Orrin::Base {

namespace {

constexpr char kFileScheme[] = "file://";

struct PlatformFacts {
  std::mutex lock;
  BaseLoader::Folders folders;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
};

PlatformFacts& Facts() {
  static PlatformFacts facts;
  return facts;
}

BaseLoader::Folders CurrentFolders() {
  PlatformFacts& facts = Facts();
  std::lock_guard hold(facts.lock);
  return facts.folders;
}

RuntimePlatform CurrentPlatform() {
  PlatformFacts& facts = Facts();
  std::lock_guard hold(facts.lock);
  return facts.platform;
}

std::string ForwardSlashes(std::string_view path) { return Replace(path, "\\", "/"); }

}  // namespace

void BaseLoader::SetFolders(Folders folders) {
  PlatformFacts& facts = Facts();
  std::lock_guard hold(facts.lock);
  facts.folders = std::move(folders);
}

BaseLoader::Folders BaseLoader::GetFolders() { return CurrentFolders(); }

void BaseLoader::SetPlatform(RuntimePlatform platform) {
  PlatformFacts& facts = Facts();
  std::lock_guard hold(facts.lock);
  facts.platform = platform;
}

std::string BaseLoader::GetPlatformFolderForAssetBundles() {
  HOOK_STATIC(GetPlatformFolderForAssetBundles);
  return GetPlatformFolderForAssetBundles(CurrentPlatform());
}

std::string BaseLoader::GetPlatformFolderForAssetBundles(RuntimePlatform platform) {
  HOOK_STATIC(GetPlatformFolderForAssetBundles, platform);
  switch (platform) {
    case RuntimePlatform::IPhonePlayer: return "iOS";
    case RuntimePlatform::OSXPlayer: return "OSX";
    case RuntimePlatform::WindowsPlayer: return "Windows";
    default: return "Android";
  }
}

std::string BaseLoader::GetPersistentRelativeUrl() {
  HOOK_STATIC(GetPersistentRelativeUrl);
  const Folders folders = CurrentFolders();
  if (Engine::Runtime::IsEditor()) return kFileScheme + ForwardSlashes(std::filesystem::current_path().string());
  if (CurrentPlatform() == RuntimePlatform::WindowsPlayer) return kFileScheme + folders.data + "/PersistentAssets";
  return kFileScheme + folders.persistentData;
}

std::string BaseLoader::GetStreamAssetRelativePath() {
  HOOK_STATIC(GetStreamAssetRelativePath);
  const Folders folders = CurrentFolders();
  if (Engine::Runtime::IsEditor()) return ForwardSlashes(folders.streamingAssets);
  return folders.streamingAssets;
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
