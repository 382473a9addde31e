/*
 * Keeps the program's package and data folders under one lock and derives the streaming and
 * caching folders from them on each call, so SetFolders has to run before those paths are asked
 * for. Version, identifier and product name are read from Settings. A URL passes the check in
 * MayOpen before OpenUrl hands it to the back end that Device holds.
 */
#include "engine/device/application.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/web/url.h"

namespace Engine {
namespace {

constexpr std::string_view kStreamingFolder = "streaming";
constexpr std::string_view kCachingFolder = "Caching";
constexpr std::string_view kTemporaryFolder = "orrin";

struct Folders {
  std::mutex lock;
  std::string package;
  std::string data;
};

Folders& Shared() {
  static Folders folders;
  return folders;
}

/// The path made absolute, without a closing "/"; an empty path stays empty, a folder that is not set.
std::string Absolute(std::string_view path) {
  if (path.empty()) return {};
  // Normalising works on the text alone and follows no symbolic links: "/srv/app/../data/" becomes
  // "/srv/data/", and the loop below then takes the closing slash but leaves a bare "/" whole.
  std::string absolute = std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

}  // namespace

// Both paths are worked out and checked before the lock is taken, so a throw leaves the earlier
// folders in place.
void Application::SetFolders(std::string_view package, std::string_view data) {
  std::string packagePath = Absolute(package);
  std::string dataPath = Absolute(data);
  const std::string streaming = JoinPath(packagePath, kStreamingFolder);
  if (!packagePath.empty() && StartsWith(dataPath, streaming))
    throw ArgumentError("the data folder \"" + dataPath + "\" must not lie inside \"" + streaming + "\"");
  Folders& folders = Shared();
  std::lock_guard guard(folders.lock);
  folders.package = std::move(packagePath);
  folders.data = std::move(dataPath);
}

std::string Application::PackagePath() {
  Folders& folders = Shared();
  std::lock_guard guard(folders.lock);
  return folders.package;
}

// PackagePath takes the lock itself and the mutex is not recursive, so this must not be called
// with the lock held.
std::string Application::StreamingAssetsPath() { return JoinPath(PackagePath(), kStreamingFolder); }

std::string Application::PersistentDataPath() {
  Folders& folders = Shared();
  std::lock_guard guard(folders.lock);
  return folders.data;
}

std::string Application::CachingPath() { return JoinPath(PersistentDataPath(), kCachingFolder); }

// Only names the folder; nothing here creates it.
std::string Application::TemporaryPath() {
  return JoinPath(std::filesystem::temp_directory_path().string(), kTemporaryFolder);
}

std::string Application::Version() { return Settings::GetString(SettingKeys::kVersion); }
std::string Application::Identifier() { return Settings::GetString(SettingKeys::kIdentifier); }
std::string Application::ProductName() { return Settings::GetString(SettingKeys::kProductName); }

RuntimePlatform Application::Platform() { return RuntimePlatform::Android; }

std::string Application::PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::IPhone: return "IPhone";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::Linux: return "Linux";
  }
  // A number outside the enum, such as one cast from content, comes back as its digits: 7 gives
  // "7".
  return std::to_string(static_cast<int32_t>(platform));
}

bool Application::MayOpen(const std::string& url) {
  const std::optional<Url> parsed = Url::TryParse(url);
  // The parser takes "http:/host", a slash short, for "http://host", which an opener may read otherwise: the text
  // itself must begin with the scheme and "://".
  const bool web = parsed && (parsed->scheme == "http" || parsed->scheme == "https") && !parsed->host.empty() &&
                   StartsWith(ToLower(url), parsed->scheme + "://");
  if (!web)
    LogWarning("Application: refused to open \"" + Url::Shown(url) + "\": only http and https addresses are opened");
  return web;
}

// True tells that the address was handed over, not that a page opened, since the back end's
// OpenUrl returns nothing.
bool Application::OpenUrl(const std::string& url) {
  if (!MayOpen(url)) return false;
  Device::GetDesktopServices()->OpenUrl(url);
  return true;
}

}  // namespace Engine
