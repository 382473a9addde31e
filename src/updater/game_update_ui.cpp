#include "updater/game_update_ui.h"

#include <cmath>

#include "core/date_time.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/assets/scenes.h"
#include "engine/canvas/image.h"
#include "engine/canvas/selectable.h"
#include "engine/canvas/text.h"
#include "engine/canvas/ui_event.h"
#include "engine/device/application.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/java/java.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "platform/game_config.h"
#include "platform/tarn_sdk.h"
#include "script/utility.h"
#include "updater/i18n.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

using Code = AssetsUpdator::ErrCode;

namespace {

/// The build's settings: the application's store page, and the attribution token of update errors.
constexpr std::string_view kStorePageSetting = "updater.storePage";
constexpr std::string_view kAttributionTokenSetting = "attribution.updateErrorToken";
/// Where attribution events go on the Java side.
constexpr const char* kAttributionClass = "com.tarn.attribution.AttributionEvents";
constexpr const char* kLoginBackground = "StartupCanvas/Bg/Model/UILoginBg";
/// The game scene's build index.
constexpr int32_t kGameScene = 1;
constexpr int32_t kPercent = 100;
constexpr int32_t kBytesPerMegabyte = 1048576;
constexpr float kBytesPerKilobyte = 1024.0f;
constexpr float kTabletDiagonalInches = 7.0f;

std::string Now() { return DateTime::Now().ToString(); }

void SetShown(const Ref<Engine::SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

template <class T>
void SetShown(const Ref<T>& component, bool shown) {
  if (component) SetShown(component->Owner(), shown);
}

/// `rect`'s width set to `width`, its height kept.
void SetWidth(const Ref<Engine::RectTransform>& rect, float width) {
  if (rect) rect->SetSize({width, rect->GetRect().height});
}

}  // namespace

template <class... Args>
std::string GameUpdateUI::Localised(const std::string& key, const Args&... args) {
  const std::string text = I18NManager::GetText(key);
  if constexpr (sizeof...(Args) == 0) {
    return text;
  } else {
    try {
      return Format(text, args...);
    } catch (const std::exception&) {
      return text;
    }
  }
}

std::string GameUpdateUI::ErrCodeName(Code code) {
  switch (code) {
    case Code::ELoadStreamAssetsVersion: return "ELoadStreamAssetsVersion";
    case Code::ERequestRemoteAssetVersion: return "ERequestRemoteAssetVersion";
    case Code::ERequestPatchList: return "ERequestPatchList";
    case Code::EDownloadPatch: return "EDownloadPatch";
    case Code::EReinstall: return "EReinstall";
    case Code::EUpdateServerInfo: return "EUpdateServerInfo";
    case Code::EShowAppStoreUI: return "EShowAppStoreUI";
  }
  return ToText(static_cast<int32_t>(code));
}

void GameUpdateUI::SetInfo(const std::string& text) {
  if (info) info->SetText(text);
}

// --- Life -------------------------------------------------------------------------------------------------------

void GameUpdateUI::OnCreate() {
  ::Orrin::LogWarning("cost time,app start:" + ToText(Engine::Time::Real()));
  InitProgressUI(false);
  RegisterEvent();
  SetShown(reinstallMsgBox, false);
  SetShown(tips, false);
  SetShown(forceUpdateAppStore, false);
  if (btnDownload && btnDownload->onClick)
    btnDownload->onClick->AddListener(Callback<void()>(Ref<GameUpdateUI>(this), &GameUpdateUI::downloadNewVersion));

  try {
    gameConfig = Json::Parse(Platform::GameConfig::ReadResource("game_config"));
  } catch (const std::exception& failure) {
    ::Orrin::LogError(std::string("game_config: ") + failure.what());
    gameConfig = Json();
    return;
  }
  const auto channel = static_cast<uint32_t>(static_cast<int32_t>(gameConfig["CHANNEL_ID"].AsInteger()));
  isDomestic = gameConfig["TarnSDK_DOMESTIC"].AsBool();
  if (channel >> 1 == kPictureChannelPair && rawImage) rawImage->SetEnabled(true);
}

void GameUpdateUI::OnStart() {
  ModifyTabletBg();
  InitProgressUI(false);
}

void GameUpdateUI::OnDestroy() { UnregisterEvent(); }

void GameUpdateUI::RegisterEvent() {
  const Ref<GameUpdateUI> self(this);
  AssetsUpdator::OnCompleted.Add(Callback<void()>(self, &GameUpdateUI::OnUpdateComplete));
  AssetsUpdator::OnError.Add(Callback<void(Code, std::string)>(self, &GameUpdateUI::OnUpdateError));
  AssetsUpdator::OnProgress.Add(Callback<void(int32_t, int32_t)>(self, &GameUpdateUI::OnUpdateProgress));
  AssetsUpdator::OnStatusChanged.Add(
      Callback<void(AssetsUpdator::Status)>(self, &GameUpdateUI::OnUpdatorStatusChanged));
  AssetsUpdator::OnDownload.Add(Callback<void(int32_t, int32_t)>(self, &GameUpdateUI::OnDownloadApkProgress));
  AssetsUpdator::IsUpdateDll.Add(Callback<void(bool)>(self, &GameUpdateUI::OnIsUpdateDll));
  AssetsUpdator::StartDownloadApk.Add(Callback<void(std::string)>(self, &GameUpdateUI::OnStartDownloadApk));
}

void GameUpdateUI::UnregisterEvent() {
  const Ref<GameUpdateUI> self(this);
  AssetsUpdator::OnCompleted.Remove(Callback<void()>(self, &GameUpdateUI::OnUpdateComplete));
  AssetsUpdator::OnError.Remove(Callback<void(Code, std::string)>(self, &GameUpdateUI::OnUpdateError));
  AssetsUpdator::OnProgress.Remove(Callback<void(int32_t, int32_t)>(self, &GameUpdateUI::OnUpdateProgress));
  AssetsUpdator::OnStatusChanged.Remove(
      Callback<void(AssetsUpdator::Status)>(self, &GameUpdateUI::OnUpdatorStatusChanged));
  AssetsUpdator::OnDownload.Remove(Callback<void(int32_t, int32_t)>(self, &GameUpdateUI::OnDownloadApkProgress));
  AssetsUpdator::IsUpdateDll.Remove(Callback<void(bool)>(self, &GameUpdateUI::OnIsUpdateDll));
  AssetsUpdator::StartDownloadApk.Remove(Callback<void(std::string)>(self, &GameUpdateUI::OnStartDownloadApk));
}

// --- Layout -----------------------------------------------------------------------------------------------------

void GameUpdateUI::InitProgressUI(bool isInitTipsUI) {
  if (!startUpCanvas) return;
  const float width = startUpCanvas->GetRect().width;
  SetWidth(progressBg, width * kBackgroundWidthShare);
  if (progressBar) {
    if (const Ref<Engine::SceneObject> bar = progressBar->Owner()) {
      SetWidth(Cast<Engine::RectTransform>(bar->GetTransform()), width * kBarWidthShare);
    }
  }
  if (TipsProgressBg) {
    TipsProgressBg->SetSize({width * kBackgroundWidthShare, progressBg ? progressBg->GetRect().height : 0.0f});
  }
  if (isInitTipsUI) {
    SetShown(TipsProgressBg, true);
  } else {
    SetShown(progressBg, true);
  }
}

void GameUpdateUI::ModifyTabletBg() {
  const Ref<Engine::SceneObject> background = FindByPath(kLoginBackground);
  if (!background) {
    ::Orrin::LogInfo("Tablet, can not find UILoginBg");
    return;
  }
  const Ref<Engine::SceneObject> tablet = background->Find("imgLoginBgTablet");
  if (!tablet) {
    ::Orrin::LogInfo("Tablet, can not find imgLoginBgTablet");
    return;
  }
  if (!IsAdaptiveTablet()) return;
  const Ref<Engine::SceneObject> phone = background->Find("imgLoginBg");
  if (!phone) {
    ::Orrin::LogInfo("Tablet, can not find imgLoginBg for tablet");
    return;
  }
  tablet->SetActive(true);
  phone->SetActive(false);
}

bool GameUpdateUI::IsAdaptiveTablet() {
  if (Engine::Application::Platform() == Engine::RuntimePlatform::IPhone && IsIOSTablet()) {
    ::Orrin::LogWarning("iOS Tablet");
    return true;
  }
  // Android (and this desktop build) log a large screen but keep the phone background.
  if (IsAndroidTablet()) ::Orrin::LogInfo("Android Tablet");
  return false;
}

bool GameUpdateUI::IsIOSTablet() {
  if (Engine::Application::Platform() != Engine::RuntimePlatform::IPhone) return false;
  const std::string model = Trim(ToLower(Engine::Device::Model()));
  ::Orrin::LogInfo("Tablet, deviceModel:" + model);
  return Contains(model, "ipad");
}

bool GameUpdateUI::IsAndroidTablet() {
  const float dpi = Engine::Input::ScreenDpi();
  if (dpi <= 0.0f) return false;
  const auto width = static_cast<float>(Engine::Input::ScreenWidth());
  const auto height = static_cast<float>(Engine::Input::ScreenHeight());
  const float inches = std::sqrt(width * width + height * height) / dpi;
  ::Orrin::LogInfo("Tablet, physicScreen:" + ToText(inches));
  return inches >= kTabletDiagonalInches;
}

// --- The updater's events ---------------------------------------------------------------------------------------

void GameUpdateUI::OnUpdatorStatusChanged(AssetsUpdator::Status status) {
  using Status = AssetsUpdator::Status;
  std::string key;
  switch (status) {
    case Status::LoadingLocalVersionInfo: key = "load_local_version"; break;
    case Status::RequestingRemoteVersionInfo: key = "req_remote_ver"; break;
    case Status::RequestingPatchInfo: key = "req_patch_info"; break;
    case Status::WaitingForExtraction: key = "wait_extraction"; break;
    case Status::UpdateServerInfo: key = "update_server_info"; break;
    case Status::None:
    case Status::DownloadingPatch: return;
  }
  std::string text = Localised(key);
  if ((status == Status::RequestingPatchInfo || status == Status::WaitingForExtraction) && needRebootApp)
    text += Localised("will_reboot");
  SetInfo(text);
}

void GameUpdateUI::OnDownloadApkProgress(int32_t current, int32_t total) {
  const float slider = total != 0 ? static_cast<float>(current) / static_cast<float>(total) : 0.0f;
  if (progressBar) progressBar->SetValue(slider);
  SetInfo(Localised("download_apk", newestVersion, slider * kPercent));
}

void GameUpdateUI::OnUpdateProgress(int32_t current, int32_t total) {
  const float slider = total != 0 ? static_cast<float>(current) / static_cast<float>(total) : 0.0f;
  if (progressBar) progressBar->SetValue(slider);
  std::string version = newestVersion;
  if (total != kPercent) {
    const float now = Engine::Time::Real();
    const float elapsed = now - lastTime;
    const float bytes = static_cast<float>(std::max(0, current - lastBytes));
    const float speed = elapsed > 0.0f ? bytes / elapsed / kBytesPerKilobyte : 0.0f;
    lastTime = now;
    lastBytes = current;
    version += Format("({0:F2}M {1:F1}KB/s)", static_cast<double>(total / kBytesPerMegabyte), speed);
  }
  std::string text = Localised("download_patch", version, slider * kPercent);
  if (needRebootApp) text += "\n" + Localised("will_reboot");
  SetInfo(text);

  const Ref<Platform::ITarnSDK> sdk = Platform::TarnSDK::GetInstance();
  if (!startUpdate) {
    startUpdate = true;
    if (sdk) {
      sdk->StartEvent("updateBegin", "ver=" + Now());
      if (isDomestic) sdk->TrackUpdateBegin();
      ReportUpdateEvent("update_begin");
    }
  }
  if (current == total && sdk) {
    sdk->StartEvent("updateEnd", "ver=" + Now() + "update = 100%");
    ReportUpdateEvent("update_end");
    if (isDomestic) sdk->TrackUpdateEnd();
  }
}

void GameUpdateUI::OnUpdateError(Code code, const std::string& message) {
  const std::string name = ErrCodeName(code);
  if (code == Code::EShowAppStoreUI) {
    SetShown(forceUpdateAppStore, true);
    const std::optional<Json>& remote = AssetsUpdator::UpdateConfig;
    if (forceUpdateAppStore && remote && remote->Contains("skip_install_version")) {
      const std::string skipVersion = (*remote)["skip_install_version"].AsString();
      const bool skippable = Script::Utility::VersionIsHigher(Engine::Application::Version(), skipVersion);
      SetShown(forceUpdateAppStore->Find("btns/skip"), skippable);
    }
    ::Orrin::LogWarning(Format("The force version has expired : {0} - {1}", name, message));
  } else if (code == Code::EReinstall) {
    SetShown(reinstallMsgBox, true);
    ::Orrin::LogWarning(Format("The version has expired : {0} - {1}", name, message));
  } else {
    const std::string text = Localised("update_error", name);
    SetInfo(text);
    ::Orrin::LogError(Format("OnUpdateError {0} - {1}", name, message));
    AttributionLoginFailed(code, text);
  }
  if (const Ref<Platform::ITarnSDK> sdk = Platform::TarnSDK::GetInstance()) {
    sdk->StartEvent("updateError", "error=" + name);
    ReportUpdateEvent("update_error");
    if (isDomestic) sdk->TrackUpdateError(Format("OnUpdateError {0} - {1}", name, message));
  }
}

void GameUpdateUI::OnIsUpdateDll(bool value) { needRebootApp = value; }

void GameUpdateUI::OnStartDownloadApk(const std::string& version) { newestVersion = version; }

void GameUpdateUI::OnUpdateComplete() {
  const bool reviewing = AssetsUpdator::s_IsReviewing;
  InitProgressUI(true);
  if (reviewing) {
    SetShown(tips, false);
  } else {
    SetShown(tips, true);
    if (tips) tips->SetText(Localised("load_configuration"));
  }
  Engine::SceneLoader::LoadScene(kGameScene);
}

// --- Reports ----------------------------------------------------------------------------------------------------

void GameUpdateUI::AttributionLoginFailed(Code code, const std::string& msg) {
  Json parameters = Json::MakeObject();
  switch (code) {
    case Code::ELoadStreamAssetsVersion: parameters.Set("LoadStreamAssetsVersion", msg); break;
    case Code::ERequestRemoteAssetVersion: parameters.Set("RequestRemoteAssetVersion", msg); break;
    case Code::ERequestPatchList: parameters.Set("RequestPatchList", msg); break;
    case Code::EDownloadPatch: parameters.Set("DownloadPatch", msg); break;
    case Code::EUpdateServerInfo: parameters.Set("UpdateServerInfo", msg); break;
    case Code::EReinstall:
    case Code::EShowAppStoreUI: break;
  }
  const std::string token = Engine::Settings::GetString(kAttributionTokenSetting);
  try {
    Engine::JavaClass::Find(kAttributionClass)
        ->CallStatic("trackEvent", {Engine::JavaValue::String(token), Engine::JavaValue::String(parameters.Write())});
  } catch (const std::exception& failure) {
    ::Orrin::LogWarning("attribution event not sent: " + std::string(failure.what()));
  }
}

void GameUpdateUI::ReportUpdateEvent(const std::string& eventName) {
  const Ref<Platform::ITarnSDK> sdk = Platform::TarnSDK::GetInstance();
  if (!sdk) return;
  const Json* channel = gameConfig.Find("CHANNEL_ID");
  const std::string pid = channel ? TextOf(*channel) : "";
  // The identifiers come from the device: written as JSON strings, so that a quote in one cannot break the text.
  const std::string properties = "{\"pid\":" + pid + ",\"uuid\":" + Json(sdk->GetUUID()).Write() +
                                 ",\"imei_idfa\":" + Json(sdk->GetImeiMD5()).Write() +
                                 ",\"radid\":" + Json(sdk->GetRadid()).Write() +
                                 ",\"rsid\":" + Json(sdk->GetRsid()).Write() + "}";
  sdk->TrackEvent(eventName, properties);
}

void GameUpdateUI::downloadNewVersion() {
  const std::optional<Json>& remote = AssetsUpdator::UpdateConfig;
  if (gameConfig.IsObject() && remote) {
    const bool china = gameConfig["VERSION_TYPE"].AsInteger() == 0;
    Engine::Application::OpenUrl((*remote)[china ? "downdload_url_china" : "downdload_url"].AsString());
    return;
  }
  Engine::Application::OpenUrl(Engine::Settings::GetString(kStorePageSetting));
  ::Orrin::LogError(gameConfig.IsObject() ? "解析update.json失败" : "解析game_config.json失败");
}

}  // namespace Orrin::HotUpdate
