/*
 * Brings the bundle manager up and passes the client's load and release calls on to it. The loader
 * publishes itself on creation, and its start routine repeats the manager's start-up until a
 * manifest is there, then sets the ready flag and reports the time taken. Asset loads and releases
 * go straight to the manager's static methods; only scene loads need the live loader, because
 * their routine runs on it. A waiting request keeps its callback and kind, and later turns the
 * finished engine request into the result for that kind.
 */
#include "resources/asset_loader.h"

#include "core/format.h"
#include "core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager_state.h"

namespace Orrin::Base {

namespace {

constexpr float kRetrySeconds = 1.0f;

/// Stands for a ready scene; nothing else.
class LevelMarker : public Object {};

}  // namespace

LoadConfig::LoadConfig(Callback<void(Any)> callback, int32_t loadType)
    : callback(std::move(callback)), loadType(loadType) {}

Ref<Engine::AssetRequest> LoadConfig::Load(const Ref<Engine::Bundle>& bundle, const std::string& assetName) {
  HOOK(Load, bundle, assetName);
  switch (loadType) {
    case SINGLE: return bundle->LoadAssetAsync(assetName);
    case ALL: return bundle->LoadAllAssetsAsync();
    default: return nullptr;
  }
}

void LoadConfig::Call(const Any& object) {
  HOOK(Call, object);
  if (callback) callback(object);
}

Any LoadConfig::GetAsset(const Ref<Engine::AssetRequest>& request) {
  HOOK(GetAsset, request);
  // Tested before the request, because Load starts none for a scene and the null would otherwise
  // read as not finished.
  if (loadType == LEVEL) return GetLEVEL_OBJ();
  if (!request || !request->IsDone()) return Any();
  if (loadType == SINGLE) return Any(request->Asset());
  return Any(request->AllAssets());
}

Any LoadConfig::GetLEVEL_OBJ() {
  HOOK_STATIC(GetLEVEL_OBJ);
  // Made on the first call and kept, so each scene request gets the same object.
  static const Ref<Object> marker(new LevelMarker());
  return Any(marker);
}

void AssetLoader::OnCreate() {
  HOOK(OnCreate);
  // The flag is static and would otherwise carry over from an earlier loader.
  isReady = false;
  ms_Instance = Ref<AssetLoader>(this);
}

void AssetLoader::OnStart() {
  HOOK(OnStart);
  StartRoutine(Start());
}

void AssetLoader::OnDestroy() {
  HOOK(OnDestroy);
  // A newer loader may have published itself already, and its reference must stay.
  if (ms_Instance.Get() == this) ms_Instance = nullptr;
  isReady = false;
}

// One attempt is a full Initialize. After a failed one it calls NEXT_DNS, waits kRetrySeconds and
// tries again, with no limit on the number of attempts.
Engine::Routine AssetLoader::Start() {
  const float startTime = Engine::Time::Scaled();
  int32_t attempts = 0;
  while (!isReady) {
    co_await Initialize();
    attempts += 1;
    // Initialize returns no result, so the presence of the manifest decides whether the attempt
    // succeeded.
    isReady = static_cast<bool>(AssetBundleManager::S().m_AssetBundleManifest);
    if (!isReady) {
      AssetBundleManager::NEXT_DNS();
      co_await Engine::Seconds(kRetrySeconds);
    }
  }
  if (trackEvent.Count() > 0) {
    const float now = Engine::Time::Scaled();
    // Doubled braces come out as single ones, so the text is one JSON object. loop_times is 1 when
    // the first attempt succeeds.
    trackEvent.Raise("abm_initialize_end", Format("{{\"since_start_time\":{0},\"consume\":{1},\"loop_times\":{2}}}",
                                                  now, now - startTime, static_cast<float>(attempts)));
  }
  LogWarning(Format("cost time,manifest加载完成{0}", Engine::Time::Real()));
}

Engine::Routine AssetLoader::Initialize() {
  HOOK_ROUTINE(Initialize);
  if (const Ref<Engine::SceneObject> owner = Owner()) owner->KeepAlive();
  const std::string platform = GetPlatformFolderForAssetBundles();
  // The folders and the time threshold are set before the manager's own start-up is awaited, and
  // set again on each attempt.
  AssetBundleManager::SetBaseDownloadingURL(GetBasePersistentUrl());
  AssetBundleManager::SetBaseInternalPath(GetStreamingAssetsPath());
  AssetBundleManager::loadTimeThreshold = loadTimeThreshold;
  co_await AssetBundleManager::Initialize(platform);
}

// The names are taken by value, because the routine runs on after the caller's arguments may be
// gone.
Engine::Routine AssetLoader::LoadLevel(std::string assetBundleName, std::string levelName, bool isAdditive) {
  HOOK_ROUTINE(LoadLevel, assetBundleName, levelName, isAdditive);
  const Ref<AssetBundleLoadOperation> operation =
      AssetBundleManager::LoadLevelAsync(assetBundleName, levelName, isAdditive);
  if (!operation) co_return;
  co_await Ref<Engine::WaitObject>(operation);
}

// `completed` also runs when the manager gave no operation, since LoadLevel then simply ends. It
// tells that the wait is over, not that a scene was loaded.
Engine::Routine AssetLoader::LoadLevelThen(std::string assetBundleName, std::string levelName, bool isAdditive,
                                           Callback<void()> completed) {
  co_await LoadLevel(std::move(assetBundleName), std::move(levelName), isAdditive);
  if (completed) completed();
}

bool AssetLoader::IsReady() {
  HOOK_STATIC(IsReady);
  return isReady;
}

bool AssetLoader::PrintAB() {
  HOOK_STATIC(PrintAB);
  return ms_Instance && ms_Instance->bPrintAB;
}

void AssetLoader::LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                                 Callback<void(Any)> callback) {
  HOOK_STATIC(LoadAssetAsync, assetBundleName, assetName, callback);
  AssetBundleManager::LoadAssetAsync(assetBundleName, assetName, nullptr, std::move(callback));
}

void AssetLoader::LoadAssetBundleLoadAllAssetsAsync(const std::string& assetBundleName, Callback<void(Any)> callback) {
  HOOK_STATIC(LoadAssetBundleLoadAllAssetsAsync, assetBundleName, callback);
  AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync(assetBundleName, std::move(callback));
}

void AssetLoader::LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive,
                                 Callback<void()> completed) {
  HOOK_STATIC(LoadLevelAsync, assetBundleName, levelName, isAdditive, completed);
  // Without a live loader nothing can run the routine, so `completed` is not called either.
  if (!ms_Instance) return;
  ms_Instance->StartRoutine(ms_Instance->LoadLevelThen(assetBundleName, levelName, isAdditive, std::move(completed)));
}

void AssetLoader::UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  HOOK_STATIC(UnloadAssetBundle, assetBundleName, unloadAllLoadedObjects);
  AssetBundleManager::UnloadAssetBundle(assetBundleName, unloadAllLoadedObjects);
}

}  // namespace Orrin::Base
