// Utility: asset bundles loaded around the bundle manager. The caller owns the bundles these return. Each copy
// opens only with the engine CRC that its catalogue row states, the package's or the download cache's, as the
// manager's own loads do: a damaged file gives no bundle, never a garbled one.

#include "base/base_loader.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/assets/bundle.h"
#include "engine/assets/native_asset_loader.h"
#include "engine/device/application.h"
#include "engine/java/java.h"
#include "script/host_links.h"
#include "script/utility.h"

namespace Orrin::Script {

namespace {

constexpr const char* kFileUrl = "file:///";

bool IsPackaged(const std::string& path) { return Contains(path, Base::BaseLoader::GetStreamingAssetsPath()); }

/// The engine CRC of the packaged bundle at `path`, named by the path's part after the packaged bundle folder.
uint32_t PackagedCrc(const std::string& path) {
  const std::string folder = Base::BaseLoader::GetStreamingAssetsPath();
  const size_t at = path.find(folder);
  return at == std::string::npos ? 0 : Links::CatalogueCrc(path.substr(at + folder.size()), true);
}

/// The engine CRC of the bundle's copy in the download cache.
uint32_t CachedCrc(const std::string& bundleName) { return Links::CatalogueCrc(bundleName, false); }

/// Sets up the package reader with the activity's asset manager, once per process; a failure is logged and not
/// tried again.
void SetUpPackageReader() {
  if (Utility::initAndroidAssetLoader) return;
  Utility::initAndroidAssetLoader = true;
  try {
    if (Utility::m_StreamingAssetsPath.empty()) {
      Utility::m_StreamingAssetsPath = Engine::Application::StreamingAssetsPath();
      Utility::m_StreamingPathLength = static_cast<int32_t>(Utility::m_StreamingAssetsPath.size()) + 1;
    }
    Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity();
    if (!activity) throw Engine::JavaException("java.lang.NullPointerException", "there is no current activity");
    Ref<Engine::JavaObject> assets = activity->Call("getAssets", {}, Engine::JavaType::Object).AsObject();
    Engine::NativeAssetLoader::SetupAssetManager(assets, Engine::Application::PackagePath());
  } catch (const std::exception& failure) {
    LogWarning(std::string("LoadStreamingAssets::") + failure.what());
  }
}

/// The file's bytes, read through the package reader when it lies in the package.
Bytes ReadBundleFile(const std::string& path) {
  const std::string& packaged = Utility::m_StreamingAssetsPath;
  if (!packaged.empty() && StartsWith(path, packaged) &&
      path.size() > static_cast<size_t>(Utility::m_StreamingPathLength)) {
    const std::string name = path.substr(static_cast<size_t>(Utility::m_StreamingPathLength));
    const int32_t length = Engine::NativeAssetLoader::GetStreamAssetLength(name);
    Bytes content = Bytes::Zeroed(static_cast<size_t>(length));
    Engine::NativeAssetLoader::GetStreamAssetContent(name, content, length);
    return content;
  }
  return Orrin::ReadAllBytes(path);
}

/// Opens the bundle `bundleName` at `path` into `bundle`: from the package at once, else from its file over the
/// frames that takes. `bundle` is the awaiting routine's, which outlives this one.
Engine::Routine OpenBundle(std::string bundleName, std::string path, Ref<Engine::Bundle>* bundle) {
  if (IsPackaged(path)) {
    Utility::LoadStreamingAssets(path, *bundle);
    co_return;
  }
  Ref<Engine::BundleRequest> request = Engine::Bundle::LoadFromFileAsync(path, CachedCrc(bundleName));
  // A named wait: this compiler destroys a temporary of a co_await's operand twice.
  Ref<Engine::WaitObject> opening = request;
  co_await std::move(opening);
  *bundle = request->GetBundle();
}

}  // namespace

std::string Utility::GetAssetPath(const std::string& bundleName) {
  HOOK_STATIC(GetAssetPath, bundleName);
  const std::string cached = Links::NewCachingPath(bundleName);
  if (!FileIsExist(cached)) return Base::BaseLoader::GetStreamingAssetsPath() + bundleName;
  return Contains(cached, kFileUrl) ? cached : kFileUrl + cached;
}

void Utility::LoadStreamingAssets(const std::string& bundlePath, OUT Ref<Engine::Bundle>& bundle) {
  HOOK_STATIC(LoadStreamingAssets, bundlePath, bundle);
  SetUpPackageReader();
  Bytes content{nullptr};
  try {
    content = ReadBundleFile(bundlePath);
  } catch (const std::exception& failure) {
    LogError(Format("LoadStreamingAssets bundle at path[{0}] error! {1}", bundlePath, failure.what()));
  }
  bundle = nullptr;
  try {
    if (!content) throw IoError("no content");
    Links::Unscramble(content, static_cast<int32_t>(content.Size()), Links::BundleStride());
    bundle = Engine::Bundle::LoadFromMemory(content, PackagedCrc(bundlePath));
    if (!bundle) throw FormatError("not a sound bundle");
  } catch (const std::exception& failure) {
    LogError(Format("LoadStreamingAssets2 bundle at path[{0}] error! {1}", bundlePath, failure.what()));
    bundle = nullptr;
  }
}

Ref<Engine::EngineObject> Utility::LoadAssetFile(const std::string& bundleName, const std::string& assetName,
                                                 const ClassInfo* type, OUT std::string& assetPath,
                                                 OUT Ref<Engine::Bundle>& bundle) {
  HOOK_STATIC(LoadAssetFile, bundleName, assetName, type, assetPath, bundle);
  const std::string path = GetAssetPath(bundleName);
  assetPath = path;
  if (IsPackaged(path))
    LoadStreamingAssets(path, bundle);
  else
    bundle = Engine::Bundle::LoadFromFile(path, CachedCrc(bundleName));
  if (!bundle) {
    LogError("Load File failed:" + path);
    return nullptr;
  }
  return bundle->LoadAsset(assetName, type);
}

Engine::Routine Utility::LoadAssetFileAsync(std::string bundleName, std::string assetName, LoadCallback callback) {
  HOOK_ROUTINE_STATIC(LoadAssetFileAsync, bundleName, assetName, callback);
  const std::string path = GetAssetPath(bundleName);
  Ref<Engine::Bundle> bundle;
  Engine::Routine opening = OpenBundle(bundleName, path, &bundle);
  co_await std::move(opening);
  Ref<Engine::EngineObject> asset = bundle ? bundle->LoadAsset(assetName) : nullptr;
  if (callback) callback(asset, path, bundle);
}

Engine::Routine Utility::LoadAllAssetAsync(std::string bundleName, LoadAllCallback callback, std::string assetType) {
  HOOK_ROUTINE_STATIC(LoadAllAssetAsync, bundleName, callback, assetType);
  const std::string path = GetAssetPath(bundleName);
  Ref<Engine::Bundle> bundle;
  Engine::Routine opening = OpenBundle(bundleName, path, &bundle);
  co_await std::move(opening);
  List<Ref<Engine::EngineObject>> assets = bundle ? bundle->LoadAllAssets() : List<Ref<Engine::EngineObject>>();
  if (callback) callback(assets, path, bundle);
}

Ref<Engine::EngineObject> Utility::LoadSimulate(const std::string& bundleName, const std::string& assetName,
                                                const ClassInfo* type, OUT std::string& assetPath,
                                                OUT Ref<Engine::Bundle>& bundle) {
  HOOK_STATIC(LoadSimulate, bundleName, assetName, type, assetPath, bundle);
  assetPath.clear();
  bundle = nullptr;
  return nullptr;
}

Ref<Engine::EngineObject> Utility::LoadSimulateAllAssets(const std::string& bundleName, const std::string& assetType,
                                                         OUT std::string& assetPath, OUT Ref<Engine::Bundle>& bundle) {
  HOOK_STATIC(LoadSimulateAllAssets, bundleName, assetType, assetPath, bundle);
  assetPath.clear();
  bundle = nullptr;
  return nullptr;
}

Set<std::string> Utility::IsLocalFile(const Map<int64_t, std::string>& names) {
  HOOK_STATIC(IsLocalFile, names);
  Set<std::string> local;
  for (const auto& [key, name] : names)
    if (Links::IsLocalFile(name)) local.Add(name);
  return local;
}

}  // namespace Orrin::Script
